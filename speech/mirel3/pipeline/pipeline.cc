/*
 * Holds named streams and moves objects from them to outputs on background threads. AddThread()
 * and ConnectOutput() only prepare a thread; Start() connects it to its stream and launches it,
 * and its Run() then copies objects until the stream ends or something fails. Wait() joins the
 * threads before shutting the streams down, while Cancel() asks the streams themselves to stop.
 * Lookups report a missing name as a status, and a thread is only created for a stream that
 * exists.
 */
#include "speech/mirel3/pipeline/pipeline.h"

#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/core/tee.h"
#include "speech/portable/compat/logging.h"

namespace mirel {

PipelineThread::PipelineThread(std::shared_ptr<CopyStream> input) : source_(input) {
  CHECK(input != NULL);
}

// Close failures are logged but do not change the status Run() returns, and one failure does not
// keep the remaining outputs from being closed.
void PipelineThread::CloseAll() {
  Res closed = source_->Close();
  if (!closed.ok()) LOG(ERROR) << "Close error: " << closed;
  for (const auto& output : outputs_) {
    closed = output->Close();
    if (!closed.ok()) LOG(ERROR) << "Close error: " << closed;
  }
}

Res PipelineThread::Run() {
  Res status;
  while (true) {
    // Declared inside the loop so that this thread drops its reference before it asks for the next
    // object.
    std::shared_ptr<const Object> object;
    status = source_->Read(&object);
    if (status.code() != 0) break;
    for (const auto& output : outputs_) {
      Res written = output->Write(object);
      if (written.code() != 0) {
        // One failing output ends the whole thread: outputs later in the list do not receive this
        // object, but they are still closed.
        CloseAll();
        return written;
      }
    }
  }
  CloseAll();
  if (status.code() == END_OF_STREAM) return Res(0);
  return status;
}

// The numbers are initial bucket counts for the hash maps, not limits or elements.
Pipeline::Pipeline() : input_streams_(10), output_streams_(10), threads_(10) {}

// Joining must come first, because ~Thread() does not join and a running thread still uses the
// members destroyed after this body.
Pipeline::~Pipeline() { StopRunningThreads(); }

void Pipeline::StopRunningThreads() {
  bool running = false;
  for (const auto& entry : threads_) running = running || entry.second->started();
  if (!running) return;
  LOG(WARNING) << "Pipeline destroyed with running threads: cancelling and joining them";
  // Cancelling precedes joining because a thread may be waiting inside a read. During destruction
  // this virtual call resolves to Pipeline's own version.
  Cancel();
  for (const auto& entry : threads_) entry.second->Join();
}

void Pipeline::SetResourceManager(ResourceManager* manager) { resource_manager_.reset(manager); }

const ResourceManager* Pipeline::GetResourceManager() const { return resource_manager_.get(); }

Res Pipeline::AddInputStream(std::shared_ptr<InputStream> stream) {
  CHECK(stream != NULL);
  const std::string& name = stream->name();
  if (name.empty()) {
    LOG(ERROR) << "Streams in a pipeline must have names.";
    return Res(BAD_STREAM_NAME);
  }
  if (input_streams_.count(name) != 0) {
    LOG(ERROR) << "Duplicate stream name " << name;
    return Res(DUPLICATE_STREAM);
  }
  input_streams_[name] = std::move(stream);
  return Res(0);
}

bool Pipeline::HasInputStream(const std::string& name) const {
  return input_streams_.count(name) != 0;
}

namespace {

// A null `out` turns the lookup into an existence test, which AddThread() uses. On a miss `out` is
// left as it was.
template <typename Map, typename Stream>
Res FindStream(const Map& streams, const std::string& name, std::shared_ptr<Stream>* out) {
  auto it = streams.find(name);
  if (it == streams.end()) return Res(STREAM_NOT_FOUND, "Stream '" + name + "' not found.");
  if (out != nullptr) *out = it->second;
  return Res(0);
}

}  // namespace

Res Pipeline::GetInputStream(const std::string& name, std::shared_ptr<InputStream>* out) const {
  return FindStream(input_streams_, name, out);
}

Res Pipeline::GetOutputStream(const std::string& name,
                              std::shared_ptr<OutputStream>* out) const {
  return FindStream(output_streams_, name, out);
}

Res Pipeline::Connect(const std::string& from, const std::string& to) {
  VLOG(1) << "Connecting stream " << from << " to " << to;
  std::shared_ptr<InputStream> from_stream, to_stream;
  Res res = GetInputStream(from, &from_stream);
  if (!res.ok()) return res;
  res = GetInputStream(to, &to_stream);
  if (!res.ok()) return res;
  // The qualifier is needed because the member function of the same name hides the free one.
  return mirel::Connect(from_stream, to_stream);
}

Res Pipeline::ConnectInput(std::shared_ptr<InputStream> stream, const std::string& name) {
  VLOG(1) << "Connecting input to stream " << name;
  std::shared_ptr<InputStream> named;
  Res res = GetInputStream(name, &named);
  if (!res.ok()) return res;
  return mirel::Connect(stream, named);
}

Res Pipeline::AddThread(const std::string& name) {
  Res res = GetInputStream(name, nullptr);
  if (!res.ok()) return res;
  if (threads_.count(name) != 0) return Res(0);
  VLOG(1) << "Adding thread at " << name;
  // The new source is not attached to the named stream yet; Start() does that.
  threads_[name] = std::make_shared<PipelineThread>(std::make_shared<CopyStream>());
  return Res(0);
}

Res Pipeline::ConnectOutput(const std::string& name, std::shared_ptr<OutputStream> output) {
  VLOG(1) << "Connecting output to stream " << name;
  Res res = AddThread(name);
  if (!res.ok()) return res;
  // The output list has no lock and Run() walks it, so outputs have to be attached before Start().
  threads_[name]->AddOutput(output);
  output_streams_[output->name()] = output;
  return Res(0);
}

// An early return leaves the threads already launched running; Wait() joins them, or the
// destructor cancels and joins them.
Res Pipeline::Start() {
  for (const auto& entry : threads_) {
    PipelineThread* thread = entry.second.get();
    // Keeps a source that an earlier Start() connected from being connected twice.
    if (!thread->connected_) {
      const std::shared_ptr<InputStream>& stream = input_streams_[entry.first];
      // A stream without a tee passes this test.
      if (stream->tee() != nullptr && stream->tee()->read_called()) {
        Res late(INITIALIZATION_ERROR,
                 "Stream '" + entry.first + "' was read before its pipeline thread started");
        LOG(ERROR) << "Failed to start pipeline thread: " << late;
        return late;
      }
      Res connected = mirel::Connect(stream, thread->source());
      if (!connected.ok()) {
        LOG(ERROR) << "Failed to start pipeline thread: " << connected;
        return connected;
      }
      thread->connected_ = true;
    }
    Res started = thread->Start();
    if (!started.ok()) {
      LOG(ERROR) << "Failed to start pipeline thread: " << started;
      return started;
    }
  }
  // Reached only when each thread has started, so a missing manager aborts the process with
  // threads already running.
  CHECK(resource_manager_ != nullptr) << " a started pipeline needs its resource manager";
  return resource_manager_->StartPrefetching();
}

// A failure does not stop either loop, so the remaining threads are still joined and the streams
// still shut down. If a join gives -5 and a shutdown later gives -7, the result is -5. Threads
// that were never started join as success, so for a pipeline read synchronously this only shuts
// down the streams.
Res Pipeline::Wait() {
  Res first(0);
  for (const auto& entry : threads_) {
    Res joined = entry.second->Join();
    if (!joined.ok()) {
      VLOG(1) << "Failed to run/join pipeline thread: " << joined;
      if (first.ok()) first = joined;
    }
  }
  for (const auto& entry : input_streams_) {
    Res shut = entry.second->Shutdown();
    if (!shut.ok()) {
      VLOG(1) << "Failed to shut down stream '" << entry.first << "': " << shut;
      if (first.ok()) first = shut;
    }
  }
  return first;
}

// Continues past failures so that the other streams are cancelled too. The map has no defined
// order, so which of several failures is returned is not predictable.
Res Pipeline::Cancel() {
  Res last(0);
  for (const auto& entry : input_streams_) {
    Res canceled = entry.second->Cancel();
    if (!canceled.ok()) last = canceled;
  }
  return last;
}

}  // namespace mirel
