// A whole replay through the real window against its floor, left alone and with a user
// who clicks a box during the run and leaves the pointer on it.
//
//   replay_bench [LINES] [COMPRESSION...]     (default 1,000,000 lines; compressions 100 1)
//
// The replay: the generated log is chosen in the window, Process is clicked, and the tick
// handler is called back to back until "Stopped" shows (so the 200 ms pacing of the timer
// is left out: it is the same for every build). The floor: the same log through the
// reader with a host that does nothing but process pending events, with the window
// shown. The clicked run: the pointer comes onto the box of trace 5 ("Show 5") 20 ms into
// the run, presses at 40 ms, lets go at 140 ms (the trace is hidden) and rests there; in
// the plain run the program itself unchecks the box at 140 ms, so both runs do the same
// work and differ only in the pointer. Each is timed three times, the plain and the clicked run
// back to back, and the best of each is printed. Run it offscreen
// (QT_QPA_PLATFORM=offscreen) and under Xvfb (DISPLAY set).
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MainWindow.h"
#include "NullHost.h"

namespace {

class FloorHost : public trevolo::bench::NullHost {
 public:
  void ProcessEvents() override { QCoreApplication::processEvents(); }
};

// How often the time stamp box was painted: at most once a frame when all is well.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  long paints = 0;
};

struct Run {
  double seconds;
  long paints;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

trevolo::TFrmMain::Options BenchOptions() {
  trevolo::TFrmMain::Options options;
  options.runTimer = false;
  options.reporter = [](const QString& message, const QString&) {
    std::fprintf(stderr, "error: %s\n", qPrintable(message));
    return trevolo::ErrorChoice::GoOn;
  };
  return options;
}

// One replay of the log in a fresh window; with `click`, the user of the file comment.
Run Replay(const std::string& folder, const std::string& log, int compression, bool click) {
  trevolo::TFrmMain window(BenchOptions());
  // In the corner of the screen, so the pointer reaches the box whatever the screen size.
  window.move(0, 0);
  window.show();
  QCoreApplication::processEvents();
  window.TbxPath->setText(QString::fromStdString(folder));
  window.Memo->setPlainText(QString::fromStdString(log));
  window.TbxCompression->setText(QString::number(compression));
  QCheckBox* box = window.CbxTrace[5];
  const QPoint centre = box->rect().center();

  // The timers fire inside the reader's event processing, as the real pointer's events do.
  QTimer arrive, press, release;
  for (QTimer* t : {&arrive, &press, &release}) t->setSingleShot(true);
  if (click) {
    QObject::connect(&arrive, &QTimer::timeout, [&] {
      QCursor::setPos(box->mapToGlobal(centre));  // under X the real pointer goes there too
      QTest::mouseMove(box, centre);
    });
    QObject::connect(&press, &QTimer::timeout,
                     [&] { QTest::mousePress(box, Qt::LeftButton, {}, centre); });
    QObject::connect(&release, &QTimer::timeout,
                     [&] { QTest::mouseRelease(box, Qt::LeftButton, {}, centre); });
  } else {
    QObject::connect(&release, &QTimer::timeout, [&] { box->setChecked(false); });
  }

  PaintCounter counter;
  window.TbxTimeStamp->installEventFilter(&counter);
  const auto t0 = std::chrono::steady_clock::now();
  window.ButtProcess->click();
  arrive.start(20);
  press.start(40);
  release.start(140);
  int ticks = 0;
  while (window.TbxProcessing->text() != QLatin1String("Stopped") && ticks < 100) {
    window.TimerTimer();
    ++ticks;
  }
  const double seconds = Seconds(t0);
  if (box->isChecked()) std::fprintf(stderr, "trace 5 still shows: the run was too short\n");
  return {seconds, counter.paints};
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::vector<int> compressions;
  for (int i = 2; i < argc; ++i) compressions.push_back(std::atoi(argv[i]));
  if (compressions.empty()) compressions = {100, 1};
  constexpr int kRepeats = 3;

  const std::string folder = "/tmp/trevolo-replay-bench/";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);  // the window keeps its settings files here
  const std::string log = "replay-" + std::to_string(lines) + ".log";
  const std::string make =
      std::string(LOGGEN_PATH) + " " + std::to_string(lines) + " 11 > " + folder + log;
  if (std::system(make.c_str()) != 0) return 1;

  QApplication app(argc, argv);
  std::printf("platform %s, %ld lines, best of %d\n", qPrintable(QGuiApplication::platformName()),
              lines, kRepeats);
  for (int compression : compressions) {
    double floor = 1e9;
    Run plain{1e9, 0}, clicked{1e9, 0};
    auto keepBest = [](Run& best, Run run) {
      if (run.seconds < best.seconds) best = run;
    };
    for (int r = 0; r < kRepeats; ++r) {
      {
        trevolo::TFrmMain window(BenchOptions());
        window.move(0, 0);
        window.show();
        QCoreApplication::processEvents();
        trevolo::LogState state;
        state.block.Compression = compression;
        FloorHost floorHost;
        const auto t0 = std::chrono::steady_clock::now();
        trevolo::ReadLogFile(folder + log, state, floorHost);
        floor = std::min(floor, Seconds(t0));
      }
      keepBest(plain, Replay(folder, log, compression, false));
      keepBest(clicked, Replay(folder, log, compression, true));
    }
    std::printf(
        "compression %3d: floor %7.3f s | replay %7.3f s, %.2f x floor, %.2f us per line over it,"
        " time stamp painted %ld times | pointer resting on a clicked box %7.3f s, %.2f x the"
        " replay, time stamp painted %ld times\n",
        compression, floor, plain.seconds, plain.seconds / floor,
        (plain.seconds - floor) / lines * 1e6, plain.paints, clicked.seconds,
        clicked.seconds / plain.seconds, clicked.paints);
    std::fflush(stdout);
  }
  std::filesystem::remove(folder + log);
  return 0;
}
