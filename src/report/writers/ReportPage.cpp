#include "ReportPage.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "Answer.h"
#include "ChartData.h"
#include "PageCharts.h"
#include "FigureText.h"
#include "IoError.h"
#include "PageScript.h"
#include "Version.h"

namespace trevolo::report {

namespace {

// Lists of pauses and clock jumps in the page: the first ones; the charts shade the rest.
constexpr std::size_t kMaxListed = 100;

// A browser fires a timer of more than 2^31 ms (about 25 days) at once: a longer period
// would make the page reload without pause.
constexpr double kLongestReload = 86400;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int err = errno;
    throw IoError(fmt::format("{}: {} (the package libjs-dygraphs brings it)", path,
                              SystemWordsForErrno(err ? err : ENOENT)),
                  err);
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw IoErrorFromErrno(errno).AboutFile(path);
  return std::move(text).str();
}

// A file's last line that points at a source map names a file the page does not carry; a
// browser with its developer tools open would go and fetch it.
std::string WithoutSourceMap(std::string text, std::string_view marker) {
  const std::size_t at = text.rfind(marker);
  if (at != std::string::npos && (at == 0 || text[at - 1] == '\n')) text.erase(at);
  return text;
}

// A script or style taken into the page whole must not end its element early; HTML ends
// it at its closing tag in any case of letters.
std::string ForElement(std::string_view text, std::string_view element) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool closes =
        text.compare(at, 2, "</") == 0 && text.size() - at - 2 >= element.size() &&
        std::equal(element.begin(), element.end(),
                   text.begin() + static_cast<std::ptrdiff_t>(at + 2), [](char a, char b) {
                     return std::tolower(static_cast<unsigned char>(a)) ==
                            std::tolower(static_cast<unsigned char>(b));
                   });
    out += closes ? "<\\" : std::string_view(&text[at], 1);
  }
  return out;
}

// A clock's reading as the page shows it: "2023-01-11 08:00:00.000".
std::string ClockText(Millis ms) {
  using namespace std::chrono;
  const sys_time<milliseconds> t{milliseconds{ms}};
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss hms{t - day};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     hms.hours().count(), hms.minutes().count(), hms.seconds().count(),
                     hms.subseconds().count());
}

// The station's clock at the true time `t`.
std::string StationTime(const StationZone& zone, Millis t) {
  return ClockText(zone.LocalAt(t));
}

// The page's forms of a rate and of a deviation.
constexpr FigureForm kRate{
    .digits = 4, .unit = " °/h", .interval = "95 % interval ", .sayNoInterval = true};
constexpr FigureForm kDeviation{.digits = 2,
                                .sign = true,
                                .unit = " %",
                                .interval = "95 % interval ",
                                .unitAfterInterval = true};

void Row(std::string& out, std::string_view label, std::string_view value) {
  fmt::format_to(std::back_inserter(out), "<tr><th>{}</th><td>{}</td></tr>\n", label, value);
}

// The rate and deviation without the ellipse's share, beside the raw ones, and how they
// were had.
void EllipseRows(std::string& out, const Figures& f) {
  const Ellipse& e = f.ellipse;
  constexpr FigureForm kSlope{.digits = 4, .presentation = 'g', .interval = "95 % interval "};
  Row(out, "Rate without the ellipse", FigureText(e.correctedRate, kRate));
  Row(out, "Deviation without the ellipse", FigureText(e.correctedDeviationPercent, kDeviation));
  Row(out, "The ellipse's share", FigureText(e.meanAiryDegPerHour, kRate));
  Row(out, "Ellipse slope k (°/h per mm²)", FigureText(e.slope, kSlope));
  Row(out, "Airy's slope for the length",
      Known(e.theorySlope) ? Number(*e.theorySlope, kSlope) : "n/a (no --length)");
  Row(out, "Fitted / Airy's slope", FixedText(e.slopeRatio, 3));
}

