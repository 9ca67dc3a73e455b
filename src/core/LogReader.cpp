#include "LogReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "FileDescriptor.h"
#include "IoError.h"
#include "LogReadAhead.h"

namespace trevolo {
namespace {

// How long the reader may be busy with one line, or wait for input, before it lets the
// window handle its events: the window has to answer Force end and closing even while a
// line never ends (/dev/zero) or a pipe's writer stays silent.
constexpr std::chrono::milliseconds kEventInterval{50};

// A text file read in one pass through a fixed buffer: nothing but the current line is
// kept, whatever the size of the file.
//
// A line is normally read without any look at the clock. Only a line that runs past the
// end of the buffer, or a read that would wait for input, calls `stillWanted` at least
// every kEventInterval; when it says no, the file ends there, and a line not yet finished
// is dropped.
class LineSource {
 public:
  // `questions` are asked at the end of a regular file how to go on; `lineCount` is set
  // back to 0 when the answer has the file read again from its start.
  LineSource(const std::string& name, std::function<bool()> stillWanted, ReaderQuestions& questions,
             int32_t& lineCount)
      : stillWanted_(std::move(stillWanted)), questions_(questions), lineCount_(lineCount) {
    // Opened without waiting, and read so: a named pipe that nobody writes to would
    // otherwise block the open, and a silent writer every read, and with them the whole
    // window. A pipe without a writer reads as empty; a read that would wait waits in
    // AwaitInput. Regular files are not affected.
    file_ = FileDescriptor::Open(name, O_RDONLY | O_NONBLOCK);
    struct stat info {};
    regular_ = ::fstat(file_.get(), &info) == 0 && S_ISREG(info.st_mode);
    // Reads fill kBufferSize bytes; the rest is read ahead of a line's end, never written.
    buffer_.resize(kBufferSize + kLineReadAhead);
  }

  // Closes the file; a failing close is an error of the reading.
  void Close() { file_.Close(); }

  // Reads one line, of which at most kMaxLogLine characters are kept; the line end (LF,
  // CR or CR LF) is consumed and not kept. The view stays valid until the next call, and
  // kLineReadAhead bytes past its end can be read.
  // Returns false at the end of the file, and when the reading was given up.
  bool ReadLine(std::string_view& line) {
    line = {};
    if (!Fill()) return false;
    if (countAgain_) {
      // The first line of the contents read again from the start.
      lineCount_ = 0;
      countAgain_ = false;
    }
    if (lfOfCr_) [[unlikely]] {
      // The line before ended with the last character of a read; an LF that comes next
      // belongs to that CR and makes no empty line.
      lfOfCr_ = false;
      if (buffer_[pos_] == '\n' && (++pos_, !Fill())) return false;
    }
    bool spanning = false;  // the line began in an earlier buffer: it is collected in carry_
    carried_ = 0;
    for (;;) {
      const char* start = buffer_.data() + pos_;
      const char* stop = FindLineEnd(start, end_ - pos_);
      const std::size_t take = stop ? static_cast<std::size_t>(stop - start) : end_ - pos_;
      if (stop && !spanning) {
        // The usual case: the whole line lies in the buffer and is not copied.
        line = std::string_view(start, std::min(take, kMaxLogLine));
        pos_ += take + 1;
        if (*stop == '\r') PassLfOfCr();
        return true;
      }
      if (!spanning) {
        spanning = true;
        busySince_ = Clock::now();
      } else if (Clock::now() - busySince_ >= kEventInterval) {
        if (!StillWanted()) return false;
        busySince_ = Clock::now();
      }
      const std::size_t kept = std::min(take, kMaxLogLine - carried_);
      std::memcpy(carry_.data() + carried_, start, kept);
      carried_ += kept;
      pos_ += take;
      line = std::string_view(carry_.data(), carried_);
      if (stop) {
        ++pos_;
        if (*stop == '\r') PassLfOfCr();
        return true;
      }
      startedAgain_ = false;
      if (!Fill()) return !givenUp_;  // the last line has no line end
      if (startedAgain_) {
        // The file was rewritten while this line waited for its end: the part read before
        // was the old contents' last line, and is finished as the end of a file finishes
        // one (a takeover or a stop would count it too). The new contents follow.
        return true;
      }
    }
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;

  // The first CR or LF of the `n` bytes at `p`, or null. The scan reads up to 15 bytes past
  // them: the buffer's read-ahead lies behind the bytes read into it.
  static const char* FindLineEnd(const char* p, std::size_t n) {
#if defined(__SSE2__)
    static_assert(kLineReadAhead >= 15);
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (std::size_t i = 0; i < n; i += 16) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const unsigned ends = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr))));
      if (ends != 0) {
        const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(ends));
        return at < n ? p + at : nullptr;
      }
    }
    return nullptr;
#else
    const void* lf = std::memchr(p, '\n', n);
    const std::size_t scan = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : n;
    const void* cr = std::memchr(p, '\r', scan);
    if (cr) return static_cast<const char*>(cr);
    return static_cast<const char*>(lf);
