// speech::tts::TtsController: the engine object the host holds. Init loads a
// pipeline definition and its global resources once; requests are then
// served synchronously (a request State read event by event, or SyncRun for
// the whole result in one event) or asynchronously (sentences written into
// a pipe, events handed to a callback from the pipeline's threads).
//
//   TtsController controller;
//   if (!controller.Init(definition, search_path)) ...
//   TtsController::State* state = controller.SyncSetupBuffered(sentence, options);
//   TtsControllerEvent event;
//   while (controller.SyncReadBuffered(state, &event) == READ_STATUS_SUCCESS) ...
//   TtsController::SyncFinalizeBuffered(state);
//
// Failures are ERROR lines and false, null or READ_STATUS_ERROR. A State
// reads the controller's definition and resources: finalize it before the
// controller goes. Requests with distinct states may run in different
// threads once Init has returned; the asynchronous operations are for one
// session at a time.
#ifndef SPEECH_TTS_ENGINE_CONTROLLER_TTS_CONTROLLER_H_
#define SPEECH_TTS_ENGINE_CONTROLLER_TTS_CONTROLLER_H_

#include <atomic>
#include <memory>
#include <string>

#include "speech/mirel3/pipeline/pipeline.pb.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/controller/api/read_status.pb.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/pipeline/core/event_timestamp.h"
#include "speech/tts/engine/pipeline/core/sync_pipeline_runner.h"
#include "speech/tts/engine/pipeline/core/tts_controller_callback.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {

class TtsController {
 public:
  // One buffered request: its own runner and pipeline, and its options.
  struct State {
    SyncPipelineRunner runner;
    SessionParams options;
    // The host's stop flag (not owned; null: none), which another thread
    // may set at any time: SyncReadBuffered then returns
    // READ_STATUS_END_OF_STREAM at the request's next pull between stages
    // or sooner (the stages see it as mirel::Cancelled), and every later
    // read too.
    const std::atomic<bool>* cancel = nullptr;
  };

  // Empty: no definition, no resources, idle runners.
  TtsController();
  virtual ~TtsController();
  TtsController(const TtsController&) = delete;
  TtsController& operator=(const TtsController&) = delete;

  // Loads the definition's resources relative to `search_path` and checks
  // the definition in both runners. Runs once: a second Init fails without
  // loading anything.
  bool Init(const mirel::PipelineDef& def, const std::string& search_path);
  // Reads the definition from the file `path` (binary when the name ends in
  // ".pb", else text format), then Init.
  bool Init(const std::string& path, const std::string& search_path);
  // Reads the definition (binary, else text format) from an open file.
  bool Init(FileResource* file, const std::string& search_path);

  // The global resources, or null before Init.
  mirel::ResourceManager* GetResourceManager() const;
  void EnableTestablePipeline(bool enable) { testable_pipeline_ = enable; }
  void set_engine_overrides_file(const std::string& path) { engine_overrides_file_ = path; }

  // A new request state (owned by the caller until SyncFinalizeBuffered),
  // or null.
  State* SyncSetupBuffered(const Sentence& sentence, const SessionParams& options) const;
  // The request's next event. In buffered mode an audio chunk of more
  // samples than the request's audio_buffer_size is an error.
  ReadStatus SyncReadBuffered(State* state, TtsControllerEvent* event) const;
  // Destroys the state with its pipeline (null: nothing).
  static void SyncFinalizeBuffered(const State* state);
  // The whole request in one accumulated event.
  bool SyncRun(const Sentence& sentence, const SessionParams& options,
               TtsControllerEvent* event) const;

  // An asynchronous session: events go to `callback` (not owned).
  bool AsyncStart(const SessionParams& options, TtsControllerCallback* callback);
  bool AsyncWrite(const Sentence& sentence);
  // Closes the input, waits for the end of the session.
  bool AsyncWait();
  bool AsyncCancel();

 private:
  struct Impl;
  // Closes the pipe and ends a running asynchronous session.
  void StopAsyncSession();

  std::unique_ptr<Impl> impl_;
  bool testable_pipeline_ = false;
  std::string engine_overrides_file_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_CONTROLLER_TTS_CONTROLLER_H_
