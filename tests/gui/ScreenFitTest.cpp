// Where the window goes on screens of several sizes: the layout's place where the screen
// shows all of it, otherwise just far enough left and up.
#include <gtest/gtest.h>

#include "ScreenFit.h"

namespace trevolo {
namespace {

// Both rectangles are in the same desktop coordinates, so the area need not start at 0, 0: the
// second screen's begins at x 1920.
struct FitCase {
  const char* what;
  QRect frame;  // the window with its frame
  // QRect takes x, y, width and height, so a frame at x 893 that is 1820 wide needs an area
  // reaching to 2713.
  QRect area;   // the screen's available part
  // The expected top left corner of the frame; its size is not part of the result.
  QPoint want;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of FitCase;
// without it a failing case prints as raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.what;
}

class FitOnScreenTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitOnScreenTest, MovesOnlyAsFarAsNeeded) {
  const FitCase& c = GetParam();
  EXPECT_EQ(FitOnScreen(c.frame, c.area), c.want) << c.what;
}

// On each axis the wanted position is the smaller of the frame's own and the area's end minus the
// frame's size, but not less than the area's start. On the second screen 1920 + 2560 - 1820 gives
// 2660; a height of 741 in 740 gives -1, raised to 0.
INSTANTIATE_TEST_SUITE_P(
    Screens, FitOnScreenTest,
    ::testing::Values(
        FitCase{"wide screen: the layout's place", QRect(893, 18, 1820, 717),
                QRect(0, 0, 2800, 1000), QPoint(893, 18)},
        FitCase{"exactly as wide as needed", QRect(893, 18, 1820, 717), QRect(0, 0, 2713, 735),
                QPoint(893, 18)},
        FitCase{"one pixel short", QRect(893, 18, 1820, 717), QRect(0, 0, 2712, 735),
                QPoint(892, 18)},
        FitCase{"1920 x 1080", QRect(893, 18, 1820, 717), QRect(0, 0, 1920, 1080), QPoint(100, 18)},
        FitCase{"1920 x 1080, a frame of 1 + 1 and a title bar of 22", QRect(893, 18, 1822, 741),
                QRect(0, 0, 1920, 1080), QPoint(98, 18)},
        FitCase{"narrower than the window: its left edge", QRect(893, 18, 1820, 717),
                QRect(0, 0, 1366, 768), QPoint(0, 18)},
        FitCase{"too low: up just enough", QRect(893, 18, 1820, 741), QRect(0, 0, 1366, 740),
                QPoint(0, 0)},
        FitCase{"up, not to the top", QRect(100, 18, 1020, 741), QRect(0, 0, 1366, 750),
                QPoint(100, 9)},
        FitCase{"a panel on the left and on top", QRect(893, 18, 1820, 717),
                QRect(64, 32, 1856, 1048), QPoint(100, 32)},
        FitCase{"a second screen to the right", QRect(2813, 18, 1820, 717),
                QRect(1920, 0, 2560, 1440), QPoint(2660, 18)},
        FitCase{"already left of where it would fit: stays", QRect(10, 18, 1020, 717),
                QRect(0, 0, 1366, 768), QPoint(10, 18)},
        FitCase{"narrow window at the layout's place on 1920", QRect(893, 18, 1020, 717),
                QRect(0, 0, 1920, 1080), QPoint(893, 18)}));

}  // namespace
}  // namespace trevolo
