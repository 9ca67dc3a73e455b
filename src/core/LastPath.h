#pragma once
// "LastPath": the folder of the log files chosen last, so the next file dialog starts
// there, also after the program was restarted. One line, the folder, then one LF.
#include <string>

namespace trevolo {

inline constexpr char kLastPathFileName[] = "LastPath";

// The remembered folder: the file's first line up to its first LF or CR, however long,
// nothing trimmed and not checked to exist. `slash` when there is no such file (a folder of
// that name does not count). Throws IoError ("Access denied", ...) when the file exists
// but cannot be read.
std::string ReadLastPath(const std::string& slash = "/",
                         const std::string& fileName = kLastPathFileName);

// Remembers `Path`: the file then holds `Path` and one LF, saved in one step so a failed
// save keeps the previous folder. Throws IoError on failure.
void WriteLastPath(const std::string& Path, const std::string& fileName = kLastPathFileName);

// Cuts `OrgPath` after its last "/" or "\" into the folder (separator included) and the file
// name. Without a separator the folder is empty. Path + FileName always gives OrgPath back.
void SplitPath(const std::string& OrgPath, std::string& Path, std::string& FileName);

}  // namespace trevolo
