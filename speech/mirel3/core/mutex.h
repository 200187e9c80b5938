// The framework's lock primitives over POSIX threads. Every POSIX call is
// checked: a failing lock, unlock, wait, signal, init or destroy is a broken
// invariant and ends the process with a "Check failed: " line.
#ifndef SPEECH_MIREL3_CORE_MUTEX_H_
#define SPEECH_MIREL3_CORE_MUTEX_H_

#include <pthread.h>

namespace mirel {

class Condition;

// A plain (not recursive) mutex with default attributes.
class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock();
  void Unlock();

 private:
  friend class Condition;
  pthread_mutex_t mutex_;
};

// Holds a Mutex for the lifetime of the object.
class MutexLock {
 public:
  explicit MutexLock(Mutex* mutex) : mutex_(mutex) { mutex_->Lock(); }
  ~MutexLock() { mutex_->Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* mutex_;
};

// A condition variable with default attributes.
class Condition {
 public:
  Condition();
  ~Condition();
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;

  // The caller holds `mutex`; it is released while waiting.
  void Wait(Mutex* mutex);
  void Signal();
  void Broadcast();

 private:
  pthread_cond_t cond_;
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_CORE_MUTEX_H_
