#include "speech/mirel3/pipeline/pipeline_builder.h"

#include <algorithm>

#include <chrono>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/pipeline/tracer_stream_builder.h"
#include "speech/mirel3/resource/resource.pb.h"
#include "speech/mirel3/resource/resource_builder.h"
#include "speech/portable/compat/logging.h"

namespace mirel {
namespace {

// Wall-clock time since construction, in seconds (measured in microseconds).
class Timer {
 public:
  Timer() : start_(std::chrono::steady_clock::now()) {}
  double Seconds() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start_);
    return elapsed.count() / 1e6;
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Makes the stream of `def` as a T (InputStream or OutputStream): created by
// class name, named, given the session resources and initialised with its
// own parameters, its referenced parameter sets and the request's, merged in
// that order.
template <typename T>
Res MakeStream(const StreamDef& def, const ResourceManager* session, const Params& request,
               std::shared_ptr<T>* out) {
  T* made = nullptr;
  Res res = ObjectRegistry::Create<T>(def.classname(), &made);
  if (!res.ok()) return res;
  std::shared_ptr<T> stream(made);
  stream->set_resource_manager(session);
  stream->set_name(def.name());
  Params params(def.params());
  for (const std::string& ref : def.params_ref()) {
    const Params* referenced = nullptr;
    res = session->Get<Params>(ref, &referenced);
    if (!res.ok()) return res;
    params.MergeFrom(*referenced);
  }
  params.MergeFrom(request);
  res = stream->Init(params);
  if (!res.ok()) return res;
  *out = std::move(stream);
  return Res(0);
}

// Stream name to the names of the streams it feeds.
using Feeds = std::unordered_map<std::string, std::vector<std::string>>;

// Whether `target` is `start` or is fed, directly or through other streams,
// by `start`.
bool Reaches(const Feeds& feeds, const std::string& start, const std::string& target) {
  std::set<std::string> seen = {start};
  std::vector<std::string> pending = {start};
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    if (name == target) return true;
    auto it = feeds.find(name);
    if (it == feeds.end()) continue;
    for (const std::string& next : it->second) {
      if (seen.insert(next).second) pending.push_back(next);
    }
  }
  return false;
}

// The first stream found at the end of a chain of more than `limit`
// streams (each reading from the one before), or "" when there is none.
// The feeds hold no cycle. Walks the streams in topological order, without
// recursion, so that a chain of any length is measured.
std::string StreamBeyondDepth(const Feeds& feeds, size_t limit) {
  std::unordered_map<std::string, size_t> sources;  // stream to its number of sources
  for (const auto& entry : feeds) {
    sources.emplace(entry.first, 0);
    for (const std::string& next : entry.second) ++sources[next];
  }
  std::unordered_map<std::string, size_t> depth;  // streams in the longest chain to it
  std::vector<std::string> ready;
  for (const auto& entry : sources) {
    if (entry.second == 0) {
      ready.push_back(entry.first);
      depth[entry.first] = 1;
    }
  }
  while (!ready.empty()) {
    const std::string name = ready.back();
    ready.pop_back();
    if (depth[name] > limit) return name;
    auto it = feeds.find(name);
    if (it == feeds.end()) continue;
    for (const std::string& next : it->second) {
      depth[next] = std::max(depth[next], depth[name] + 1);
      if (--sources[next] == 0) ready.push_back(next);
    }
  }
  return "";
}

}  // namespace

Res PipelineBuilder::LoadResources(const PipelineDef& def,
                                   const std::list<std::string>& search_paths,
                                   ResourceManager** out) {
  *out = nullptr;
  Timer total;
  std::unique_ptr<ResourceManager> manager(new ResourceManager());
  for (const ResourceDef& entry : def.resource()) {
    Timer timer;
    Res res = ResourceBuilder::BuildResource(entry, search_paths, manager.get());
    if (!res.ok()) {
      LOG(ERROR) << "Failed to load resource: " << entry.ShortDebugString();
      return res;
    }
    VLOG(1) << "Loaded resource '" << entry.name() << "' in " << timer.Seconds() << " seconds";
  }
  VLOG(1) << "Total resource load time = " << total.Seconds() << " seconds";
  *out = manager.release();
  return Res(0);
}