std::string FiguresTable(const Figures& f, const StationZone& zone) {
  std::string out = "<table class=\"figures\" id=\"figures\">\n";
  Row(out, "Data lines", fmt::format("{}", f.lines));
  Row(out, "Unreadable stamps", fmt::format("{}", f.unreadableStamps));
  Row(out, "First line", f.first ? StationTime(zone, *f.first) : "n/a");
  Row(out, "Last line", f.last ? StationTime(zone, *f.last) : "n/a");
  Row(out, "Hours covered", FixedText(f.hours, 2, " h"));
  Row(out, "Intervals", fmt::format("{}", f.intervals));
  Row(out, "Precession rate (whole record)", FigureText(f.rate, kRate));
  Row(out, "Latitude",
      Known(f.latitudeDeg) ? FixedText(f.latitudeDeg, 4, "°") : "n/a (none given)");
  Row(out, "Expected rate (Foucault)", FigureText(f.expectedDegPerHour, kRate));
  Row(out, "Deviation", DeviationText(f, kDeviation));
  EllipseRows(out, f);
  Row(out, "Half period", FixedText(f.halfPeriodHours, 3, " h"));
  const std::optional<Azimuth>& az = f.azimuth;
  Row(out, "Azimuth: relative amplitude a",
      az ? FixedText(az->relativeAmplitude, 4) : std::string("n/a"));
  Row(out, "Azimuth: phase θ0", az ? FixedText(az->phaseDeg, 1, "°") : std::string("n/a"));
  Row(out, "Azimuth: r0", az ? FixedText(az->r0DegPerHour, 4, " °/h") : std::string("n/a"));
  Row(out, "Fourfold: relative amplitude, phase",
      az ? fmt::format("{:.4f}, {:.1f}°", az->fourfold.relativeAmplitude, az->fourfold.phaseDeg)
         : std::string("n/a"));
  Row(out, "Pauses", fmt::format("{} ({:.2f} h)", f.gaps.size(), TotalHours(f.gaps)));
  double backSeconds = 0;
  for (const TimeBack& b : f.timeBack) backSeconds += std::isfinite(b.seconds) ? b.seconds : 0;
  Row(out, "Time going back", fmt::format("{} ({:.3f} s)", f.timeBack.size(), backSeconds));
  Row(out, "Drive off", fmt::format("{} ({:.2f} h)", f.driveOff.size(), TotalHours(f.driveOff)));
  out += "</table>\n";
  return out;
}

// A folded list of spans of time (pauses, drive outages), the first ones of them.
void SpanList(std::string& out, std::string_view title, const std::vector<Span>& spans,
              const StationZone& zone) {
  if (spans.empty()) return;
  fmt::format_to(std::back_inserter(out),
                 "<details><summary>{} ({}{})</summary>\n<table class=\"list\">"
                 "<tr><th>from</th><th>to</th><th>hours</th></tr>\n",
                 title, spans.size(), spans.size() > kMaxListed ? ", the first 100" : "");
  for (std::size_t i = 0; i < spans.size() && i < kMaxListed; ++i) {
    const Span& s = spans[i];
    fmt::format_to(std::back_inserter(out), "<tr><td>{}</td><td>{}</td><td>{:.3f}</td></tr>\n",
                   StationTime(zone, s.from), StationTime(zone, s.to), s.Hours());
  }
  out += "</table></details>\n";
}

std::string EventLists(const Figures& f, const StationZone& zone) {
  std::string out;
  SpanList(out, "Pauses", f.gaps, zone);
  if (!f.timeBack.empty()) {
    fmt::format_to(std::back_inserter(out),
                   "<details><summary>Time going back ({}{})</summary>\n<table class=\"list\">"
                   "<tr><th>at</th><th>seconds</th></tr>\n",
                   f.timeBack.size(), f.timeBack.size() > kMaxListed ? ", the first 100" : "");
    for (std::size_t i = 0; i < f.timeBack.size() && i < kMaxListed; ++i) {
      const TimeBack& b = f.timeBack[i];
      fmt::format_to(std::back_inserter(out), "<tr><td>{}</td><td>{}</td></tr>\n",
                     StationTime(zone, b.at), FixedText(b.seconds, 3));
    }
    out += "</table></details>\n";
  }
  SpanList(out, "Drive off", f.driveOff, zone);
  return out;
}

// Who made the page, when, and of what: a page mailed on is read far from its logs.
std::string MadeLine(const std::string& logs) {
  using namespace std::chrono;
  const Millis now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return fmt::format("<p class=\"made\">Made by trevolo2212-report ({}) on {} UTC from {}</p>\n",
                     EscapeHtml(VersionString), ClockText(now).substr(0, 16), logs);
}

// Up to this many logs are named in the title and the header; more are folded to the first
// and the last and a count (a year of daily logs would push the charts off the first screen),
// their whole list one click away.
constexpr std::size_t kLogsNamed = 4;

std::string LogNames(const std::vector<std::string>& logs, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += ", ";
    out += EscapeHtml(logs[i]);
  }
  return out;
}

// The logs as the title and the header's line name them.
std::string FoldedLogNames(const std::vector<std::string>& logs) {
  if (logs.size() <= kLogsNamed) return LogNames(logs, 0, logs.size());
  return fmt::format("{} … {} ({} logs)", EscapeHtml(logs.front()), EscapeHtml(logs.back()),
                     logs.size());
}

