#pragma once
// Common ground of the tests of the graph's width: the colours of its picture, a log of plain
// lines, and the files an output folder holds.
#include <QImage>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ReplayTestSupport.h"

namespace trevolo::testing {

using Words = std::vector<std::string>;

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// `lines` data lines of plain numbers, hour 6.
inline std::string PlainLines(long lines) {
  const std::string line = DataLine(6, "0,150,0,100,200,90,300,77,9,10,45") + "\n";
  std::string text;
  text.reserve(line.size() * lines);
  for (long i = 0; i < lines; ++i) text += line;
  return text;
}

// Every file in the folder with its bytes.
inline std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    files[e.path().filename().string()] = testing::FileText(e.path().string());
  }
  return files;
}

}  // namespace trevolo::testing
