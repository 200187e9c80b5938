/*
 * Runs one session on a pipeline's own threads, pulling sentences in at one end and pushing
 * controller events out at the other. ExtendPipeline attaches both ends through small stream
 * objects that hold a raw pointer to the runner and ask it for its reader and callbacks at each
 * use. The mutex guards only the pointer to the current pipeline: Start sets it, Wait and the
 * destructor take it away, Cancel uses it in place. Blocking waits happen outside the mutex.
 */
#include "speech/tts/engine/pipeline/core/async_pipeline_runner.h"

#include <sys/resource.h>
#include <sys/time.h>

#include <cstdint>

#include "speech/mirel3/core/object.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"

namespace speech {
namespace tts {
namespace {

// Seconds are widened to 64 bits before the multiplication, so it cannot overflow a 32-bit time_t:
// 2 s and 5 us give 2000005.
int64_t Microseconds(const struct timeval& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000 + time.tv_usec;
}

// Wall-clock, user and system times of the process, in microseconds.
struct Times {
  int64_t wall = 0;
  int64_t user = 0;
  int64_t system = 0;
};

Times Now() {
  Times times;
  struct timeval wall;
  // A clock that cannot be read leaves its fields at 0 instead of failing the caller.
  if (gettimeofday(&wall, nullptr) == 0) times.wall = Microseconds(wall);
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) == 0) {
    times.user = Microseconds(usage.ru_utime);
    times.system = Microseconds(usage.ru_stime);
  }
  return times;
}

}  // namespace

AsyncPipelineRunner::~AsyncPipelineRunner() {
  std::shared_ptr<mirel::Pipeline> pipeline;
  {
    mirel::MutexLock lock(&mutex_);
    // Taking the pointer under the lock and waiting after it keeps the mutex free during the join.
    // The join itself must finish before the members go, because the pipeline's streams still
    // point at this runner.
    pipeline.swap(pipeline_);
  }
  if (pipeline != nullptr) {
    pipeline->Cancel();
    pipeline->Wait();
  }
}

void AsyncPipelineRunner::SetSentenceReader(SentenceReader* reader) { reader_ = reader; }

void AsyncPipelineRunner::AddCallback(TtsControllerCallback* callback) {
  callbacks_.push_back(callback);
}

void AsyncPipelineRunner::ClearCallbacks() { callbacks_.clear(); }

// Also runs on the trial pipeline of InitFromProto, before a reader need be set; that works
// because the streams look the reader up only when they are read or written.
Res AsyncPipelineRunner::ExtendPipeline(mirel::Pipeline* pipeline) const {
  if (pipeline->HasInputStream(kFinalInputStreamName)) {
    auto output = std::make_shared<TtsControllerEventOutputStream>(this);
    output->set_name(std::string(kFinalInputStreamName) + "_callbacks");
    Res res = pipeline->ConnectOutput(kFinalInputStreamName, output);
    if (!res.ok()) return res;
  } else {
    VLOG(1) << "No stream named '" << kFinalInputStreamName << "' in pipeline, so no "
            << "controller events will be provided.";
  }
  return pipeline->ConnectInput(std::make_shared<SentenceReaderStream>(this),
                                kFirstInputStreamName);
}

bool AsyncPipelineRunner::Start(const SessionParams& options) {
  mirel::MutexLock lock(&mutex_);
  if (!initialized()) {
    LOG(ERROR) << "Pipeline runner not initialized!";
    return false;
  }
  auto pipeline = std::make_shared<mirel::Pipeline>();
  // The empty definition only fills the parameter list: the SessionParams overload builds from the
  // definition kept at initialisation.
  Res res = LoadPipeline(mirel::PipelineDef(), resource_mgr(), options, pipeline.get());
  if (!res.ok()) {
    LOG(ERROR) << "Mirel internal error: " << res;
    return false;
  }
  res = pipeline->Start();
  if (!res.ok()) {
    LOG(ERROR) << "Mirel internal error: " << res;
    return false;
  }
  // Stored only after a successful start, so a failed Start leaves the previous pipeline current.
  pipeline_ = pipeline;
  return true;
}

bool AsyncPipelineRunner::Wait() {
  std::shared_ptr<mirel::Pipeline> pipeline;
  {
    mirel::MutexLock lock(&mutex_);
    pipeline = pipeline_;
  }
  // Nothing was started: nothing to wait for.
  if (pipeline == nullptr) return true;
  // Waits on a local reference without the mutex; otherwise Cancel would block until the session
  // had ended by itself.
  Res res = pipeline->Wait();
  {
    mirel::MutexLock lock(&mutex_);
    // Start may have installed another pipeline during the wait, and that one must stay.
    if (pipeline_ == pipeline) pipeline_.reset();
  }
  pipeline.reset();
  if (res.code() == mirel::STREAM_BROKEN) return false;
  if (res.code() == mirel::STREAM_CANCELED) return true;
  if (!res.ok()) {
    LOG(ERROR) << "Mirel internal error: " << res;
    return false;
  }
  return true;
}

bool AsyncPipelineRunner::Cancel() {
  mirel::MutexLock lock(&mutex_);
  if (pipeline_ != nullptr) {
    VLOG(1) << "Pipeline canceled";
    Res res = pipeline_->Cancel();
    if (res.code() < 0) LOG(ERROR) << "Error during Cancel: " << res;
  }
  return true;
}

bool AsyncPipelineRunner::Run(const SessionParams& options) {
  const Times start = Now();
  if (!Start(options) || !Wait()) return false;
  const Times end = Now();
  LOG(INFO) << "execution time " << "wall: " << (end.wall - start.wall) * 1e-6 << " sec "
            << "user: " << (end.user - start.user) * 1e-6 << " sec "
            << "sys: " << (end.system - start.system) * 1e-6 << " sec ";
  return true;
}

Res SentenceReaderStream::Read(std::shared_ptr<const mirel::Object>* out) {
  SentenceReader* reader = runner_->reader();
  if (reader == nullptr) {
    LOG(ERROR) << "No reader associated with the runner!";
    return Res(mirel::STREAM_BROKEN);
  }
  std::unique_ptr<Sentence> sentence(new Sentence());
  const int result = reader->Read(sentence.get());
  if (result > 0) {
    VLOG(2) << "Input: " << PrintToString(*sentence, true, false);
    // The message object takes over the sentence here; on the other paths the unique_ptr frees it.
    out->reset(new mirel::MessageObject<Sentence>(sentence.release()));
    return Res(0);
  }
  if (result == 0) return Res(mirel::END_OF_STREAM);
  return Res(mirel::STREAM_BROKEN);
}

Res SentenceReaderStream::Connect(std::shared_ptr<mirel::InputStream> /*source*/) {
  return Res(0);
}

Res TtsControllerEventOutputStream::Write(std::shared_ptr<const mirel::Object> object) {
  const auto* event = dynamic_cast<const mirel::MessageObject<TtsControllerEvent>*>(object.get());
  if (event == nullptr) return Res(0);
  // Lets one event at a time through to the callbacks. This is the stream's own mutex, not the
  // runner's.
  mirel::MutexLock lock(&mutex_);
  for (TtsControllerCallback* callback : runner_->callbacks()) {
    callback->OnEvent(event->message());
  }
  return Res(0);
}

}  // namespace tts
}  // namespace speech
