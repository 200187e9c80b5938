// speech::tts::LocalPipelineRunner: what the synchronous and asynchronous
// runners share. A runner is initialised once from a pipeline definition and
// the global resources (it builds and discards one trial pipeline to check
// the definition) and then builds one mirel::Pipeline per request. The
// request's Sentence enters the stream named "input"; controller events
// leave the stream named "controller_events".
//
//   mirel::ResourceManager* resources = nullptr;
//   if (!LocalPipelineRunner::LoadResources(def, {search_path}, &resources)) ...
//   SyncPipelineRunner runner;
//   if (!runner.InitFromProto(def, resources)) ...
//
// Failures are ERROR lines and false (or an error Res).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_CORE_LOCAL_PIPELINE_RUNNER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_CORE_LOCAL_PIPELINE_RUNNER_H_

#include <list>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline.pb.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"

namespace speech {
namespace tts {

class LocalPipelineRunner {
 public:
  static constexpr char kFirstInputStreamName[] = "input";
  static constexpr char kFinalInputStreamName[] = "controller_events";

  LocalPipelineRunner() = default;
  virtual ~LocalPipelineRunner() = default;
  LocalPipelineRunner(const LocalPipelineRunner&) = delete;
  LocalPipelineRunner& operator=(const LocalPipelineRunner&) = delete;

  // Loads the definition's `resource` entries into a new manager stored in
  // *out (owned by the caller). False after "Mirel internal error: " and the
  // status.
  static bool LoadResources(const mirel::PipelineDef& def,
                            const std::list<std::string>& search_paths,
                            mirel::ResourceManager** out);
  // The same for a definition read from the plain file `path` (binary, else
  // text format).
  static bool LoadResources(const std::string& path, const std::list<std::string>& search_paths,
                            mirel::ResourceManager** out);

  // Checks the definition by building a trial pipeline, then keeps a copy of
  // it and the resources (not owned; they must outlive the runner). False
  // for null resources, a second initialisation or a definition that does
  // not build.
  bool InitFromProto(const mirel::PipelineDef& def, const mirel::ResourceManager* resources);
  bool InitFromFile(const std::string& path, const mirel::ResourceManager* resources);

  // Builds `pipeline` from `def` over `resources` with `params`, then lets
  // the runner extend it.
  Res LoadPipeline(const mirel::PipelineDef& def, const mirel::ResourceManager* resources,
                   const mirel::Params& params, mirel::Pipeline* pipeline) const;
  // Builds `pipeline` from the runner's own definition and resources (the
  // first two arguments are not consulted) for one request: the options go
  // into the SessionParams extension, with session_id replaced by the
  // current time in milliseconds.
  Res LoadPipeline(const mirel::PipelineDef& def, const mirel::ResourceManager* resources,
                   const SessionParams& options, mirel::Pipeline* pipeline) const;

  const mirel::ResourceManager* resource_mgr() const { return resources_; }

 protected:
  // Adds what the runner needs to a freshly built pipeline.
  virtual Res ExtendPipeline(mirel::Pipeline* pipeline) const = 0;

  bool initialized() const { return initialized_; }

 private:
  bool initialized_ = false;
  const mirel::ResourceManager* resources_ = nullptr;
  mirel::PipelineDef definition_;
};

// Reads a pipeline definition from the plain file `path`, binary first, then
// text format. False after "Failed to open "<path>"" or "Failed to read
// pipeline proto!".
bool ReadPipelineDefinition(const std::string& path, mirel::PipelineDef* def);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_CORE_LOCAL_PIPELINE_RUNNER_H_
