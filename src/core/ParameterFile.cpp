#include "ParameterFile.h"

#include <fmt/format.h>

#include <cmath>

#include "Conversions.h"
#include "Formats.h"
#include "IoError.h"
#include "SettingsFile.h"

namespace trevolo {
namespace {

constexpr std::size_t kRealTextWidth = 24;

// The parameter file as a run of bytes, with the number of the line being read, so that a
// value that cannot be read can be pointed at.
struct ParameterSource {
  SettingsFileReader& in;
  int64_t line = 1;

  int Peek() { return in.Peek(); }
  // LF, CR and CR LF each end one line.
  int Get() {
    const int c = in.Get();
    if (c == '\n' || (c == '\r' && in.Peek() != '\n')) ++line;
    return c;
  }
  IoError Invalid() const { return InvalidInputError().AtLine(line); }
};

// Reads the text of the next value: bytes of code 32 and below are skipped across lines,
// then the run of bytes above 32 is taken, cut after its 255th byte. Returns false when not
// a single byte was left; an empty text means the file ended among the skipped bytes.
bool ReadValueText(ParameterSource& in, std::string& text) {
  text.clear();
  if (in.Peek() < 0) return false;
  int c;
  while ((c = in.Peek()) >= 0 && c <= 32) in.Get();
  while ((c = in.Peek()) > 32 && text.size() < kMaxNumberText) {
    text.push_back(static_cast<char>(c));
    in.Get();
  }
  return true;
}

// One value per line: whatever follows it on its line (a remark, or the part of an overlong
// value beyond the cut) is passed over. LF, CR and CR LF end a line.
void SkipRestOfLine(ParameterSource& in) {
  for (int c; (c = in.Get()) >= 0;) {
    if (c == '\n') return;
    if (c == '\r') {
      if (in.Peek() == '\n') in.Get();
      return;
    }
  }
}

double ReadScale(ParameterSource& in) {
  std::string text;
  // A scale is owed by every file: running out of them makes the file unreadable.
  if (!ReadValueText(in, text)) throw in.Invalid();
  if (text.empty()) return 0;
  bool ok = false;
  const double value = FrVal(text, &ok);
  if (!ok) throw in.Invalid();
  return value;
}

int32_t ReadOffset(ParameterSource& in) {
  std::string text;
  // Files that hold only the scales are fine: their offsets are 0.
  if (!ReadValueText(in, text) || text.empty()) return 0;
  bool ok = false;
  const int64_t value = Fi64Val(text, &ok);
  if (!ok) throw in.Invalid();
  return LowWord32(value);
}

// The twenty values of an open file, then its close.
void ReadParameters(SettingsFileReader& file, ScaleArray& Scale, OffsetArray& Offset) {
  ParameterSource in{file};
  for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
    Scale[n] = ReadScale(in);
    SkipRestOfLine(in);
  }
  for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
    Offset[n] = ReadOffset(in);
    SkipRestOfLine(in);
  }
  file.Close();
}

}  // namespace

std::string ScaleFileText(double v) {
  if (std::isnan(v)) return fmt::format("{:>{}}", "Nan", kRealTextWidth);
  if (std::isinf(v)) return fmt::format("{:>{}}", v < 0 ? "-Inf" : "+Inf", kRealTextWidth);
  // {fmt} rounds correctly to 17 digits but writes the exponent in as few digits as it
  // can; the file wants exactly three. Negative zero is written as zero.
  const std::string digits = fmt::format("{:.16E}", std::fabs(v));
  const std::size_t e = digits.find('E');
  const int exponent = std::stoi(digits.substr(e + 1));
  return fmt::format("{}{}E{}{:03d}", v < 0 ? '-' : ' ', digits.substr(0, e),
                     exponent < 0 ? '-' : '+', std::abs(exponent));
}

std::string ScaleBoxText(double v) {
  return FormatFixed(v, 5, 2);
}

std::string OffsetBoxText(int32_t v) {
  return FormatInt(v, 6);
}

void ParametersFromTexts(const ParameterTexts& scaleTexts, const ParameterTexts& offsetTexts,
                         ScaleArray& Scale, OffsetArray& Offset) {
  for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) Scale[n] = FrVal(scaleTexts[n]);
  for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n)
    Offset[n] = FiVal(offsetTexts[n]);
}

void TextsFromParameters(const ScaleArray& Scale, const OffsetArray& Offset,
                         ParameterTexts& scaleTexts, ParameterTexts& offsetTexts) {
  for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
    scaleTexts[n] = ScaleBoxText(Scale[n]);
  }
  for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
    offsetTexts[n] = OffsetBoxText(Offset[n]);
  }
}

std::string ParameterFileText(const ScaleArray& Scale, const OffsetArray& Offset) {
  std::string text;
  for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
    text += ScaleFileText(Scale[n]);
    text += '\n';
  }
  for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
    text += fmt::format("{}\n", Offset[n]);
  }
  return text;
}

void WriteParametersToFile(const std::string& fileName, const std::function<void()>& takeBoxes,
                           const ScaleArray& Scale, const OffsetArray& Offset, bool keepOldFile) {
  NamingFile(fileName, [&] {
    SaveFileInOneStep(
        fileName,
        [&] {
          if (takeBoxes) takeBoxes();
          return ParameterFileText(Scale, Offset);
        },
        keepOldFile ? ParameterCopyName(fileName) : std::string());
  });
}

std::string ParameterCopyName(const std::string& fileName) {
  return fileName + ".bak";
}

bool ReadParametersFromFile(const std::string& fileName, ScaleArray& Scale, OffsetArray& Offset) {
  return NamingFile(fileName, [&] {
    SettingsFileReader file;
    if (!file.OpenIfExists(fileName)) return false;
    ReadParameters(file, Scale, Offset);
    return true;
  });
}

void ReadParametersFromNamedFile(const std::string& fileName, ScaleArray& Scale,
                                 OffsetArray& Offset) {
  NamingFile(fileName, [&] {
    SettingsFileReader file;
    file.Open(fileName);
    ReadParameters(file, Scale, Offset);
  });
}

}  // namespace trevolo
