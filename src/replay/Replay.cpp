#include "Replay.h"

#include "BlockAverage.h"
#include "Conversions.h"

namespace trevolo {

void TakeParametersAsTheBoxesShowThem(ScaleArray& Scale, OffsetArray& Offset) {
  ParameterTexts scaleTexts, offsetTexts;
  TextsFromParameters(Scale, Offset, scaleTexts, offsetTexts);
  ParametersFromTexts(scaleTexts, offsetTexts, Scale, Offset);
}

void LoadReplayParameters(const std::optional<std::string>& fileName, ScaleArray& Scale,
                          OffsetArray& Offset) {
  // The boxes' layout texts "1" and "0", as a window shows them without a parameter file.
  Scale.fill(1);
  Offset.fill(0);
  ScaleArray readScale = Scale;
  OffsetArray readOffset = Offset;
  if (fileName) {
    // A file asked for by name has to be there, but may be a pipe ("-p <(...)").
    ReadParametersFromNamedFile(*fileName, readScale, readOffset);
  } else if (!ReadParametersFromFile(kParameterFileName, readScale, readOffset)) {
    return;  // no Parameters.txt here: the layout values
  }
  Scale = readScale;
  Offset = readOffset;
  TakeParametersAsTheBoxesShowThem(Scale, Offset);
}

Replay::Replay(const ReplaySettings& settings)
    : store_(settings.points), growing_(settings.growing) {
  log_.block.Compression = settings.Compression;
  store_.Scale = settings.Scale;
  store_.Offset = settings.Offset;
}

void Replay::ReadLog(const std::string& InFileName) {
  log_.reader.ForceEnd = false;
  trevolo::ReadLog(InFileName, log_, *this, {.questions = questions, .ahead = readAhead});
}

void Replay::Line(const DataLine& /*line*/) {
  ++dataLines_;
  // Looking at the clock every line would cost more than the line itself: only every 4096th
  // data line passes on. The ticks of a wait pass on each (Waiting).
  if ((dataLines_ & 0xFFF) == 0 && onProgress) onProgress(*this);
  BlockStep(log_, [this] { BlockClosed(); });
}

int64_t CompressionThatFits(int64_t lines) {
  // lines / c <= kMaxPoints, rounded down, holds exactly for c > lines / (kMaxPoints + 1).
  return lines / (kMaxPoints + 1) + 1;
}

void Replay::BlockClosed() {
  ++blocks_;
  // One block more than the graph has points: it widens first, so the oldest sample moves
  // to index 1 instead of out of the store.
  if (growing_ && blocks_ > store_.NPoints() && store_.NPoints() < kMaxPoints) {
    store_.GrowLeft(store_.NPoints() + 100);
  }
  StoreSamples(store_, log_);
  if (onBlock) onBlock(*this);
}

}  // namespace trevolo
