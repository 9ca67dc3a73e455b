#pragma once
// A main window for tests: created in a fresh working folder (the window reads and writes
// its settings files there), with a reporter that collects messages instead of showing a
// box, and with the timer left to the test, which calls TimerTimer itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QStringList>
#include <filesystem>
#include <memory>

#include "MainWindow.h"
#include "RecordingHost.h"

namespace trevolo::testing {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }
  void TearDown() override {
    window.reset();
    std::filesystem::current_path(previous_);
  }

  // Creates the window (FormCreate runs now), after the test prepared the folder.
  TFrmMain& Start() {
    TFrmMain::Options options;
    options.reporter = [this](const QString& message, const QString& detail) {
      messages << message;
      details << detail;
      return choice;
    };
    options.openDialog = [this](const QString& folder, const QString& filter) {
      dialogFolders << folder;
      dialogFilters << filter;
      return dialogAnswer;
    };
    options.runTimer = false;
    window = std::make_unique<TFrmMain>(options);
    return *window;
  }

  // Destroys the window as closing the program does (the parameter file is written).
  void Stop() { window.reset(); }

  // Calls the tick handler until the run is back in tIdle (after "Stopped"), at most
  // `limit` times; returns how many ticks it took.
  int TickUntilIdle(int limit) {
    int ticks = 0;
    while (window->batch.TimerState != tIdle && ticks < limit) {
      window->TimerTimer();
      ++ticks;
    }
    return ticks;
  }

  std::string Path(const std::string& name) const { return dir.path() + "/" + name; }

  TempDir dir;
  std::unique_ptr<TFrmMain> window;
  QStringList messages;
  QStringList details;  // beside each message: the file (and line) it is about
  ErrorChoice choice = ErrorChoice::GoOn;  // what the user answers in the error box
  QStringList dialogFolders, dialogFilters;
  std::optional<QStringList> dialogAnswer;  // what the open dialog returns; nothing = cancel

 private:
  std::filesystem::path previous_;
};

}  // namespace trevolo::testing
