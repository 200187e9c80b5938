/*
 * Checks the stream classes by running small pipelines of numbered objects through a copying
 * stage, a queue filled by hand, a collecting output and the Connect function. NumberSource feeds
 * the stages and ReadValues drains them, returning the numbers and the status that ended the
 * reading. The Connect tests follow ownership: a connected source holds a tee that holds the
 * source, and the last reader to go breaks that ring. The death tests run the failing call in a
 * child process and match its output as a regular expression.
 */
#include <android/host_log_sink.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "speech/mirel3/core/copy_stream.h"
#include "speech/mirel3/core/data_queue_stream.h"
#include "speech/mirel3/core/input_stream.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/core/tee.h"
#include "speech/mirel3/core/testing/number_source.h"
#include "speech/mirel3/core/vector_output_stream.h"

namespace mirel {
namespace {

using testing::AsNumber;
using testing::MakeNumber;
using testing::NumberSource;
using testing::ReadValues;

TEST(InputStreamTest, BaseDefaults) {
  InputStream stream;
  std::shared_ptr<const Object> object;
  EXPECT_EQ(stream.Read(&object).code(), END_OF_STREAM);
  EXPECT_EQ(stream.Connect(std::make_shared<InputStream>()).code(), STREAM_NOT_CONNECTABLE);
  EXPECT_EQ(stream.Close().code(), 0);
  EXPECT_EQ(stream.Shutdown().code(), 0);
  EXPECT_EQ(stream.Cancel().code(), 0);
  DataQueueStream queue;
  // A queue gets its objects through AddData, so it refuses a source just as the base class does.
  EXPECT_EQ(queue.Connect(std::make_shared<InputStream>()).code(), STREAM_NOT_CONNECTABLE);
}

TEST(CopyStreamTest, PassesItsSourceOnAndComplainsWhenUnconnected) {
  CopyStream copy;
  copy.set_name("copy");
  std::shared_ptr<const Object> object;
  {
    // The capture covers just this one read, and its whole text is compared, so an extra log line
    // would fail the test too.
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(copy.Read(&object).code(), INITIALIZATION_ERROR);
    EXPECT_EQ(capture.Text(), "ERROR: CopyStream 'copy' not connected");
  }
  ASSERT_EQ(copy.Connect(std::make_shared<NumberSource>(1)).code(), 0);
  // The sources differ in length so that the result shows which one is read: the first would yield
  // only 0, the second yields 0 and 1.
  ASSERT_EQ(copy.Connect(std::make_shared<NumberSource>(2)).code(), 0);  // replaces the first
  Res end;
  EXPECT_EQ(ReadValues(&copy, &end), (std::vector<int>{0, 1}));
  EXPECT_EQ(end.code(), END_OF_STREAM);
}

TEST(DataQueueStreamTest, QueuedObjectsComeBeforeTheEnd) {
  DataQueueStream queue;
  // MakeNumber returns a pointer to const, hence the cast for AddData.
  for (int i = 0; i < 3; ++i) queue.AddData(std::const_pointer_cast<Object>(MakeNumber(i)));
  EXPECT_EQ(queue.Close().code(), 0);
  Res end;
  EXPECT_EQ(ReadValues(&queue, &end), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(end.code(), END_OF_STREAM);
  std::shared_ptr<const Object> object;
  // The end is lasting: a drained, closed queue reports it again instead of blocking.
  EXPECT_EQ(queue.Read(&object).code(), END_OF_STREAM);
}

// The test does not force the reader to block before Close runs. Both orders must give
// END_OF_STREAM; a missed wake-up would show as a hang in join().
TEST(DataQueueStreamTest, ReaderBlockedOnAnEmptyQueueWakesAtClose) {
  DataQueueStream queue;
  Res status;
  std::thread reader([&] {
    std::shared_ptr<const Object> object;
    status = queue.Read(&object);
  });
  queue.Close();
  reader.join();
  // `status` is written by the reader thread and may be looked at only after the join.
  EXPECT_EQ(status.code(), END_OF_STREAM);
}

TEST(DataQueueStreamTest, SeveralWritersFeedSeveralReaders) {
  DataQueueStream queue;
  // Sized before the threads start, so each reader writes its own element and the outer vector is
  // not resized under them.
  std::vector<std::vector<int>> seen(3);
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&queue, &seen, r] {
      Res end;
      seen[r] = ReadValues(&queue, &end);
      EXPECT_EQ(end.code(), END_OF_STREAM);
    });
  }
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w) {
    writers.emplace_back([&queue, w] {
      for (int i = 0; i < 150; ++i) {
        // The writers' ranges do not overlap: writer 0 adds 0 to 149, writer 1 adds 150 to 299.
        queue.AddData(std::const_pointer_cast<Object>(MakeNumber(w * 150 + i)));
      }
    });
  }
  for (auto& writer : writers) writer.join();
  // Close has to wait for the writers, since adding to a closed queue ends the process. The
  // readers can be joined only after it, because they read until the end of the stream.
  queue.Close();
  for (auto& reader : readers) reader.join();
  std::vector<int> all;
  for (const auto& values : seen) all.insert(all.end(), values.begin(), values.end());
  // How the objects are shared out among the readers is left to scheduling. Sorted, they must be
  // exactly 0 to 299, which rules out both lost and repeated objects.
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), 300u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(all[i], i);
}

