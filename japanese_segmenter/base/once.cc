#include "japanese_segmenter/base/once.h"

#include <unistd.h>

#include <mutex>

#include "japanese_segmenter/base/logging.h"

namespace ruzen {
namespace {

constexpr int kMaxFinalizers = 256;

// The once mutex guards every once flag and the finaliser list. It is never
// destroyed, so CallOnce stays usable while other statics are torn down.
std::recursive_mutex& OnceMutex() {
  static std::recursive_mutex* mutex = new std::recursive_mutex;
  return *mutex;
}

SingletonFinalizer::FinalizerFunc finalizers[kMaxFinalizers];
int num_finalizers = 0;

}  // namespace

void CallOnce(once_t* once, void (*func)()) {
  if (once == nullptr || func == nullptr) return;
  for (;;) {
    {
      std::lock_guard<std::recursive_mutex> lock(OnceMutex());
      if (once->state == 1) return;
      if (once->counter == 0) {
        once->counter = 1;
        break;
      }
    }
    // Another caller runs the function: wait until it is done.
    usleep(1000);
  }
  func();
  std::lock_guard<std::recursive_mutex> lock(OnceMutex());
  once->state = 1;
  once->counter = 0;
}

void ResetOnce(once_t* once) {
  if (once == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(OnceMutex());
  once->state = 0;
  once->counter = 0;
}

void SingletonFinalizer::AddFinalizer(FinalizerFunc func) {
  std::lock_guard<std::recursive_mutex> lock(OnceMutex());
  RUZEN_CHECK(num_finalizers < kMaxFinalizers);
  finalizers[num_finalizers++] = func;
}

void SingletonFinalizer::Finalize() {
  std::lock_guard<std::recursive_mutex> lock(OnceMutex());
  for (int i = num_finalizers - 1; i >= 0; --i) finalizers[i]();
  num_finalizers = 0;
}

}  // namespace ruzen
