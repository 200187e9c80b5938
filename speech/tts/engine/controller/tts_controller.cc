/*
 * Serves speech requests over one pipeline definition and one set of global resources, which Init
 * loads a single time into Impl. A buffered request gets a State with a runner of its own built
 * from them, whereas SyncRun goes through the synchronous runner kept in Impl. An asynchronous
 * session flows through a SentencePipe: AsyncStart hands it to the asynchronous runner, AsyncWrite
 * fills it, and the runner must have been waited for before the pipe is freed, because the runner
 * holds only a raw pointer to it.
 */
#include "speech/tts/engine/controller/tts_controller.h"

#include <list>
#include <string>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/mirel3/util/proto_file_util.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/core/async_pipeline_runner.h"
#include "speech/tts/engine/pipeline/core/local_pipeline_runner.h"
#include "speech/tts/engine/pipeline/core/sentence_pipe.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"

namespace speech {
namespace tts {

struct TtsController::Impl {
  mirel::PipelineDef definition;
  std::unique_ptr<mirel::ResourceManager> resources;
  SyncPipelineRunner sync_runner;
  AsyncPipelineRunner async_runner;
  // Set from AsyncStart until AsyncWait, the next AsyncStart or the destructor; a null pipe is how
  // the other methods tell that no session is open. AsyncCancel leaves it in place.
  std::unique_ptr<SentencePipe> sentence_pipe;
  // Set once Init has loaded the resources: the definition is loaded once.
  bool init_called = false;
};

TtsController::TtsController() : impl_(new Impl()) {}

TtsController::~TtsController() {
  // Everything that may still read the global resources goes first: a
  // running asynchronous session, then the pipe and the runners (the members
  // go in reverse order, the resources after the runners).
  StopAsyncSession();
  impl_.reset();
}

void TtsController::StopAsyncSession() {
  if (impl_->sentence_pipe == nullptr) return;
  // A reader blocked on the pipe wakes up at the close.
  impl_->sentence_pipe->Close();
  // The order matters: Wait returns once the session has ended, and only then are the reader
  // pointer cleared and the pipe freed. The result of Wait is ignored because the session is being
  // dropped anyway.
  impl_->async_runner.Cancel();
  impl_->async_runner.Wait();
  impl_->async_runner.SetSentenceReader(nullptr);
  impl_->sentence_pipe.reset();
}

bool TtsController::Init(const mirel::PipelineDef& def, const std::string& search_path) {
  if (impl_->init_called) {
    // A second definition would replace resources that the runners and
    // live request states still read.
    LOG(ERROR) << "Failed to initialize synchronous pipeline!";
    return false;
  }
  // Set before the loading starts, so an Init that fails from here on also uses up the only
  // attempt. The overloads that read a file return before this point when the reading fails, and
  // may be tried again.
  impl_->init_called = true;
  impl_->definition.CopyFrom(def);
  const std::list<std::string> search_paths = {search_path};
  mirel::ResourceManager* resources = nullptr;
  if (!LocalPipelineRunner::LoadResources(impl_->definition, search_paths, &resources)) {
    LOG(ERROR) << "Failed to load resources!";
    return false;
  }
  // Impl takes ownership here; the raw pointer stays valid for the two runners below, which borrow
  // it.
  impl_->resources.reset(resources);
  if (!impl_->sync_runner.InitFromProto(impl_->definition, resources)) {
    LOG(ERROR) << "Failed to initialize synchronous pipeline!";
    return false;
  }
  if (!impl_->async_runner.InitFromProto(impl_->definition, resources)) {
    LOG(ERROR) << "Failed to initialize asynchronous pipeline!";
    return false;
  }
  return true;
}

bool TtsController::Init(const std::string& path, const std::string& search_path) {
  mirel::PipelineDef def;
  Res res;
  // The length test keeps size() - 3 from wrapping on names shorter than three characters.
  // "definition.pb" ends in ".pb" and is read as binary, while a file named just "pb" is read as
  // text.
  if (path.size() > 2 && path.compare(path.size() - 3, 3, ".pb") == 0) {
    LOG(INFO) << "Reading " + path + " as raw binary proto";
    res = mirel::ReadProtoFromFile(path, &def);
  } else {
    LOG(INFO) << "Reading " + path + " as text file";
    res = mirel::ReadProtoFromTextFile(path, &def);
  }
  if (res.code() != 0) {
    LOG(ERROR) << "Failed to read pipeline from \"" << path << "\"!";
    return false;
  }
  return Init(def, search_path);
}

bool TtsController::Init(FileResource* file, const std::string& search_path) {
  mirel::PipelineDef def;
  // The null test comes first and short-circuits, so a missing file is reported like an unreadable
  // one.
  if (file == nullptr || !ReadProtoFromFileResource(file, &def)) {
    LOG(ERROR) << "Failed to read pipeline!";
    return false;
  }
  return Init(def, search_path);
}

mirel::ResourceManager* TtsController::GetResourceManager() const {
  return impl_->resources.get();
}

TtsController::State* TtsController::SyncSetupBuffered(const Sentence& sentence,
                                                       const SessionParams& options) const {
  // Held by a unique_ptr so that both failure returns free the half-built state; release() passes
  // it to the caller only on success.
  std::unique_ptr<State> state(new State());
  if (!state->runner.InitFromProto(impl_->definition, impl_->resources.get())) {
    LOG(ERROR) << "Failed to initialize pipeline!";
    return nullptr;
  }
  if (!state->runner.Write(sentence, options)) {
    LOG(ERROR) << "Failed to initialize buffered mode!";
    return nullptr;
  }
  // Kept for SyncReadBuffered, which needs the buffered mode and buffer size of this request at
  // later reads.
  state->options.CopyFrom(options);
  return state.release();
}

ReadStatus TtsController::SyncReadBuffered(State* state, TtsControllerEvent* event) const {
  if (state == nullptr) {
    LOG(ERROR) << "Invalid state!";
    if (event != nullptr) event->set_read_status(READ_STATUS_ERROR);
    return READ_STATUS_ERROR;
  }
  if (event == nullptr) {
    LOG(ERROR) << "Invalid output!";
    return READ_STATUS_ERROR;
  }
  // Installs the request's flag for the length of this call only, so the test below and the stages
  // that run inside Read see the same stop signal.
  const mirel::ScopedCancelFlag cancel(state->cancel);
  if (mirel::Cancelled()) {
    event->set_event_type(TTS_EVENT_SIGNAL);
    event->set_read_status(READ_STATUS_END_OF_STREAM);
    return READ_STATUS_END_OF_STREAM;
  }
  const ReadStatus status = state->runner.Read(event);
  if (status == READ_STATUS_ERROR) {
    LOG(ERROR) << "Read operation failed!";
    event->set_read_status(READ_STATUS_ERROR);
    return READ_STATUS_ERROR;
  }
  // Only buffered mode has a limit. Samples are 16-bit, hence the division by two: 2050 bytes are
  // 1025 samples, which is an error for a buffer of 1024, while exactly 1024 samples pass.
  if (event->has_audio() && state->options.buffered_mode()) {
    const int64_t count = static_cast<int64_t>(event->audio().samples().size()) / 2;
    const int32_t size = state->options.audio_buffer_size();
    if (count > size) {
      LOG(ERROR) << "Too many samples (" << count << ") for the supplied audio buffer size ("
                 << size << ")!";
      event->set_read_status(READ_STATUS_ERROR);
      return READ_STATUS_ERROR;
    }
  }
  return status;
}

void TtsController::SyncFinalizeBuffered(const State* state) { delete state; }

bool TtsController::SyncRun(const Sentence& sentence, const SessionParams& options,
                            TtsControllerEvent* event) const {
  return impl_->sync_runner.Run(sentence, options, event);
}

bool TtsController::AsyncStart(const SessionParams& options, TtsControllerCallback* callback) {
  // The pipeline of a session still running reads the old pipe: it ends
  // before the pipe goes.
  StopAsyncSession();
  // The runner is reused between sessions; without this the callback of an earlier session would
  // also receive the new events.
  impl_->async_runner.ClearCallbacks();
  impl_->async_runner.AddCallback(callback);
  impl_->sentence_pipe.reset(new SentencePipe());
  impl_->async_runner.SetSentenceReader(impl_->sentence_pipe.get());
  return impl_->async_runner.Start(options);
}

bool TtsController::AsyncWrite(const Sentence& sentence) {
  if (impl_->sentence_pipe == nullptr) {
    LOG(ERROR) << "Invalid sentence pipe!";
    return false;
  }
  return impl_->sentence_pipe->Write(sentence);
}

bool TtsController::AsyncWait() {
  // Without a session there is nothing to wait for, which counts as success.
  if (impl_->sentence_pipe == nullptr) return true;
  // The close marks the end of the input; without it the pipeline would keep waiting for further
  // sentences and Wait would not return.
  impl_->sentence_pipe->Close();
  const bool finished = impl_->async_runner.Wait();
  impl_->async_runner.SetSentenceReader(nullptr);
  // The pipe goes whether or not the session finished well, so a later AsyncWrite fails until
  // AsyncStart is called again.
  impl_->sentence_pipe.reset();
  if (!finished) {
    LOG(ERROR) << "Failed to flush the pipeline!";
    return false;
  }
  return true;
}

// Only asks the runner to stop; the pipe is cleaned up by a later AsyncWait, AsyncStart or the
// destructor.
bool TtsController::AsyncCancel() { return impl_->async_runner.Cancel(); }

}  // namespace tts
}  // namespace speech
