// speech::SingletonHolder<T>: one process-wide T, made on first use under a
// POSIX once-initialisation, so that static initialisers of any file may use
// it whatever the link order. The instance is never destroyed: clean-ups that
// run at unload (registrars removing their names) still find it.
#ifndef SPEECH_MIREL3_CORE_SINGLETON_H_
#define SPEECH_MIREL3_CORE_SINGLETON_H_

#include <pthread.h>

namespace speech {

template <typename T>
class SingletonHolder {
 public:
  // The instance, made with T's default constructor on the first call.
  static T* get() {
    pthread_once(&once_, &Make);
    return instance_;
  }

 private:
  static void Make() { instance_ = new T(); }

  static pthread_once_t once_;
  static T* instance_;
};

template <typename T>
pthread_once_t SingletonHolder<T>::once_ = PTHREAD_ONCE_INIT;
template <typename T>
T* SingletonHolder<T>::instance_ = nullptr;

}  // namespace speech

#endif  // SPEECH_MIREL3_CORE_SINGLETON_H_
