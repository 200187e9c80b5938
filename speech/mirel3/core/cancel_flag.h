// mirel::Cancelled: the stop flag of the request that runs in the calling
// thread, for the stages and loops that run long. The host owns the flag
// and sets it from any thread; the code that runs the request installs it
// for the duration of each read:
//
//   std::atomic<bool> stop{false};  // set by another thread to stop
//   {
//     mirel::ScopedCancelFlag scope(&stop);
//     ... stream->Read(&object) ...  // stages may test mirel::Cancelled()
//   }
//
// Every read between stages (TeeInputStream::Read) tests it and returns
// STREAM_CANCELED once it is set, so a request stops at its next pull; a
// stage with a long loop of its own may test it inside and return
// STREAM_CANCELED too. Without an installed flag Cancelled() is false.
#ifndef SPEECH_MIREL3_CORE_CANCEL_FLAG_H_
#define SPEECH_MIREL3_CORE_CANCEL_FLAG_H_

#include <atomic>

namespace mirel {

// Installs `flag` (not owned, may be null: none) as the calling thread's
// request flag until the scope ends, then puts back the one before.
class ScopedCancelFlag {
 public:
  explicit ScopedCancelFlag(const std::atomic<bool>* flag);
  ~ScopedCancelFlag();
  ScopedCancelFlag(const ScopedCancelFlag&) = delete;
  ScopedCancelFlag& operator=(const ScopedCancelFlag&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// Whether the flag installed in the calling thread is set.
bool Cancelled();

}  // namespace mirel

#endif  // SPEECH_MIREL3_CORE_CANCEL_FLAG_H_
