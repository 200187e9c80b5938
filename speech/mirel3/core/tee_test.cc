/*
 * Checks that sibling readers of a tee each get the source's full sequence while the source is
 * read once per object. Most tests follow one pattern: split a NumberSource, read in a chosen
 * order, then compare the values with the source's read count and the tee's buffer size. Others
 * cover what interrupts a sequence, such as a source error, an exception, a cancelled tee or a
 * cancel flag on the reading thread. Readers are split off before the first read, because Split()
 * is fatal afterwards; a late one needs UncheckedSplit().
 */
#include "speech/mirel3/core/tee.h"

#include <android/host_log_sink.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "speech/mirel3/core/cancel_flag.h"
#include "speech/mirel3/core/copy_stream.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/core/testing/number_source.h"

namespace mirel {
namespace {

using testing::AsNumber;
using testing::NumberSource;
using testing::ReadValues;

// Reads one object from `reader`; its value, or the negated status code.
int ReadOne(InputStream* reader) {
  std::shared_ptr<const Object> object;
  Res status = reader->Read(&object);
  // The code is returned as it stands, so callers compare it with the constants directly. Codes
  // are below zero and the numbers read are not, so one int can carry either.
  if (!status.ok()) return status.code();
  return AsNumber(object)->value;
}

struct OrderCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* what;
  const char* order;  // which reader reads next: 'a' or 'b'
};

class TeeOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TeeOrderTest, EachReaderSeesEveryObjectAndTheSourceIsReadOncePerObject) {
  auto source = std::make_shared<NumberSource>(3);
  Tee tee(source);
  auto a = tee.Split();
  auto b = tee.Split();
  std::vector<int> seen_a, seen_b;
  for (const char* c = GetParam().order; *c != '\0'; ++c) {
    if (*c == 'a') seen_a.push_back(ReadOne(a.get()));
    else seen_b.push_back(ReadOne(b.get()));
  }
  // Each reader reads five times, so an order string needs five of each letter: three numbers, the
  // end, and the end again.
  const std::vector<int> expected = {0, 1, 2, END_OF_STREAM, END_OF_STREAM};
  EXPECT_EQ(seen_a, expected);
  EXPECT_EQ(seen_b, expected);
  // Three numbers and the first end. Later reads get the final status kept by the tee and do not
  // reach the source.
  EXPECT_EQ(source->reads(), 4);
  EXPECT_EQ(tee.BufferSize(), 0);
}

// In the last order the lead changes hands: a pulls 0, b takes it and pulls 1, a takes that and
// pulls 2, b takes that and pulls the end.
INSTANTIATE_TEST_SUITE_P(
    Orders, TeeOrderTest,
    ::testing::Values(OrderCase{"OneAfterTheOther", "aaaaabbbbb"},
                      OrderCase{"Alternating", "ababababab"},
                      OrderCase{"SecondFirst", "bbbbbaaaaa"},
                      OrderCase{"Interleaved", "abbaabbaab"}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.what; });

TEST(TeeTest, BufferHoldsWhatTheSlowReaderHasNotReadAndDestroyingItFreesThat) {
  auto source = std::make_shared<NumberSource>(3);
  source->set_name("numbers");
  Tee tee(source);
  auto fast = tee.Split();
  auto slow = tee.Split();
  auto slowest = tee.Split();
  EXPECT_EQ(fast->name(), "numbers_tee");
  EXPECT_EQ(tee.SiblingCount(), 3);
  Res end;
  EXPECT_EQ(ReadValues(fast.get(), &end), (std::vector<int>{0, 1, 2}));
  // The fast reader is through, but the other two still stand on 0, so all three objects stay.
  EXPECT_EQ(tee.BufferSize(), 3);
  EXPECT_EQ(ReadOne(slow.get()), 0);
  EXPECT_EQ(tee.BufferSize(), 3);  // slowest still stands on 0
  // The dying reader walks to the end of the buffer. Passing 0 frees it, as nobody else stands
  // there; 1 stays because `slow` stands on it, and 2 stays because it is not the oldest. That
  // leaves two.
  slowest.reset();
  EXPECT_EQ(tee.SiblingCount(), 2);
  EXPECT_EQ(tee.BufferSize(), 2);
  EXPECT_EQ(ReadValues(slow.get(), &end), (std::vector<int>{1, 2}));
  EXPECT_EQ(tee.BufferSize(), 0);
}

