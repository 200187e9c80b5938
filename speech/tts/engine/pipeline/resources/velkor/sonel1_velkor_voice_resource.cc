/*
 * Joins a unit selection voice and an HMM voice, both already in the manager, with a data file of
 * its own to form a Velkor voice. Init fetches the two resources, narrows each to the concrete
 * type it needs, reads and parses the data, and checks the assembled voice before handing it out.
 * The new resource points into the unit selection resource without owning it, so that one must
 * outlive it.
 */
#include "speech/tts/engine/pipeline/resources/velkor/sonel1_velkor_voice_resource.h"

#include <utility>

#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"
#include "speech/tts/engine/pipeline/resources/hmm/hmm_voice_resource.h"
#include "speech/tts/engine/pipeline/resources/sonel/sonel1_unit_selection_voice_resource.h"

namespace speech {
namespace tts {

Res Sonel1VelkorVoiceResource::Init(const mirel::Params& /*params*/,
                                    const Sonel1VelkorVoiceResourceParams& velkor_params,
                                    const mirel::ResourceManager& manager,
                                    const std::string& search_path,
                                    std::unique_ptr<Sonel1VelkorVoiceResource>* out) const {
  const Sonel1UnitSelectionVoiceResource* usel = nullptr;
  Res res = manager.Get<Sonel1UnitSelectionVoiceResource>(velkor_params.usel_voice_ref(), &usel);
  if (!res.ok()) return res;
  const HmmVoiceResource* hmm = nullptr;
  res = manager.Get<HmmVoiceResource>(velkor_params.hmm_voice_ref(), &hmm);
  if (!res.ok()) return res;
  // The cast also gives null when the resource holds no voice, so that case returns the same error
  // as a voice of another set.
  const auto* di =
      dynamic_cast<const sonel::FastUnitSelectionVoice<sonel::DIVoiceTraits>*>(usel->voice());
  if (di == nullptr) {
    return Res(TTS_INITIALIZATION_ERROR, "The Velkor voice needs a unit selection voice of set DI");
  }
  const auto* standard = dynamic_cast<const sonel::StandardVelkorHmmModels::Voice*>(hmm->voice());
  if (standard == nullptr) {
    return Res(TTS_INITIALIZATION_ERROR, "The Velkor voice needs a standard HMM voice");
  }
  const std::string& path = velkor_params.data_source().path();
  std::unique_ptr<FileResource> file(DataSource::Create(search_path, velkor_params.data_source()));
  if (file == nullptr) {
    return Res(TTS_INITIALIZATION_ERROR, "Cannot open \"" + path + "\" for reading");
  }
  // A mapped file is parsed in place; another is read first.
  const int64_t length = file->length();
  // Declared outside the branch because data_bytes may point into it until parsing is done.
  std::string bytes;
  const uint8_t* data_bytes = nullptr;
  // A negative length fails this test and is then refused in the other branch, so the length is
  // never negative when it is cast to size_t for parsing.
  if (length >= 0 && file->is_memory_mapped() && file->BufferPtr() != nullptr) {
    data_bytes = reinterpret_cast<const uint8_t*>(file->BufferPtr());
  } else {
    bytes.assign(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // With an item size of 1 the read counts bytes, so a short read is an error. An empty file
    // skips the read and goes to the parser with length 0.
    if (length < 0 || !file->Seek(FileResource::FROM_START, 0) ||
        (length > 0 && file->read(&bytes[0], 1, length) != length)) {
      return Res(TTS_INITIALIZATION_ERROR, "Cannot open \"" + path + "\" for reading");
    }
    data_bytes = reinterpret_cast<const uint8_t*>(bytes.data());
  }
  sonel::VelkorData data;
  std::string error;
  if (!sonel::ReadVelkorData(data_bytes, static_cast<size_t>(length), &data, &error)) {
    return Res(TTS_INITIALIZATION_ERROR, "Corrupt Velkor data \"" + path + "\": " + error);
  }
  std::unique_ptr<Sonel1VelkorVoiceResource> resource(new Sonel1VelkorVoiceResource);
  resource->di_voice_ = di;
  // The HMM models are made first and kept in the resource, because the voice is given a raw
  // pointer to them.
  resource->hmm_ = std::make_unique<sonel::StandardVelkorHmmModels>(standard);
  resource->voice_ = std::make_unique<sonel::VelkorVoice>(sonel::MakeVelkorVoice(
      *di, di->attributes(), std::move(data), resource->hmm_.get()));
  // The data may parse and still not match the two voices. The resource is then dropped and *out
  // stays as it was.
  if (!resource->voice_->Check()) {
    return Res(TTS_INITIALIZATION_ERROR, "The Velkor data does not fit its voices");
  }
  *out = std::move(resource);
  return Res(0);
}

REGISTER_COMPOUND_RESOURCE(Sonel1VelkorVoiceResource);

}  // namespace tts
}  // namespace speech
