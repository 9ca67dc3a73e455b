// The OPTIONS section of a command's manual page, made from its option table when the
// project is built (cmake/ManualOptions.cmake), so that the page says what --help says.
#include <cctype>

#include "OptionTable.h"

namespace trevolo {
namespace {

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool IsOptionChar(char c) {
  return std::islower(static_cast<unsigned char>(c)) != 0 ||
         std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '-';
}

std::string Minuses(std::string_view text) {
  std::string roff;
  for (char c : text) roff += c == '-' ? "\\-" : std::string(1, c);
  return roff;
}

// "-c", "--follow": a dash or two, then a small letter.
bool IsOptionAt(std::string_view line, std::size_t i) {
  const std::size_t letter = line.substr(i, 2) == "--" ? i + 2 : i + 1;
  return line[i] == '-' && letter < line.size() &&
         std::islower(static_cast<unsigned char>(line[letter])) != 0;
}

// "N|all": the words the user replaces in italics, those typed as they stand in bold.
std::string ValueInRoff(std::string_view valueName) {
  std::string roff;
  for (std::size_t start = 0; start <= valueName.size();) {
    const std::size_t bar = std::min(valueName.find('|', start), valueName.size());
    const std::string_view word = valueName.substr(start, bar - start);
    const bool placeholder = !word.empty() && std::isupper(static_cast<unsigned char>(word[0]));
    roff += (placeholder ? "\\fI" : "\\fB") + Minuses(word) + "\\fR";
    if (bar < valueName.size()) roff += "|";
    start = bar + 1;
  }
  return roff;
}

// The lines of a row's help in roff: option names in bold, the row's placeholders in
// italics, quotes as typographic quotes, and a minus that is one ("-90", "-") kept from
// becoming a hyphen.
class HelpLine {
 public:
  explicit HelpLine(std::string_view valueName) : valueName_(valueName) {}

  std::string Roff(std::string_view line) {
    std::string roff;
    for (std::size_t i = 0; i < line.size();) {
      const bool wordStart = i == 0 || !IsWordChar(line[i - 1]);
      const char c = line[i];
      if (wordStart && IsOptionAt(line, i)) {
        std::size_t end = i + 1;
        while (end < line.size() && IsOptionChar(line[end])) ++end;
        roff += "\\fB" + Minuses(line.substr(i, end - i)) + "\\fR";
        i = end;
      } else if (wordStart && IsWordChar(c)) {
        std::size_t end = i;
        while (end < line.size() && IsWordChar(line[end])) ++end;
        const std::string_view word = line.substr(i, end - i);
        roff += IsPlaceholder(word) ? "\\fI" + std::string(word) + "\\fR" : std::string(word);
        i = end;
      } else {
        roff += c == '"'                ? ((quoteOpen_ = !quoteOpen_) ? "\\(lq" : "\\(rq")
                : c == '\\'             ? "\\e"
                : c == '-' && wordStart ? "\\-"
                                        : std::string(1, c);
        ++i;
      }
    }
    // A line that starts with a period or an apostrophe would be taken for a request.
    if (!roff.empty() && (roff[0] == '.' || roff[0] == '\'')) roff.insert(0, "\\&");
    return roff;
  }

 private:
  bool IsPlaceholder(std::string_view word) const {
    for (std::size_t start = 0; start <= valueName_.size();) {
      const std::size_t bar = std::min(valueName_.find('|', start), valueName_.size());
      const std::string_view part = valueName_.substr(start, bar - start);
      if (part == word && std::isupper(static_cast<unsigned char>(word[0]))) return true;
      start = bar + 1;
    }
    return false;
  }

  std::string_view valueName_;
  bool quoteOpen_ = false;  // a quotation may go on in the next line
};

}  // namespace

std::string OptionTable::ManualOptions() const {
  std::string roff;
  for (const OptionRow& o : rows_) {
    roff += ".TP\n";
    if (o.shortName != 0) roff += "\\fB\\-" + std::string(1, o.shortName) + "\\fR, ";
    roff += "\\fB" + Minuses("--" + std::string(o.longName)) + "\\fR";
    if (!o.valueName.empty()) roff += " " + ValueInRoff(o.valueName);
    roff += '\n';
    // The help is one sentence: it starts with a capital here and ends with a period, as
    // the sentences of `more` do.
    std::string help(o.help);
    if (!help.empty()) {
      help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
    }
    if (!help.empty() && help.back() != '.') help += '.';
    if (!o.more.empty()) help += "\n" + std::string(o.more);
    HelpLine line(o.valueName);
    for (std::size_t start = 0; start < help.size();) {
      const std::size_t end = std::min(help.find('\n', start), help.size());
      roff += line.Roff(std::string_view(help).substr(start, end - start)) + '\n';
      start = end + 1;
    }
  }
  return roff;
}

}  // namespace trevolo
