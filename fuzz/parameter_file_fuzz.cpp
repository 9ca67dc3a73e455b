// The parameter-file reader over arbitrary bytes. Whatever the file holds, a read either
// takes all twenty values or stops with "Invalid input"; and whatever values it took, the
// file the program writes from them reads back to the same values, in its exact form.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzFile.h"
#include "IoError.h"
#include "ParameterFile.h"

namespace {

using namespace trevolo;

bool SameScale(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Twenty lines, each ended by one LF; the ten scales 24 characters each.
void CheckWrittenForm(const std::string& text) {
  std::size_t start = 0;
  for (int line = 0; line < 20; ++line) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) trevolo::fuzz::Fail("written file: too few lines");
    if (line < 10 && end - start != 24)
      trevolo::fuzz::Fail("written scale line of", std::to_string(end - start));
    if (text.find('\r', start) < end) trevolo::fuzz::Fail("written file: a CR");
    start = end + 1;
  }
  if (start != text.size()) trevolo::fuzz::Fail("written file: text after the twentieth line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static trevolo::fuzz::MemoryFile memory;
  const std::string name = memory.Hold(std::string_view(reinterpret_cast<const char*>(data), size));

  ScaleArray Scale{};
  OffsetArray Offset{};
  try {
    if (!ReadParametersFromFile(name, Scale, Offset)) trevolo::fuzz::Fail("the file was not found");
  } catch (const IoError& e) {
    if (std::strcmp(e.what(), "Invalid input") != 0)
      trevolo::fuzz::Fail("unexpected error:", e.what());
    return 0;
  }

  const std::string written = ParameterFileText(Scale, Offset);
  CheckWrittenForm(written);
  const std::string again = memory.Hold(written);
  ScaleArray Scale2{};
  OffsetArray Offset2{};
  try {
    if (!ReadParametersFromFile(again, Scale2, Offset2))
      trevolo::fuzz::Fail("the written file was not found");
  } catch (const IoError& e) {
    trevolo::fuzz::Fail("the written file does not read back:", e.what());
  }
  for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
    if (!SameScale(Scale[n], Scale2[n]))
      trevolo::fuzz::Fail("scale changed by a save and read", std::to_string(n));
    if (Offset[n] != Offset2[n])
      trevolo::fuzz::Fail("offset changed by a save and read", std::to_string(n));
  }
  return 0;
}
