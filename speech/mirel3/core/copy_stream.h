// mirel::CopyStream (registered "CopyStream"): passes on every object of its
// source unchanged. Reading it before it is connected logs an error and
// returns INITIALIZATION_ERROR.
#ifndef SPEECH_MIREL3_CORE_COPY_STREAM_H_
#define SPEECH_MIREL3_CORE_COPY_STREAM_H_

#include <memory>

#include "speech/mirel3/core/input_stream.h"

namespace mirel {

class CopyStream : public InputStream {
 public:
  Res Read(std::shared_ptr<const Object>* out) override;
  // Replaces any earlier source; success.
  Res Connect(std::shared_ptr<InputStream> source) override;

 private:
  std::shared_ptr<InputStream> source_;
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_CORE_COPY_STREAM_H_
