/*
 * Writers and readers share one deque and one end flag under a single mutex, with one condition
 * variable announcing changes to either.
 */
#include "speech/mirel3/core/data_queue_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"

namespace mirel {

void DataQueueStream::AddData(std::shared_ptr<Object> object) {
  MutexLock lock(&mutex_);
  CHECK(!end_of_stream_) << "Cannot add data after end of stream declared.";
  queue_.push_back(std::move(object));
  condition_.Signal();
}

Res DataQueueStream::Read(std::shared_ptr<const Object>* out) {
  MutexLock lock(&mutex_);
  while (true) {
    if (!queue_.empty()) {
      *out = queue_.front();
      queue_.pop_front();
      // Passes the wake-up on: Close signals once, so with three readers waiting, each one that
      // returns wakes the next.
      condition_.Signal();
      return Res(0);
    }
    if (end_of_stream_) {
      // Another waiting reader wakes in turn.
      condition_.Signal();
      return Res(END_OF_STREAM);
    }
    // Waiting releases the mutex; the loop then retests both conditions.
    condition_.Wait(&mutex_);
  }
}

Res DataQueueStream::Close() {
  MutexLock lock(&mutex_);
  end_of_stream_ = true;
  condition_.Signal();
  return Res(0);
}

REGISTER_CLASS(DataQueueStream);

}  // namespace mirel
