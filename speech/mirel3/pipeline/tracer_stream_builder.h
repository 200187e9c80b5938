// mirel::TracerStreamBuilder: a resource that makes tracing streams. When a
// pipeline definition names one in `tracer_ref`, every connection between two
// input streams passes through a stream it makes; that stream must hand every
// object of its source on unchanged. Stored in a resource manager as a
// TracerStreamBuilder (Set<TracerStreamBuilder>).
#ifndef SPEECH_MIREL3_PIPELINE_TRACER_STREAM_BUILDER_H_
#define SPEECH_MIREL3_PIPELINE_TRACER_STREAM_BUILDER_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/input_stream.h"

namespace mirel {

class TracerStreamBuilder {
 public:
  virtual ~TracerStreamBuilder() = default;
  // Makes the tracing stream for the connection `from` -> `to` into *out.
  virtual Res Build(const std::string& from, const std::string& to,
                    std::shared_ptr<InputStream>* out) const = 0;
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_PIPELINE_TRACER_STREAM_BUILDER_H_
