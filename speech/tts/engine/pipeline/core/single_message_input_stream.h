// speech::tts::SingleMessageInputStream<T>: the source of a request's
// pipeline. It holds one message and yields a copy of it on the first Read,
// then END_OF_STREAM. It takes any source on Connect without using it.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_CORE_SINGLE_MESSAGE_INPUT_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_CORE_SINGLE_MESSAGE_INPUT_STREAM_H_

#include <memory>

#include "base/res.h"
#include "speech/mirel3/core/input_stream.h"
#include "speech/mirel3/core/object.h"
#include "speech/mirel3/core/status_codes.h"

namespace speech {
namespace tts {

template <typename T>
class SingleMessageInputStream : public mirel::InputStream {
 public:
  explicit SingleMessageInputStream(const T& message) : message_(message) {}

  Res Init(const mirel::Params& /*params*/) override { return Res(0); }
  Res Read(std::shared_ptr<const mirel::Object>* out) override {
    if (done_) return Res(mirel::END_OF_STREAM);
    done_ = true;
    out->reset(new mirel::MessageObject<T>(new T(message_)));
    return Res(0);
  }
  Res Close() override { return Res(0); }
  Res Shutdown() override { return Res(0); }
  Res Connect(std::shared_ptr<mirel::InputStream> /*source*/) override { return Res(0); }

 private:
  const T message_;
  bool done_ = false;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_CORE_SINGLE_MESSAGE_INPUT_STREAM_H_
