/*
 * Default operations for sinks: a subclass overrides what it needs, and Write discards its object.
 */
#include "speech/mirel3/core/output_stream.h"

namespace mirel {

Res OutputStream::Init(const Params& /*params*/) { return Res(0); }

Res OutputStream::Write(std::shared_ptr<const Object> /*object*/) { return Res(0); }

Res OutputStream::Close() { return Res(0); }

}  // namespace mirel
