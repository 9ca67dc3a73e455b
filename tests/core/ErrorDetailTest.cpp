// The errors say which file (and, for a value that cannot be read, which line) they are
// about, beside the unchanged message: a user with fifty logs or a damaged settings file
// has to know where to look.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "IoError.h"
#include "LastPath.h"
#include "LogReader.h"
#include "ParameterFile.h"
#include "RecordingHost.h"

namespace trevolo {
namespace {

using testing::TempDir;

struct BadFile {
  const char* what;
  const char* text;
  int64_t line;  // where the value that cannot be read stands
};

// A case by its name in the test list (not as the bytes of its object).
void PrintTo(const BadFile& c, std::ostream* out) {
  *out << c.what;
}

const BadFile kBadFiles[] = {
    {"letters on line 4", "1\n1\n1\nabc\n", 4},
    {"blank lines in front", "\n\n1\n\n\nx\n", 6},
    {"CR LF line ends", "1\r\n1\r\nabc\r\n", 3},
    {"CR line ends", "1\r1\r1\r1\rabc\r", 5},
    {"a bad offset", "1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n0\n1.5\n", 12},
    {"scales run out", "1\n1\n1\n1\n", 5},
    {"an empty file", "", 1},
};

class BadParameterFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadParameterFileTest, InvalidInputNamesTheFileAndTheLine) {
  TempDir dir;
  const std::string name = dir.Write("Parameters.txt", GetParam().text);
  ScaleArray scale{};
  OffsetArray offset{};
  try {
    ReadParametersFromFile(name, scale, offset);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "Invalid input");  // the message itself is as it always was
    EXPECT_EQ(e.file(), name);
    EXPECT_EQ(e.line(), GetParam().line);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, BadParameterFileTest, ::testing::ValuesIn(kBadFiles));

// Settings files are named relative to the working folder; the error names them fully.
TEST(ErrorDetail, SettingsFilesAreNamedInFull) {
  TempDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::filesystem::create_directory("LastPath");  // may not be written as a file
  try {
    WriteLastPath("/home/user/logs/");
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "Access denied");
    EXPECT_EQ(e.file(), dir.path() + "/LastPath");
    EXPECT_EQ(e.line(), 0);
  }
  std::filesystem::current_path(previous);
}

TEST(ErrorDetail, ALogThatCannotBeOpenedIsNamed) {
  TempDir dir;
  LogState state;
  testing::RecordingHost host(state);
  const std::string name = dir.path() + "/missing.log";
  try {
    ReadLogFile(name, state, host);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "File not found");
    EXPECT_EQ(e.file(), name);
  }
}

// An inner step that named its file first is not renamed by an outer one.
TEST(ErrorDetail, TheFirstNameGivenStays) {
  try {
    NamingFile("/outer", [] { NamingFile("/inner", [] { throw InvalidInputError(); }); });
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.file(), "/inner");
  }
}

}  // namespace
}  // namespace trevolo
