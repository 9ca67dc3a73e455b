#pragma once
// Logs of a known truth, written by the log generator's pendulum mode, and the truth it
// writes beside them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TestFiles.h"

namespace trevolo::testing {

struct Truth {
  int64_t lines = 0;
  double turned = 0, hours = 0, rate = 0;
  // With the ellipse's options: the rate without what the ellipse turned, and k.
  double correctedRate = 0, k = 0;
  double meanP = 0;  // the true P̄ over the stretches' time, mm²
  std::vector<std::pair<int64_t, int64_t>> gaps;
  std::vector<std::pair<int64_t, double>> backs;
};

// Writes the pendulum `options` describe into `dir` (a file per day with --per-day, else
// "pendulum.log"); gives the truth and, in `logs`, the log files in order of their names.
inline Truth WritePendulum(const TempDir& dir, const std::string& options,
                           std::vector<std::string>& logs) {
  const std::string truthFile = dir / "truth.txt";
  const bool perDay = options.find("--per-day") != std::string::npos;
  std::string command = std::string(LOGGEN_PATH) + " " + options + " --truth " + truthFile;
  if (!perDay) command += " > " + (dir / "pendulum.log");
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  logs.clear();
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().extension() == ".log") logs.push_back(entry.path().string());
  }
  std::sort(logs.begin(), logs.end());
  Truth truth;
  std::istringstream in(FileText(truthFile));
  for (std::string key; in >> key;) {
    if (key == "lines") in >> truth.lines;
    if (key == "turned_deg") in >> truth.turned;
    if (key == "hours") in >> truth.hours;
    if (key == "rate") in >> truth.rate;
    if (key == "corrected_rate") in >> truth.correctedRate;
    if (key == "k") in >> truth.k;
    if (key == "mean_p_mm2") in >> truth.meanP;
    if (key == "gap") in >> truth.gaps.emplace_back().first >> truth.gaps.back().second;
    if (key == "back") in >> truth.backs.emplace_back().first >> truth.backs.back().second;
  }
  return truth;
}

}  // namespace trevolo::testing
