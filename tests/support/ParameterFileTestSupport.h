#pragma once
// The parameter file tests' common ground: file texts built line by line, values that no
// file below holds (so an untouched value shows), and a folder of the test's own with the
// boxes as the window holds them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ParameterFile.h"
#include "SettingsTestSupport.h"

namespace trevolo::testing {

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline const double kNan = std::numeric_limits<double>::quiet_NaN();

inline const std::string kLayoutScaleLine = " 1.0000000000000000E+000\n";

inline std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Lines, each followed by `eol`.
inline std::string Lines(const std::vector<std::string>& lines, const std::string& eol = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + eol;
  return text;
}

// The values before a read: distinct and far from anything a file below holds, so every
// value a read did not reach can be told apart.
inline ScaleArray SentinelScales() {
  ScaleArray s;
  for (int n = 0; n < 12; ++n) s[n] = 1000 + n;
  return s;
}
inline OffsetArray SentinelOffsets() {
  OffsetArray o;
  for (int n = 0; n < 12; ++n) o[n] = -1000 - n;
  return o;
}

inline bool SameValue(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Twenty lines with a different value on each: scales n + 0.5, offsets 10 n.
inline std::vector<std::string> PlainLines() {
  std::vector<std::string> lines;
  for (int n = 2; n <= 11; ++n) lines.push_back(std::to_string(n) + ".5");
  for (int n = 2; n <= 11; ++n) lines.push_back(std::to_string(10 * n));
  return lines;
}

class ParameterFileTest : public ::testing::Test {
 protected:
  // The boxes as the window would hold them, with the layout texts.
  ParameterTexts scaleBoxes = LayoutTexts("1");
  ParameterTexts offsetBoxes = LayoutTexts("0");
  ScaleArray Scale{};
  OffsetArray Offset{};
  int takeBoxesCalls = 0;

  TempDir folder;
  const std::string fileName = folder / kParameterFileName;

  static ParameterTexts LayoutTexts(const std::string& text) {
    ParameterTexts texts;
    for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) texts[n] = text;
    return texts;
  }

  // What the window's Save does: the boxes are taken once the file could be created.
  void Save() {
    WriteParametersToFile(
        fileName,
        [this] {
          ++takeBoxesCalls;
          ParametersFromTexts(scaleBoxes, offsetBoxes, Scale, Offset);
        },
        Scale, Offset);
  }

  // What the window's Read does: the boxes change only when the whole file was read.
  bool Read() {
    const bool found = ReadParametersFromFile(fileName, Scale, Offset);
    if (found) TextsFromParameters(Scale, Offset, scaleBoxes, offsetBoxes);
    return found;
  }

  std::string FileLine(int index) const {
    const std::string text = ReadBytes(fileName).value_or("");
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
  }
};

}  // namespace trevolo::testing
