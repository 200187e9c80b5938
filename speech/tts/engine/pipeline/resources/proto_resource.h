// ProtoResource: a resource read from one protobuf data file, and
// ProtoResourceBuilder, the builder of such resources. The entry's
// parameters carry a DataSourceParams naming the file (binary or text
// format), resolved against the search path.
//
// A builder is one short class over a ProtoResource subclass, with the type
// word its prefetcher is registered under:
//
//   class VoiceModResource : public ProtoResource<VoiceMod> {};
//   class VoiceModResourceBuilder : public ProtoResourceBuilder<VoiceModResource> {
//    public:
//     VoiceModResourceBuilder() : ProtoResourceBuilder("VoiceMod") {}
//   };
//   REGISTER_CLASS(VoiceModResourceBuilder);
//
// The stored value is the message itself. A subclass that checks the message
// overrides InitImpl; one that builds another object from it also declares
// that object's type as Value and hands it out from TakeValue:
//
//   class PhonologyResource : public ProtoResource<PhonologyDefinitions> {
//    public:
//     typedef Phonology Value;
//     Res InitImpl() override;              // builds phonology_ from message()
//     std::unique_ptr<Phonology> TakeValue() { return std::move(phonology_); }
//   };
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_PROTO_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_PROTO_RESOURCE_H_

#include <list>
#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_builder.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/pipeline/core/data_source_params.pb.h"
#include "speech/tts/engine/pipeline/resources/built_resource.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"

namespace speech {
namespace tts {

template <typename M>
class ProtoResource {
 public:
  // What the builder stores.
  typedef M Value;

  virtual ~ProtoResource() = default;

  // Reads a new message from the data source (binary first, then text;
  // ReadProtoFromFile's failures), then runs InitImpl.
  virtual Res Init(const std::string& search_path, const DataSourceParams& data_source) {
    message_.reset(new M);
    Res res = ReadProtoFromFile(search_path, data_source, message_.get());
    if (!res.ok()) return res;
    return InitImpl();
  }
  // Checks or completes the message just read; success by default.
  virtual Res InitImpl() { return Res(0); }

  // The message read; null before Init and after TakeValue.
  M* message() const { return message_.get(); }
  // Hands the value out; this resource no longer owns it.
  std::unique_ptr<M> TakeValue() { return std::move(message_); }

 protected:
  std::unique_ptr<M> message_;
};

// Builds a W (a ProtoResource) from the entry's DataSourceParams and stores
// the W::Value it hands out. Failures: TTS_INITIALIZATION_ERROR "Invalid
// params: expected DataSourceParams" (even with skip_file_not_found), the
// reading and InitImpl failures of W, and those of storing (built_resource.h).
template <typename W>
class ProtoResourceBuilder : public mirel::ResourceBuilder {
 public:
  // `prefetch_type`: the type word of the prefetcher made when the entry asks
  // for prefetching.
  explicit ProtoResourceBuilder(const char* prefetch_type) : prefetch_type_(prefetch_type) {}

  Res Build(const std::string& name, const mirel::Params& params,
            const std::list<std::string>& search_paths, mirel::ResourceManager* manager) override {
    typedef typename W::Value T;
    std::unique_ptr<T> value;
    Res status(0);
    if (!params.HasExtension(DataSourceParams::id)) {
      status = Res(speech::TTS_INITIALIZATION_ERROR, "Invalid params: expected DataSourceParams");
    } else {
      W resource;
      status = resource.Init(SearchPath(search_paths), params.GetExtension(DataSourceParams::id));
      if (status.ok()) value = resource.TakeValue();
    }
    return StoreBuiltResource<T>(name, params, status, std::move(value), prefetch_type_, manager);
  }

 private:
  const char* prefetch_type_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_PROTO_RESOURCE_H_
