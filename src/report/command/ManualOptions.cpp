// Prints the OPTIONS section of trevolo2212-report's manual page from its option table; the
// build puts it into the page (cmake/ManualPage.cmake). Not installed.
#include <iostream>

#include "OptionTable.h"
#include "ReportOptions.h"

int main() {
  trevolo::ReportOptions unused;
  std::cout << trevolo::ReportOptionTable(unused).ManualOptions();
  return std::cout.flush() ? 0 : 1;
}
