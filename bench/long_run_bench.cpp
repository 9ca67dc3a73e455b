// A long run through the real window: many generated logs in one selection, and the
// memory the process holds as the run goes on. Memory must not grow with the number of
// files or lines read: nothing of a file is kept once it is read.
//
//   long_run_bench [FILES] [LINES_PER_FILE] [COMPRESSION]   (default 200 20000 10)
//
// The logs are chosen in the window's Open (the dialog answered by the program), Process
// is clicked, and the tick handler is called back to back until "Stopped" shows, so the
// 200 ms pacing of the timer is left out. The resident size (VmRSS) and its peak (VmHWM)
// are printed after file 1, 10, every 50th and the last. Run it offscreen
// (QT_QPA_PLATFORM=offscreen) or under Xvfb.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "MainWindow.h"

namespace {

// "VmRSS" and "VmHWM" of /proc/self/status, in kB.
long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string name;
  long kb = -1;
  while (status >> name) {
    if (name == std::string(key) + ":") {
      status >> kb;
      break;
    }
    status.ignore(1 << 10, '\n');
  }
  return kb;
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 200;
  const long linesPerFile = argc > 2 ? std::atol(argv[2]) : 20000;
  const int compression = argc > 3 ? std::atoi(argv[3]) : 10;
  if (files < 1 || linesPerFile < 1) {
    std::fprintf(stderr, "usage: %s [FILES] [LINES_PER_FILE] [COMPRESSION]\n", argv[0]);
    return 2;
  }

  const std::string folder = "/tmp/trevolo-long-run/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);  // the window keeps its settings files here
  QStringList chosen;
  const auto g0 = std::chrono::steady_clock::now();
  for (int f = 1; f <= files; ++f) {
    // Each file its own seed and start hour, as the days of a station follow each other.
    const std::string name = folder + "day-" + std::to_string(f) + ".log";
    const std::string make = std::string(LOGGEN_PATH) + " " + std::to_string(linesPerFile) + " " +
                             std::to_string(f) + " " + std::to_string(f % 24) + " > " + name;
    if (std::system(make.c_str()) != 0) return 1;
    chosen << QString::fromStdString(name);
  }
  std::printf("generated %d files of %ld lines (%.1f s)\n", files, linesPerFile,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - g0).count());

  QApplication app(argc, argv);
  trevolo::TFrmMain::Options options;
  options.runTimer = false;
  int errors = 0;
  options.reporter = [&errors](const QString& message, const QString&) {
    std::fprintf(stderr, "error: %s\n", qPrintable(message));
    ++errors;
    return trevolo::ErrorChoice::GoOn;
  };
  options.openDialog = [&chosen](const QString&, const QString&) {
    return std::optional<QStringList>(chosen);
  };
  trevolo::TFrmMain window(options);
  window.show();
  QCoreApplication::processEvents();
  std::printf("platform %s, compression %d; before the run: VmRSS %ld kB, VmHWM %ld kB\n",
              qPrintable(QGuiApplication::platformName()), compression, StatusKb("VmRSS"),
              StatusKb("VmHWM"));

  window.ButtOpen->click();
  window.TbxCompression->setText(QString::number(compression));
  const auto t0 = std::chrono::steady_clock::now();
  window.ButtProcess->click();
  int read = 0;
  while (window.TbxProcessing->text() != QLatin1String("Stopped")) {
    const bool starting = window.batch.TimerState == trevolo::tStartProcessing;
    window.TimerTimer();
    if (!starting) continue;
    ++read;
    if (read == 1 || read == 10 || read % 50 == 0 || read == files) {
      std::printf("after file %3d (%9ld lines): VmRSS %7ld kB  VmHWM %7ld kB  %6.1f s\n", read,
                  read * linesPerFile, StatusKb("VmRSS"), StatusKb("VmHWM"),
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      std::fflush(stdout);
    }
  }
  std::printf("%d files, %ld lines, %d errors; last sample of trace 2: %.2f\n", read,
              read * linesPerFile, errors, window.store.Value(2, window.store.NPoints()));
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  return errors == 0 && read == files ? 0 : 1;
}