TEST(DataQueueStreamDeathTest, AddingAfterCloseStopsTheProcess) {
  DataQueueStream queue;
  queue.Close();
  EXPECT_EXIT(queue.AddData(std::const_pointer_cast<Object>(MakeNumber(1))),
              ::testing::ExitedWithCode(1),
              "Check failed: !end_of_stream_Cannot add data after end of stream declared.");
}

TEST(VectorOutputStreamTest, CollectsIntoASharedVectorThatOutlivesIt) {
  std::shared_ptr<Vector> vector;
  {
    VectorOutputStream output;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(output.Write(MakeNumber(i)).code(), 0);
    vector = output.vector();
  }
  ASSERT_EQ(vector->objects().size(), 3u);
  EXPECT_EQ(AsNumber(vector->objects()[2])->value, 2);
}

TEST(ConnectTest, TwoReceiversShareOneTeeAndReadIndependently) {
  auto source = std::make_shared<NumberSource>(3);
  source->set_name("numbers");
  auto first = std::make_shared<CopyStream>();
  auto second = std::make_shared<CopyStream>();
  ASSERT_EQ(Connect(source, first).code(), 0);
  // The first Connect gives the source its tee; the pointer is kept to show that the second
  // Connect adds a reader to the same one.
  Tee* tee = source->tee();
  ASSERT_NE(tee, nullptr);
  ASSERT_EQ(Connect(source, second).code(), 0);
  EXPECT_EQ(source->tee(), tee);
  EXPECT_EQ(tee->SiblingCount(), 2);
  // A stream that takes no source reports it through Connect.
  EXPECT_EQ(Connect(source, std::make_shared<DataQueueStream>()).code(), STREAM_NOT_CONNECTABLE);

  Res end;
  EXPECT_EQ(ReadValues(first.get(), &end), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ReadValues(second.get(), &end), (std::vector<int>{0, 1, 2}));
  // Three numbers and one end. The second receiver is served from the tee's buffer and its stored
  // final status, where separate reading would have cost eight reads.
  EXPECT_EQ(source->reads(), 4);
}

TEST(ConnectTest, SourceLivesUntilItsLastReaderIsGone) {
  // A weak pointer watches the source without keeping it alive.
  std::weak_ptr<NumberSource> watch;
  auto first = std::make_shared<CopyStream>();
  auto second = std::make_shared<CopyStream>();
  {
    auto source = std::make_shared<NumberSource>(3);
    watch = source;
    Connect(source, first);
    Connect(source, second);
  }
  // The local pointer is gone, but the receivers' tee readers share the tee's state, and that
  // state holds the source.
  EXPECT_FALSE(watch.expired());
  first.reset();
  // An ASSERT, because the next line dereferences the locked pointer.
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(watch.lock()->tee()->SiblingCount(), 1);
  second.reset();
  // Source and tee hold each other, so dropping the outside pointers would not be enough. The last
  // reader's destructor makes the source drop its tee, and with that the source can go.
  EXPECT_TRUE(watch.expired());
}

TEST(ConnectTest, LastReaderGoneMakesTheSourceDropItsTee) {
  auto source = std::make_shared<NumberSource>(3);
  auto reader = std::make_shared<CopyStream>();
  Connect(source, reader);
  ASSERT_NE(source->tee(), nullptr);
  reader.reset();
  EXPECT_EQ(source->tee(), nullptr);
}

TEST(InputStreamDeathTest, ResetConnectionsWithLiveReadersStopsTheProcess) {
  auto source = std::make_shared<NumberSource>(3);
  auto reader = std::make_shared<CopyStream>();
  Connect(source, reader);
  // The live reader makes SiblingCount() 1, so the check fails. The bars and parentheses of the
  // message are escaped because the pattern is a regular expression.
  EXPECT_EXIT(source->ResetConnections(), ::testing::ExitedWithCode(1),
              "Check failed: tee_ == NULL \\|\\| tee_->SiblingCount\\(\\) == 0");
}

}  // namespace
}  // namespace mirel
