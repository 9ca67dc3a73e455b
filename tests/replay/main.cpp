// Shared main of the replay tests: one QApplication, for the window that some of them
// run beside the replay. The platform (offscreen) comes from the test environment.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // discovery at build time
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
