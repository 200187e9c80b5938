/*
 * Forwards Read to the connected source, handing back its status as it is, so END_OF_STREAM and
 * errors reach the reader unaltered.
 */
#include "speech/mirel3/core/copy_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"

namespace mirel {

Res CopyStream::Read(std::shared_ptr<const Object>* out) {
  if (source_ == nullptr) {
    LOG(ERROR) << "CopyStream '" << name() << "' not connected";
    return Res(INITIALIZATION_ERROR);
  }
  return source_->Read(out);
}

Res CopyStream::Connect(std::shared_ptr<InputStream> source) {
  // A null source is accepted here and surfaces at the next Read.
  source_ = std::move(source);
  return Res(0);
}

REGISTER_CLASS(CopyStream);

}  // namespace mirel
