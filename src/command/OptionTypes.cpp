/*
 * Turns the text given for an option into a stored value or a refusal message. Each factory
 * returns a closure that holds a reference to the caller's variable, so that variable must outlive
 * the closure. Numbers take one path: the spelling's character set, then from_chars, then the
 * range, and only a value that passes all three is stored. A refusal returns false with the error
 * text filled in and leaves the variable as it was.
 */
#include "OptionTypes.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <utility>

namespace trevolo {
namespace {

// The characters each spelling may hold at all; from_chars then reads the whole text or
// nothing.
constexpr std::string_view kAllowed[] = {
    "0123456789",
    "0123456789.",
    "0123456789.-",
    "0123456789.eE+-",
};

std::optional<double> ReadDigits(const std::string& text) {
  // Leading zeros are fine; a number too long for 64 bits is out of every range anyway.
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits beyond 64 bits end in result_out_of_range and so are refused here, not wrapped.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return static_cast<double>(value);
}

std::optional<double> ReadDecimal(const std::string& text, std::chars_format format) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
  // The end check refuses texts whose characters are all allowed but which are no single number:
  // "1.2.3" stops after "1.2".
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value == 0 ? 0.0 : value;  // "-0" is 0, not "-0.0000" in what is written later
}

}  // namespace

std::string InvalidValue(std::string_view noun, std::string_view value, std::string_view option,
                         std::string_view takes) {
  return fmt::format("invalid {} '{}' for --{} ({})", noun, value, option, takes);
}

std::string InvalidValueBecause(std::string_view noun, std::string_view value,
                                std::string_view option, std::string_view why) {
  return fmt::format("invalid {} '{}' for --{}: {}", noun, value, option, why);
}

std::string EmptyValue(std::string_view noun, std::string_view option) {
  return fmt::format("empty {} for --{}", noun, option);
}

std::optional<double> NumberType::Read(const std::string& text) const {
  // The spelling is the index into kAllowed, so that array must keep the order of the enum. The
  // filter is needed because from_chars would itself read "-5" as a whole number and "inf" as a
  // decimal.
  if (text.empty() ||
      text.find_first_not_of(kAllowed[static_cast<int>(spelling)]) != std::string::npos) {
    return std::nullopt;
  }
  std::optional<double> value;
  switch (spelling) {
    case Spelling::kDigits:
      value = ReadDigits(text);
      break;
    case Spelling::kFixed:
    case Spelling::kSignedFixed:
      value = ReadDecimal(text, std::chars_format::fixed);
      break;
    case Spelling::kDecimal:
      value = ReadDecimal(text, std::chars_format::general);
      break;
  }
  // Both ends count unless aboveLeast is set: from 1 to 256, "1" and "256" pass and "0" is
  // refused; above 0, "0" is refused too.
  if (!value || (aboveLeast ? !(*value > least) : !(*value >= least)) || *value > most) {
    return std::nullopt;
  }
  return value;
}

std::string NumberType::Takes() const {
  std::string text(kind);
  if (!aboveLeast) {
    text += fmt::format(" from {} to {}", least, most);
  } else {
    text += fmt::format(" above {}", least);
    // An infinite upper limit goes unsaid: "seconds above 0, such as 10".
    if (std::isfinite(most)) text += fmt::format(" and at most {}", most);
  }
  if (!note.empty()) text += fmt::format(", {}", note);
  if (!example.empty()) text += fmt::format(", such as {}", example);
  return text;
}

namespace {

// The one path every number takes: read, checked against the range, or refused.
template <typename Store>
TakeValue TakeNumber(const NumberType& type, Store store) {
  // The type is copied into the closure, so the caller's NumberType may go away first; the
  // characters its string views point to may not.
  return [type, store](std::string_view option, const std::string& value, std::string& error) {
    if (const std::optional<double> number = type.Read(value)) {
      store(*number);
      return true;
    }
    error = InvalidValue(type.noun, value, option, type.Takes());
    return false;
  };
}

}  // namespace

TakeValue StoreNumber(const NumberType& type, double& number) {
  return TakeNumber(type, [&number](double value) { number = value; });
}

TakeValue StoreNumber(const NumberType& type, std::optional<double>& number) {
  return TakeNumber(type, [&number](double value) { number = value; });
}

TakeValue StoreNumber(const NumberType& type, int& number) {
  // The cast drops any fraction and is undefined outside int, so the type's range must fit in an
  // int.
  return TakeNumber(type, [&number](double value) { number = static_cast<int>(value); });
}

TakeValue SetFlag(bool& flag) {
  // The assignment's own value, true, doubles as the report of success.
  return [&flag](std::string_view, const std::string&, std::string&) { return flag = true; };
}

TakeValue StoreText(std::string& text) {
  return [&text](std::string_view, const std::string& value, std::string&) {
    text = value;
    return true;
  };
}

TakeValue StoreNonEmpty(std::optional<std::string>& text, std::string_view noun) {
  return [&text, noun](std::string_view option, const std::string& value, std::string& error) {
    if (value.empty()) {
      error = EmptyValue(noun, option);
      return false;
    }
    text = value;
    return true;
  };
}

TakeValue StoreFileName(std::optional<std::string>& name) {
  return StoreNonEmpty(name, "file name");
}

TakeValue NoteGiven(TakeValue take, bool& given) {
  return [take = std::move(take), &given](std::string_view option, const std::string& value,
                                          std::string& error) {
    // A refused value leaves `given` untouched, and the inner taker's error text passes through
    // unchanged.
    if (!take(option, value, error)) return false;
    return given = true;
  };
}

}  // namespace trevolo
