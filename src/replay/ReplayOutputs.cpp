#include "ReplayOutputs.h"

#include <algorithm>
#include <utility>

#include "CommandMessages.h"
#include "CsvRows.h"
#include "PrettyName.h"

namespace trevolo {

ReplayOutputs::ReplayOutputs(const ReplayOptions& options, const ReplaySettings& settings,
                             GraphSide& graphs)
    : options_(options), graphs_(graphs), growing_(settings.growing) {}

std::optional<std::string> ReplayOutputs::CsvDestination(const ReplayOptions& options) {
  if (options.csvFile) return options.csvFile;
  // A window to look at is an output too: rows scrolling past under it would only hide
  // the terminal.
  if (options.pngFile || options.show) return std::nullopt;
  return std::string("-");
}

std::vector<CommandOutput> ReplayOutputs::Files(const ReplayOptions& options) {
  std::vector<CommandOutput> files;
  if (const std::optional<std::string> csv = CsvDestination(options)) {
    files.push_back({OutputKind::kCsv, *csv});
  }
  if (options.pngFile) files.push_back({OutputKind::kPng, *options.pngFile});
  return files;
}

void ReplayOutputs::Open() {
  for (const CommandOutput& file : Files(options_)) {
    const bool csv = file.kind == OutputKind::kCsv;
    std::unique_ptr<OutputFile>& out = csv ? csv_ : png_;
    // What a run killed while writing left behind goes first, so that the folder holds
    // one fresh file per output at most from now on.
    if (file.name != "-") RemoveStaleFreshFiles(file.name);
    try {
      // While following, the CSV is written in place instead, as it grows; each picture
      // is made in one step, so only its name is tried now. Otherwise the fresh file is
      // made when the first bytes go out: the picture's only at the end.
      out = std::make_unique<OutputFile>(file.name, options_.follow && csv
                                                        ? OutputFile::Way::kInPlace
                                                        : OutputFile::Way::kReplacedLater);
      if (options_.follow && !csv) out.reset();
    } catch (const IoError& e) {
      if (!options_.follow) throw OutputFailure{PrettyOutputName(file.name), MessageOf(e)};
      Noted(csv ? csvHealth_ : pngHealth_, file.name, MessageOf(e));
    }
  }
  holdRows_ = growing_ && !options_.follow && csv_ && csv_->WrittenInPlace();
  if (csv_) WriteRows(CsvHeader());
}

void ReplayOutputs::Noted(OutputHealth& health, const std::string& name,
                          std::optional<std::string> failure) {
  const std::optional<OutputChange> change = health.Note(name, std::move(failure));
  if (change && onChange) onChange(*change);
}

void ReplayOutputs::OpenCsvLate() {
  auto out = std::make_unique<OutputFile>(*CsvDestination(options_), OutputFile::Way::kInPlace);
  out->Write(CsvHeader());
  out->Write(held_);
  std::string().swap(held_);
  csv_ = std::move(out);
}

template <typename Write>
bool ReplayOutputs::FollowedCsv(Write&& write) {
  try {
    if (!csv_) OpenCsvLate();
    write(*csv_);
    return true;
  } catch (const IoError& e) {
    Noted(csvHealth_, *CsvDestination(options_), MessageOf(e));
    return false;
  }
}

void ReplayOutputs::WriteRows(std::string_view rows) {
  if (holdRows_) {
    held_ += rows;
  } else if (options_.follow) {
    // Rows that a CSV not open yet cannot take wait for it; those an open one could not
    // write out wait in its buffer.
    if (!FollowedCsv([&](OutputFile& out) { out.Write(rows); }) && !csv_) held_ += rows;
  } else {
    WriteOrFail(*csv_, [&](OutputFile& out) { out.Write(rows); });
  }
}

void ReplayOutputs::BlockClosed(std::string_view log, const Replay& replay) {
  if (replay.PastWidestGraph() && !options_.follow) {
    // The run fails in the end; the rows that came before are of no use either.
    std::string().swap(held_);
    return;
  }
  if (!CsvDestination(options_)) return;
  row_.clear();
  AppendCsvRow(row_, log, replay);
  WriteRows(row_);
}

void ReplayOutputs::CaughtUp() {
  // During a burst the rows go out 64 KiB at a time: a write per row would cost more than
  // the rest of the row's work at compression 1.
  if (!CsvDestination(options_)) return;
  if (FollowedCsv([](OutputFile& out) { out.Flush(); })) {
    Noted(csvHealth_, *CsvDestination(options_), std::nullopt);
  }
}

void ReplayOutputs::PictureDue(const Replay& replay) {
  if (!options_.pngFile || *options_.pngFile == "-") return;
  try {
    WritePictureInOneStep(replay);
  } catch (const OutputFailure& failure) {
    // The earlier picture stays; the fresh file goes with its OutputFile.
    png_.reset();
    Noted(pngHealth_, *options_.pngFile, failure.message);
    return;
  }
  Noted(pngHealth_, *options_.pngFile, std::nullopt);
}

void ReplayOutputs::RetryFailed(const Replay& replay) {
  if (csvHealth_.Failing()) CaughtUp();
  if (pngHealth_.Failing()) PictureDue(replay);
}

void ReplayOutputs::WritePicture(const Replay& replay) {
  std::string bytes, error;
  if (!graphs_.PictureAsPng(replay.store(), options_.visible, bytes, error)) {
    throw OutputFailure{PrettyOutputName(png_->name()), error};
  }
  WriteOrFail(*png_, [&](OutputFile& out) {
    out.Write(bytes);
    out.Close();
  });
}

void ReplayOutputs::WritePictureInOneStep(const Replay& replay) {
  if (!png_) {
    try {
      png_ = std::make_unique<OutputFile>(*options_.pngFile);
    } catch (const IoError& e) {
      throw OutputFailure{PrettyOutputName(*options_.pngFile), MessageOf(e)};
    }
  }
  WritePicture(replay);
  WriteOrFail(*png_, [](OutputFile& out) { out.Commit(); });
  png_.reset();
}

void ReplayOutputs::Finish(const Replay& replay) {
  if (holdRows_) {
    WriteOrFail(*csv_, [&](OutputFile& out) {
      // In pieces of the output's own buffer size, so the rows are not copied whole.
      const std::string_view rows = held_;
      for (std::size_t at = 0; at < rows.size(); at += 1 << 16) out.Write(rows.substr(at, 1 << 16));
    });
  }
  if (options_.follow && !csv_ && CsvDestination(options_)) {
    try {
      OpenCsvLate();
    } catch (const IoError& e) {
      throw OutputFailure{PrettyOutputName(*CsvDestination(options_)), MessageOf(e)};
    }
  }
  if (csv_) WriteOrFail(*csv_, [](OutputFile& out) { out.Close(); });
  if (options_.follow) {
    if (options_.pngFile) WritePictureInOneStep(replay);
  } else if (png_) {
    WritePicture(replay);
  }
  // Only now, with every output whole, do they take the place of the earlier ones.
  for (OutputFile* out : {csv_.get(), png_.get()}) {
    if (out) WriteOrFail(*out, [](OutputFile& o) { o.Commit(); });
  }
}

}  // namespace trevolo
