/*
 * Supplies small streams and resource builders that are made by registered name, so that pipelines
 * can be run without real data. Streams report what they saw by appending to one mutex-guarded
 * journal, which tests clear first and read back as a copy. Builders create a value and hand it to
 * a manager with Set. The manager owns the value only when Set succeeds, so each builder deletes a
 * refused value itself.
 */
#include "speech/mirel3/pipeline/test_stages.h"

#include <list>

#include "speech/mirel3/core/copy_stream.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/output_stream.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/core/testing/number_source.h"
#include "speech/mirel3/pipeline/tracer_stream_builder.h"
#include "speech/mirel3/resource/resource.pb.h"
#include "speech/mirel3/resource/resource_builder.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/mirel3/resource/resource_prefetcher.h"
#include "speech/tts/engine/pipeline/core/data_source_params.pb.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"

namespace mirel {
namespace testing {
namespace {

// Guards the journal, since streams append from pipeline threads while a test may read or clear
// it.
Mutex journal_mutex;
// Never deleted, so appending stays valid even while static objects are being destroyed at exit.
std::vector<std::string>* journal = new std::vector<std::string>();

// The result refers into `params`, which must outlive it. When the extension is unset, it is the
// default instance with empty strings.
const speech::tts::ResourceReferenceParams& Refs(const Params& params) {
  return params.GetExtension(speech::tts::ResourceReferenceParams::id);
}

}  // namespace

std::vector<std::string> Journal() {
  MutexLock lock(&journal_mutex);
  // The copy is made under the lock, so the caller's snapshot does not change as more entries
  // arrive.
  return *journal;
}

void ClearJournal() {
  MutexLock lock(&journal_mutex);
  journal->clear();
}

void AddToJournal(const std::string& entry) {
  MutexLock lock(&journal_mutex);
  journal->push_back(entry);
}

Res TestLabelStream::Init(const Params& params) {
  // The whole message is kept, not just the label, so that init_params() can show a test what was
  // merged.
  params_ = params;
  label_ = Refs(params).voice_params_ref();
  return Res(0);
}

Res TestLabelStream::Connect(std::shared_ptr<InputStream> source) {
  // Holds one source and keeps it alive; a second Connect replaces the first.
  source_ = std::move(source);
  return Res(0);
}

// Connect must come first, as source_ starts out null and is used unchecked. Labels collect in
// reading order: a number with trail "/a" leaves a stream labelled "b" with trail "/a/b".
Res TestLabelStream::Read(std::shared_ptr<const Object>* out) {
  std::shared_ptr<const Object> in;
  Res res = source_->Read(&in);
  // The source's status, whether end or error, goes on unchanged and *out is left alone.
  if (!res.ok()) return res;
  const Number* number = AsNumber(in);
  if (number == nullptr) return Res(UNEXPECTED_INPUT, name() + " didn't receive Number input");
  *out = MakeNumber(number->value, number->trail + "/" + label_);
  return Res(0);
}

REGISTER_CLASS(TestLabelStream);

class TestFailingInitStream : public InputStream {
 public:
  Res Init(const Params& /*params*/) override { return Res(INVALID_PARAMETER, "bad params"); }
};

REGISTER_CLASS(TestFailingInitStream);

class TestRecordingOutputStream : public OutputStream {
 public:
  Res Init(const Params& params) override {
    const std::string& limit = Refs(params).lexicon_ref();
    // An unset limit becomes -1, which turns the check in Write off. Other text must be a decimal
    // number, as std::stoi throws otherwise.
    fail_after_ = limit.empty() ? -1 : std::stoi(limit);
    return Res(0);
  }
  Res Write(std::shared_ptr<const Object> object) override {
    // Tested before counting: with a limit of 1, the first write sees 0 and passes, the second
    // sees 1 and fails. A refused write is neither counted nor journalled.
    if (fail_after_ >= 0 && written_ >= fail_after_) {
      return Res(GENERIC_STREAM_FAILURE, name() + " is full");
    }
    ++written_;
    const Number* number = AsNumber(object);
    // An object that isn't a Number is recorded as "?" instead of failing the write.
    AddToJournal(name() + ":" + (number == nullptr ? "?" : number->DebugString()));
    return Res(0);
  }
  Res Close() override {
    AddToJournal(name() + ":closed");
    return Res(0);
  }

