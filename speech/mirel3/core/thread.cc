/*
 * Runs work on POSIX threads and carries its status back to whoever waits. Start() passes the
 * object itself to RunThread(), which calls the virtual Run() and replaces result_. That field has
 * no lock and relies on Join() reading it after pthread_join. Future serves waiters that do not
 * own the thread, so its state is guarded by a mutex and a condition.
 */
#include "speech/mirel3/core/thread.h"

#include <cstring>
#include <string>

#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"

namespace mirel {

void Runnable::Interrupt() {
  MutexLock lock(&mutex_);
  interrupted_ = true;
}

bool Runnable::interrupted() {
  MutexLock lock(&mutex_);
  return interrupted_;
}

Thread::Thread() : result_(new Res(0)) {}

Thread::~Thread() { delete result_; }

Res Thread::Run() { return Res(0); }

void* Thread::RunThread(void* arg) {
  auto* thread = static_cast<Thread*>(arg);
  Res* status = new Res(thread->Run());
  delete thread->result_;
  thread->result_ = status;
  return nullptr;
}

Res Thread::Start() {
  const int error = pthread_create(&thread_, nullptr, &Thread::RunThread, this);
  if (error != 0) {
    const std::string reason = strerror(error);
    LOG(ERROR) << "Thread create failed: " << reason;
    return Res(CREATE_THREAD_FAILED, reason);
  }
  // Set only once creation has succeeded, because Join() hands thread_ to pthread_join whenever
  // this is true.
  started_ = true;
  return Res(0);
}

Res Thread::Join() {
  int error = 0;
  if (started_) {
    error = pthread_join(thread_, nullptr);
    if (error == 0) started_ = false;
  }
  // Still the success stored by the constructor if the thread never ran.
  const Res result = *result_;
  if (!result.ok()) return result;
  if (error != 0) {
    const std::string reason = strerror(error);
    LOG(ERROR) << "Thread join failed: " << reason;
    return Res(JOIN_THREAD_FAILED, reason);
  }
  return Res(0);
}

Future::Future() = default;

Future::~Future() { delete result_; }

Res Future::Wait() {
  MutexLock lock(&mutex_);
  while (!done_) condition_.Wait(&mutex_);
  return *result_;
}

void Future::SetDone(const Res& status) {
  MutexLock lock(&mutex_);
  Res* stored = new Res(status);
  delete result_;
  result_ = stored;
  // Changed under the mutex, so Wait() cannot miss it between its test and its sleep.
  done_ = true;
  condition_.Signal();
}

void Future::Complete(const Res& status) { SetDone(status); }

}  // namespace mirel
