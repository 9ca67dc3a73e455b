/*
 * Checks how trace scales and offsets turn into text and back, both for the edit boxes and for the
 * parameter file. A save takes the box texts into the value arrays and writes those as twenty
 * lines, ten scales and then ten offsets; a read fills the arrays from the file and then shows
 * them in the boxes. Array and box numbers run from 2 to 11, so scale n stands on file line n - 2
 * and offset n on line n + 8, counted from 0. Tests that read first put sentinel values into the
 * arrays, so that a value left alone differs from one that was read. The fixture holds boxes,
 * arrays and folder for one test, and loops within a test reset what the previous round changed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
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
// Texts

struct RealTextCase {
  double value;
  // The exact text, blanks included, since the width is part of the format.
  const char* text;
};

// The width adds up as sign column, digit, point, sixteen decimals, E, exponent sign and three
// exponent digits: 1+1+1+16+1+1+3 = 24. A value that is not negative has a blank in the sign
// column, negative zero loses its sign, and the words for infinity and not-a-number are padded on
// the left to the same width.
TEST(ScaleFileText, WritesTheTwentyFourCharacterExponentForm) {
  const RealTextCase cases[] = {
      {1, " 1.0000000000000000E+000"},        {0.5, " 5.0000000000000000E-001"},
      {-2.25, "-2.2500000000000000E+000"},    {0, " 0.0000000000000000E+000"},
      {-0.0, " 0.0000000000000000E+000"},     {0.1, " 1.0000000000000001E-001"},
      {100, " 1.0000000000000000E+002"},      {1e-300, " 1.0000000000000000E-300"},
      {1e300, " 1.0000000000000001E+300"},    {-1.5e-5, "-1.5000000000000000E-005"},
      {2.5e-7, " 2.4999999999999999E-007"},   {1e23, " 9.9999999999999992E+022"},
      {5e-324, " 4.9406564584124654E-324"},   {DBL_MAX, " 1.7976931348623157E+308"},
      {-DBL_MAX, "-1.7976931348623157E+308"}, {kInf, "                    +Inf"},
      {-kInf, "                    -Inf"},    {kNan, "                     Nan"},
  };
  for (const RealTextCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ScaleFileText(c.value), c.text);
  }
}

TEST(ScaleFileText, ReadsBackToTheVeryValueWritten) {
  // Seventeen digits are what it takes for every double to survive a save and a read.
  std::mt19937_64 bits(2212);
  // Fixed values at the edges of the range come first. Negative zero is not among them, because
  // its sign is not written and the bit comparison below would fail.
  std::vector<double> values = {0.1, 1.0 / 3, 2.0 / 3, 5e-324, DBL_MIN, DBL_MAX, -kInf, kInf};
  while (values.size() < 2000) {
    double v;
    // Random bit patterns reach all magnitudes, from the smallest to the largest exponents, which
    // random numbers from an interval would hardly do. The fixed seed gives the same values on
    // each run.
    const uint64_t pattern = bits();
    std::memcpy(&v, &pattern, sizeof v);
    // Not-a-number has many bit patterns but just one text, so its bits cannot come back.
    if (!std::isnan(v)) values.push_back(v);
  }
  for (double v : values) {
    const std::string text = ScaleFileText(v);
    ASSERT_EQ(text.size(), 24u) << text;
    bool ok = false;
    const double back = FrVal(text, &ok);
    ASSERT_TRUE(ok) << text;
    // Compares bits and not values, so even a difference in the last digit of the binary form
    // fails.
    ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text << " read back as " << back;
  }
}

// The widths are minimums: scales fill five places and offsets six, and longer numbers push the
// text wider instead of being cut, as 100 does with "100.00". Rounding goes to the nearest
// hundredth, so 0.126 shows as 0.13.
TEST(BoxTexts, ScalesShowTwoDecimalsOffsetsSixWide) {
  const std::pair<double, const char*> scales[] = {
      {1, " 1.00"},     {0.5, " 0.50"},   {12.5, "12.50"}, {100, "100.00"},
      {-2.25, "-2.25"}, {0.126, " 0.13"}, {0, " 0.00"}};
  for (const auto& [value, text] : scales) EXPECT_EQ(ScaleBoxText(value), text) << value;

  const std::pair<int32_t, const char*> offsets[] = {{0, "     0"},
                                                     {-25, "   -25"},
                                                     {-7, "    -7"},
                                                     {123456, "123456"},
                                                     {INT32_MIN, "-2147483648"}};
  for (const auto& [value, text] : offsets) EXPECT_EQ(OffsetBoxText(value), text) << value;
}

// A shown box is read again at the next save, so its text has to be one that the conversion
// accepts.
TEST(BoxTexts, InfiniteAndNotANumberScalesReadBackFromTheirBoxes) {
  for (double v : {kInf, -kInf, kNan}) {
    const std::string text = ScaleBoxText(v);
    bool ok = false;
    // `SameValue` is needed because not-a-number is unequal to itself. This line also sets `ok`,
    // so it has to come before the check of `ok`.
    EXPECT_TRUE(SameValue(FrVal(text, &ok), v)) << '"' << text << '"';
    EXPECT_TRUE(ok) << '"' << text << '"';
  }
}

// ---------------------------------------------------------------------------------------
// Boxes to values

struct ScaleBoxCase {
  const char* text;
  // The value expected in the array. A text that is no number gives 0 and no error.
  double scale;
};
struct OffsetBoxCase {
  const char* text;
  int32_t offset;
};

// Leading blanks are passed over, but a leading tab, a trailing blank or a decimal comma makes the
// whole text invalid. "1,5" therefore becomes 0 and not 1.
TEST(ParametersFromTexts, ScaleBoxesFollowTheRealRule) {
  const ScaleBoxCase cases[] = {{"0.5", 0.5},   {"1,5", 0},   {"abc", 0},      {"1.5 ", 0},
                                {" 1.5", 1.5},  {"", 0},      {"inf", kInf},   {"1e2", 100},
                                {"15e-1", 1.5}, {"\t1.5", 0}, {"-2.25", -2.25}};
  int i = 0;
  for (const ScaleBoxCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // Each case goes into another box, so a mix-up of box numbers shows.
    const int box = kFirstParameterTrace + i++ % 10;
    ParameterTexts scaleTexts, offsetTexts;
    // The other boxes hold a number that no case expects, so a value that lands in the wrong place
    // is noticed.
    scaleTexts.fill("9");
    offsetTexts.fill("9");
    scaleTexts[box] = c.text;
    ScaleArray Scale = SentinelScales();
    OffsetArray Offset = SentinelOffsets();
    ParametersFromTexts(scaleTexts, offsetTexts, Scale, Offset);
    // Also covers the kind that was not changed: a scale text must not reach an offset.
    for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
      EXPECT_EQ(Scale[n], n == box ? c.scale : 9) << "Scale_" << n;
      EXPECT_EQ(Offset[n], 9) << "Offset_" << n;
    }
  }
}

// The number is read in a wider type and then cut to 32 bits: 4294967297 is 2^32 + 1 and leaves 1,
// 2147483648 is 2^31 and turns into the lowest value, and -2147483649 wraps round to the highest.
// A decimal point or a trailing blank gives 0.
TEST(ParametersFromTexts, OffsetBoxesFollowTheIntegerRuleKeepingTheLow32Bits) {
  const OffsetBoxCase cases[] = {
      {"12.5", 0}, {"  -7", -7}, {"4294967297", 1},         {"$1F", 31},
      {"", 0},     {"7 ", 0},    {"2147483648", INT32_MIN}, {"-2147483649", INT32_MAX}};
  int i = 0;
  for (const OffsetBoxCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // Runs downward from the last box, 11, 10, 9 and so on, where the scale test runs upward from
    // the first.
    const int box = kLastParameterTrace - i++ % 10;
    ParameterTexts scaleTexts, offsetTexts;
    scaleTexts.fill("9");
    offsetTexts.fill("9");
    offsetTexts[box] = c.text;
    ScaleArray Scale = SentinelScales();
    OffsetArray Offset = SentinelOffsets();
    ParametersFromTexts(scaleTexts, offsetTexts, Scale, Offset);
    for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
      EXPECT_EQ(Offset[n], n == box ? c.offset : 9) << "Offset_" << n;
      EXPECT_EQ(Scale[n], 9) << "Scale_" << n;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Saving and reading in a folder of the test's own

TEST_F(ParameterFileTest, FirstSaveWritesTheLayoutValuesAs270Bytes) {
  Save();
  const std::string expected = Repeated(kLayoutScaleLine, 10) + Repeated("0\n", 10);
  // Ten scale lines of 24 characters and a line end make 250 bytes, and ten lines "0" with theirs
  // make 20. This checks the test's own expectation before the file is compared with it.
  ASSERT_EQ(expected.size(), 270u);
  EXPECT_EQ(testing::ReadBytes(fileName), expected);
  EXPECT_EQ(ParameterFileText(Scale, Offset), expected);
}

// The order protects both sides. Were the boxes taken before the create, a failed create would
// already have changed the values; were they taken after the writing, the file would hold the old
// ones.
TEST_F(ParameterFileTest, SaveTakesTheBoxesAfterCreatingTheFileAndBeforeWriting) {
  scaleBoxes[4] = "2.5";
  std::vector<std::string> entriesDuringTake;
  WriteParametersToFile(
      fileName,
      [&] {
        // Looks into the folder from inside the callback, the one moment at which the
        // half-finished save can be seen.
        entriesDuringTake = testing::FolderEntries(folder.path());
        ParametersFromTexts(scaleBoxes, offsetBoxes, Scale, Offset);
      },
      Scale, Offset);
  // Only the new file being written stands in the folder while the boxes are taken.
  ASSERT_EQ(entriesDuringTake.size(), 1u);
  // `rfind` from position 0 equal to 0 means "starts with". The rest of the name is left open.
  EXPECT_EQ(entriesDuringTake[0].rfind("Parameters.txt.tmp-", 0), 0u) << entriesDuringTake[0];
  EXPECT_EQ(FileLine(2), " 2.5000000000000000E+000");
  EXPECT_EQ(testing::FolderEntries(folder.path()), std::vector<std::string>{"Parameters.txt"});
}

// A box text through Save and Read: the line the file receives and what the box shows after.
struct BoxRoundTrip {
  // Chooses which of the two sets of boxes `box` counts in.
  bool isScale;
  int box;
  const char* boxText;
  const char* fileLine;
  // Differs from the typed text where the read formats the value anew: "1e2" comes back as
  // "100.00".
  const char* shownAfterRead;
};

// An invalid text is not preserved: it is saved as 0, and the box shows that 0 after the read.
// Valid texts keep their value but take on the box format.
TEST_F(ParameterFileTest, BoxTextsSurviveSaveAndRead) {
  const BoxRoundTrip cases[] = {
      {true, 2, "0.5", " 5.0000000000000000E-001", " 0.50"},
      {true, 3, "1,5", " 0.0000000000000000E+000", " 0.00"},
      {true, 4, "abc", " 0.0000000000000000E+000", " 0.00"},
      {true, 5, "1.5 ", " 0.0000000000000000E+000", " 0.00"},
      {true, 6, "", " 0.0000000000000000E+000", " 0.00"},
      {true, 7, " 1.5", " 1.5000000000000000E+000", " 1.50"},
      {true, 8, "1e2", " 1.0000000000000000E+002", "100.00"},
      {true, 11, "-2.25", "-2.2500000000000000E+000", "-2.25"},
      {false, 2, "12.5", "0", "     0"},
      {false, 6, "  -7", "-7", "    -7"},
      {false, 11, "4294967297", "1", "     1"},
  };
  for (const BoxRoundTrip& c : cases) {
    SCOPED_TRACE(std::string(c.isScale ? "scale" : "offset") + " box \"" + c.boxText + "\"");
    // The read at the end of the previous round has rewritten all boxes, so each round starts from
    // the layout again.
    scaleBoxes = LayoutTexts("1");
    offsetBoxes = LayoutTexts("0");
    (c.isScale ? scaleBoxes : offsetBoxes)[c.box] = c.boxText;
    Save();
    const int line = (c.isScale ? 0 : 10) + c.box - kFirstParameterTrace;
    EXPECT_EQ(FileLine(line), c.fileLine);

    // Wipes out what the save left in the arrays, so the boxes can only be right if the values
    // came from the file.
    Scale = SentinelScales();
    Offset = SentinelOffsets();
    ASSERT_TRUE(Read());
    EXPECT_EQ((c.isScale ? scaleBoxes : offsetBoxes)[c.box], c.shownAfterRead);
    // The other boxes came back as they were.
    for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
      // Leaves out just the box under test, and only in its own set: a changed scale 2 still has
      // offset 2 checked.
      if (!c.isScale || n != c.box) {
        EXPECT_EQ(scaleBoxes[n], " 1.00") << "TbxScale_" << n;
      }
      if (c.isScale || n != c.box) {
        EXPECT_EQ(offsetBoxes[n], "     0") << "TbxOffset_" << n;
      }
    }
  }
}

// The words are accepted in either case when typed and written in one fixed form. The padding
// fills up to the 24 characters of an ordinary scale: 20 + 4 and 21 + 3.
TEST_F(ParameterFileTest, InfiniteScaleIsSavedAsSignedInfRightAlignedAndReadBack) {
  scaleBoxes[5] = "inf";
  scaleBoxes[6] = "-INF";
  scaleBoxes[7] = "nan";
  Save();
  EXPECT_EQ(FileLine(3), Repeated(" ", 20) + "+Inf");
  EXPECT_EQ(FileLine(4), Repeated(" ", 20) + "-Inf");
  EXPECT_EQ(FileLine(5), Repeated(" ", 21) + "Nan");
  Scale = SentinelScales();
  ASSERT_TRUE(Read());
  EXPECT_EQ(Scale[5], kInf);
  EXPECT_EQ(Scale[6], -kInf);
  EXPECT_TRUE(std::isnan(Scale[7]));
}

// The boxes show two decimals but are the source of a save. The third decimal of 0.126 thus lives
// in the array until the save takes " 0.13" from the box and replaces it.
TEST_F(ParameterFileTest, ScaleWithMoreDecimalsHoldsOnlyUntilTheBoxesAreTakenAgain) {
  ScaleArray fromFile{};
  OffsetArray offsets{};
  fromFile.fill(1);
  fromFile[5] = 0.126;
  testing::WriteBytes(fileName, ParameterFileText(fromFile, offsets));

  ASSERT_TRUE(Read());
  EXPECT_EQ(Scale[5], 0.126);
  EXPECT_EQ(scaleBoxes[5], " 0.13");
  Save();  // takes the boxes first
  EXPECT_EQ(Scale[5], 0.13);
  EXPECT_EQ(FileLine(3), " 1.3000000000000000E-001");
}

TEST_F(ParameterFileTest, ExtremeValuesSurviveSaveAndRead) {
  // Elements 0 and 1 belong to no trace and are not written, which is why the loop below starts at
  // the first trace.
  const ScaleArray scales = {0, 0, 5e-324, -DBL_MAX, kInf, -kInf, -0.0, 0.1, 1e-300, 1e300, 7, -1};
  const OffsetArray offsets = {0, 0, INT32_MIN, INT32_MAX, -1, 0, 1, 42, -42, 65536, -65536, 2};
  // Without a callback no boxes are taken and the arrays are written as they are, so values that
  // two decimals could not show reach the file.
  WriteParametersToFile(fileName, nullptr, scales, offsets);
  ASSERT_TRUE(ReadParametersFromFile(fileName, Scale, Offset));
  for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
    // Compares by value, so negative zero, which comes back without its sign, still counts as
    // equal.
    EXPECT_EQ(Scale[n], scales[n]) << "Scale_" << n;
    EXPECT_EQ(Offset[n], offsets[n]) << "Offset_" << n;
  }
}

TEST_F(ParameterFileTest, SaveReplacesALongerFileWhole) {
  // 100 lines of 18 bytes are 1800 bytes, so any old text left after the new 270 would show in the
  // size.
  testing::WriteBytes(fileName, Repeated("9.9 an old remark\n", 100));
  Save();
  EXPECT_EQ(testing::ReadBytes(fileName)->size(), 270u);
  EXPECT_EQ(testing::FolderEntries(folder.path()), std::vector<std::string>{"Parameters.txt"});
}

// An existing file hands its mode on, even an unusual one like 0604. A new file gets 0666 less the
// umask: 0644 for 022, 0640 for 027 and 0666 for 0.
TEST_F(ParameterFileTest, SaveKeepsTheModeOfAnExistingFileAndGivesANewOneTheUsualMode) {
  testing::WriteBytes(fileName, "old\n");
  ASSERT_EQ(::chmod(fileName.c_str(), 0604), 0);
  Save();
  struct stat st {};
  ASSERT_EQ(::stat(fileName.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);

  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
    // Each mask needs a file that is not there yet, as an existing one would pass on its own mode.
    ASSERT_EQ(::unlink(fileName.c_str()), 0);
    // The umask holds for the whole process, so it is put back directly after the save and before
    // any check can leave the test.
    const mode_t before = ::umask(mask);
    Save();
    ::umask(before);
    ASSERT_EQ(::stat(fileName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << "umask " << std::oct << mask;
  }
}

TEST_F(ParameterFileTest, SaveThroughASymbolicLinkKeepsTheLinkAndWritesItsTarget) {
  const std::string target = folder / "kept-elsewhere.txt";
  testing::WriteBytes(target, "old\n");
  // A relative target counts from the folder of the link and not from the working folder.
  ASSERT_EQ(::symlink("kept-elsewhere.txt", fileName.c_str()), 0);
  Save();
  struct stat st {};
  // `lstat` looks at the link itself. A plain `stat` would follow it and could not tell whether a
  // rename had put a regular file in its place.
  ASSERT_EQ(::lstat(fileName.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(testing::ReadBytes(target)->size(), 270u);
  EXPECT_EQ(testing::FolderEntries(folder.path()),
            (std::vector<std::string>{"Parameters.txt", "kept-elsewhere.txt"}));
}

TEST_F(ParameterFileTest, SaveThatCannotCreateTheFileChangesNothing) {
  struct Case {
    const char* what;
    std::string fileName;
    const char* message;
  };
  ASSERT_EQ(::mkdir(fileName.c_str(), 0755), 0);  // a folder where the file would be
  const Case cases[] = {
      {"missing folder", folder / "no-such-folder/Parameters.txt", "File not found"},
      {"folder of the file's name", fileName, "Access denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int descriptors = testing::OpenDescriptorCount();
    int calls = 0;
    try {
      WriteParametersToFile(
          c.fileName, [&] { ++calls; }, Scale, Offset);
      ADD_FAILURE() << "the save succeeded";
    } catch (const IoError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // The callback must not have run, so the arrays keep their values when there is no file to
    // write to.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(testing::OpenDescriptorCount(), descriptors);
  }
  // The one entry is the folder made above, so no temporary file was left next to it; the check
  // after this one shows that none was left inside it either.
  EXPECT_EQ(testing::FolderEntries(folder.path()), std::vector<std::string>{"Parameters.txt"});
  EXPECT_TRUE(std::filesystem::is_empty(fileName));
}

// ---------------------------------------------------------------------------------------
// Reading

std::vector<std::string> FirstLines(std::size_t count) {
  std::vector<std::string> lines = PlainLines();
  lines.resize(count);
  return lines;
}
// `index` counts from 0 over all twenty lines: 3 is the scale of trace 5, 10 the first offset and
// 12 the offset of trace 4.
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

// Both ends are included. The rule n + 0.5 has to match the lines of `PlainLines`, so trace 11 has
// 11.5.
ScaleValues PlainScales(int from, int upTo) {
  ScaleValues v;
  for (int n = from; n <= upTo; ++n) v.push_back({n, n + 0.5});
  return v;
}
ScaleValues PlainScales(int upTo = 11) {
  return PlainScales(2, upTo);
}
// The offsets of `PlainLines` are ten times the trace number, so trace 11 has 110.
OffsetValues PlainOffsets(int upTo = 11) {
  OffsetValues v;
  for (int n = 2; n <= upTo; ++n) v.push_back({n, 10 * n});
  return v;
}
// What a read sets for offsets whose lines are missing: zero, not the old value.
OffsetValues ZeroOffsets(int from = 2) {
  OffsetValues v;
  for (int n = from; n <= 11; ++n) v.push_back({n, 0});
  return v;
}
// Joins two lists of expectations. They are applied in order, so a later pair would win over an
// earlier one for the same trace.
ScaleValues Plus(ScaleValues a, const ScaleValues& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
OffsetValues Plus(OffsetValues a, const OffsetValues& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One file content and all that a read of it must leave behind, for a failed read as well, because
// values read before the failure stay.
struct ReadCase {
  const char* what;
  std::string content;
  const char* error;   // nullptr: the read completes
  ScaleValues scales;  // the values the read sets; every other one keeps its old value
  OffsetValues offsets;
};

// Each value is the first word of a line that is not blank, and the rest of that line is a remark.
// The cases go through where that rule ends: blanks, line ends, missing lines, characters glued to
// a number and overlong numbers.
std::vector<ReadCase> ReadCases() {
  std::string allTwenty;
  for (const std::string& value : PlainLines()) allTwenty += value + " ";
  // Turns the blank after the last value into the line end, so the file is one line. All but its
  // first value then count as a remark, and the read fails on the second scale.
  allTwenty.back() = '\n';
  std::vector<std::string> blankLineInside = PlainLines();
  blankLineInside.insert(blankLineInside.begin() + 3, "");
  std::vector<std::string> remarked = WithEach("", " a remark, with 1.5 in it");
  remarked.insert(remarked.begin() + 3, "");
  // Blank text at the end of a file is not the same as no text. After five scales the blanks still
  // yield a 0 for trace 7, and only the read for trace 8 fails; the case with nine lines and
  // nothing behind them fails at once for trace 11.
  std::vector<std::string> fiveThenBlank = FirstLines(5);
  fiveThenBlank.insert(fiveThenBlank.end(), {"   ", ""});
  std::vector<std::string> tenThenBlank = FirstLines(10);
  tenThenBlank.insert(tenThenBlank.end(), {"  ", "\t"});
  // Reading stops after the twentieth value, so lines that would be invalid do no harm there.
  std::vector<std::string> beyondTwenty = PlainLines();
  beyondTwenty.insert(beyondTwenty.end(), {"abc", "1,5 not a number"});
  // A one and 300 zeros. Cut after 255 characters, a one and 254 zeros remain, which is 1e254.
  const std::string overlong = "1" + std::string(300, '0');

  // The scales are required, the offsets may be missing: with thirteen lines the offsets of traces
  // 2 to 4 are read and 5 to 11 become 0. Where a value is invalid, the lists end just before its
  // trace, so the bad value itself must not have been stored.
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

    ScaleArray Scale = SentinelScales();
    OffsetArray Offset = SentinelOffsets();
    ScaleArray expectedScale = SentinelScales();
    OffsetArray expectedOffset = SentinelOffsets();
    // Starts from the sentinels and overwrites only the listed traces, so the comparison also
    // catches a value that was set without being expected.
    for (const auto& [n, v] : c.scales) expectedScale[n] = v;
    for (const auto& [n, v] : c.offsets) expectedOffset[n] = v;

    const int descriptors = testing::OpenDescriptorCount();
    try {
      EXPECT_TRUE(ReadParametersFromFile(fileName, Scale, Offset));
      // Success and failure are checked both ways: a completed read must have no expected error,
      // and a thrown one must have been expected.
      EXPECT_EQ(c.error, nullptr) << "the read succeeded";
    } catch (const IoError& e) {
      EXPECT_NE(c.error, nullptr) << "unexpected error " << e.what();
      if (c.error) {
        EXPECT_STREQ(e.what(), c.error);
      }
    }
    EXPECT_EQ(testing::OpenDescriptorCount(), descriptors);
    // Runs over all twelve elements, so the two that belong to no trace are checked to be
    // untouched as well.
    for (int n = 0; n < 12; ++n) {
      EXPECT_TRUE(SameValue(Scale[n], expectedScale[n]))
          << "Scale_" << n << " is " << Scale[n] << ", expected " << expectedScale[n];
      EXPECT_EQ(Offset[n], expectedOffset[n]) << "Offset_" << n;
    }
  }
}

// The arrays and the boxes part here: traces 2 to 4 are already read into the array when the
// fourth line fails, but the boxes are filled only after a complete read. The 7 would have become
// " 2.50".
TEST_F(ParameterFileTest, ReadThatFailsLeavesTheBoxesAsTheyWere) {
  testing::WriteBytes(fileName, Lines(WithLine(3, "abc")));
  scaleBoxes[2] = "7";
  const ParameterTexts scalesBefore = scaleBoxes;
  const ParameterTexts offsetsBefore = offsetBoxes;
  EXPECT_THROW(Read(), IoError);
  EXPECT_EQ(scaleBoxes, scalesBefore);
  EXPECT_EQ(offsetBoxes, offsetsBefore);
  EXPECT_EQ(Scale[4], 4.5);
  // The value the array had before the read, since the line for trace 5 was the invalid one.
  EXPECT_EQ(Scale[5], 0);
}

TEST_F(ParameterFileTest, OnlyScaleLinesShowZeroOffsetsInTheBoxes) {
  testing::WriteBytes(fileName, Lines(FirstLines(10)));
  // Something typed before the read must give way to the zero of the missing line and not survive
  // it.
  offsetBoxes[7] = "123";
  ASSERT_TRUE(Read());
  for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
    EXPECT_EQ(offsetBoxes[n], "     0") << n;
  }
}

// No file to read is an ordinary case that is answered with `false` and no error. A folder, a
// dangling link and a link to a folder count as no file too.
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
    // Clears the previous stage. It removes an empty folder or the link itself, not what the link
    // leads to, and finding nothing there is no error.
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

// The counterpart of the links above: what counts is what the link leads to, so one that ends at a
// regular file is read to the last value.
TEST_F(ParameterFileTest, ASymbolicLinkToAFileIsRead) {
  testing::WriteBytes(folder / "target.txt", Lines(PlainLines()));
  ASSERT_EQ(::symlink("target.txt", fileName.c_str()), 0);
  ASSERT_TRUE(Read());
  EXPECT_EQ(Scale[11], 11.5);
  EXPECT_EQ(Offset[11], 110);
  EXPECT_EQ(scaleBoxes[11], "11.50");
}

}  // namespace
}  // namespace trevolo
