#pragma once
// The command's outputs, in one place: which were asked for (the rows as CSV, the picture
// as PNG), their files (each written beside its final name and put in place at the end,
// or written in place: OutputFile.h), the rows held back for --width all, the picture, and
// the end of a run: commit, or nothing and the files' owners clean up.
//
//   Open --> header --> BlockClosed per block --> [following: CaughtUp, PictureDue] --> Finish
//
// A plain run ends at the first output that fails. A followed run goes on: a CSV that
// cannot be written keeps its rows up to the last whole one and takes the rest at its next
// flush (rows that came while it could not even be opened wait in memory); a picture that
// cannot be put in place leaves the earlier one, its fresh file goes again, and the next
// picture tries again. Each output's failure is said once, through onChange, and so is its
// being written again.
//
// Adding an output touches its option (ReplayOptions.cpp), this class (Files(), Open and
// the steps that write it) and its writer, and nothing else: the same-file refusal, the
// standard-output rule (CommandSkeleton.h) and the follower's own files all come from
// Files().
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CommandSkeleton.h"
#include "GraphView.h"
#include "OutputFile.h"
#include "Replay.h"
#include "ReplayOptions.h"

namespace trevolo {

class ReplayOutputs {
 public:
  // `settings` are the replay's: a growing graph may end the run for too many blocks.
  ReplayOutputs(const ReplayOptions& options, const ReplaySettings& settings, GraphSide& graphs);

  // Every output asked for, by kind and the name given ("-": standard output), in the order
  // they are opened.
  static std::vector<CommandOutput> Files(const ReplayOptions& options);
  // Where the rows go: the --csv file, or standard output when no output (--csv, --png,
  // --show) was asked for.
  static std::optional<std::string> CsvDestination(const ReplayOptions& options);

  // Following: an output began to fail, or was written again.
  std::function<void(const OutputChange&)> onChange;

  // Tries every output before the first log, so a wrong name costs no replay, and writes
  // the CSV's header. The fresh files that a killed run left are removed first
  // (RemoveStaleFreshFiles); the picture's own is made only when it is written. Throws OutputFailure (following: says it through onChange).
  void Open();
  // A block closed in `replay`, a block of `log`. Throws OutputFailure.
  void BlockClosed(std::string_view log, const Replay& replay);
  // Following, the reader has read all there is: the rows so far go out, so that a reader
  // of the CSV (tail -f) sees each row once its block closed.
  void CaughtUp();
  // Following, a picture is due: it is put in place in one step. Pictures on standard
  // output would run together, so only the last one goes there (Finish).
  void PictureDue(const Replay& replay);
  // Following: whether an output could not be written at its last try.
  bool AnyFailing() const { return csvHealth_.Failing() || pngHealth_.Failing(); }
  // Following: the outputs that failed are tried again, the rows that waited and the
  // picture of `replay` as it is now.
  void RetryFailed(const Replay& replay);
  // After the last log: the outputs are made whole and take the place of the earlier
  // files. Throws OutputFailure.
  void Finish(const Replay& replay);

 private:
  // Rows (or the header) into the CSV, or into memory while they are held back.
  void WriteRows(std::string_view rows);
  // The picture of the store as it is now, written whole into the open --png output.
  void WritePicture(const Replay& replay);
  // The same in a fresh file that is put in place at once.
  void WritePictureInOneStep(const Replay& replay);
  // Following: opens the CSV that could not be opened before, and writes into it its
  // header and the rows that waited. Throws IoError.
  void OpenCsvLate();
  // Following: runs `write` on the CSV, opened first if it is not; a failure is noted, not
  // thrown. Whether `write` ran through.
  template <typename Write>
  bool FollowedCsv(Write&& write);
  void Noted(OutputHealth& health, const std::string& name, std::optional<std::string> failure);

  const ReplayOptions& options_;
  GraphSide& graphs_;
  bool growing_;
  std::unique_ptr<OutputFile> csv_, png_;
  OutputHealth csvHealth_, pngHealth_;  // following
  // With --width all a plain run may still fail when the last log is read, for too many
  // blocks. A fresh file is simply not committed then; what is written in place cannot be
  // taken back, so there the rows wait in memory: some 26 MB for the 100,000 blocks at
  // most, at the 260 bytes a row of the generator's logs. A followed run has no last log:
  // its graph keeps the newest 100,000 blocks from then on, and every row is written.
  bool holdRows_ = false;
  std::string held_;
  std::string row_;
};

}  // namespace trevolo
