// speech::tts::SingleSourceInputStream: the base of every stage that reads
// exactly one upstream stream. It stores the source given to Connect (a
// second Connect replaces it) and keeps it alive while the stage lives; Init,
// Close and Shutdown succeed without doing anything (the source is not
// closed), and Read is the framework's default END_OF_STREAM. Stages that
// make their output some other way than one message per message (synthesis,
// vocoding) derive from it directly and override Read.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_CORE_SINGLE_SOURCE_INPUT_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_CORE_SINGLE_SOURCE_INPUT_STREAM_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/input_stream.h"

namespace speech {
namespace tts {

class SingleSourceInputStream : public mirel::InputStream {
 public:
  SingleSourceInputStream() = default;
  ~SingleSourceInputStream() override = default;

  // Success; the parameters are not read.
  Res Init(const mirel::Params& params) override;
  // Success, nothing done.
  Res Close() override;
  Res Shutdown() override;
  // Stores `source` (replacing any earlier one); success.
  Res Connect(std::shared_ptr<mirel::InputStream> source) override;

 protected:
  // The one source; null until Connect.
  const std::shared_ptr<mirel::InputStream>& source() const { return source_; }
  // STREAM_NOT_CONNECTABLE "<name>: no source connected", for a Read of a
  // stage that was never connected.
  Res NotConnected() const;

 private:
  std::shared_ptr<mirel::InputStream> source_;
};

namespace internal {

// Logs the "didn't receive" ERROR line of a stage named `stage` that got
// something other than a `type_name` message and returns UNEXPECTED_INPUT
// "<stage> didn't receive <type_name> input".
Res UnexpectedInput(const std::string& stage, const std::string& type_name);

// TTS_RUNTIME_ERROR "<stage>: Failed to process proto!".
Res FailedToProcess(const std::string& stage);

}  // namespace internal
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_CORE_SINGLE_SOURCE_INPUT_STREAM_H_
