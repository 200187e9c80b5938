// Tasks, joinable threads and futures of the framework.
//
// A Runnable is a task with an interruption flag it may poll. A Thread runs
// its own Run() on a POSIX thread and keeps the returned status for Join().
// A Future hands one status from a worker to one waiter.
#ifndef SPEECH_MIREL3_CORE_THREAD_H_
#define SPEECH_MIREL3_CORE_THREAD_H_

#include <pthread.h>

#include "base/res.h"
#include "speech/mirel3/core/mutex.h"

namespace mirel {

class Runnable {
 public:
  Runnable() = default;
  virtual ~Runnable() = default;
  Runnable(const Runnable&) = delete;
  Runnable& operator=(const Runnable&) = delete;

  virtual Res Run() = 0;

  // Sets the flag; a task that cares polls interrupted().
  void Interrupt();
  bool interrupted();

 private:
  bool interrupted_ = false;
  Mutex mutex_;
};

class Thread : public Runnable {
 public:
  Thread();
  // Neither joins nor detaches: the owner joins a started thread first.
  ~Thread() override;

  // The thread's work; the default does nothing and succeeds.
  Res Run() override;

  // Starts the POSIX thread. On failure logs "Thread create failed: <reason>"
  // and returns CREATE_THREAD_FAILED with the reason as message.
  Res Start();
  // Waits for the thread. Returns its own status when that is an error,
  // JOIN_THREAD_FAILED when the join itself fails, else success. A thread
  // that was never started is not waited for.
  Res Join();
  bool started() const { return started_; }

 private:
  static void* RunThread(void* arg);

  pthread_t thread_{};
  bool started_ = false;
  Res* result_;
};

class Future {
 public:
  Future();
  virtual ~Future();
  Future(const Future&) = delete;
  Future& operator=(const Future&) = delete;

  // Blocks until SetDone, then returns a copy of the status it stored.
  Res Wait();
  // Stores `status`, marks the future done and wakes one waiter.
  void SetDone(const Res& status);
  // Completion by a pool thread; calls SetDone.
  virtual void Complete(const Res& status);

 private:
  Mutex mutex_;
  bool done_ = false;
  Res* result_ = nullptr;
  Condition condition_;
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_CORE_THREAD_H_
