#include "Replay.h"

#include <sys/stat.h>

#include <cerrno>

#include "Conversions.h"
#include "IoError.h"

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
  const std::string name = fileName.value_or(kParameterFileName);
  ScaleArray readScale = Scale;
  OffsetArray readOffset = Offset;
  if (ReadParametersFromFile(name, readScale, readOffset)) {
    Scale = readScale;
    Offset = readOffset;
    TakeParametersAsTheBoxesShowThem(Scale, Offset);
    return;
  }
  if (!fileName) return;  // no Parameters.txt here: the layout values
  // A file asked for by name has to be there; say why it is not usable.
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) throw IoErrorFromErrno(errno);
  throw IoErrorFromErrno(S_ISDIR(info.st_mode) ? EISDIR : ENOENT);
}

ReplaySettings SettingsFromCommandLine(const CommandLine& line) {
  ReplaySettings settings;
  settings.Compression = FiVal(line.compressionText);
  LoadReplayParameters(line.parameterFile, settings.Scale, settings.Offset);
  settings.wide = !line.narrow;
  return settings;
}

Replay::Replay(const ReplaySettings& settings) {
  log_.block.Compression = settings.Compression;
  store_.Scale = settings.Scale;
  store_.Offset = settings.Offset;
  store_.SetWidth(settings.wide);
}

void Replay::ReadLog(const std::string& InFileName) {
  ReadLogFile(InFileName, log_, *this);
}

void Replay::ProcessEvents() {
  // Looking at the clock every line would cost more than the line itself.
  if ((++dataLines_ & 0xFFF) == 0 && onProgress) onProgress(*this);
}

void Replay::BlockClosed() {
  StoreSamples(store_, log_);
  if (onBlock) onBlock(*this);
}

}  // namespace trevolo