TEST(TeeTest, LateReaderStartsAtTheFirstBufferedObject) {
  auto source = std::make_shared<NumberSource>(4);
  Tee tee(source);
  auto a = tee.Split();
  auto b = tee.Split();
  EXPECT_EQ(ReadOne(a.get()), 0);
  EXPECT_EQ(ReadOne(a.get()), 1);
  EXPECT_EQ(ReadOne(b.get()), 0);
  // Both readers have passed 0, so it is freed and the buffer begins at 1, where `b` stands. The
  // late reader joins there and does not see 0.
  auto late = tee.UncheckedSplit();
  Res end;
  EXPECT_EQ(ReadValues(late.get(), &end), (std::vector<int>{1, 2, 3}));
}

TEST(TeeTest, SourceErrorReachesEveryReaderAfterTheBufferedObjects) {
  auto source = std::make_shared<NumberSource>(2, Res(GENERIC_STREAM_FAILURE, "broken"));
  Tee tee(source);
  auto a = tee.Split();
  auto b = tee.Split();
  Res status_a, status_b;
  EXPECT_EQ(ReadValues(a.get(), &status_a), (std::vector<int>{0, 1}));
  EXPECT_EQ(status_a.code(), GENERIC_STREAM_FAILURE);
  // The tee keeps the whole Res, so the message reaches the readers along with the code.
  EXPECT_STREQ(status_a.message(), "broken");
  EXPECT_EQ(ReadValues(b.get(), &status_b), (std::vector<int>{0, 1}));
  EXPECT_EQ(status_b.code(), GENERIC_STREAM_FAILURE);
  EXPECT_EQ(ReadOne(a.get()), GENERIC_STREAM_FAILURE);
  // Two numbers and one failure: the tee does not try the source again after an error status.
  EXPECT_EQ(source->reads(), 3);
}

// Yields one number, then throws std::bad_alloc (a stage running out of
// memory) on its next `throws` reads, then ends.
class ThrowingSource : public InputStream {
 public:
  // With `throws` at 2 the reads give 7, an exception, another exception, then END_OF_STREAM.
  explicit ThrowingSource(int throws) : throws_(throws) {}
  Res Read(std::shared_ptr<const Object>* out) override {
    if (reads_++ == 0) {
      *out = testing::MakeNumber(7);
      return Res(0);
    }
    if (throws_-- > 0) throw std::bad_alloc();
    return Res(END_OF_STREAM);
  }

 private:
  int reads_ = 0;
  int throws_;
};

// An exception from the source leaves the reader with the tee's mutex free
// and no read marked as running: the reader and its siblings read on, and
// destroying the tee and its readers (which destroys the mutex) works.
TEST(TeeTest, ExceptionFromTheSourceReleasesTheTee) {
  auto source = std::make_shared<ThrowingSource>(2);
  Tee tee(source);
  auto a = tee.Split();
  auto b = tee.Split();
  EXPECT_EQ(ReadOne(a.get()), 7);
  // An exception is not stored as the final status, so a later read tries the source again. If the
  // mutex stayed locked or the reading mark stayed set, the reads below would hang.
  EXPECT_THROW(ReadOne(a.get()), std::bad_alloc);
  // Served from the buffer without touching the source; this reader's next read meets the second
  // exception.
  EXPECT_EQ(ReadOne(b.get()), 7);
  EXPECT_THROW(ReadOne(b.get()), std::bad_alloc);
  EXPECT_EQ(ReadOne(b.get()), END_OF_STREAM);
  // The source was asked for its end by `b`; `a` gets the stored status.
  EXPECT_EQ(ReadOne(a.get()), END_OF_STREAM);
}

TEST(TeeTest, CancelEndsEveryReaderEvenWithObjectsBuffered) {
  auto source = std::make_shared<NumberSource>(3);
  Tee tee(source);
  auto a = tee.Split();
  auto b = tee.Split();
  EXPECT_EQ(ReadOne(a.get()), 0);
  EXPECT_EQ(tee.Cancel().code(), 0);
  // Read checks for cancellation before it looks at the buffer, so the 0 still waiting for `b` is
  // not delivered.
  EXPECT_EQ(ReadOne(b.get()), STREAM_CANCELED);
  EXPECT_EQ(ReadOne(a.get()), STREAM_CANCELED);
  EXPECT_EQ(source->reads(), 1);
}