// Every log of a folded list, folded away under the header.
std::string AllLogs(const std::vector<std::string>& logs) {
  if (logs.size() <= kLogsNamed) return {};
  return fmt::format("<details class=\"logs\"><summary>All {} logs</summary>\n<p>{}</p>"
                     "</details>\n",
                     logs.size(), LogNames(logs, 0, logs.size()));
}

// The time the logs span, by the station's clock.
std::string SpanLine(const Figures& f, const StationZone& zone) {
  if (!f.first || !f.last) return "<p class=\"span\">No line with a readable stamp.</p>\n";
  const double hours = static_cast<double>(*f.last - *f.first) / 3'600'000.0;
  return fmt::format("<p class=\"span\">Logs from {} to {} (station clock): {}.</p>\n",
                     StationTime(zone, *f.first).substr(0, 19),
                     StationTime(zone, *f.last).substr(0, 19),
                     hours < 48 ? fmt::format("{:.1f} hours", hours)
                                : fmt::format("{:.1f} days", hours / 24));
}

// Calls `take` with each character of UTF-8 `text` and its bytes; a byte that starts no
// well-formed character (a log name is bytes, not text) comes as U+FFFD.
template <typename Take>
void EachCharacter(std::string_view text, Take take) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = lead < 0x80                   ? 1
                    : lead >= 0xC2 && lead < 0xE0 ? 2
                    : lead >= 0xE0 && lead < 0xF0 ? 3
                    : lead >= 0xF0 && lead < 0xF5 ? 4
                                                  : 0;
    char32_t c = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
    bool ok = n != 0 && i + n <= text.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      ok = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and what lies beyond U+10FFFF are no characters either.
    ok = ok && !(n == 3 && c < 0x800) && !(n == 4 && (c < 0x10000 || c > 0x10FFFF)) &&
         !(c >= 0xD800 && c <= 0xDFFF);
    if (ok) {
      take(c, text.substr(i, n));
      i += n;
    } else {
      take(U'\uFFFD', kReplacement);
      ++i;
    }
  }
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  EachCharacter(text, [&](char32_t c, std::string_view bytes) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Control characters have no place in a name shown on a page.
        if (c < 0x20 || c == 0x7F)
          out += "\xEF\xBF\xBD";
        else
          out += bytes;
    }
  });
  return out;
}

std::string JsString(std::string_view text) {
  std::string out = "\"";
  EachCharacter(text, [&](char32_t c, std::string_view bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&' || c == 0x2028 ||
               c == 0x2029) {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<uint32_t>(c));
    } else {
      out += bytes;
    }
  });
  out += '"';
  return out;
}

ChartLibrary ReadChartLibrary(std::string_view dir) {
  const std::string folder(dir);
  return {WithoutSourceMap(ReadWhole(folder + "/dygraph.min.js"), "//# sourceMappingURL="),
          WithoutSourceMap(ReadWhole(folder + "/dygraph.min.css"), "/*# sourceMappingURL=")};
}

void WriteReportPage(std::ostream& out, const StationReport& report, std::string_view chartLibrary,
                     std::string_view chartStyle, std::optional<double> reloadSeconds) {
  const std::string logs = FoldedLogNames(report.logs);
  const std::string station = EscapeHtml(report.station);
  std::string page;
  fmt::format_to(
      std::back_inserter(page),
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Station {}: report of {}</title>\n<style>\n{}\n</style>\n<style>{}</style>\n"
      "<script>\n{}\n</script>\n</head>\n<body>\n<h1>Station report: {}</h1>\n{}"
      "<p class=\"answer\">{}</p>\n{}{}",
      station, logs, ForElement(chartStyle, "style"), kPageStyle,
      ForElement(chartLibrary, "script"), station, SpanLine(report.figures, report.zone),
      AnswerSentence(report.figures, {"°", " °/h"}), MadeLine(logs), AllLogs(report.logs));
  page += FiguresTable(report.figures, report.zone);
  page += EventLists(report.figures, report.zone);
  page += ChartSections(report);
  // JSON in a data block: the browser never runs it, and its strings cannot close it.
  fmt::format_to(std::back_inserter(page),
                 "<script type=\"application/json\" id=\"report-data\">\n{}\n</script>\n"
                 "<script>\nconst reloadSeconds = {};{}</script>\n</body>\n</html>\n",
                 ChartDataJson(report, kMaxChartPoints),
                 std::clamp(reloadSeconds.value_or(0), 0.0, kLongestReload), kPageScript);
  out.write(page.data(), static_cast<std::streamsize>(page.size()));
}

}  // namespace trevolo::report
