/*
 * Supplies the defaults a stage inherits and the link between two stages. The free Connect creates
 * the source's tee lazily and keeps it for later connections, while ResetConnections, also run by
 * the destructor, deletes it.
 */
#include "speech/mirel3/core/input_stream.h"

#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/core/tee.h"
#include "speech/portable/compat/logging.h"

namespace mirel {

InputStream::~InputStream() { ResetConnections(); }

Res InputStream::Init(const Params& /*params*/) { return Res(0); }

Res InputStream::Read(std::shared_ptr<const Object>* /*out*/) { return Res(END_OF_STREAM); }

Res InputStream::Close() { return Res(0); }

Res InputStream::Shutdown() { return Res(0); }

Res InputStream::Cancel() {
  if (tee_ != nullptr) return tee_->Cancel();
  return Res(0);
}

Res InputStream::Connect(std::shared_ptr<InputStream> /*source*/) {
  return Res(STREAM_NOT_CONNECTABLE);
}

void InputStream::ResetConnections() {
  // Deleting a null tee is harmless, so a stream that was never a source passes too.
  CHECK(tee_ == NULL || tee_->SiblingCount() == 0);
  delete tee_;
  tee_ = nullptr;
}

Res Connect(std::shared_ptr<InputStream> from, std::shared_ptr<InputStream> to) {
  if (from->tee_ == nullptr) from->tee_ = new Tee(from);
  return to->Connect(from->tee_->Split());
}

}  // namespace mirel