 private:
  int fail_after_ = -1;
  int written_ = 0;
};

REGISTER_CLASS(TestRecordingOutputStream);

class TestParamsResourceBuilder : public ResourceBuilder {
 public:
  Res Build(const std::string& name, const Params& params,
            const std::list<std::string>& /*search_paths*/, ResourceManager* manager) override {
    // A copy, because the stored value has to outlive the entry it came from.
    auto* value = new Params(params);
    Res res = manager->Set<Params>(name, value);
    if (!res.ok()) delete value;
    return res;
  }
};

REGISTER_CLASS(TestParamsResourceBuilder);

class TestTextResourceBuilder : public ResourceBuilder {
 public:
  Res Build(const std::string& name, const Params& params,
            const std::list<std::string>& search_paths, ResourceManager* manager) override {
    if (!params.HasExtension(speech::tts::DataSourceParams::id)) {
      return Res(speech::TTS_INITIALIZATION_ERROR, "Invalid resource params!");
    }
    const std::string& path = params.GetExtension(speech::tts::DataSourceParams::id).path();
    if (path == "missing") {
      // Success with nothing stored: a later lookup of this name gives RESOURCE_NOT_DEFINED.
      if (params.GetExtension(ResourceLoadParams::id).skip_file_not_found()) return Res(0);
      return Res(speech::FILE_NOT_FOUND, "missing");
    }
    // Only the first search path counts: "data" and "voice" give "data/voice", and with no search
    // paths the path stands alone.
    const std::string root = search_paths.empty() ? "" : search_paths.front() + "/";
    auto* value = new std::string(root + path);
    Res res = manager->Set<std::string>(name, value);
    if (!res.ok()) {
      delete value;
      return res;
    }
    if (params.GetExtension(PrefetchParams::id).prefetch()) {
      ResourcePrefetcher* prefetcher = nullptr;
      res = RegisteredResourcePrefetcher::Create("TestText", value, &prefetcher);
      // The manager already owns the text here, so it must not be deleted; it stays stored
      // although Build fails.
      if (!res.ok()) return res;
      manager->AddPrefetcher(prefetcher);
    }
    return Res(0);
  }
};

REGISTER_CLASS(TestTextResourceBuilder);

class TestFailingResourceBuilder : public ResourceBuilder {
 public:
  Res Build(const std::string& /*name*/, const Params& /*params*/,
            const std::list<std::string>& /*search_paths*/,
            ResourceManager* /*manager*/) override {
    return Res(FILE_READ_ERROR, "cannot read test data");
  }
};

REGISTER_CLASS(TestFailingResourceBuilder);

// Passes objects on unchanged, journalling each.
class TracingStream : public CopyStream {
 public:
  explicit TracingStream(std::string connection) : connection_(std::move(connection)) {}
  Res Read(std::shared_ptr<const Object>* out) override {
    Res res = CopyStream::Read(out);
    // Failed reads, the end of the stream included, leave no entry. The objects must be Numbers,
    // since AsNumber's result is used unchecked. A 0 passing from "a" to "b" gives "trace:a->b:0".
    if (res.ok()) AddToJournal("trace:" + connection_ + ":" + AsNumber(*out)->DebugString());
    return res;
  }

 private:
  std::string connection_;
};

class TestTracer : public TracerStreamBuilder {
 public:
  Res Build(const std::string& from, const std::string& to,
            std::shared_ptr<InputStream>* out) const override {
    out->reset(new TracingStream(from + "->" + to));
    return Res(0);
  }
};

class TestTracerResourceBuilder : public ResourceBuilder {
 public:
  Res Build(const std::string& name, const Params& /*params*/,
            const std::list<std::string>& /*search_paths*/, ResourceManager* manager) override {
    // Held as the base type because lookups compare the exact stored type; stored as a TestTracer,
    // it would not be found as a TracerStreamBuilder.
    const TracerStreamBuilder* tracer = new TestTracer();
    Res res = manager->Set<TracerStreamBuilder>(name, tracer);
    if (!res.ok()) delete tracer;
    return res;
  }
};

REGISTER_CLASS(TestTracerResourceBuilder);

class TestParamsSessionResourceBuilder : public SessionResourceBuilder {
 public:
  Res Build(const std::string& name, const Params& params, const ResourceManager& /*global*/,
            ResourceManager* session) override {
    // BuildSessionResource has already merged the request into these parameters, so the stored
    // copy shows which values won.
    auto* value = new Params(params);
    Res res = session->Set<Params>(name, value);
    if (!res.ok()) delete value;
    return res;
  }
};

REGISTER_CLASS(TestParamsSessionResourceBuilder);

}  // namespace testing
}  // namespace mirel
