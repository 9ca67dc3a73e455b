#pragma once
// A reader host that shows nothing and only counts the closed blocks: what is left is the
// cost of the reading and averaging alone.
#include <array>
#include <string>

#include "LogReader.h"

namespace trevolo::bench {

class NullHost : public ReaderHost {
 public:
  void ShowTimeStamp(std::string_view) override {}
  void ShowStatus(uint16_t) override {}
  void ShowTotalLines(const std::string&) override {}
  void UncheckForceEnd() override {}
  void ProcessEvents() override {}
  void BlockClosed() override { ++blocks; }
  void ShowNumerals(const std::array<std::string, 11>&) override {}
  long blocks = 0;
};

}  // namespace trevolo::bench
