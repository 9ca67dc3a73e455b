#pragma once
// The command in-process, with the real Qt side but a window of the test's own making.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QtGraphSide.h"
#include "ReplayCommand.h"
#include "ReplayOptions.h"

namespace trevolo::testing {

// Makes the window of --show on the Qt side given; a null maker: no window in this build.
using ViewMaker = std::function<std::unique_ptr<GraphView>(QtGraphSide& qt)>;

class GraphSideForTests final : public QtGraphSide {
 public:
  explicit GraphSideForTests(ViewMaker makeView) : makeView_(std::move(makeView)) {}
  std::unique_ptr<GraphView> MakeView() override { return makeView_ ? makeView_(*this) : nullptr; }

 private:
  ViewMaker makeView_;
};

// ReplayCommandMain with `args` after the command's name.
inline int RunCommandInProcess(std::vector<std::string> args, ViewMaker makeView) {
  args.insert(args.begin(), kReplayCommandName);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  GraphSideForTests qt(std::move(makeView));
  return ReplayCommandMain(static_cast<int>(args.size()), argv.data(), qt);
}

}  // namespace trevolo::testing
