/*
 * Feeds a fixed set of worker threads from one locked queue. Each worker loops in Run():
 * GetNextTask() frees the task it has finished and hands out the next, and a false result ends the
 * thread. The two shutdown flags decide when that happens, and ShutdownThreads() then joins the
 * workers and frees what is left in the queue.
 */
#include "speech/mirel3/core/thread_pool.h"

#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"

namespace mirel {

ThreadPoolThread::~ThreadPoolThread() { delete current_; }

Res ThreadPoolThread::Run() {
  Task* task = nullptr;
  while (true) {
    {
      MutexLock lock(&current_mutex_);
      // Cleared before GetNextTask() deletes the finished task, so InterruptTask() cannot reach a
      // freed runnable. The lock is released before that call because ShutdownNow() takes
      // queue_mutex_ first and current_mutex_ second; holding them here in the opposite order
      // could deadlock.
      current_ = nullptr;
    }
    if (!pool_->GetNextTask(&task)) break;
    {
      MutexLock lock(&current_mutex_);
      current_ = task;
    }
    const Res status = task->runnable->Run();
    if (task->future != nullptr) task->future->Complete(status);
  }
  return Res(0);
}

void ThreadPoolThread::InterruptTask() {
  MutexLock lock(&current_mutex_);
  if (current_ != nullptr) current_->runnable->Interrupt();
}

ThreadPool::ThreadPool(int count) {
  threads_.reserve(count > 0 ? count : 0);
  for (int i = 0; i < count; ++i) threads_.push_back(new ThreadPoolThread(this));
}

ThreadPool::~ThreadPool() {
  const Res status = ShutdownNow();
  // After an earlier shutdown this code is the expected answer, so it is not logged.
  if (!status.ok() && status.code() != THREADPOOL_ALREADY_SHUTDOWN) {
    LOG(ERROR) << "Error shutting down threadpool: " << status;
  }
  ShutdownThreads();
}

Res ThreadPool::Start() {
  for (ThreadPoolThread* thread : threads_) {
    const Res status = thread->Start();
    if (!status.ok()) return status;
  }
  return Res(0);
}

Res ThreadPool::ScheduleWithFuture(Runnable* runnable, Future* future) {
  MutexLock lock(&queue_mutex_);
  if (shutdown_ || shutdown_now_) {
    delete runnable;
    return Res(THREADPOOL_SCHEDULE_FAILED);
  }
  queue_.push_back(new Task(runnable, future));
  work_condition_.Signal();
  return Res(0);
}

Res ThreadPool::Schedule(Runnable* runnable) { return ScheduleWithFuture(runnable, nullptr); }

Res ThreadPool::Shutdown() {
  {
    MutexLock lock(&queue_mutex_);
    if (shutdown_ || shutdown_now_) return Res(THREADPOOL_ALREADY_SHUTDOWN);
    shutdown_ = true;
    work_condition_.Broadcast();
    // Only started threads can take tasks; without any, the queue is freed
    // when the threads are joined below.
    bool any_started = false;
    for (ThreadPoolThread* thread : threads_) any_started |= thread->started();
    while (any_started && !queue_.empty()) drained_condition_.Wait(&queue_mutex_);
  }
  ShutdownThreads();
  return Res(0);
}

Res ThreadPool::ShutdownNow() {
  MutexLock lock(&queue_mutex_);
  if (shutdown_ || shutdown_now_) return Res(THREADPOOL_ALREADY_SHUTDOWN);
  shutdown_now_ = true;
  work_condition_.Broadcast();
  for (ThreadPoolThread* thread : threads_) thread->InterruptTask();
  return Res(0);
}

bool ThreadPool::GetNextTask(Task** task) {
  MutexLock lock(&queue_mutex_);
  // Null on a worker's first call, where delete does nothing.
  delete *task;
  *task = nullptr;
  while (true) {
    // Tested before the queue, so tasks still waiting are left for ShutdownThreads() to free. An
    // orderly shutdown ends a worker only when the queue is empty too.
    if (shutdown_now_) return false;
    if (shutdown_ && queue_.empty()) return false;
    if (!queue_.empty()) {
      *task = queue_.front();
      queue_.pop_front();
      drained_condition_.Signal();
      return true;
    }
    work_condition_.Wait(&queue_mutex_);
  }
}

// Joining happens without queue_mutex_, since a worker needs that mutex to learn that it should
// stop. The queue is emptied only after the joins, when no worker can take from it.
void ThreadPool::ShutdownThreads() {
  {
    MutexLock lock(&threads_mutex_);
    for (size_t i = 0; i < threads_.size(); ++i) {
      const Res status = threads_[i]->Join();
      if (!status.ok()) LOG(ERROR) << "Faild to Join thread " << i << ": " << status;
      delete threads_[i];
    }
    threads_.clear();
  }
  // The two pool mutexes are never held together.
  MutexLock queue_lock(&queue_mutex_);
  for (Task* task : queue_) delete task;
  queue_.clear();
}

}  // namespace mirel
