#include "LastPath.h"

#include <utility>

#include "IoError.h"
#include "SettingsFile.h"

namespace trevolo {

std::string ReadLastPath(const std::string& slash, const std::string& fileName) {
  return NamingFile(fileName, [&] {
    SettingsFileReader in;
    if (!in.OpenIfExists(fileName)) return slash;
    std::string path;
    for (int c; (c = in.Get()) >= 0 && c != '\n' && c != '\r';) path.push_back(static_cast<char>(c));
    in.Close();
    return path;
  });
}

void WriteLastPath(const std::string& Path, const std::string& fileName) {
  NamingFile(fileName, [&] { SaveFileInOneStep(fileName, [&] { return Path + '\n'; }); });
}

void SplitPath(const std::string& OrgPath, std::string& Path, std::string& FileName) {
  // Both separators count: names chosen on other systems may carry "\".
  const std::size_t cut = OrgPath.find_last_of("/\\");
  const std::size_t folderLength = cut == std::string::npos ? 0 : cut + 1;
  // Copies first: the caller may pass the same string as input and output.
  std::string folder = OrgPath.substr(0, folderLength);
  std::string name = OrgPath.substr(folderLength);
  Path = std::move(folder);
  FileName = std::move(name);
}

}  // namespace trevolo
