#pragma once
// A reader host that shows nothing and only counts the closed blocks: what is left is the
// cost of the reading and averaging alone.
#include "LogReader.h"

namespace trevolo::bench {

class NullHost : public ReaderHost {
 public:
  void BlockClosed() override { ++blocks; }
  long blocks = 0;
};

}  // namespace trevolo::bench
