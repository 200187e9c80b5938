// Mutexes of the tokenizer library.
#ifndef JAPANESE_SEGMENTER_BASE_MUTEX_H_
#define JAPANESE_SEGMENTER_BASE_MUTEX_H_

#include <pthread.h>

namespace ruzen {

// A recursive mutex.
class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  void Lock();
  // True when the mutex was taken.
  bool TryLock();
  void Unlock();

 private:
  pthread_mutex_t mutex_;
};

// Many readers or one writer may hold the lock. Unlike Mutex it is not recursive for writers: a
// thread that holds the write lock must not ask for it again.
class ReaderWriterMutex {
 public:
  ReaderWriterMutex();
  ~ReaderWriterMutex();
  ReaderWriterMutex(const ReaderWriterMutex&) = delete;
  ReaderWriterMutex& operator=(const ReaderWriterMutex&) = delete;
  void ReaderLock();
  void ReaderUnlock();
  void WriterLock();
  void WriterUnlock();
  static bool MultipleReadersThreadsSupported() { return true; }

 private:
  pthread_rwlock_t lock_;
};

// Holds a Mutex for the length of a scope, so early returns and exceptions release it too.
class scoped_lock {
 public:
  explicit scoped_lock(Mutex* mutex) : mutex_(mutex) { mutex_->Lock(); }
  ~scoped_lock() { mutex_->Unlock(); }
  scoped_lock(const scoped_lock&) = delete;
  scoped_lock& operator=(const scoped_lock&) = delete;

 private:
  // Not owned: the mutex must outlive this object, and must not be null, since the constructor
  // locks through it.
  Mutex* mutex_;
};

}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_BASE_MUTEX_H_
