// Prints the OPTIONS section of trevolo2212-replay's manual page from its option table; the
// build puts it into the page (cmake/ManualPage.cmake). Not installed.
#include <iostream>

#include "OptionTable.h"
#include "ReplayOptions.h"

int main() {
  trevolo::ReplayOptions unused;
  std::cout << trevolo::ReplayOptionTable(unused).ManualOptions();
  return std::cout.flush() ? 0 : 1;
}
