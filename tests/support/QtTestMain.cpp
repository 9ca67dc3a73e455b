// The one main of the test programs that need a QApplication (display, window, replay).
// The platform (offscreen) comes from the test environment set by CTest.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (as CTest's discovery does at build time) needs no GUI, and the build
  // environment may have no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