#endif
  }

  using Clock = std::chrono::steady_clock;

  bool StillWanted() {
    if (!givenUp_ && stillWanted_ && !stillWanted_()) givenUp_ = true;
    return !givenUp_;
  }

  // Waits until there is input to read, asking between waits whether it is still wanted,
  // unless the client waits itself.
  bool AwaitInput() {
    switch (questions_.InputAwaited(file_.get())) {
      case InputWait::ReadOn:
        busySince_ = Clock::now();  // the wait was no work on a line
        return true;
      case InputWait::End:
        givenUp_ = true;
        return false;
      case InputWait::ByReader:
        break;
    }
    pollfd p{file_.get(), POLLIN, 0};
    for (;;) {
      const int ready = ::poll(&p, 1, static_cast<int>(kEventInterval.count()));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return true;  // the read itself will tell
      if (ready == 0 && !StillWanted()) return false;
    }
  }

  // Makes sure at least one unread character is in the buffer; false at the end.
  bool Fill() {
    if (pos_ < end_) return true;
    pos_ = end_ = 0;
    if (givenUp_ || ended_) return false;
    for (;;) {
      const ssize_t n = file_.ReadSome(buffer_.data(), kBufferSize);
      if (n > 0) {
        end_ = static_cast<std::size_t>(n);
        offset_ += n;
        return true;
      }
      if (n == 0) {
        if (!regular_) return false;
        switch (questions_.FileEndReached(file_.get(), offset_)) {
          case AtFileEnd::End:
            // For good: a line held back is finished as the last one, and no read after it
            // asks again (a follower that let a newer log take over would wait).
            ended_ = true;
            return false;
          case AtFileEnd::ReadOn:
            // The wait was no work on a line: the time a line may take starts again.
            busySince_ = Clock::now();
            continue;
          case AtFileEnd::StartAgain:
            StartAgain();
            continue;
        }
      }
      if (!AwaitInput()) return false;
    }
  }

  // After a CR: an LF right behind it is part of the line end. When the CR was the last
  // character read, the LF is looked for at the next line, not by reading on here: at the
  // current end of a growing file the line is complete, and reading on would wait.
  void PassLfOfCr() {
    if (pos_ < end_) {
      if (buffer_[pos_] == '\n') ++pos_;
    } else {
      lfOfCr_ = true;
    }
  }

  void StartAgain() {
    if (::lseek(file_.get(), 0, SEEK_SET) < 0) throw IoErrorFromErrno(errno);
    offset_ = 0;
    pos_ = end_ = 0;
    lfOfCr_ = false;
    startedAgain_ = true;
    countAgain_ = true;
  }

  FileDescriptor file_;
  bool regular_ = false;  // only a regular file has an end that may move on
  bool givenUp_ = false;
  bool ended_ = false;         // the file was ended at its end
  bool lfOfCr_ = false;        // the last line ended with a CR that was the last byte read
  bool startedAgain_ = false;  // the file is being read again from its start
  bool countAgain_ = false;    // ... and its lines are counted from 1 at the next line
  int64_t offset_ = 0;         // bytes read from the file
  std::function<bool()> stillWanted_;
  ReaderQuestions& questions_;
  int32_t& lineCount_;
  Clock::time_point busySince_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::array<char, kMaxLogLine + kLineReadAhead> carry_{};
  std::size_t carried_ = 0;  // the characters of carry_ that are the line's
};

// The lines of one file, to its end or until ForceEnd is seen between two data lines.
void ReadLines(LineSource& source, const LineLayout& layout, LogState& state, LineSink& sink) {
  ReaderState& r = state.reader;
  r.LineCount = 0;
  std::string_view line;
  DataLine data{{}, {}, state.line};
  while (!r.ForceEnd && source.ReadLine(line)) {
    ++r.LineCount;
    bool gotLine = true;
    while (IsMarkerLine(line)) {
      gotLine = source.ReadLine(line);
      if (!gotLine) break;  // a marker line at the very end: no data line follows
      ++r.LineCount;
    }
    if (!gotLine) break;
    if (layout.Read(line, r.LineCount == 1, state.line, data.stamp, data.moment, true))
      sink.Line(data);
  }
}

}  // namespace

void ReadLog(const std::string& InFileName, LogState& state, LineSink& sink,
             const ReadOptions& options) {
  if (options.ahead && options.ahead->Deliver(InFileName, state, sink)) return;
  ReaderState& r = state.reader;
  ReaderQuestions noQuestions;
  ReaderQuestions& questions = options.questions ? *options.questions : noQuestions;
  const LineLayout layout(options.format);
  NamingFile(InFileName, [&] {
    LineSource source(
        InFileName,
        [&] {
          const bool wanted = sink.Waiting();
          return wanted && !r.ForceEnd;
        },
        questions, r.LineCount);
    ReadLines(source, layout, state, sink);
    source.Close();
  });
  sink.FileEnd(r.LineCount);
}

}  // namespace trevolo
