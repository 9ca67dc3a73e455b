// Saving the parameter file in a folder of the test's own: its bytes, what survives a save and
// a read, and the file, its mode and its link as a save leaves them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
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
// Saving and reading in a folder of the test's own

TEST_F(ParameterFileTest, FirstSaveWritesTheLayoutValuesAs270Bytes) {
  Save();
  // Ten scale lines of 24 characters and an LF are 250 bytes, and ten offset lines of two bytes
  // bring them to 270.
  const std::string expected = Repeated(kLayoutScaleLine, 10) + Repeated("0\n", 10);
  ASSERT_EQ(expected.size(), 270u);
  EXPECT_EQ(testing::ReadBytes(fileName), expected);
  EXPECT_EQ(ParameterFileText(Scale, Offset), expected);
}

TEST_F(ParameterFileTest, SaveTakesTheBoxesAfterCreatingTheFileAndBeforeWriting) {
  scaleBoxes[4] = "2.5";
  std::vector<std::string> entriesDuringTake;
  WriteParametersToFile(
      fileName,
      [&] {
        // Listed from inside the callback, because the temporary name is gone once the call
        // returns. The callback must also fill the arrays here, since the file is written from
        // what they hold afterwards.
        entriesDuringTake = testing::FolderEntries(folder.path());
        ParametersFromTexts(scaleBoxes, offsetBoxes, Scale, Offset);
      },
      Scale, Offset);
  // Only the new file being written stands in the folder while the boxes are taken.
  ASSERT_EQ(entriesDuringTake.size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this asks whether the name
  // begins with the prefix; what follows it is left open.
  EXPECT_EQ(entriesDuringTake[0].rfind("Parameters.txt.tmp-", 0), 0u) << entriesDuringTake[0];
  EXPECT_EQ(FileLine(2), " 2.5000000000000000E+000");
  EXPECT_EQ(testing::FolderEntries(folder.path()), std::vector<std::string>{"Parameters.txt"});
}

// A box text through Save and Read: the line the file receives and what the box shows after.
struct BoxRoundTrip {
  bool isScale;
  int box;
  const char* boxText;
  const char* fileLine;
  const char* shownAfterRead;
};

TEST_F(ParameterFileTest, BoxTextsSurviveSaveAndRead) {
  // A text the conversion refuses is saved as 0 rather than raising an error: the comma, the
  // letters, the blank after 1.5, the empty box and the decimal offset all end that way.
  // 4294967297 is 2 to the 32nd plus 1, so its low 32 bits leave 1.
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
    scaleBoxes = LayoutTexts("1");
    offsetBoxes = LayoutTexts("0");
    (c.isScale ? scaleBoxes : offsetBoxes)[c.box] = c.boxText;
    Save();
    const int line = (c.isScale ? 0 : 10) + c.box - kFirstParameterTrace;
    EXPECT_EQ(FileLine(line), c.fileLine);

    // Wipes what the save took from the boxes, so the values checked afterwards have to come from
    // the file.
    Scale = SentinelScales();
    Offset = SentinelOffsets();
    ASSERT_TRUE(Read());
    EXPECT_EQ((c.isScale ? scaleBoxes : offsetBoxes)[c.box], c.shownAfterRead);
    // The other boxes came back as they were.
    for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
      if (!c.isScale || n != c.box) {
        EXPECT_EQ(scaleBoxes[n], " 1.00") << "TbxScale_" << n;
      }
      if (c.isScale || n != c.box) {
        EXPECT_EQ(offsetBoxes[n], "     0") << "TbxOffset_" << n;
      }
    }
  }
}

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
  // The box text has taken the place of the value read: 0.126 was shown as 0.13, and the third
  // decimal is lost from array and file alike.
  EXPECT_EQ(Scale[5], 0.13);
  EXPECT_EQ(FileLine(3), " 1.3000000000000000E-001");
}

TEST_F(ParameterFileTest, ExtremeValuesSurviveSaveAndRead) {
  // Elements 0 and 1 only fill the places that have no line in the file. The -0.0 passes although
  // it is written without a sign, because == holds the two zeros equal; a NaN could not stand
  // here.
  const ScaleArray scales = {0, 0, 5e-324, -DBL_MAX, kInf, -kInf, -0.0, 0.1, 1e-300, 1e300, 7, -1};
  const OffsetArray offsets = {0, 0, INT32_MIN, INT32_MAX, -1, 0, 1, 42, -42, 65536, -65536, 2};
  WriteParametersToFile(fileName, nullptr, scales, offsets);
  ASSERT_TRUE(ReadParametersFromFile(fileName, Scale, Offset));
  for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
    EXPECT_EQ(Scale[n], scales[n]) << "Scale_" << n;
    EXPECT_EQ(Offset[n], offsets[n]) << "Offset_" << n;
  }
}

TEST_F(ParameterFileTest, SaveReplacesALongerFileWhole) {
  // These are 1800 bytes, so a tail of the old file would remain behind the new 270 if it were
  // only overwritten from its start.
  testing::WriteBytes(fileName, Repeated("9.9 an old remark\n", 100));
  Save();
  EXPECT_EQ(testing::ReadBytes(fileName)->size(), 270u);
  EXPECT_EQ(testing::FolderEntries(folder.path()), std::vector<std::string>{"Parameters.txt"});
}

TEST_F(ParameterFileTest, SaveKeepsTheModeOfAnExistingFileAndGivesANewOneTheUsualMode) {
  testing::WriteBytes(fileName, "old\n");
  // An unlikely mode for a new file, a umask of 022 giving 0644, so finding 0604 means it was
  // carried over.
  ASSERT_EQ(::chmod(fileName.c_str(), 0604), 0);
  Save();
  struct stat st {};
  ASSERT_EQ(::stat(fileName.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);

  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
    ASSERT_EQ(::unlink(fileName.c_str()), 0);
    // The mask belongs to the whole process and is put back right after the save, before a failing
    // assertion can leave the test.
    const mode_t before = ::umask(mask);
    Save();
    ::umask(before);
    ASSERT_EQ(::stat(fileName.c_str(), &st), 0);
    // 0666 less the mask makes 0644, 0640 and 0666 for the three cases.
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << "umask " << std::oct << mask;
  }
}

TEST_F(ParameterFileTest, SaveThroughASymbolicLinkKeepsTheLinkAndWritesItsTarget) {
  const std::string target = folder / "kept-elsewhere.txt";
  testing::WriteBytes(target, "old\n");
  ASSERT_EQ(::symlink("kept-elsewhere.txt", fileName.c_str()), 0);
  Save();
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and report the target, which is no link.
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
    // Counts runs of the callback: when the file cannot be created, the boxes must not be taken.
    int calls = 0;
    try {
      WriteParametersToFile(
          c.fileName, [&] { ++calls; }, Scale, Offset);
      ADD_FAILURE() << "the save succeeded";
    } catch (const IoError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(testing::OpenDescriptorCount(), descriptors);
  }
  EXPECT_EQ(testing::FolderEntries(folder.path()), std::vector<std::string>{"Parameters.txt"});
  // Also rules out a temporary file left inside the folder that blocks the name.
  EXPECT_TRUE(std::filesystem::is_empty(fileName));
}

}  // namespace
}  // namespace trevolo