Res PipelineBuilder::BuildPipeline(Pipeline* pipeline, const PipelineDef& def,
                                   const Params& params, const ResourceManager* global,
                                   std::shared_ptr<Logger> logger) {
  std::unique_ptr<ResourceManager> session(new ResourceManager());
  CHECK(logger != NULL);
  Res res = logger->Init(params);
  if (!res.ok()) return res;
  res = session->Set<std::shared_ptr<Logger>>("logger", new std::shared_ptr<Logger>(logger));
  if (!res.ok()) return res;

  Timer total;
  session->set_parent(global);
  if (def.session_resource_size() > 0 && global == nullptr) {
    return Res(INITIALIZATION_ERROR, "session resources need the global resources");
  }
  for (const ResourceDef& entry : def.session_resource()) {
    Timer timer;
    res = SessionResourceBuilder::BuildSessionResource(entry, params, *global, session.get());
    if (!res.ok()) {
      LOG(ERROR) << "Failed to load session resource: " << entry.ShortDebugString();
      return res;
    }
    VLOG(1) << "Loaded session resource '" << entry.name() << "' in " << timer.Seconds()
            << " seconds.";
  }
  VLOG(1) << "Total session resources load time = " << total.Seconds() << " seconds.";

  const ResourceManager* resources = session.get();
  pipeline->SetResourceManager(session.release());
  VLOG(2) << "Successfully created session resources.";

  const TracerStreamBuilder* tracer = nullptr;
  if (def.has_tracer_ref()) {
    res = resources->Get<TracerStreamBuilder>(def.tracer_ref(), &tracer);
    if (!res.ok()) return res;
  }

  std::set<std::string> names;
  std::unordered_map<std::string, std::shared_ptr<OutputStream>> outputs;
  for (const StreamDef& entry : def.stream()) {
    if (!names.insert(entry.name()).second) {
      return Res(DUPLICATE_STREAM, "duplicate definition of stream '" + entry.name() + "'");
    }
    VLOG(2) << "Creating stream " << entry.name();
    std::shared_ptr<InputStream> stream;
    res = MakeStream(entry, resources, params, &stream);
    if (res.ok()) {
      res = pipeline->AddInputStream(stream);
      if (!res.ok()) return res;
      continue;
    }
    if (res.code() != CLASS_TYPE_MISMATCH) return res;
    std::shared_ptr<OutputStream> output;
    res = MakeStream(entry, resources, params, &output);
    if (!res.ok()) return res;
    if (!outputs.emplace(output->name(), output).second) {
      return Res(DUPLICATE_STREAM,
                 "duplicate definition of OutputStream '" + output->name() + "'");
    }
  }

  // A stream that reads, through its sources, from itself would keep itself
  // alive (each source holds the stream it reads) and recurse without end
  // when read, so a connection that closes a cycle is refused.
  Feeds feeds;
  for (const ConnectionDef& connection : def.connect()) {
    const std::string& from = connection.from();
    const std::string& to = connection.to();
    VLOG(2) << "Connecting stream " << from << " to " << to;
    auto output = outputs.find(to);
    if (output == outputs.end() && Reaches(feeds, to, from)) {
      const std::string message =
          "Connecting stream '" + from + "' to '" + to + "' would close a cycle";
      LOG(ERROR) << message;
      return Res(STREAM_NOT_CONNECTABLE, message);
    }
    if (output != outputs.end()) {
      res = pipeline->ConnectOutput(from, output->second);
    } else if (tracer != nullptr) {
      std::shared_ptr<InputStream> tracing;
      res = tracer->Build(from, to, &tracing);
      if (!res.ok()) return res;
      const std::string name = "__tracer:from=" + from + ",to=" + to;
      tracing->set_name(name);
      tracing->set_resource_manager(resources);
      res = pipeline->AddInputStream(tracing);
      if (res.ok()) res = pipeline->Connect(from, name);
      if (res.ok()) res = pipeline->Connect(name, to);
    } else {
      res = pipeline->Connect(from, to);
    }
    if (!res.ok()) return res;
    if (output == outputs.end()) feeds[from].push_back(to);
  }

  // Every read passes down the whole chain of sources in nested calls, so a
  // chain beyond the bound would overflow the stack of the reading thread.
  const std::string deep = StreamBeyondDepth(feeds, kMaxStreamChainDepth);
  if (!deep.empty()) {
    const std::string message = "Stream '" + deep + "' ends a chain of more than " +
                                std::to_string(kMaxStreamChainDepth) + " streams";
    LOG(ERROR) << message;
    return Res(STREAM_NOT_CONNECTABLE, message);
  }

  for (const ThreadDef& thread : def.thread()) {
    res = pipeline->AddThread(thread.stream());
    if (!res.ok()) return res;
    VLOG(2) << "Created independent thread for stream " << thread.stream();
  }
  return Res(0);
}

}  // namespace mirel
