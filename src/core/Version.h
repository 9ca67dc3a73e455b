#pragma once
// The program's version text: the window's title starts with it, and the replay command
// prints it for --version.

namespace trevolo {

inline constexpr char VersionString[] = "Trevolo_2212: 2023-01-10";

}  // namespace trevolo
