// Reading the parameter file: each value in turn, what a failure keeps, and what is no file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Conversions.h"
#include "IoError.h"
#include "ParameterFile.h"
#include "ParameterFileTestSupport.h"
#include "SettingsTestSupport.h"

namespace trevolo {
namespace {

using namespace testing;  // the helpers of the settings tests

// ---------------------------------------------------------------------------------------
// Reading

std::vector<std::string> FirstLines(std::size_t count) {
  std::vector<std::string> lines = PlainLines();
  lines.resize(count);
  return lines;
}
// The index counts file lines from 0, not trace numbers: 0 to 9 are the scales of traces 2 to 11
// and 10 to 19 their offsets, so index 12 is the offset of trace 4. It is not checked, so it must
// stay below the number of lines.
std::vector<std::string> WithLine(std::size_t index, const std::string& line) {
  std::vector<std::string> lines = PlainLines();
  lines[index] = line;
  return lines;
}
std::vector<std::string> WithEach(const std::string& prefix, const std::string& suffix) {
  std::vector<std::string> lines = PlainLines();
  for (std::string& line : lines) line = prefix + line + suffix;
  return lines;
}

using ScaleValues = std::vector<std::pair<int, double>>;
using OffsetValues = std::vector<std::pair<int, int32_t>>;

// Both ends are trace numbers and both are included, so (3, 11) gives 3.5 up to 11.5. Halves are
// exact in a double, which lets the value read be compared without a tolerance.
ScaleValues PlainScales(int from, int upTo) {
  ScaleValues v;
  for (int n = from; n <= upTo; ++n) v.push_back({n, n + 0.5});
  return v;
}
// The one argument is the last trace set, not a count: PlainScales(4) holds the three values 2.5,
// 3.5 and 4.5, as left by a read that fails on trace 5.
ScaleValues PlainScales(int upTo = 11) {
  return PlainScales(2, upTo);
}
OffsetValues PlainOffsets(int upTo = 11) {
  OffsetValues v;
  for (int n = 2; n <= upTo; ++n) v.push_back({n, 10 * n});
  return v;
}
OffsetValues ZeroOffsets(int from = 2) {
  OffsetValues v;
  for (int n = from; n <= 11; ++n) v.push_back({n, 0});
  return v;
}
ScaleValues Plus(ScaleValues a, const ScaleValues& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
OffsetValues Plus(OffsetValues a, const OffsetValues& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct ReadCase {
  const char* what;
  std::string content;
  const char* error;   // nullptr: the read completes
  ScaleValues scales;  // the values the read sets; every other one keeps its old value
  OffsetValues offsets;
};

std::vector<ReadCase> ReadCases() {
  // Each value gets a blank after it and the last blank becomes the LF, so the file is one line.
  // Only its first value counts, the rest passing as a remark, and the read then fails for want of
  // trace 3.
  std::string allTwenty;
  for (const std::string& value : PlainLines()) allTwenty += value + " ";
  allTwenty.back() = '\n';
  std::vector<std::string> blankLineInside = PlainLines();
  blankLineInside.insert(blankLineInside.begin() + 3, "");
  // The blank in front of the remark ends the value. The 1.5 inside it would shift the values that
  // follow if the reader went on looking for numbers in the same line.
  std::vector<std::string> remarked = WithEach("", " a remark, with 1.5 in it");
  remarked.insert(remarked.begin() + 3, "");
  // After five scales the blank rest still yields a 0 for trace 7, and only the next value, trace
  // 8, fails because nothing is left. That is why the case expects {7, 0} on top of traces 2 to 6.
  std::vector<std::string> fiveThenBlank = FirstLines(5);
  fiveThenBlank.insert(fiveThenBlank.end(), {"   ", ""});
  std::vector<std::string> tenThenBlank = FirstLines(10);
  tenThenBlank.insert(tenThenBlank.end(), {"  ", "\t"});
  // Read as a value, abc would raise an error, so a completed read shows that it stops after the
  // twentieth.
  std::vector<std::string> beyondTwenty = PlainLines();
  beyondTwenty.insert(beyondTwenty.end(), {"abc", "1,5 not a number"});
  // A 1 and 300 zeros make 301 characters. Cut to 255 they leave a 1 and 254 zeros, which is the
  // 1e254 expected for trace 2.
  const std::string overlong = "1" + std::string(300, '0');

  // Missing offsets are made up with zeros, while missing scales are an error. The string with a
  // zero byte is given with its length, or it would end at that byte. In the number forms,
  // 4294967297 is 2 to the 32nd plus 1 and keeps its low 32 bits, giving 1.
  return {
      {"twenty plain lines", Lines(PlainLines()), nullptr, PlainScales(), PlainOffsets()},
      {"the file as saved",
       Repeated(kLayoutScaleLine, 10) + Repeated("0\n", 10),
       nullptr,
       {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}},
       ZeroOffsets()},
      {"letters on the fourth line",
       Lines(WithLine(3, "abc")),
       "Invalid input",
       PlainScales(4),
       {}},
      {"only the ten scale lines", Lines(FirstLines(10)), nullptr, PlainScales(), ZeroOffsets()},
      {"ten scales and three offsets", Lines(FirstLines(13)), nullptr, PlainScales(),
       Plus(PlainOffsets(4), ZeroOffsets(5))},
      {"nine scales", Lines(FirstLines(9)), "Invalid input", PlainScales(10), {}},
      {"an empty file", "", "Invalid input", {}, {}},
      {"all twenty values on one line", allTwenty, "Invalid input", PlainScales(2), {}},
      {"blank line, CR LF and remarks", Lines(remarked, "\r\n"), nullptr, PlainScales(),
       PlainOffsets()},
      {"a blank line between lines 3 and 4", Lines(blankLineInside), nullptr, PlainScales(),
       PlainOffsets()},
      {"CR alone ends lines", Lines(PlainLines(), "\r"), nullptr, PlainScales(), PlainOffsets()},
      {"a tab before each remark", Lines(WithEach("", "\tremark")), nullptr, PlainScales(),
       PlainOffsets()},
      {"leading blanks and control bytes", Lines(WithEach(std::string(" \t\f\v\x01\0", 6), "")),
       nullptr, PlainScales(), PlainOffsets()},
      {"no LF after the last line", Lines(PlainLines()).substr(0, Lines(PlainLines()).size() - 1),
       nullptr, PlainScales(), PlainOffsets()},
      {"anything after the twentieth value", Lines(beyondTwenty), nullptr, PlainScales(),
       PlainOffsets()},
      {"only blanks after five scales",
       Lines(fiveThenBlank),
       "Invalid input",
       Plus(PlainScales(6), {{7, 0}}),
       {}},
      {"only blanks after ten scales", Lines(tenThenBlank), nullptr, PlainScales(), ZeroOffsets()},
      {"number forms of the conversions",
       Lines({"1e2",  "15e-1",  "  +Inf", "-inf",          "Nan", "-2.25", ".5",
              "5.",   "1E+000", "0",      "4294967297",    "$1F", "-7",    "+8",
              "%101", "&17",    "0x10",   "  -2147483648", "0",   "0"}),
       nullptr,
       {{2, 100},
        {3, 1.5},
        {4, kInf},
        {5, -kInf},
        {6, kNan},
        {7, -2.25},
        {8, 0.5},
        {9, 5},
        {10, 1},
        {11, 0}},
       {{2, 1},
        {3, 31},
        {4, -7},
        {5, 8},
        {6, 5},
        {7, 15},
        {8, 16},
        {9, INT32_MIN},
        {10, 0},
        {11, 0}}},
      {"a remark glued to the value", Lines(WithLine(0, "2.5;remark")), "Invalid input", {}, {}},
      {"a comma as decimal point", Lines(WithLine(1, "3,5")), "Invalid input", PlainScales(2), {}},
      {"a byte above 127 glued to the value",
       Lines(WithLine(0, "2.5\xC3\xA9")),
       "Invalid input",
       {},
       {}},
      {"a no-break space before the value",
       Lines(WithLine(0, std::string("\xA0") + "2.5")),
       "Invalid input",
       {},
       {}},
      {"bytes above 127 in a remark", Lines(WithEach("", " \xC3\xA9t\xC3\xA9")), nullptr,
       PlainScales(), PlainOffsets()},
      {"a decimal offset", Lines(WithLine(12, "12.5")), "Invalid input", PlainScales(),
       PlainOffsets(3)},
      {"letters as an offset", Lines(WithLine(10, "abc")), "Invalid input", PlainScales(), {}},
      {"an offset beyond 64 bits", Lines(WithLine(19, "9223372036854775808")), "Invalid input",
       PlainScales(), PlainOffsets(10)},
      // The value is cut after 255 bytes; the rest of its line is passed over.
      {"a value of 301 digits", Lines(WithLine(0, overlong)), nullptr,
       Plus({{2, 1e254}}, PlainScales(3, 11)), PlainOffsets()},
  };
}

TEST(ReadParametersFromFile, ReadsEachValueInTurnAndKeepsWhatWasReadBeforeAFailure) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    const std::string fileName = folder / kParameterFileName;
    testing::WriteBytes(fileName, c.content);

    // Sentinels fill the actual and the expected arrays alike, and the case's pairs are laid over
    // the expected ones. An element the read should not have touched thus shows up as a
    // difference.
    ScaleArray Scale = SentinelScales();
    OffsetArray Offset = SentinelOffsets();
    ScaleArray expectedScale = SentinelScales();
    OffsetArray expectedOffset = SentinelOffsets();
    for (const auto& [n, v] : c.scales) expectedScale[n] = v;
    for (const auto& [n, v] : c.offsets) expectedOffset[n] = v;

    // Counted after the file is written and before the read, so a descriptor left open by the read
    // shows, also when it ends in an exception.
    const int descriptors = testing::OpenDescriptorCount();
    try {
      EXPECT_TRUE(ReadParametersFromFile(fileName, Scale, Offset));
      EXPECT_EQ(c.error, nullptr) << "the read succeeded";
    } catch (const IoError& e) {
      EXPECT_NE(c.error, nullptr) << "unexpected error " << e.what();
      if (c.error) {
        EXPECT_STREQ(e.what(), c.error);
      }
    }
    EXPECT_EQ(testing::OpenDescriptorCount(), descriptors);
    // Elements 0 and 1 have no line in the file and must come through as sentinels.
    for (int n = 0; n < 12; ++n) {
      // A plain comparison would fail on the NaN case, NaN being unequal to itself.
      EXPECT_TRUE(SameValue(Scale[n], expectedScale[n]))
          << "Scale_" << n << " is " << Scale[n] << ", expected " << expectedScale[n];
      EXPECT_EQ(Offset[n], expectedOffset[n]) << "Offset_" << n;
    }
  }
}

TEST_F(ParameterFileTest, ReadThatFailsLeavesTheBoxesAsTheyWere) {
  testing::WriteBytes(fileName, Lines(WithLine(3, "abc")));
  // Gives the box a text other than the file's 2.5, so that a box refreshed halfway would be
  // noticed.
  scaleBoxes[2] = "7";
  const ParameterTexts scalesBefore = scaleBoxes;
  const ParameterTexts offsetsBefore = offsetBoxes;
  EXPECT_THROW(Read(), IoError);
  EXPECT_EQ(scaleBoxes, scalesBefore);
  EXPECT_EQ(offsetBoxes, offsetsBefore);
  // The arrays do change: traces 2 to 4 were read before the failure, and trace 5 keeps its 0.
  EXPECT_EQ(Scale[4], 4.5);
  EXPECT_EQ(Scale[5], 0);
}

TEST_F(ParameterFileTest, OnlyScaleLinesShowZeroOffsetsInTheBoxes) {
  testing::WriteBytes(fileName, Lines(FirstLines(10)));
  offsetBoxes[7] = "123";
  ASSERT_TRUE(Read());
  for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
    EXPECT_EQ(offsetBoxes[n], "     0") << n;
  }
}

