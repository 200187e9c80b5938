// Once-initialisation and process-wide singletons of the tokenizer library.
//
//   static ruzen::once_t once = RUZEN_ONCE_INIT;
//   ruzen::CallOnce(&once, &InitTables);
//   Foo* foo = ruzen::Singleton<Foo>::get();
//
// Singletons are made on first use and live until
// SingletonFinalizer::Finalize, which destroys them in reverse order of
// creation (nothing in the engine calls it, so they live for the process).
#ifndef JAPANESE_SEGMENTER_BASE_ONCE_H_
#define JAPANESE_SEGMENTER_BASE_ONCE_H_

namespace ruzen {

struct once_t {
  volatile int state;    // 1 once the function has run
  volatile int counter;  // 1 while a caller runs it
};
#define RUZEN_ONCE_INIT {0, 0}

// Runs `func` unless it has run for `once` (nothing when either is null).
// The first caller runs it outside the process-wide once mutex; concurrent
// callers wait, polling, until it is done.
void CallOnce(once_t* once, void (*func)());
// Forgets that the function has run, so the next CallOnce runs it again.
void ResetOnce(once_t* once);

class SingletonFinalizer {
 public:
  typedef void (*FinalizerFunc)();
  // At most 256 finalisers; one more is a broken invariant (fatal).
  static void AddFinalizer(FinalizerFunc func);
  // Runs the finalisers from the last added to the first and empties the list.
  static void Finalize();
};

template <typename T>
class Singleton {
 public:
  static T* get() {
    CallOnce(&once_, &Singleton<T>::Init);
    return instance_;
  }

 private:
  static void Init() {
    SingletonFinalizer::AddFinalizer(&Singleton<T>::Delete);
    instance_ = new T;
  }
  static void Delete() {
    delete instance_;
    instance_ = nullptr;
    ResetOnce(&once_);
  }

  static once_t once_;
  static T* instance_;
};

template <typename T>
once_t Singleton<T>::once_ = RUZEN_ONCE_INIT;
template <typename T>
T* Singleton<T>::instance_ = nullptr;

}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_BASE_ONCE_H_
