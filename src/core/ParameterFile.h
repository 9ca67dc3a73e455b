#pragma once
// The display parameters of traces 2 to 11 and "Parameters.txt", the file that carries
// them from one run of the program to the next.
//
// The file is twenty lines, each ended by one LF: Scale[2] ... Scale[11] as 24-character
// real text, then Offset[2] ... Offset[11] as plain decimal. Reading is more forgiving:
// blank lines and leading blanks, a remark after a blank, CR LF line ends and any number
// form the conversions accept; everything after the twentieth value is ignored.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace trevolo {

// Indexed by trace number; indices 0 and 1 are unused (trace 1 has no parameters).
using ScaleArray = std::array<double, 12>;
using OffsetArray = std::array<int32_t, 12>;
using ParameterTexts = std::array<std::string, 12>;

inline constexpr int kFirstParameterTrace = 2;
inline constexpr int kLastParameterTrace = 11;
inline constexpr char kParameterFileName[] = "Parameters.txt";

// A scale as the file holds it: 24 characters, a blank or "-", 17 significant digits as
// d.dddddddddddddddd, "E", the exponent's sign and three digits. Infinities are "+Inf" and
// "-Inf", not-a-number is "Nan", each right-aligned in 24 characters.
std::string ScaleFileText(double v);

// A scale as its box shows it: like "%5.2f" with "." as the point.
std::string ScaleBoxText(double v);

// An offset as its box shows it: like "%6d".
std::string OffsetBoxText(int32_t v);

// The texts of the twenty boxes to values: the real rule for scales, the integer rule
// (low 32 bits kept) for offsets. A text either rule rejects gives 0; this never fails.
void ParametersFromTexts(const ParameterTexts& scaleTexts, const ParameterTexts& offsetTexts,
                         ScaleArray& Scale, OffsetArray& Offset);

// The values to the texts of the twenty boxes. Indices 0 and 1 of the texts are left alone.
void TextsFromParameters(const ScaleArray& Scale, const OffsetArray& Offset,
                         ParameterTexts& scaleTexts, ParameterTexts& offsetTexts);

// The whole file as written: twenty lines, 270 bytes for ten scales 1 and ten offsets 0.
std::string ParameterFileText(const ScaleArray& Scale, const OffsetArray& Offset);

// Saves the file in one step. `takeBoxes` runs once the file could be created and before
// anything is written, so the file receives the boxes as they stand then; it is expected to
// update the arrays passed here. If the file cannot be created, nothing happens and
// `takeBoxes` is not called. A failure while writing or closing leaves the previous file
// whole. Failures throw IoError ("Access denied", "Disk Full", ...).
//
// With `keepOldFile` (the file on disk could not be read, so what it holds is nowhere
// else), an existing file's bytes are kept as ParameterCopyName(fileName) before it is
// replaced; if that copy cannot be made, the file is not replaced and the copy's failure
// is thrown.
void WriteParametersToFile(const std::string& fileName, const std::function<void()>& takeBoxes,
                           const ScaleArray& Scale, const OffsetArray& Offset,
                           bool keepOldFile = false);

// Where a save keeps a parameter file that could not be read: beside it, the same name with
// ".bak" added ("Parameters.txt.bak"). For a symbolic link that is beside the link.
std::string ParameterCopyName(const std::string& fileName);

// Reads the file into the values. Returns false and changes nothing when no regular file of
// that name exists (a folder does not count, a symbolic link to a file does). Each value is
// stored as soon as it is read; a failure throws IoError ("Invalid input" for a value that
// cannot be read or a missing scale) and keeps the values read before it. Returns true
// when all twenty values were taken; the caller then shows them in the boxes.
bool ReadParametersFromFile(const std::string& fileName, ScaleArray& Scale, OffsetArray& Offset);

// The same for a file the user names outright, which may be of any kind that can be read
// (a named pipe, a device, /dev/stdin); one that cannot be opened, a folder included,
// throws IoError like a value that cannot be read.
void ReadParametersFromNamedFile(const std::string& fileName, ScaleArray& Scale,
                                 OffsetArray& Offset);

}  // namespace trevolo
