/*
 * Turns a pipeline definition into ready pipelines, first once as a check and then once per
 * request. InitFromProto must succeed before the per-request LoadPipeline has a definition and
 * resources to work with. Both routes end in the same general LoadPipeline, which builds the
 * stages and then calls the derived runner's ExtendPipeline. An error from any step stops the
 * build and goes back to the caller.
 */
#include "speech/tts/engine/pipeline/core/local_pipeline_runner.h"

#include <memory>

#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/logs/logger.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/core/event_timestamp.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {

// Before C++17, a static constexpr member needs this definition outside the class as soon as it is
// used by reference or address.
constexpr char LocalPipelineRunner::kFirstInputStreamName[];
constexpr char LocalPipelineRunner::kFinalInputStreamName[];

bool ReadPipelineDefinition(const std::string& path, mirel::PipelineDef* def) {
  std::unique_ptr<SimpleFileResource> file(SimpleFileResource::Open(path, FileResource::READ));
  if (file == nullptr) {
    LOG(ERROR) << "Failed to open \"" << path << "\"";
    return false;
  }
  if (!ReadProtoFromFileResource(file.get(), def)) {
    LOG(ERROR) << "Failed to read pipeline proto!";
    return false;
  }
  return true;
}

bool LocalPipelineRunner::LoadResources(const mirel::PipelineDef& def,
                                        const std::list<std::string>& search_paths,
                                        mirel::ResourceManager** out) {
  Res res = mirel::PipelineBuilder::LoadResources(def, search_paths, out);
  if (!res.ok()) {
    LOG(ERROR) << "Mirel internal error: " << res;
    return false;
  }
  return true;
}

bool LocalPipelineRunner::LoadResources(const std::string& path,
                                        const std::list<std::string>& search_paths,
                                        mirel::ResourceManager** out) {
  mirel::PipelineDef def;
  if (!ReadPipelineDefinition(path, &def)) return false;
  return LoadResources(def, search_paths, out);
}

bool LocalPipelineRunner::InitFromProto(const mirel::PipelineDef& def,
                                        const mirel::ResourceManager* resources) {
  if (resources == nullptr) {
    LOG(ERROR) << "Resource manager is null.  "
               << "Create a ResourceManager using LoadResources()";
    return false;
  }
  if (initialized_) {
    LOG(ERROR) << "Pipeline already initialized";
    return false;
  }
  mirel::Params params;
  // Creates an empty SessionParams extension, so the trial build sees the same kind of parameters
  // as a real request.
  params.MutableExtension(SessionParams::id);
  // Never started and discarded on return. It passes through ExtendPipeline too, so a definition
  // the derived runner cannot extend is refused here.
  mirel::Pipeline trial;
  Res res = LoadPipeline(def, resources, params, &trial);
  if (!res.ok()) {
    LOG(ERROR) << "Mirel internal error: " << res;
    return false;
  }
  // State changes only after the trial has succeeded; a failed attempt leaves the runner
  // uninitialised and able to try again.
  resources_ = resources;
  definition_.CopyFrom(def);
  initialized_ = true;
  return true;
}

bool LocalPipelineRunner::InitFromFile(const std::string& path,
                                       const mirel::ResourceManager* resources) {
  mirel::PipelineDef def;
  if (!ReadPipelineDefinition(path, &def)) return false;
  return InitFromProto(def, resources);
}

Res LocalPipelineRunner::LoadPipeline(const mirel::PipelineDef& def,
                                      const mirel::ResourceManager* resources,
                                      const mirel::Params& params,
                                      mirel::Pipeline* pipeline) const {
  std::shared_ptr<mirel::Logger> logger = std::make_shared<mirel::Logger>();
  Res res = mirel::PipelineBuilder::BuildPipeline(pipeline, def, params, resources, logger);
  if (!res.ok()) return res;
  res = ExtendPipeline(pipeline);
  if (!res.ok()) return res;
  VLOG(1) << "Pipeline loaded";
  return Res(0);
}

Res LocalPipelineRunner::LoadPipeline(const mirel::PipelineDef& /*def*/,
                                      const mirel::ResourceManager* /*resources*/,
                                      const SessionParams& options,
                                      mirel::Pipeline* pipeline) const {
  mirel::Params params;
  SessionParams* session = params.MutableExtension(SessionParams::id);
  session->CopyFrom(options);
  int64_t now = 0;
  if (!GetTimestamp(&now)) {
    LOG(ERROR) << "Failed to retrieve timestamp!";
    return Res(TTS_INITIALIZATION_ERROR);
  }
  // Has to follow CopyFrom, which would otherwise bring back the caller's id. A request with id 7
  // runs with the current milliseconds instead.
  session->set_session_id(now);
  // Passing mirel::Params selects the general overload, so this is not a recursive call.
  return LoadPipeline(definition_, resources_, params, pipeline);
}

}  // namespace tts
}  // namespace speech
