#include "DriveOutages.h"

namespace trevolo::report {

void DriveOutages::Close(Millis to) {
  if (from_ && to - *from_ >= least_) found_.push_back({*from_, to});
  from_.reset();
}

void DriveOutages::Take(Millis t, bool driven, bool newStretch) {
  // Across a pause or a clock jump nothing says what the drive did.
  if (newStretch && from_) Close(last_);
  if (driven && from_) Close(t);
  if (!driven && !from_) from_ = t;
  last_ = t;
}

std::vector<Span> DriveOutages::Found() const {
  DriveOutages done = *this;
  if (done.from_) done.Close(done.last_);
  return done.found_;
}

}  // namespace trevolo::report
