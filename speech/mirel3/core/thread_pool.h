// A fixed-size pool of threads that run scheduled tasks first in, first out.
//
// The pool owns every runnable handed to Schedule, also when scheduling fails.
// Shutdown() waits until every queued task has been taken, then joins the
// threads; ShutdownNow() interrupts running tasks and drops queued ones. A
// pool destroyed without shutdown shuts down immediately and joins.
#ifndef SPEECH_MIREL3_CORE_THREAD_POOL_H_
#define SPEECH_MIREL3_CORE_THREAD_POOL_H_

#include <list>
#include <vector>

#include "base/res.h"
#include "speech/mirel3/core/mutex.h"
#include "speech/mirel3/core/thread.h"

namespace mirel {

class ThreadPool;

// A queued unit of work: the runnable (owned) and an optional future to
// complete with its status (not owned).
struct Task {
  Task(Runnable* runnable, Future* future) : runnable(runnable), future(future) {}
  ~Task() { delete runnable; }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  Runnable* runnable;
  Future* future;
};

class ThreadPoolThread : public Thread {
 public:
  explicit ThreadPoolThread(ThreadPool* pool) : pool_(pool) {}
  ~ThreadPoolThread() override;

  // Runs tasks until the pool gives no more.
  Res Run() override;
  // Flags the running task, if any, as interrupted.
  void InterruptTask();

 private:
  ThreadPool* pool_;
  Mutex current_mutex_;
  Task* current_ = nullptr;
};

class ThreadPool {
 public:
  explicit ThreadPool(int count);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Starts the threads in order; the first failure is returned and the
  // remaining threads stay unstarted.
  Res Start();
  // Queues `runnable` (taking ownership) and completes `future` with its
  // status when it has run. THREADPOOL_SCHEDULE_FAILED once shutdown began;
  // the runnable is deleted then.
  Res ScheduleWithFuture(Runnable* runnable, Future* future);
  Res Schedule(Runnable* runnable);
  // Orderly: queued tasks all run. THREADPOOL_ALREADY_SHUTDOWN the second time.
  Res Shutdown();
  // Immediate: queued tasks never run. THREADPOOL_ALREADY_SHUTDOWN the second time.
  Res ShutdownNow();

 private:
  friend class ThreadPoolThread;

  // Frees the finished *task, then waits for the next one; false when the
  // pool has no more work for its threads.
  bool GetNextTask(Task** task);
  void ShutdownThreads();

  Mutex queue_mutex_;
  Mutex threads_mutex_;
  Condition work_condition_;
  Condition drained_condition_;
  std::vector<ThreadPoolThread*> threads_;
  bool shutdown_ = false;
  bool shutdown_now_ = false;
  std::list<Task*> queue_;
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_CORE_THREAD_POOL_H_
