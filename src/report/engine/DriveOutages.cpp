/*
 * Ends runs of undriven lines and keeps the long ones.
 */
#include "DriveOutages.h"

namespace trevolo::report {

void DriveOutages::Close(Millis to) {
  if (from_ && to - *from_ >= least_) found_.push_back({*from_, to});
  from_.reset();
}

std::vector<Span> DriveOutages::Found() const {
  // Closed on a copy, so the open run can still grow.
  DriveOutages done = *this;
  if (done.from_) done.Close(done.last_);
  return done.found_;
}

}  // namespace trevolo::report
