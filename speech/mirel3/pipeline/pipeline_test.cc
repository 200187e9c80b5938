/*
 * Drives a Pipeline through attaching streams, starting threads, waiting, cancelling and
 * destruction, and checks the status codes, messages and side effects. Number sources feed
 * recording outputs whose writes all land in one shared journal, so an expected journal states the
 * exact order of writes and closes. The journal is filled while the pipeline runs, so a test
 * compares it only after Wait. Log text is checked through a scoped capture, which must exist
 * before the call that logs.
 */
#include "speech/mirel3/pipeline/pipeline.h"

#include <android/host_log_sink.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "speech/mirel3/core/copy_stream.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/core/testing/number_source.h"
#include "speech/mirel3/pipeline/test_stages.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"

namespace mirel {
namespace {

using testing::Journal;
using testing::NumberSource;

// The source counts up from 0, so a count of 2 yields 0 and 1. The name may be empty, which the
// naming test uses.
std::shared_ptr<NumberSource> Numbers(const std::string& name, int count) {
  auto source = std::make_shared<NumberSource>(count);
  source->set_name(name);
  return source;
}

// A journalling output stream named `name` that fails writes after `limit`
// objects (never when negative).
std::shared_ptr<OutputStream> Recorder(const std::string& name, int limit = -1) {
  // The recording class is defined only inside test_stages.cc, so it has to be made by its
  // registered name and held through its base type.
  OutputStream* made = nullptr;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
  // function returns one.
  EXPECT_EQ(ObjectRegistry::Create<OutputStream>("TestRecordingOutputStream", &made).code(), 0);
  std::shared_ptr<OutputStream> output(made);
  output->set_name(name);
  Params params;
  // A limit of 0 is still passed on, as "0", and refuses the very first write. A negative limit
  // leaves the parameter unset.
  if (limit >= 0) {
    params.MutableExtension(speech::tts::ResourceReferenceParams::id)
        ->set_lexicon_ref(std::to_string(limit));
  }
  EXPECT_EQ(output->Init(params).code(), 0);
  return output;
}

// Counts Shutdown calls and answers them with a given status.
class ShutdownStream : public InputStream {
 public:
  ShutdownStream(const std::string& name, Res status) : status_(status) { set_name(name); }
  Res Shutdown() override {
    ++shutdowns;
    return status_;
  }
  int shutdowns = 0;

 private:
  Res status_;
};

// Counts what it is given, for pipelines that run for a while.
class CountingOutputStream : public OutputStream {
 public:
  Res Write(std::shared_ptr<const Object> /*object*/) override {
    ++written;
    return Res(0);
  }
  // Atomic because the test thread polls it while a pipeline thread increments it.
  std::atomic<int> written{0};
};

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Start insists on a resource manager, as the death test below shows, so one is set although
    // it stays empty.
    pipeline_.SetResourceManager(new ResourceManager());
    // The journal outlives each fixture; without this, entries from an earlier test would show up
    // in the next comparison.
    testing::ClearJournal();
  }
  Pipeline pipeline_;
};

TEST_F(PipelineTest, StreamsNeedDistinctNames) {
  auto first = Numbers("numbers", 1);
  struct Case {
    const char* what;
    std::shared_ptr<InputStream> stream;
    int code;
    std::string logged;
  } cases[] = {
      {"first", first, 0, ""},
      {"unnamed", Numbers("", 1), BAD_STREAM_NAME, "ERROR: Streams in a pipeline must have names."},
      {"duplicate", Numbers("numbers", 2), DUPLICATE_STREAM,
       "ERROR: Duplicate stream name numbers"},
  };
  // The cases share one pipeline and depend on their order: "duplicate" clashes only because
  // "first" was added before it.
  for (const Case& c : cases) {
    // A fresh capture for each case, so the compared text holds only what that one call logged.
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(pipeline_.AddInputStream(c.stream).code(), c.code) << c.what;
    EXPECT_EQ(capture.Text(), c.logged) << c.what;
  }
  std::shared_ptr<InputStream> kept;
  ASSERT_EQ(pipeline_.GetInputStream("numbers", &kept).code(), 0);
  // Comparing pointers shows that the rejected duplicate did not replace the stream added first.
  EXPECT_EQ(kept, first);
  EXPECT_TRUE(pipeline_.HasInputStream("numbers"));

  Res res = pipeline_.GetInputStream("other", &kept);
  EXPECT_EQ(res.code(), STREAM_NOT_FOUND);
  EXPECT_STREQ(res.message(), "Stream 'other' not found.");
  // The name exists, but as an input stream; output streams are looked up separately.
  EXPECT_EQ(pipeline_.GetOutputStream("numbers", nullptr).code(), STREAM_NOT_FOUND);
}

