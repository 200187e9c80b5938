// speech::tts::ProtoInputStream<In, Out>: a stage that turns each `In`
// message of its source into one new `Out` message.
//
// A concrete stage overrides ModifyProto (and Init when it reads parameters
// or resources). Read asks the source for one object and:
//   - passes the source's END_OF_STREAM or error on unchanged;
//   - UNEXPECTED_INPUT (and an ERROR line) when the object is not a
//     mirel::MessageObject<In> or there is none;
//   - TTS_RUNTIME_ERROR "<name>: Failed to process proto!" when ModifyProto
//     returns null (STREAM_CANCELED instead when the request was cancelled,
//     mirel::Cancelled: a long step stopped on purpose);
//   - otherwise success, *out holding the new message.
// *out is written only on success; the input message, which other readers of
// the same source may share, is never changed.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_CORE_PROTO_INPUT_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_CORE_PROTO_INPUT_STREAM_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/cancel_flag.h"
#include "speech/mirel3/core/object.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/core/single_source_input_stream.h"

namespace speech {
namespace tts {

// The name of message type T in stage messages: its full protobuf name.
// Message types that are not protobuf messages specialise it.
template <typename T>
struct StageTypeName {
  static std::string Get() { return T::descriptor()->full_name(); }
};

template <typename In, typename Out>
class ProtoInputStream : public SingleSourceInputStream {
 public:
  ProtoInputStream() = default;
  ~ProtoInputStream() override = default;

  Res Read(std::shared_ptr<const mirel::Object>* out) override;

  // One new Out made from `in` (owned by the caller), or null for failure.
  // The base makes nothing.
  virtual Out* ModifyProto(const In& /*in*/) const { return nullptr; }
  // The same on a non-constant stage; used instead of ModifyProto when
  // use_mutable_modify_ is set.
  virtual Out* MutableModifyProto(const In& /*in*/) { return nullptr; }

 protected:
  bool use_mutable_modify_ = false;
};

template <typename In, typename Out>
Res ProtoInputStream<In, Out>::Read(std::shared_ptr<const mirel::Object>* out) {
  if (source() == nullptr) return NotConnected();
  std::shared_ptr<const mirel::Object> object;
  Res res = source()->Read(&object);
  if (res.code() < 0) return res;
  const auto* input = dynamic_cast<const mirel::MessageObject<In>*>(object.get());
  if (input == nullptr) return internal::UnexpectedInput(name(), StageTypeName<In>::Get());
  Out* result = use_mutable_modify_ ? MutableModifyProto(input->message())
                                    : ModifyProto(input->message());
  if (result == nullptr) {
    if (mirel::Cancelled()) return Res(mirel::STREAM_CANCELED);
    return internal::FailedToProcess(name());
  }
  if (compat::FLAGS_v >= 2) LOG(INFO) << name() << " output: " << result->DebugString();
  out->reset(new mirel::MessageObject<Out>(result));
  return Res(0);
}

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_CORE_PROTO_INPUT_STREAM_H_
