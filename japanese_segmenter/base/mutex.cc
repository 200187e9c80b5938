/*
 * Wraps pthread locks in two classes whose constructors initialise the lock and whose destructors
 * destroy it. A failed initialisation trips RUZEN_CHECK, while the results of the blocking lock
 * and unlock calls are dropped. A lock must be free when its object is destroyed.
 */
#include "japanese_segmenter/base/mutex.h"

#include "japanese_segmenter/base/logging.h"

namespace ruzen {

Mutex::Mutex() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // A thread holding the mutex may lock it again, and must then unlock it as many times.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  RUZEN_CHECK(pthread_mutex_init(&mutex_, &attr) == 0);
  pthread_mutexattr_destroy(&attr);
}
Mutex::~Mutex() { pthread_mutex_destroy(&mutex_); }
void Mutex::Lock() { pthread_mutex_lock(&mutex_); }
bool Mutex::TryLock() { return pthread_mutex_trylock(&mutex_) == 0; }
void Mutex::Unlock() { pthread_mutex_unlock(&mutex_); }

ReaderWriterMutex::ReaderWriterMutex() { RUZEN_CHECK(pthread_rwlock_init(&lock_, nullptr) == 0); }
ReaderWriterMutex::~ReaderWriterMutex() { pthread_rwlock_destroy(&lock_); }
void ReaderWriterMutex::ReaderLock() { pthread_rwlock_rdlock(&lock_); }
void ReaderWriterMutex::ReaderUnlock() { pthread_rwlock_unlock(&lock_); }
void ReaderWriterMutex::WriterLock() { pthread_rwlock_wrlock(&lock_); }
void ReaderWriterMutex::WriterUnlock() { pthread_rwlock_unlock(&lock_); }

}  // namespace ruzen
