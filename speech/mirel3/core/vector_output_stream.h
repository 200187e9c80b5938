// mirel::VectorOutputStream (registered "VectorOutputStream"): collects every
// object written to it, in order, into a shared Vector that outlives the
// stream for whoever holds it. Writers are serialised by a mutex.
#ifndef SPEECH_MIREL3_CORE_VECTOR_OUTPUT_STREAM_H_
#define SPEECH_MIREL3_CORE_VECTOR_OUTPUT_STREAM_H_

#include <memory>

#include "speech/mirel3/core/mutex.h"
#include "speech/mirel3/core/object.h"
#include "speech/mirel3/core/output_stream.h"

namespace mirel {

class VectorOutputStream : public OutputStream {
 public:
  VectorOutputStream() : vector_(new Vector()) {}

  // Appends `object`; success.
  Res Write(std::shared_ptr<const Object> object) override;

  // The collected objects. Read them once writing has ended.
  std::shared_ptr<Vector> vector() const { return vector_; }

 private:
  std::shared_ptr<Vector> vector_;
  Mutex mutex_;
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_CORE_VECTOR_OUTPUT_STREAM_H_
