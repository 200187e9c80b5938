/*
 * Exercises the pool, futures and plain threads through two helper runnables, one that records its
 * run and one that spins until released or interrupted. The tests pass pointers to local variables
 * into the tasks. Those locals are declared before the pool, so they are destroyed after it and
 * stay valid while its workers finish and its tasks are freed.
 */
#include "speech/mirel3/core/thread_pool.h"

#include <android/host_log_sink.h>

#include <atomic>
#include <vector>

#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"

namespace mirel {
namespace {

// Appends its number to a shared list and counts its own destruction.
class RecordingTask : public Runnable {
 public:
  RecordingTask(int id, std::vector<int>* ran, Mutex* mutex, std::atomic<int>* freed, Res status = Res(0))
      : id_(id), ran_(ran), mutex_(mutex), freed_(freed), status_(status) {}
  ~RecordingTask() override { ++*freed_; }
  Res Run() override {
    MutexLock lock(mutex_);
    ran_->push_back(id_);
    return status_;
  }

 private:
  int id_;
  std::vector<int>* ran_;
  Mutex* mutex_;
  std::atomic<int>* freed_;
  Res status_;
};

// Blocks until released, so tests can hold a pool thread busy.
class GateTask : public Runnable {
 public:
  explicit GateTask(std::atomic<bool>* open, std::atomic<bool>* running)
      : open_(open), running_(running) {}
  Res Run() override {
    *running_ = true;
    // Polls both conditions without sleeping, so ShutdownNow() can end the task although the gate
    // was never opened.
    while (!*open_ && !interrupted()) {
    }
    return Res(interrupted() ? -1 : 0);
  }

 private:
  std::atomic<bool>* open_;
  std::atomic<bool>* running_;
};

TEST(ThreadPoolTest, OneThreadRunsTasksInOrderAndShutdownRunsTheQueue) {
  std::vector<int> ran;
  Mutex mutex;
  std::atomic<int> freed{0};
  ThreadPool pool(1);
  // Queued before Start(), so the tasks wait until the single worker exists and then run in the
  // order 0, 1, 2.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.Schedule(new RecordingTask(i, &ran, &mutex, &freed)).ok());
  ASSERT_TRUE(pool.Start().ok());
  ASSERT_TRUE(pool.Shutdown().ok());
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  // The worker frees the last task in the GetNextTask() call that returns false, and Shutdown()
  // joins it before returning, so the count is already final here.
  EXPECT_EQ(freed, 3);
  EXPECT_EQ(pool.Shutdown().code(), THREADPOOL_ALREADY_SHUTDOWN);
  EXPECT_EQ(pool.ShutdownNow().code(), THREADPOOL_ALREADY_SHUTDOWN);
  EXPECT_EQ(pool.Schedule(new RecordingTask(9, &ran, &mutex, &freed)).code(),
            THREADPOOL_SCHEDULE_FAILED);
  // The rejected runnable was deleted inside Schedule(), which raises the count from 3 to 4
  // although it never ran.
  EXPECT_EQ(freed, 4);
}

TEST(ThreadPoolTest, ShutdownNowDropsQueuedTasksAndInterruptsTheRunningOne) {
  std::vector<int> ran;
  Mutex mutex;
  std::atomic<int> freed{0};
  std::atomic<bool> open{false}, running{false};
  Future gate_done;
  ThreadPool pool(1);
  ASSERT_TRUE(pool.Start().ok());
  ASSERT_TRUE(pool.ScheduleWithFuture(new GateTask(&open, &running), &gate_done).ok());
  // The flag is set inside Run(), after the worker has published the task as current_. Waiting for
  // it guarantees that ShutdownNow() finds the gate task to interrupt, and that the only worker is
  // busy while the next two tasks are queued.
  while (!running) {
  }
  for (int i = 0; i < 2; ++i) pool.Schedule(new RecordingTask(i, &ran, &mutex, &freed));
  ASSERT_TRUE(pool.ShutdownNow().ok());
  EXPECT_EQ(gate_done.Wait().code(), -1);  // It saw the interruption.
  EXPECT_EQ(pool.ShutdownNow().code(), THREADPOOL_ALREADY_SHUTDOWN);
  EXPECT_TRUE(ran.empty());
}

TEST(ThreadPoolTest, DestroyingAShutDownPoolLogsNothingAndFreesTheQueue) {
  std::vector<int> ran;
  Mutex mutex;
  std::atomic<int> freed{0};
  android_host::ScopedLogCapture capture;
  {
    ThreadPool pool(2);
    pool.Schedule(new RecordingTask(1, &ran, &mutex, &freed));
    ASSERT_TRUE(pool.ShutdownNow().ok());  // Never started: nothing runs.
  }
  EXPECT_TRUE(ran.empty());
  // The queued task was freed by the pool's destructor, which also joined two unstarted threads
  // without error.
  EXPECT_EQ(freed, 1);
  EXPECT_TRUE(capture.lines().empty()) << capture.Text();
}

TEST(FutureTest, CarriesTheTasksOwnStatusAndMessage) {
  std::vector<int> ran;
  Mutex mutex;
  std::atomic<int> freed{0};
  Future future;
  ThreadPool pool(2);
  ASSERT_TRUE(pool.Start().ok());
  pool.ScheduleWithFuture(new RecordingTask(1, &ran, &mutex, &freed, Res(-7, "task failed")), &future);
  // Complete() runs before the worker asks for its next task, so the status arrives without a
  // shutdown.
  const Res status = future.Wait();
  EXPECT_EQ(status.code(), -7);
  EXPECT_STREQ(status.message(), "task failed");
}

class FailingThread : public Thread {
 public:
  Res Run() override { return Res(-5, "no luck"); }
};

TEST(ThreadTest, JoinReturnsTheThreadsOwnError) {
  FailingThread thread;
  ASSERT_TRUE(thread.Start().ok());
  const Res status = thread.Join();
  EXPECT_EQ(status.code(), -5);
  EXPECT_STREQ(status.message(), "no luck");
}

// With no POSIX thread to wait for, Join() reports the success set by the constructor.
TEST(ThreadTest, NeverStartedThreadJoinsAsSuccess) {
  Thread thread;
  EXPECT_TRUE(thread.Join().ok());
}

}  // namespace
}  // namespace mirel
