#pragma once
// The command's Qt side (GraphSide, GraphView.h), and the one owner of Qt's application in
// the command. Which application that is depends on what comes first:
//
//   the picture first (every run but --follow --show): a QGuiApplication made offscreen, in
//     an environment without the user's Qt settings, so the picture is the window's
//     everywhere; it is kept for the rest of the run (--follow draws many pictures);
//   the window of --show: a QApplication on the user's own platform. One made for the
//     picture goes first (a plain run shows its window once the PNG is written), so that
//     the window gets the user's platform and settings; pictures after that (--follow
//     --show) are drawn in the window's application, whose font names its hinting
//     (GraphPicture), so the screen's scale does not change them.
//
// An application that was there before (a test's) is used as it is.
#include <QGuiApplication>
#include <memory>
#include <string>

#include "GraphView.h"

namespace trevolo {

class DrawingEnvironment;

class QtGraphSide : public GraphSide {
 public:
  QtGraphSide();
  ~QtGraphSide() override;
  QtGraphSide(const QtGraphSide&) = delete;
  QtGraphSide& operator=(const QtGraphSide&) = delete;

  // GraphPicture as PNG bytes, in whatever application there is, or in an offscreen one.
  bool PictureAsPng(const TraceStore& store, const TraceVisibility& visible, std::string& png,
                    std::string& error) override;
  // The window of --show (GraphWindowView), which asks for its application when it opens.
  std::unique_ptr<GraphView> MakeView() override;

  // An application with widgets on the user's platform, for the window; false, with a
  // message in `error`, when there can be none (no display, say).
  bool ApplicationForWindow(std::string& error);
  // The window is on the screen: from now on a fatal error of Qt is no failure to open it.
  void WindowShown();

 private:
  // Lets go of the picture's offscreen application; the environment comes back after it.
  void ReleasePictureApplication();

  // Declared first, so it is put back after the application is gone.
  std::unique_ptr<DrawingEnvironment> environment_;
  std::unique_ptr<QGuiApplication> app_;  // only when there was none
};

}  // namespace trevolo
