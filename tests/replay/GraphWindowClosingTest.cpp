// The window of --show closed by its keys, and its waiting on descriptors.
#include <unistd.h>

#include <QTest>
#include <QTimer>
#include <filesystem>

#include "GraphPicture.h"
#include "GraphSideForTests.h"
#include "GraphWindow.h"
#include "GraphWindowTestSupport.h"
#include "Replay.h"
#include "ReplayOptions.h"
#include "ReplayTestSupport.h"

namespace trevolo {
namespace {

// ---- closing and waiting ----

struct CloseKey {
  // Becomes the last part of the test's name through the generator below, so it must be unique
  // here and hold only letters, digits or underscores.
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its name
// and not as raw bytes.
void PrintTo(const CloseKey& c, std::ostream* os) {
  *os << c.name;
}

class GraphWindowClosing : public ::testing::TestWithParam<CloseKey> {};

TEST_P(GraphWindowClosing, TheKeyClosesTheWindowAndEndsTheWait) {
  TraceStore store;
  QtGraphSide qt;
  GraphWindowView view(qt);
  std::string error;
  ASSERT_TRUE(view.Open("t", store, ReplayOptions::AllTracesVisible(), error));
  EXPECT_FALSE(view.Closed());
  QTest::keyClick(view.window(), GetParam().key, GetParam().modifiers);
  EXPECT_TRUE(view.Closed());
  EXPECT_FALSE(view.window()->isVisible());
  view.RunUntilClosed();  // returns at once
}

INSTANTIATE_TEST_SUITE_P(GraphWindow, GraphWindowClosing,
                         ::testing::Values(CloseKey{"Escape", Qt::Key_Escape, Qt::NoModifier},
                                           CloseKey{"CtrlQ", Qt::Key_Q, Qt::ControlModifier}),
                         [](const auto& info) { return std::string(info.param.name); });

// Counterpart of the CtrlQ case: the same key without the modifier must leave the window open.
TEST(GraphWindow, PlainQDoesNotClose) {
  TraceStore store;
  QtGraphSide qt;
  GraphWindowView view(qt);
  std::string error;
  ASSERT_TRUE(view.Open("t", store, ReplayOptions::AllTracesVisible(), error));
  QTest::keyClick(view.window(), Qt::Key_Q);
  EXPECT_FALSE(view.Closed());
}

class GraphWindowWaiting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(fds), 0);
    std::string error;
    ASSERT_TRUE(view.Open("t", store, ReplayOptions::AllTracesVisible(), error));
  }
  void TearDown() override {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void WriteByte() { ASSERT_EQ(::write(fds[1], "x", 1), 1); }

  // -1 until pipe() fills them: TearDown runs even when SetUp fails, and close(-1) merely returns
  // an error.
  int fds[2] = {-1, -1};
  TraceStore store;
  QtGraphSide qt;
  // Declared after `qt`, which it is built from, so it is also destroyed first.
  GraphWindowView view{qt};
};

TEST_F(GraphWindowWaiting, AByteWrittenDuringTheWaitEndsIt) {
  // The timer can fire only if the wait runs Qt's event loop; with no timeout (-1), a wait that
  // blocked it would hang here.
  QTimer::singleShot(20, [this] { WriteByte(); });
  EXPECT_TRUE(view.WaitReadable({fds[0]}, -1));
}

TEST_F(GraphWindowWaiting, AByteAlreadyThereEndsItAtOnce) {
  WriteByte();
  EXPECT_TRUE(view.WaitReadable({fds[0]}, 10000));
}

TEST_F(GraphWindowWaiting, NothingToReadEndsAtTheTimeout) {
  EXPECT_FALSE(view.WaitReadable({fds[0]}, 30));
  // False alone does not tell a timeout from a closed window; Closed() does.
  EXPECT_FALSE(view.Closed());
}

TEST_F(GraphWindowWaiting, ClosingTheWindowEndsItAndLaterWaitsReturnAtOnce) {
  QTimer::singleShot(20, view.window(), [this] { view.window()->close(); });
  EXPECT_FALSE(view.WaitReadable({fds[0]}, -1));
  EXPECT_TRUE(view.Closed());
  // With a byte ready, an open window's wait would return true, so the false below shows that
  // being closed takes precedence.
  WriteByte();
  EXPECT_FALSE(view.WaitReadable({fds[0]}, -1));
}

}  // namespace
}  // namespace trevolo