TEST(TeeTest, CancellingTheSourceStreamCancelsItsTee) {
  auto source = std::make_shared<NumberSource>(3);
  auto receiver = std::make_shared<CopyStream>();
  ASSERT_EQ(Connect(source, receiver).code(), 0);
  EXPECT_EQ(source->Cancel().code(), 0);
  // The receiver reads through the tee that Connect made, so this status shows that cancelling the
  // source reached that tee.
  EXPECT_EQ(ReadOne(receiver.get()), STREAM_CANCELED);
}

TEST(TeeTest, ReaderCannotBeConnected) {
  auto source = std::make_shared<NumberSource>(1);
  Tee tee(source);
  auto reader = tee.Split();
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(reader->Connect(source).code(), STREAM_NOT_CONNECTABLE);
  EXPECT_EQ(capture.Text(),
            "ERROR: TeeInputStream wraps another InputStream via constructor.  If the base "
            "stream needs Connect()ing, call Connect() before splitting via Tee().");
}

TEST(TeeTest, ReadersInSeveralThreadsEachSeeTheWholeSequence) {
  constexpr int kObjects = 2000;
  constexpr int kReaders = 4;
  auto source = std::make_shared<NumberSource>(kObjects);
  Tee tee(source);
  std::vector<std::shared_ptr<TeeInputStream>> readers;
  // All readers exist before any thread starts: a Split() after the first read would be fatal.
  for (int r = 0; r < kReaders; ++r) readers.push_back(tee.Split());
  std::vector<std::vector<int>> seen(kReaders);
  std::vector<std::thread> threads;
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&, r] {
      Res end;
      seen[r] = ReadValues(readers[r].get(), &end);
      EXPECT_EQ(end.code(), END_OF_STREAM);
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<int> expected(kObjects);
  for (int i = 0; i < kObjects; ++i) expected[i] = i;
  for (int r = 0; r < kReaders; ++r) EXPECT_EQ(seen[r], expected) << "reader " << r;
  // The extra read is the end. While one thread reads the source, siblings that have run out of
  // objects wait for its result instead of reading too.
  EXPECT_EQ(source->reads(), kObjects + 1);
  EXPECT_EQ(tee.BufferSize(), 0);
}

TEST(TeeDeathTest, SplitAfterReadingStopsTheProcess) {
  auto source = std::make_shared<NumberSource>(3);
  source->set_name("numbers");
  Tee tee(source);
  auto a = tee.Split();
  ReadOne(a.get());
  // The source's name follows the text of the failed condition directly, with no separator, hence
  // "read_called_numbers".
  EXPECT_EXIT(tee.Split(), ::testing::ExitedWithCode(1),
              "Check failed: !info_->read_called_numbers: Tee.Split\\(\\) may not be called "
              "after reading from the stream.");
}

TEST(TeeDeathTest, OverfullBoundedBufferStopsTheProcess) {
  auto source = std::make_shared<NumberSource>(5);
  Tee tee(source, 2);
  auto fast = tee.Split();
  auto idle = tee.Split();
  EXPECT_EQ(ReadOne(fast.get()), 0);
  EXPECT_EQ(ReadOne(fast.get()), 1);
  // The idle reader stays on 0, so nothing is freed. Two buffered objects are within the bound;
  // the third read makes it three and trips the check.
  EXPECT_EXIT(ReadOne(fast.get()), ::testing::ExitedWithCode(1),
              "Buffer too large: one stream isn't reading fast enough or one is reading too fast.");
}

// A set flag of the reading thread stops every read at once; without one
// installed, or once the scope is gone, reads go on.
TEST(TeeTest, ACancelledRequestStopsAtItsNextRead) {
  auto source = std::make_shared<NumberSource>(3);
  Tee tee(source);
  auto reader = tee.Split();
  // Declared outside the scope, so the flag outlives the object that points at it.
  std::atomic<bool> stop{false};
  {
    ScopedCancelFlag scope(&stop);
    EXPECT_EQ(ReadOne(reader.get()), 0);
    stop.store(true);
    EXPECT_TRUE(Cancelled());
    EXPECT_EQ(ReadOne(reader.get()), STREAM_CANCELED);
    {
      // A null flag hides the outer one while this scope lasts; leaving the scope brings the outer
      // flag back.
      ScopedCancelFlag none(nullptr);
      EXPECT_FALSE(Cancelled());
    }
    EXPECT_TRUE(Cancelled());
  }
  EXPECT_FALSE(Cancelled());
  // The stopped read returned before reaching the source, so no number was lost and 1 comes next.
  // Unlike Tee::Cancel(), the flag leaves no mark on the tee.
  EXPECT_EQ(ReadOne(reader.get()), 1);
}

}  // namespace
}  // namespace mirel
