// The voice behind Sonel1WaveGenStream and the creators that make one per
// kind of voice.
//
// speech::tts::WaveGenVoice: what the wave generation stage needs of its
// voice: the wave generator, the sample rate of the audio it makes and,
// for voices of recorded audio, the names of the audio files their units
// come from.
//
// A creator makes the voice of one kind from the stage's parameters:
// "hmm" when hmm_voice_ref is set, else "unit_selection". The synthesis
// back ends register theirs with one static object each:
//   static WaveGenVoiceRegistration registration("hmm", &MakeHmmWaveGenVoice);
// A registration replaces the creator of its kind for as long as it lives
// and puts the earlier one back when it goes, so tests can stand in for
// the shipped creators.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SONEL_WAVE_GEN_VOICE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SONEL_WAVE_GEN_VOICE_H_

#include <functional>
#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/sonel/engine/hybrid/wave_gen.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"
#include "speech/tts/engine/pipeline/resources/sonel1_wavegen_resource_params.pb.h"

namespace speech {
namespace tts {

class WaveGenVoice {
 public:
  virtual ~WaveGenVoice();

  virtual const sonel::WaveGen& generator() const = 0;
  // The sample rate of the generated audio; -1 when the voice has none.
  virtual int SampleRate() const = 0;
  // Whether unit file indices refer to a list of audio files.
  virtual bool HasFileList() const { return false; }
  virtual int FileCount() const { return 0; }
  // The name of file `index`, 0 <= index < FileCount().
  virtual std::string FileName(int /*index*/) const { return std::string(); }
};

// Makes the voice of one kind: fetches the voice data from `manager` by
// the names in `params` and builds the generator over the configuration
// map and its attributes. A failure's Res is returned.
using WaveGenVoiceCreator = std::function<Res(
    const mirel::ResourceManager& manager, const Sonel1WaveGenResourceParams& params,
    const TreeMapConfigResource& config, std::unique_ptr<WaveGenVoice>* out)>;

// The creator registered for `kind`, or null.
const WaveGenVoiceCreator* FindWaveGenVoiceCreator(const std::string& kind);

class WaveGenVoiceRegistration {
 public:
  WaveGenVoiceRegistration(const std::string& kind, WaveGenVoiceCreator creator);
  ~WaveGenVoiceRegistration();
  WaveGenVoiceRegistration(const WaveGenVoiceRegistration&) = delete;
  WaveGenVoiceRegistration& operator=(const WaveGenVoiceRegistration&) = delete;

 private:
  std::string kind_;
  // The creator this registration replaced (empty when none).
  WaveGenVoiceCreator previous_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SONEL_WAVE_GEN_VOICE_H_