TEST_F(ParameterFileTest, WithoutARegularFileReadDoesNothing) {
  struct Case {
    const char* what;
    std::function<void()> stage;
  };
  const Case cases[] = {
      {"no file", [] {}},
      {"a folder of that name", [&] { ASSERT_EQ(::mkdir(fileName.c_str(), 0755), 0); }},
      {"a link that leads nowhere", [&] { ASSERT_EQ(::symlink("missing", fileName.c_str()), 0); }},
      {"a link to a folder", [&] { ASSERT_EQ(::symlink(".", fileName.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share the fixture's folder, so what the last one staged goes first. This takes
    // away a link itself, not what it leads to, or an empty folder, and does not throw when
    // nothing is there.
    std::filesystem::remove(fileName);
    c.stage();
    Scale = SentinelScales();
    Offset = SentinelOffsets();
    const ParameterTexts scalesBefore = scaleBoxes;
    EXPECT_FALSE(Read());
    EXPECT_EQ(Scale, SentinelScales());
    EXPECT_EQ(Offset, SentinelOffsets());
    EXPECT_EQ(scaleBoxes, scalesBefore);
  }
}

TEST_F(ParameterFileTest, ASymbolicLinkToAFileIsRead) {
  // The link's text is relative, so it is resolved in the link's own folder, where this file lies,
  // whatever the working folder is.
  testing::WriteBytes(folder / "target.txt", Lines(PlainLines()));
  ASSERT_EQ(::symlink("target.txt", fileName.c_str()), 0);
  ASSERT_TRUE(Read());
  EXPECT_EQ(Scale[11], 11.5);
  EXPECT_EQ(Offset[11], 110);
  EXPECT_EQ(scaleBoxes[11], "11.50");
}

}  // namespace
}  // namespace trevolo
