// mirel::Pipeline: one built pipeline (see PipelineBuilder).
//
// It owns its input streams and output streams by name, the threads that
// drain a stream into output streams, and the session resource manager its
// streams read from. Two ways to run it:
//   - synchronously: GetInputStream(name) and Read from it in the caller's
//     thread; the pipeline threads are never started and attach nothing;
//   - asynchronously: Start() the threads (and the prefetchers), Wait() for
//     them, or Cancel() every stream.
// Destroying a pipeline whose threads still run cancels its streams and
// joins the threads first.
#ifndef SPEECH_MIREL3_PIPELINE_PIPELINE_H_
#define SPEECH_MIREL3_PIPELINE_PIPELINE_H_

#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/res.h"
#include "speech/mirel3/core/copy_stream.h"
#include "speech/mirel3/core/input_stream.h"
#include "speech/mirel3/core/output_stream.h"
#include "speech/mirel3/core/thread.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace mirel {

// Drains one stream (through a CopyStream reading its tee) into the output
// streams attached to it, in attachment order; closes the source and every
// output at the end. Finishes with success at END_OF_STREAM, else with the
// failing read's or write's status.
class PipelineThread : public Thread {
 public:
  // `input` must not be null.
  explicit PipelineThread(std::shared_ptr<CopyStream> input);

  Res Run() override;

  void AddOutput(std::shared_ptr<OutputStream> output) { outputs_.push_back(std::move(output)); }
  const std::shared_ptr<CopyStream>& source() const { return source_; }
  const std::list<std::shared_ptr<OutputStream>>& outputs() const { return outputs_; }

 private:
  friend class Pipeline;
  void CloseAll();

  std::shared_ptr<CopyStream> source_;
  std::list<std::shared_ptr<OutputStream>> outputs_;
  // The source reads its stream from Start on, so that a pipeline that is
  // only read synchronously buffers nothing for its threads.
  bool connected_ = false;
};

class Pipeline {
 public:
  Pipeline();
  virtual ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Starts every thread (connecting each to its stream now), then the
  // prefetchers. The first thread that fails to start is logged and its
  // status returned. INITIALIZATION_ERROR when a thread's stream was already
  // read. A resource manager must be set (a fatal check otherwise).
  virtual Res Start();
  // Joins every thread, then shuts every input stream down; the first
  // failure (a join's before a shutdown's), else success.
  virtual Res Wait();
  // Cancels every input stream (and so its tee); the last failure, else
  // success.
  virtual Res Cancel();
  // Takes ownership of `manager`, deleting the one held before.
  virtual void SetResourceManager(ResourceManager* manager);
  virtual const ResourceManager* GetResourceManager() const;

  // BAD_STREAM_NAME for an unnamed stream, DUPLICATE_STREAM for a name
  // already present (the first stream stays). `stream` must not be null.
  Res AddInputStream(std::shared_ptr<InputStream> stream);
  bool HasInputStream(const std::string& name) const;
  // STREAM_NOT_FOUND "Stream '<name>' not found."; `out` may be null.
  Res GetInputStream(const std::string& name, std::shared_ptr<InputStream>* out) const;
  Res GetOutputStream(const std::string& name, std::shared_ptr<OutputStream>* out) const;

  // Makes input stream `to` read from input stream `from`.
  Res Connect(const std::string& from, const std::string& to);
  // Makes the named stream read from `stream`.
  Res ConnectInput(std::shared_ptr<InputStream> stream, const std::string& name);
  // A thread draining stream `name` (one per stream; success if it exists).
  Res AddThread(const std::string& name);
  // Attaches `output` to the thread of stream `name` (made when needed) and
  // keeps it under the output's own name.
  Res ConnectOutput(const std::string& name, std::shared_ptr<OutputStream> output);

 private:
  // Joins the threads of a pipeline destroyed without Wait.
  void StopRunningThreads();

  std::unique_ptr<ResourceManager> resource_manager_;
  std::unordered_map<std::string, std::shared_ptr<InputStream>> input_streams_;
  std::unordered_map<std::string, std::shared_ptr<OutputStream>> output_streams_;
  std::unordered_map<std::string, std::shared_ptr<PipelineThread>> threads_;
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_PIPELINE_PIPELINE_H_
