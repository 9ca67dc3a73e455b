#pragma once
// A reader host that shows nothing and only counts the closed blocks: what is left is the
// cost of the reading and averaging alone.
#include "WindowReading.h"

namespace trevolo::bench {

class NullHost : public WindowHost {
 public:
  void BlockClosed() { ++blocks; }
  long blocks = 0;
};

}  // namespace trevolo::bench
