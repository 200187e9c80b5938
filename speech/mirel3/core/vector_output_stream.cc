/*
 * Appends under the mutex, so writers on several threads cannot corrupt the underlying container;
 * success is the only result.
 */
#include "speech/mirel3/core/vector_output_stream.h"

#include "speech/mirel3/core/object_registry.h"

namespace mirel {

Res VectorOutputStream::Write(std::shared_ptr<const Object> object) {
  MutexLock lock(&mutex_);
  vector_->objects().push_back(std::move(object));
  return Res(0);
}

REGISTER_CLASS(VectorOutputStream);

}  // namespace mirel
