// mirel::PipelineBuilder: turns a PipelineDef into working objects.
//
// LoadResources loads the definition's global resources once (per
// controller); BuildPipeline builds one pipeline per request on top of them:
// a session resource manager whose parent is the global one (holding the
// request's logger as "logger" and the session resources), every stream
// created by class name and initialised with its merged parameters (its own,
// then each params_ref resource, then the request's), every connection
// (through tracing streams when the definition names a tracer), and every
// pipeline thread.
//
//   ResourceManager* global = nullptr;
//   Res r = PipelineBuilder::LoadResources(def, {"/data/voice"}, &global);
//   Pipeline pipeline;
//   r = PipelineBuilder::BuildPipeline(&pipeline, def, request, global,
//                                      std::make_shared<Logger>());
//   std::shared_ptr<InputStream> out;
//   pipeline.GetInputStream("controller_events", &out);  // then Read it
//
// Both stop at the first failure and return it; a pipeline left half built
// by a failure is to be discarded by the caller.
#ifndef SPEECH_MIREL3_PIPELINE_PIPELINE_BUILDER_H_
#define SPEECH_MIREL3_PIPELINE_PIPELINE_BUILDER_H_

#include <list>
#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/logs/logger.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline.pb.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace mirel {

class PipelineBuilder {
 public:
  // The longest chain of input streams, each reading from the one before,
  // that BuildPipeline accepts: a read passes down the whole chain in nested
  // calls, and a longer chain could overflow the reading thread's stack.
  static constexpr size_t kMaxStreamChainDepth = 256;

  // Loads every `resource` entry, in order, into a new manager stored in
  // *out (owned by the caller). On failure logs "Failed to load resource: "
  // with the entry, deletes the manager, leaves *out null and returns the
  // failure.
  static Res LoadResources(const PipelineDef& def, const std::list<std::string>& search_paths,
                           ResourceManager** out);

  // Builds `pipeline` from `def` for one request with parameters `params`
  // over the global resources `global` (not owned). `logger` must not be
  // null. A chain longer than kMaxStreamChainDepth fails with
  // STREAM_NOT_CONNECTABLE "Stream '<name>' ends a chain of more than 256
  // streams".
  static Res BuildPipeline(Pipeline* pipeline, const PipelineDef& def, const Params& params,
                           const ResourceManager* global, std::shared_ptr<Logger> logger);
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_PIPELINE_PIPELINE_BUILDER_H_
