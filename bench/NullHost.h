#pragma once
// A window client that shows nothing and only counts the closed blocks: what is left is the
// cost of the reading and averaging alone.
#include "WindowReading.h"

namespace trevolo::bench {

class NullHost : public WindowClient {
 public:
  void ShowLine(std::string_view, uint16_t) override {}
  void BlockClosed() override { ++blocks; }
  void ShowNumerals(const std::array<std::string, 11>&) override {}
  void ShowTotalLines(const std::string&) override {}
  void UncheckForceEnd() override {}
  void ProcessEvents() override {}
  bool CloseRequested() override { return false; }
  long blocks = 0;
};

}  // namespace trevolo::bench
