// The built command's picture with no display and in any environment: the same pixels as in
// a clean one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>

#include "Conversions.h"
#include "GraphPicture.h"
#include "RecordingHost.h"
#include "Replay.h"
#include "ReplayOptions.h"
#include "ReplayTestSupport.h"

namespace trevolo {
namespace {

using testing::CommandResult;
using testing::GeneratedLog;
using testing::RunReplayCommand;
using testing::TempDir;

using Words = std::vector<std::string>;

// ---- no display, and the progress line ----

// A nightly job has no screen: the command draws offscreen by itself, with the same
// pixels as in the tests' own offscreen application.
TEST(Command, PictureWithoutAnyDisplay) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(2000, 51, 22));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
  const CommandResult r =
      RunReplayCommand({"-c", "4", "--png", "graph.png", "a.log"}, dir.path(), env);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");  // --png alone: no rows

  // The layout values, as the command takes them without a parameter file.
  ReplaySettings settings;
  settings.Compression = 4;
  LoadReplayParameters(std::nullopt, settings.Scale, settings.Offset);
  Replay expected(settings);
  expected.ReadLog(dir.path() + "/a.log");
  const QImage picture(QString::fromStdString(dir.path() + "/graph.png"));
  EXPECT_EQ(testing::ImageDifference(
                GraphPicture(expected.store(), ReplayOptions::AllTracesVisible()), picture),
            "");
}

// The variables by which Qt lets its caller choose the platform, its plugins, the scaling,
// the font resolution and rendering, the theme, and whether a warning aborts.
const char* const kQtEnvironment[] = {
    "QT_QPA_PLATFORM",
    "QT_QPA_PLATFORM_PLUGIN_PATH",
    "QT_PLUGIN_PATH",
    "QT_QPA_PLATFORMTHEME",
    "QT_QPA_GENERIC_PLUGINS",
    "QT_STYLE_OVERRIDE",
    "QT_QPA_FONTDIR",
    "QT_SCALE_FACTOR",
    "QT_SCREEN_SCALE_FACTORS",
    "QT_AUTO_SCREEN_SCALE_FACTOR",
    "QT_ENABLE_HIGHDPI_SCALING",
    "QT_FONT_DPI",
    "QT_USE_PHYSICAL_DPI",
    "QT_SUBPIXEL_AA_TYPE",
    "QT_FATAL_WARNINGS",
    "FONTCONFIG_FILE",
    "FONTCONFIG_PATH",
    "DISPLAY",
    "WAYLAND_DISPLAY",
};

struct EnvironmentCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> variables;
};

// clang-format off
const EnvironmentCase kEnvironments[] = {
  {"XcbWithoutDisplay", {{"QT_QPA_PLATFORM", "xcb"}}},
  {"WaylandWithoutDisplay", {{"QT_QPA_PLATFORM", "wayland"}}},
  {"UnknownPlatform", {{"QT_QPA_PLATFORM", "no-such-platform"}}},
  {"Gtk3Theme", {{"QT_QPA_PLATFORMTHEME", "gtk3"}}},
  {"ScaleFactor2", {{"QT_SCALE_FACTOR", "2"}}},
  {"FontDpi200", {{"QT_FONT_DPI", "200"}}},
  {"FontconfigWithoutConfiguration", {{"FONTCONFIG_FILE", "/dev/null"}}},
  {"WarningsAbort", {{"QT_FATAL_WARNINGS", "1"}}},
  {"AllAtOnce", {{"QT_QPA_PLATFORM", "xcb"}, {"QT_QPA_PLATFORMTHEME", "gtk3"},
                 {"QT_SCALE_FACTOR", "2"}, {"QT_FONT_DPI", "200"},
                 {"QT_SCREEN_SCALE_FACTORS", "3"}, {"QT_ENABLE_HIGHDPI_SCALING", "1"}}},
};
// clang-format on

void PrintTo(const EnvironmentCase& c, std::ostream* os) {
  *os << c.name;
}

class PictureEnvironmentTest : public ::testing::TestWithParam<EnvironmentCase> {};

// The picture is the window's, whoever calls the command: byte for byte the one made in an
// environment that sets none of Qt's variables.
TEST_P(PictureEnvironmentTest, SamePictureAsInACleanEnvironment) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(2000, 52, 22));
  QProcessEnvironment clean = QProcessEnvironment::systemEnvironment();
  for (const char* name : kQtEnvironment) clean.remove(name);
  const Words args = {"-c", "4", "--hide", "5", "--png", "clean.png", "a.log"};
  const CommandResult reference = RunReplayCommand(args, dir.path(), clean);
  ASSERT_EQ(reference.status, 0) << reference.err;

  QProcessEnvironment odd = clean;
  for (const auto& [name, value] : GetParam().variables) odd.insert(name, value);
  Words oddArgs = args;
  oddArgs[5] = "odd.png";
  const CommandResult r = RunReplayCommand(oddArgs, dir.path(), odd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string picture = testing::FileText(dir.path() + "/odd.png");
  EXPECT_GT(picture.size(), 1000u);
  EXPECT_TRUE(picture == testing::FileText(dir.path() + "/clean.png")) << "the pictures differ";
}

INSTANTIATE_TEST_SUITE_P(Command, PictureEnvironmentTest, ::testing::ValuesIn(kEnvironments),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
