// The wave generation stage's voices of the engine: "hmm", the HMM voice of
// the HmmVoiceResource `hmm_voice_ref` (HmmWaveGen, at the voice's rate), and
// "unit_selection", the recordings of the CompositeAudioResource
// `composite_audio_ref` (UnitSelectionWaveGen over an audio collection of
// its own, at the composite audio's rate, with the recordings' names as
// its file list). Both borrow the voice data and the configuration map
// from their resources.
#include <memory>
#include <string>

#include "speech/sonel/engine/hybrid/wave_generators.h"
#include "speech/sonel/engine/unit_selection/audio/audio_collection.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"
#include "speech/tts/engine/pipeline/resources/hmm/hmm_voice_resource.h"
#include "speech/tts/engine/pipeline/resources/unit_selection/composite_audio_resource.h"
#include "speech/tts/engine/pipeline/sonel/wave_gen_voice.h"

namespace speech {
namespace tts {
namespace {

class HmmWaveGenVoice : public WaveGenVoice {
 public:
  HmmWaveGenVoice(const TreeMapConfigResource& config, const sonel::hmm::HmmVoice* voice)
      : voice_(voice), generator_(&config.tree_map(), &config.linguistic_attributes(), voice) {}
  const sonel::WaveGen& generator() const override { return generator_; }
  int SampleRate() const override { return static_cast<int>(voice_->sample_rate()); }

 private:
  const sonel::hmm::HmmVoice* voice_;
  sonel::HmmWaveGen generator_;
};

class UnitSelectionWaveGenVoice : public WaveGenVoice {
 public:
  UnitSelectionWaveGenVoice(const TreeMapConfigResource& config,
                            const sonel::CompositeAudio* caf)
      : caf_(caf),
        collection_(sonel::NewCompositeAudioCollection(caf)),
        generator_(&config.tree_map(), &config.linguistic_attributes(), collection_.get()) {}
  const sonel::WaveGen& generator() const override { return generator_; }
  int SampleRate() const override { return caf_->sample_rate(); }
  bool HasFileList() const override { return true; }
  int FileCount() const override { return caf_->size(); }
  std::string FileName(int index) const override {
    return caf_->IndexToName(static_cast<uint16_t>(index));
  }

 private:
  const sonel::CompositeAudio* caf_;
  std::unique_ptr<sonel::AudioCollection> collection_;
  sonel::UnitSelectionWaveGen generator_;
};

Res MakeHmmVoice(const mirel::ResourceManager& manager, const Sonel1WaveGenResourceParams& params,
                 const TreeMapConfigResource& config, std::unique_ptr<WaveGenVoice>* out) {
  const HmmVoiceResource* voice = nullptr;
  Res res = manager.Get<HmmVoiceResource>(params.hmm_voice_ref(), &voice);
  if (!res.ok()) return res;
  *out = std::make_unique<HmmWaveGenVoice>(config, voice->voice());
  return Res(0);
}

Res MakeUnitSelectionVoice(const mirel::ResourceManager& manager,
                           const Sonel1WaveGenResourceParams& params,
                           const TreeMapConfigResource& config,
                           std::unique_ptr<WaveGenVoice>* out) {
  const CompositeAudioResource* caf = nullptr;
  Res res = manager.Get<CompositeAudioResource>(params.composite_audio_ref(), &caf);
  if (!res.ok()) return res;
  *out = std::make_unique<UnitSelectionWaveGenVoice>(config, caf->composite_audio());
  return Res(0);
}

const WaveGenVoiceRegistration hmm_registration("hmm", &MakeHmmVoice);
const WaveGenVoiceRegistration unit_selection_registration("unit_selection",
                                                           &MakeUnitSelectionVoice);

}  // namespace
}  // namespace tts
}  // namespace speech
