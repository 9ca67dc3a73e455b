// The self-pipe of SIGINT, SIGTERM and SIGHUP: a real signal, raised in this process, is
// noted in the flag and the pipe and ends nothing; the handling from before comes back
// when the pipe goes, and a signal ignored from the start stays ignored.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "SelfPipe.h"

namespace trevolo {
namespace {

volatile sig_atomic_t g_ownHandlerCalls = 0;
extern "C" void OwnHandler(int) {
  g_ownHandlerCalls = g_ownHandlerCalls + 1;
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

void (*HandlerOf(int sig))(int) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

// Each case runs with a handler of its own in place before the take-over, and puts back
// what the test program had.
class SelfPipeTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ::sigaction(GetParam(), nullptr, &before_);
    Handle(OwnHandler);
    g_ownHandlerCalls = 0;
  }
  void TearDown() override { ::sigaction(GetParam(), &before_, nullptr); }

  void Handle(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(GetParam(), &action, nullptr);
  }

 private:
  struct sigaction before_ {};
};

TEST_P(SelfPipeTest, ASignalIsNotedAndTheHandlingFromBeforeComesBack) {
  {
    SelfPipe pipe;
    EXPECT_FALSE(pipe.Arrived());
    EXPECT_FALSE(Readable(pipe.ReadDescriptor()));
    errno = EDOM;
    ASSERT_EQ(::raise(GetParam()), 0);
    EXPECT_EQ(errno, EDOM) << "the handler leaves errno as it found it";
    EXPECT_TRUE(pipe.Arrived());
    EXPECT_TRUE(Readable(pipe.ReadDescriptor()));
    EXPECT_EQ(g_ownHandlerCalls, 0);
    pipe.Drain();
    EXPECT_FALSE(Readable(pipe.ReadDescriptor()));
    EXPECT_TRUE(pipe.Arrived()) << "the flag stays once a signal came";
    // Many before anyone reads: each is one more byte, none blocks the handler.
    for (int k = 0; k < 100000; ++k) ASSERT_EQ(::raise(GetParam()), 0);
    EXPECT_TRUE(Readable(pipe.ReadDescriptor()));
  }
  EXPECT_EQ(HandlerOf(GetParam()), &OwnHandler);
  ASSERT_EQ(::raise(GetParam()), 0);
  EXPECT_EQ(g_ownHandlerCalls, 1);
}

TEST_P(SelfPipeTest, ALaterTakeOverStartsWithNothingNoted) {
  {
    SelfPipe first;
    ASSERT_EQ(::raise(GetParam()), 0);
    ASSERT_TRUE(first.Arrived());
  }
  SelfPipe second;
  EXPECT_FALSE(second.Arrived());
  EXPECT_FALSE(Readable(second.ReadDescriptor()));
}

TEST_P(SelfPipeTest, AnIgnoredSignalStaysIgnored) {
  Handle(SIG_IGN);
  {
    SelfPipe pipe;
    EXPECT_EQ(HandlerOf(GetParam()), SIG_IGN);
    ASSERT_EQ(::raise(GetParam()), 0);
    EXPECT_FALSE(pipe.Arrived());
    EXPECT_FALSE(Readable(pipe.ReadDescriptor()));
  }
  EXPECT_EQ(HandlerOf(GetParam()), SIG_IGN);
}

INSTANTIATE_TEST_SUITE_P(SelfPipe, SelfPipeTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace trevolo
