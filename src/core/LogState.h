#pragma once
// The program-wide values of the log processing: the values of the current data line,
// the reader's flags and the block state. Names are the ones the program is known by.
#include <cstdint>

namespace trevolo {

// The values of the last data line read. Every data line overwrites them; nothing else
// resets them.
struct LineValues {
  uint16_t Hour = 0;
  uint16_t Status = 0;
  double TPassCenter = 0;
  uint8_t APeakCenter = 0;
  double TPassRim_1 = 0;
  uint8_t APeakRim_1 = 0;
  double TPassRim_2 = 0;
  uint8_t APeakRim_2 = 0;
  // Read for the station report only; the window and the replay leave it aside.
  double AmplitudeFromRim_mm = 0;
  double EllipseShortAxis_mm = 0;
  double PrecessionAngle_Degrees = 0;
  uint8_t DrivePulseWidth = 0;
};

// The running block. The nine Av sums hold sums while a block fills and the block's
// averages only while the block closes (from the division to the reset).
struct BlockState {
  int32_t NAverage = 0;
  int32_t Compression = 0;
  double AvTPassCenter = 0;
  double AvAPeakCenter = 0;
  double AvTPassRim_1 = 0;
  double AvAPeakRim_1 = 0;
  double AvTPassRim_2 = 0;
  double AvAPeakRim_2 = 0;
  double AvEllipseShortAxis_mm = 0;
  double AvPrecessionAngle_Degrees = 0;
  double AvDrivePulseWidth = 0;
  double PrevAvPrecessionAngle_Degrees = 0;
  double PrecessionSpeed = 0;
  double AvPrecessionSpeed = 0;
  bool ShowNumerals = false;
};

// The reader's own flags.
struct ReaderState {
  bool Processing = false;  // the window's reading of a file goes on (ReadLogFile)
  bool ForceEnd = false;    // stop the file being read before its next line
  int32_t LineCount = 0;    // lines of the file being read
};

// All of it together; the window owns one for the life of the program.
struct LogState {
  LineValues line;
  BlockState block;
  ReaderState reader;
};

}  // namespace trevolo