TEST_F(PipelineTest, OneThreadWritesItsOutputsInAttachmentOrderAndClosesThem) {
  ASSERT_EQ(pipeline_.AddInputStream(Numbers("numbers", 2)).code(), 0);
  ASSERT_EQ(pipeline_.ConnectOutput("numbers", Recorder("first")).code(), 0);
  ASSERT_EQ(pipeline_.ConnectOutput("numbers", Recorder("second")).code(), 0);
  ASSERT_EQ(pipeline_.AddThread("numbers").code(), 0);  // already there
  // The thread's stream is unknown, so "third" is never attached and must not appear in the
  // journal below.
  EXPECT_EQ(pipeline_.ConnectOutput("nothing", Recorder("third")).code(), STREAM_NOT_FOUND);
  EXPECT_EQ(pipeline_.GetOutputStream("second", nullptr).code(), 0);
  ASSERT_EQ(pipeline_.Start().code(), 0);
  ASSERT_EQ(pipeline_.Wait().code(), 0);
  // Each number reaches both outputs before the next one is read, and the closes follow the last
  // number, again in attachment order.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"first:0", "second:0", "first:1", "second:1",
                                                 "first:closed", "second:closed"}));
}

TEST_F(PipelineTest, FailingWriteEndsTheThreadWithItsStatus) {
  ASSERT_EQ(pipeline_.AddInputStream(Numbers("numbers", 5)).code(), 0);
  ASSERT_EQ(pipeline_.ConnectOutput("numbers", Recorder("small", 1)).code(), 0);
  ASSERT_EQ(pipeline_.Start().code(), 0);
  Res res = pipeline_.Wait();
  EXPECT_EQ(res.code(), GENERIC_STREAM_FAILURE);
  EXPECT_STREQ(res.message(), "small is full");
  // With a limit of 1, the write of 0 is taken and the write of 1 is refused, so one value is
  // recorded. The output is still closed after the failure.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"small:0", "small:closed"}));
}

TEST_F(PipelineTest, WaitWithoutThreadsShutsEveryStreamDownAndReportsAFailure) {
  auto good = std::make_shared<ShutdownStream>("good", Res(0));
  auto bad = std::make_shared<ShutdownStream>("bad", Res(GENERIC_STREAM_FAILURE, "no"));
  pipeline_.AddInputStream(good);
  pipeline_.AddInputStream(bad);
  // No output is connected, so Wait has no thread to join. The failing status must come back, and
  // both counters must show exactly one call.
  EXPECT_EQ(pipeline_.Wait().code(), GENERIC_STREAM_FAILURE);
  EXPECT_EQ(good->shutdowns, 1);
  EXPECT_EQ(bad->shutdowns, 1);
}

TEST_F(PipelineTest, CancelEndsTheReadersOfEveryStream) {
  auto numbers = Numbers("numbers", 3);
  auto copy = std::make_shared<CopyStream>();
  copy->set_name("copy");
  pipeline_.AddInputStream(numbers);
  pipeline_.AddInputStream(copy);
  ASSERT_EQ(pipeline_.Connect("numbers", "copy").code(), 0);
  EXPECT_EQ(pipeline_.Connect("numbers", "missing").code(), STREAM_NOT_FOUND);
  EXPECT_EQ(pipeline_.Cancel().code(), 0);
  std::shared_ptr<const Object> object;
  // Three numbers are still unread, yet the reader gets the cancel status instead of a number.
  EXPECT_EQ(copy->Read(&object).code(), STREAM_CANCELED);
}

TEST_F(PipelineTest, ThreadCannotStartOnAStreamAlreadyRead) {
  auto numbers = Numbers("numbers", 3);
  auto copy = std::make_shared<CopyStream>();
  copy->set_name("copy");
  pipeline_.AddInputStream(numbers);
  pipeline_.AddInputStream(copy);
  pipeline_.Connect("numbers", "copy");
  ASSERT_EQ(pipeline_.ConnectOutput("numbers", Recorder("late")).code(), 0);
  std::shared_ptr<const Object> object;
  // Reading through the copy sets the source in motion before the thread for "late" exists, which
  // is what makes Start fail.
  ASSERT_EQ(copy->Read(&object).code(), 0);
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(pipeline_.Start().code(), INITIALIZATION_ERROR);
  EXPECT_NE(capture.Text().find("ERROR: Failed to start pipeline thread: "), std::string::npos);
}

TEST_F(PipelineTest, DestroyingARunningPipelineStopsItsThreadsFirst) {
  // Held outside the inner scope so that its count can still be read after the pipeline is gone.
  auto output = std::make_shared<CountingOutputStream>();
  output->set_name("counter");
  android_host::ScopedLogCapture capture;
  {
    Pipeline pipeline;
    pipeline.SetResourceManager(new ResourceManager());
    // 1 << 30 is 1,073,741,824 numbers, enough that the thread is still busy when the scope ends.
    pipeline.AddInputStream(Numbers("numbers", 1 << 30));
    ASSERT_EQ(pipeline.ConnectOutput("numbers", output).code(), 0);
    ASSERT_EQ(pipeline.Start().code(), 0);
    while (output->written < 100) std::this_thread::yield();
    // Leaving the scope without Wait.
  }
  EXPECT_EQ(capture.Text(),
            "WARNING: Pipeline destroyed with running threads: cancelling and joining them");
  // Taken after destruction; a thread left running would raise the count during the sleep.
  const int written = output->written;
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(output->written, written);
}

TEST(PipelineDeathTest, StartWithoutResourceManagerStopsTheProcess) {
  // Uses no fixture, since SetUp would supply the manager. The statement runs in a child process,
  // which must exit with code 1 and print the check text to stderr.
  Pipeline pipeline;
  EXPECT_EXIT(pipeline.Start(), ::testing::ExitedWithCode(1),
              "Check failed: resource_manager_ != nullptr");
}

}  // namespace
}  // namespace mirel
