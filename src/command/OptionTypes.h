#pragma once
// The kinds of values an option row takes (OptionTable.h), each parsed and checked in one
// place, and refused in one shape of message:
//
//   invalid NOUN 'VALUE' for --OPTION (WHAT IT TAKES)   a value outside the type
//   invalid NOUN 'VALUE' for --OPTION: WHY              a value its own checker explains
//   empty NOUN for --OPTION                             a text that must not be empty
//
// such as "invalid latitude '91' for --latitude (decimal degrees from -90 to 90, north
// positive, such as 47.38)" or "empty file name for --csv". A command's own kinds (the
// replay's trace list and width, the report's time format) build their messages from the
// same functions.
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace trevolo {

// Takes the value of the option with that long name (empty for an option without one);
// false, with `error` set, for a value that makes no sense.
using TakeValue =
    std::function<bool(std::string_view option, const std::string& value, std::string& error)>;

std::string InvalidValue(std::string_view noun, std::string_view value, std::string_view option,
                         std::string_view takes);
std::string InvalidValueBecause(std::string_view noun, std::string_view value,
                                std::string_view option, std::string_view why);
std::string EmptyValue(std::string_view noun, std::string_view option);

// How a number may be written. None takes a blank, a leading "+", "inf" or "nan", or a ","
// for the decimal point, so a slip is never read as some other number.
enum class Spelling {
  kDigits,       // "60": decimal digits only
  kFixed,        // "11.5": digits and a ".", no sign
  kSignedFixed,  // "-33.9": the same with a leading "-"
  kDecimal,      // "0.5", "1e1", "-2": what strtod reads in the C locale, less the above
};

// A whole number or a decimal with its range. Its texts come from string literals.
struct NumberType {
  std::string_view noun;  // what the message calls the value: "latitude"
  std::string_view kind;  // what it is: "decimal degrees", "whole minutes", "a decimal number"
  Spelling spelling;
  double least;
  bool aboveLeast = false;  // `least` itself refused: "above 0"
  double most = std::numeric_limits<double>::infinity();
  std::string_view note = {};     // said after the range: "north positive"
  std::string_view example = {};  // "47.38", "15 or 2.5"

  // The number, or none for a text that is not one of the type's numbers. "-0" is 0.
  std::optional<double> Read(const std::string& text) const;
  // What the type takes, as a refusal says it: "decimal degrees from -90 to 90, north
  // positive, such as 47.38".
  std::string Takes() const;
};

// The --every of both commands: a decimal number of seconds (Spelling::kDecimal), each
// command with its own range.
constexpr NumberType Seconds(double least, bool aboveLeast, double most, std::string_view example) {
  return {.noun = "interval",
          .kind = "seconds",
          .spelling = Spelling::kDecimal,
          .least = least,
          .aboveLeast = aboveLeast,
          .most = most,
          .example = example};
}

// A flag, a text taken as it is, and a file name. "--csv=" or "-p ''" comes from a variable
// that was left empty, never from a file that is meant (opening "" would only say "File not
// found"), so it is refused: "empty file name for --csv".
TakeValue SetFlag(bool& flag);
TakeValue StoreText(std::string& text);
TakeValue StoreFileName(std::optional<std::string>& name);

// Where a number goes. The int form is for whole numbers (Spelling::kDigits).
TakeValue StoreNumber(const NumberType& type, double& number);
TakeValue StoreNumber(const NumberType& type, std::optional<double>& number);
TakeValue StoreNumber(const NumberType& type, int& number);

// A text that must not be empty: "--on-alarm=" comes from a variable left empty.
TakeValue StoreNonEmpty(std::optional<std::string>& text, std::string_view noun);

// `take`, and `given` set once it took a value, for the checks between options.
TakeValue NoteGiven(TakeValue take, bool& given);

}  // namespace trevolo
