// speech::tts::AsyncPipelineRunner: runs a session on the pipeline's own
// threads. The pipeline's "input" reads sentences from the runner's
// SentenceReader (until it reports the end), and every event of
// "controller_events" is handed to the runner's callbacks, in the order they
// were added. Start builds and starts the pipeline, Wait waits for it to
// finish, Cancel (from any thread) stops it.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_CORE_ASYNC_PIPELINE_RUNNER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_CORE_ASYNC_PIPELINE_RUNNER_H_

#include <list>
#include <memory>

#include "base/res.h"
#include "speech/mirel3/core/input_stream.h"
#include "speech/mirel3/core/mutex.h"
#include "speech/mirel3/core/output_stream.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/core/local_pipeline_runner.h"
#include "speech/tts/engine/pipeline/core/sentence_pipe.h"
#include "speech/tts/engine/pipeline/core/tts_controller_callback.h"

namespace speech {
namespace tts {

class AsyncPipelineRunner : public LocalPipelineRunner {
 public:
  AsyncPipelineRunner() = default;
  // Cancels and joins a pipeline still running.
  ~AsyncPipelineRunner() override;

  // The reader and callbacks are not owned and must outlive the session.
  virtual void SetSentenceReader(SentenceReader* reader);
  virtual void AddCallback(TtsControllerCallback* callback);
  virtual void ClearCallbacks();
  // Builds a pipeline for `options` and starts its threads; it replaces the
  // current one. False after an ERROR line.
  virtual bool Start(const SessionParams& options);
  // Waits for the current pipeline and releases it. True when it finished
  // or was canceled, or when there is none.
  virtual bool Wait();
  // Start, Wait, and an INFO line with the wall, user and system times.
  virtual bool Run(const SessionParams& options);
  // Cancels the current pipeline, if any; true.
  virtual bool Cancel();

  SentenceReader* reader() const { return reader_; }
  const std::list<TtsControllerCallback*>& callbacks() const { return callbacks_; }

 protected:
  Res ExtendPipeline(mirel::Pipeline* pipeline) const override;

 private:
  SentenceReader* reader_ = nullptr;
  std::list<TtsControllerCallback*> callbacks_;
  std::shared_ptr<mirel::Pipeline> pipeline_;
  mirel::Mutex mutex_;
};

// The "input" of an asynchronous pipeline: the next sentence of the runner's
// reader (STREAM_BROKEN when there is no reader or it fails).
class SentenceReaderStream : public mirel::InputStream {
 public:
  explicit SentenceReaderStream(const AsyncPipelineRunner* runner) : runner_(runner) {}
  Res Read(std::shared_ptr<const mirel::Object>* out) override;
  // Takes any source without using it.
  Res Connect(std::shared_ptr<mirel::InputStream> source) override;

 private:
  const AsyncPipelineRunner* runner_;
};

// Hands every controller event written to it to the runner's callbacks.
class TtsControllerEventOutputStream : public mirel::OutputStream {
 public:
  explicit TtsControllerEventOutputStream(const AsyncPipelineRunner* runner) : runner_(runner) {}
  // Objects other than controller events are ignored; always success.
  Res Write(std::shared_ptr<const mirel::Object> object) override;

 private:
  const AsyncPipelineRunner* runner_;
  mirel::Mutex mutex_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_CORE_ASYNC_PIPELINE_RUNNER_H_
