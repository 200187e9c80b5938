/*
 * Gives one-input stages a lifecycle that does nothing, a slot for their source, and ready-made
 * error results for reads that go wrong.
 */
#include "speech/tts/engine/pipeline/core/single_source_input_stream.h"

#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

Res SingleSourceInputStream::Init(const mirel::Params& /*params*/) { return Res(0); }

Res SingleSourceInputStream::Close() { return Res(0); }

Res SingleSourceInputStream::Shutdown() { return Res(0); }

Res SingleSourceInputStream::Connect(std::shared_ptr<mirel::InputStream> source) {
  // Moving the pointer in also gives up this stage's share of an earlier source, which is
  // destroyed if nobody else holds it.
  source_ = std::move(source);
  return Res(0);
}

Res SingleSourceInputStream::NotConnected() const {
  return Res(mirel::STREAM_NOT_CONNECTABLE, name() + ": no source connected");
}

namespace internal {

// The log line hints at wrongly connected stages, while the result stays short: stage "s" and type
// "T" give "s didn't receive T input".
Res UnexpectedInput(const std::string& stage, const std::string& type_name) {
  LOG(ERROR) << stage << " didn't receive " << type_name
             << " input. Does this proto type match the output type of the "
             << "stream feeding into " << stage << "?";
  return Res(mirel::UNEXPECTED_INPUT, stage + " didn't receive " + type_name + " input");
}

Res FailedToProcess(const std::string& stage) {
  return Res(TTS_RUNTIME_ERROR, stage + ": Failed to process proto!");
}

}  // namespace internal
}  // namespace tts
}  // namespace speech
