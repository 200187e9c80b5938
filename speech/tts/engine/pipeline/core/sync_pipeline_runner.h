// speech::tts::SyncPipelineRunner: runs a request in the caller's thread.
// Write builds the request's pipeline (the sentence connected to "input");
// each Read pulls one controller event from "controller_events" through the
// whole chain. No thread is started and no lock is taken.
//
// A read yields READ_STATUS_SUCCESS with the stage's event,
// READ_STATUS_END_OF_STREAM with a TTS_EVENT_SIGNAL event when the chain is
// exhausted or the request cancelled (mirel::Cancelled, the flag of the
// reading thread), or READ_STATUS_ERROR after an ERROR line, the event then being
// TTS_EVENT_SIGNAL with read_status READ_STATUS_ERROR.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_CORE_SYNC_PIPELINE_RUNNER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_CORE_SYNC_PIPELINE_RUNNER_H_

#include <memory>

#include "base/res.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/tts/engine/controller/api/read_status.pb.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/pipeline/core/local_pipeline_runner.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {

class SyncPipelineRunner : public LocalPipelineRunner {
 public:
  SyncPipelineRunner() = default;
  ~SyncPipelineRunner() override = default;

  // Builds the request's pipeline, replacing the previous one. False after
  // "Pipeline construction failed!", or for a request larger than
  // options.max_request_bytes.
  virtual bool Write(const Sentence& sentence, const SessionParams& options);
  // The next event of the request's pipeline ("Pipeline broken!" before
  // Write).
  virtual ReadStatus Read(TtsControllerEvent* event);
  // The whole request in one call, on a pipeline of its own: the events
  // accumulated into *event (the audio of all of them concatenated, the last
  // sample rate, the last utterance and output). False after an ERROR line
  // (a request larger than options.max_request_bytes among them).
  virtual bool Run(const Sentence& sentence, const SessionParams& options,
                   TtsControllerEvent* event) const;
  // The next event of `pipeline`. An exception thrown by a stage (out of
  // memory above all) ends in READ_STATUS_ERROR after an ERROR line; it
  // never leaves the runner.
  virtual ReadStatus Read(mirel::Pipeline* pipeline, TtsControllerEvent* event) const;

 protected:
  Res ExtendPipeline(mirel::Pipeline* pipeline) const override;

 private:
  // A new pipeline for one request, or null after an ERROR line.
  std::unique_ptr<mirel::Pipeline> BuildPipeline(const Sentence& sentence,
                                                 const SessionParams& options) const;
  // Read without the exception guard.
  ReadStatus ReadGuarded(mirel::Pipeline* pipeline, TtsControllerEvent* event) const;

  std::unique_ptr<mirel::Pipeline> pipeline_;
};

// Logs `message` as an ERROR line and marks `event` as a failed signal.
void MarkEventError(const std::string& message, TtsControllerEvent* event);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_CORE_SYNC_PIPELINE_RUNNER_H_
