// A whole replay through the real window against its floor.
//
//   replay_bench [LINES] [COMPRESSION...]     (default 1,000,000 lines; compressions 100 1)
//
// The replay: the generated log is chosen in the window, Process is clicked, and the tick
// handler is called back to back until "Stopped" shows (so the 200 ms pacing of the timer
// is left out: it is the same for every build). The floor: the same log through the
// reader with a host that does nothing but process pending events, with the window
// shown. Run it offscreen (QT_QPA_PLATFORM=offscreen) and under Xvfb (DISPLAY set).
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MainWindow.h"

namespace {

class FloorHost : public trevolo::ReaderHost {
 public:
  void ShowTimeStamp(std::string_view) override {}
  void ShowStatus(uint16_t) override {}
  void ShowTotalLines(const std::string&) override {}
  void UncheckForceEnd() override {}
  void ProcessEvents() override { QCoreApplication::processEvents(); }
  void BlockClosed() override {}
  void ShowNumerals(const std::array<std::string, 11>&) override {}
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::vector<int> compressions;
  for (int i = 2; i < argc; ++i) compressions.push_back(std::atoi(argv[i]));
  if (compressions.empty()) compressions = {100, 1};

  const std::string folder = "/tmp/trevolo-replay-bench/";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);  // the window keeps its settings files here
  const std::string log = "replay-" + std::to_string(lines) + ".log";
  const std::string make = std::string(LOGGEN_PATH) + " " + std::to_string(lines) + " 11 > " + folder + log;
  if (std::system(make.c_str()) != 0) return 1;

  QApplication app(argc, argv);
  std::printf("platform %s, %ld lines\n", qPrintable(QGuiApplication::platformName()), lines);
  for (int compression : compressions) {
    trevolo::TFrmMain::Options options;
    options.runTimer = false;
    options.reporter = [](const QString& message, const QString&) {
      std::fprintf(stderr, "error: %s\n", qPrintable(message));
      return trevolo::ErrorChoice::GoOn;
    };
    trevolo::TFrmMain window(options);
    window.show();
    QCoreApplication::processEvents();

    trevolo::LogState state;
    state.block.Compression = compression;
    FloorHost floorHost;
    auto t0 = std::chrono::steady_clock::now();
    trevolo::ReadLogFile(folder + log, state, floorHost);
    const double floor = Seconds(t0);

    window.TbxPath->setText(QString::fromStdString(folder));
    window.Memo->setPlainText(QString::fromStdString(log));
    window.TbxCompression->setText(QString::number(compression));
    t0 = std::chrono::steady_clock::now();
    window.ButtProcess->click();
    int ticks = 0;
    while (window.TbxProcessing->text() != QLatin1String("Stopped") && ticks < 100) {
      window.TimerTimer();
      ++ticks;
    }
    const double replay = Seconds(t0);
    std::printf("compression %3d: replay %8.3f s  floor %8.3f s  replay/floor %.2f  (%.2f us per line over the floor)\n",
                compression, replay, floor, replay / floor, (replay - floor) / lines * 1e6);
    std::fflush(stdout);
  }
  std::filesystem::remove(folder + log);
  return 0;
}
