#include "OptionTable.h"

#include <getopt.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace trevolo {

std::vector<OptionRow> WithHelpAndVersion(bool& help, bool& version, std::vector<OptionRow> rows) {
  rows.push_back({"help", 'h', "", SetFlag(help), "show this help and exit",
                  "The help is a summary of this page."});
  rows.push_back({"version", 0, "", SetFlag(version), "show the version and exit"});
  return rows;
}
int DefaultJobs() {
  return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

OptionRow JobsOption(int& jobs) {
  static constexpr NumberType kJobs{.noun = "number of jobs",
                                    .kind = "a whole number",
                                    .spelling = Spelling::kDigits,
                                    .least = 1,
                                    .most = kMostJobs,
                                    .example = "4"};
  return {"jobs", 0, "N", StoreNumber(kJobs, jobs),
          "read and parse N logs at once, each on a\n"
          "thread of its own (3 at most), while their lines\n"
          "are worked through in order on one (1 to 256;\n"
          "default: one for each processor); the outputs\n"
          "are the same whatever N",
          "With 1 every log is read in its turn on the command's own thread. More than 3\n"
          "start 3 threads: the lines are worked through in order on one, and three keep it\n"
          "busy. Only logs that are regular files are read ahead: standard input, a pipe and,\n"
          "with --follow, the followed log are read as they come."};
}

namespace {

// getopt_long reports a long option by the code kLongCode + its row, and a short one by its
// letter; that way an error says which of the two spellings was used.
constexpr int kLongCode = 256;

}  // namespace

OptionTable::OptionTable(std::string_view command, std::string_view operands,
                         std::vector<OptionRow> rows)
    : command_(command), operands_(operands), rows_(std::move(rows)) {}

const OptionRow* OptionTable::FindCode(int code) const {
  if (code >= kLongCode) return &rows_[static_cast<std::size_t>(code - kLongCode)];
  for (const OptionRow& o : rows_) {
    if (o.shortName != 0 && o.shortName == code) return &o;
  }
  return nullptr;
}

// getopt_long says no more than "unknown or ambiguous" for a long name it cannot place; the
// words are glibc's own, without the list of candidates.
std::string OptionTable::LongNameError(std::string_view word) const {
  const std::string_view name = word.substr(2, word.find('=') - 2);
  const auto fits = std::count_if(rows_.begin(), rows_.end(), [&](const OptionRow& o) {
    return o.longName.substr(0, name.size()) == name;
  });
  return fits > 1 ? "option '--" + std::string(name) + "' is ambiguous"
                  : "unrecognized option '--" + std::string(name) + "'";
}

std::string OptionTable::Parse(const std::vector<std::string>& args,
                               std::vector<std::string>& operands) const {
  // The leading '-' hands each operand back in its place (code 1), so options may stand
  // between operands whatever POSIXLY_CORRECT says; the ':' after it tells a missing value
  // from an unknown option. Messages are ours (opterr = 0): they are returned, not printed.
  std::string shortOptions = "-:";
  std::vector<option> longOptions;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const OptionRow& o = rows_[i];
    const int hasArg = o.valueName.empty() ? no_argument : required_argument;
    if (o.shortName != 0) shortOptions += std::string(1, o.shortName) + (hasArg ? ":" : "");
    longOptions.push_back({o.longName.data(), hasArg, nullptr, kLongCode + static_cast<int>(i)});
  }
  longOptions.push_back({});

  // getopt_long wants writable words and a program name in front.
  std::vector<std::string> words{command_};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  optind = 0;  // glibc's full restart: each call parses afresh
  opterr = 0;
  for (int code; (code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(),
                                     nullptr)) != -1;) {
    if (code == 1) {
      operands.push_back(optarg);
      continue;
    }
    // On a failure the option at fault is in optopt (0: a long name that fits none or many).
    const int which = code == '?' || code == ':' ? optopt : code;
    const OptionRow* o = FindCode(which);
    const bool isLong = which >= kLongCode;
    if (code == '?') {
      if (optopt == 0) return LongNameError(argv[optind - 1]);
      if (isLong) return "option '--" + std::string(o->longName) + "' doesn't allow an argument";
      return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
    }
    if (code == ':') {
      return isLong ? "option '--" + std::string(o->longName) + "' requires an argument"
                    : std::string("option requires an argument -- '") + o->shortName + "'";
    }
    std::string error;
    if (!o->take(o->longName, optarg ? optarg : "", error)) return error;
  }
  // After "--": operands, whatever they look like.
  operands.insert(operands.end(), argv.begin() + optind, argv.begin() + argc);
  return {};
}

std::string OptionTable::UsageText() const {
  std::string text = "Usage: " + command_;
  for (const OptionRow& o : rows_) {
    if (o.longName == "help" || o.longName == "version") continue;
    text += o.shortName != 0 ? std::string(" [-") + o.shortName : " [--" + std::string(o.longName);
    if (!o.valueName.empty()) text += " " + std::string(o.valueName);
    text += "]";
  }
  return text + " " + operands_ + "\nTry '" + command_ + " --help' for more information.\n";
}

std::vector<std::string> OptionTable::Synopses() const {
  std::vector<std::string> synopses;
  for (const OptionRow& o : rows_) {
    std::string s = o.shortName != 0 ? std::string("-") + o.shortName + ", " : "";
    s += "--" + std::string(o.longName);
    if (!o.valueName.empty()) s += " " + std::string(o.valueName);
    synopses.push_back(s);
  }
  return synopses;
}

std::string OptionTable::OptionsHelp() const {
  // Long-only options line up with the long names of the others.
  std::vector<std::string> lines;
  for (const std::string& synopsis : Synopses()) {
    lines.push_back((synopsis[1] != '-' ? "  " : "      ") + synopsis);
  }
  // The descriptions start in one column, two blanks after the longest synopsis.
  std::size_t column = 0;
  for (const std::string& line : lines) column = std::max(column, line.size() + 2);
  std::string text;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    lines[i].resize(column, ' ');
    std::string_view help = rows_[i].help;
    for (bool first = true; !help.empty(); first = false) {
      const std::size_t end = help.find('\n');
      text += (first ? lines[i] : std::string(column, ' ')) + std::string(help.substr(0, end));
      text += '\n';
      help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
    }
  }
  return text;
}

}  // namespace trevolo
