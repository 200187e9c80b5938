// speech::sonel::hmm::HmmVoice: the abstract base of every HMM voice. It
// holds what all voices share whatever their pool compression: the signal
// parameters of the voice file's header, the streams (model types) of the
// voice, one dynamic-window set and one global-variance model per stream,
// and the adaptation regression-class mapping. It reads and writes the
// voice-file sections that carry them; the specialized voices add the
// decision trees and pdf pools and read and write the whole file by calling
// these section operations in the file's order:
//
//   VELARTO-VOICE2            (voice header line, VoiceInfo)
//   <TRESK-HMM-VOICE>
//   [COMPRESSION] [CHECKSUM] [DESCRIPTION] [TIMESTAMP] <DSP>...</DSP>   LoadHeader
//   TREES, <MODELS>...</MODELS>                         (specialized voice)
//   <WINDOW-COEFFS>...</WINDOW-COEFFS>                  LoadDynamicWindows
//   [<GLOBAL-VARIANCE>...</GLOBAL-VARIANCE>]            LoadGlobalVariance
//   [<REGRESSION-CLASS-MAP>...</REGRESSION-CLASS-MAP>]  LoadRegressionClassMapping
//   </TRESK-HMM-VOICE>
//
// Section operations take the file positioned at the section and return
// false after an ERROR line of the engine-core logger; a voice that failed
// to load keeps what was read before the failure and must not be used.
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_HMM_VOICE_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_HMM_VOICE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/hmm/core/dynamic_window.h"
#include "speech/sonel/engine/hmm/core/gv_model.h"
#include "speech/sonel/engine/hmm/core/regression_class_mapping.h"
#include "speech/sonel/engine/hmm/core/types.h"
#include "speech/sonel/engine/hmm/core/vocoder_prerequisite_data.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class LinguisticUtterance;
class SpeechMorphingTransform;
struct SynthesisOutput;
class SynthesisState;
class TreeMap;

namespace hmm {

class HmmVoice {
 public:
  // Compression 0, voice type 0, zero signal parameters, no streams,
  // windows or GV models, empty mapping, checksum 0, owning.
  HmmVoice();
  HmmVoice(const HmmVoice&) = delete;
  HmmVoice& operator=(const HmmVoice&) = delete;
  // Deletes the vocoder data and, when owning, the windows and GV models.
  virtual ~HmmVoice();

  // Reads a whole voice file positioned after the voice header line.
  virtual bool Load(tts::FileResource* file, TreeMap* config) = 0;
  // Writes a whole voice file, voice header line included.
  virtual bool Save(tts::FileResource* file) const = 0;
  // Synthesizes one utterance at once into `output`.
  virtual bool Synthesize(TreeMap* config, bool flag, SynthesisOutput* output) = 0;
  // Prepares buffered synthesis of one utterance; the state belongs to the
  // caller; null on failure.
  virtual SynthesisState* CreateSynthesisState(TreeMap* config,
                                               const SpeechMorphingTransform* transform,
                                               LinguisticUtterance* utterance) = 0;
  // As CreateSynthesisState, with the F0 of the units' prosody as whole
  // synthesis with its copycat flag set gives it (durations follow the
  // units in both). Voices without that F0 path prepare as above.
  virtual SynthesisState* CreateCopycatSynthesisState(TreeMap* config,
                                                      const SpeechMorphingTransform* transform,
                                                      LinguisticUtterance* utterance) {
    return CreateSynthesisState(config, transform, utterance);
  }
  // Fills up to `size` samples of `buffer` from `state`; the samples
  // written.
  virtual int GenerateBuffer(SynthesisOutput* output, int16_t* buffer, unsigned size,
                             SynthesisState* state) = 0;
  // Makes this voice a compressed copy of a standard voice.
  virtual bool CompressFrom(const HmmVoice& source) = 0;
  // Compares every field of this class (see the source for the order and
  // messages); only windows and GV models use the tolerance. The
  // specialized voices compare their trees and pools after this.
  virtual bool IsEquivalent(const HmmVoice& other, float tolerance) const;
  // The dimension of the mel-cepstrum pool minus one.
  virtual int GetCepstralOrder() const = 0;

  // COMPRESSION, CHECKSUM, DESCRIPTION and TIMESTAMP when present, the DSP
  // section, then InitModelTypes.
  bool LoadHeader(tts::FileResource* file);
  bool LoadDspParams(tts::FileResource* file);
  // COMPRESSION, CHECKSUM and the DSP section.
  bool SaveHeader(tts::FileResource* file) const;
  // WINDOW-COEFFS: one window text per stream other than dur and
  // supra_segmental.
  bool LoadDynamicWindows(tts::FileResource* file);
  // False, writing nothing more, when a stream has no window.
  bool SaveDynamicWindows(tts::FileResource* file) const;
  // The optional GLOBAL-VARIANCE section: one model per stream other than
  // dur.
  bool LoadGlobalVariance(tts::FileResource* file);
  // Writes nothing for a voice without GV models; false (writing nothing)
  // for a voice whose GV models cover only some of its non-duration
  // streams, which could not be read back.
  bool SaveGlobalVariance(tts::FileResource* file) const;
  // The optional REGRESSION-CLASS-MAP section. *token receives the token
  // after the section, or the one read in its place.
  bool LoadRegressionClassMapping(tts::FileResource* file, std::string* token);
  // Writes nothing for an empty mapping.
  bool SaveRegressionClassMapping(tts::FileResource* file) const;

  // Rebuilds the streams and their flags from the voice type.
  void InitModelTypes();

  // Takes the other voice's header fields, streams and flags, shares its
  // windows and GV models (this voice then owns none, and the other voice
  // must outlive it) and copies its mapping. The vocoder data are not copied.
  // A copy only reads its sections: it must not load or set windows or GV
  // models, which it would not free.
  bool Copy(const HmmVoice& other);
  // Copy, but with copies of the other voice's windows and GV models, which
  // this voice then owns: the other voice may be destroyed first.
  bool CopyOwning(const HmmVoice& other);

  // True when the file's voice header line names an HMM or compressed HMM
  // voice.
  static bool IsValid(tts::FileResource* file);
  // Opens `path`, reads its voice header line and then the voice.
  bool Load(const std::string& path);

  CompressionType compression_type() const { return compression_type_; }
  int voice_type() const { return voice_type_; }
  uint32_t sample_rate() const { return sample_rate_; }
  uint32_t frame_period() const { return frame_period_; }
  float frequency_warping() const { return frequency_warping_; }
  uint32_t gamma_stage() const { return gamma_stage_; }
  uint32_t checksum() const { return checksum_; }
  const std::vector<ModelType>& model_types() const { return model_types_; }
  bool has_mixed_excitation() const { return has_mixed_excitation_; }
  bool has_supra_segmental() const { return has_supra_segmental_; }
  bool is_f0_gtd() const { return is_f0_gtd_; }
  bool owns_data() const { return owns_data_; }
  // The window or GV model of a stream; null when there is none.
  const DynamicWindow* dynamic_window(ModelType type) const;
  const gv::Model* gv_model(ModelType type) const;
  const RegressionClassMapping& regression_class_mapping() const {
    return regression_class_mapping_;
  }
  RegressionClassMapping* mutable_regression_class_mapping() {
    return &regression_class_mapping_;
  }
  VocoderPrerequisiteData* vocoder_data() const { return vocoder_data_; }

  void set_voice_type(int voice_type) { voice_type_ = voice_type; }
  void set_sample_rate(uint32_t rate) { sample_rate_ = rate; }
  void set_frame_period(uint32_t period) { frame_period_ = period; }
  void set_frequency_warping(float warping) { frequency_warping_ = warping; }
  void set_gamma_stage(uint32_t stage) { gamma_stage_ = stage; }
  void set_checksum(uint32_t checksum) { checksum_ = checksum; }
  // Stores a window or GV model of an owning voice (replacing and deleting
  // an earlier one); the voice takes ownership.
  void SetDynamicWindow(ModelType type, DynamicWindow* window);
  void SetGvModel(ModelType type, gv::Model* model);
  // Replaces (and deletes) the vocoder data.
  void set_vocoder_data(VocoderPrerequisiteData* data);

 protected:
  void set_compression_type(CompressionType type) { compression_type_ = type; }

 private:
  void ClearMaps();

  CompressionType compression_type_ = kCompressionStandard;
  int voice_type_ = 0;
  uint32_t sample_rate_ = 0;
  uint32_t frame_period_ = 0;
  float frequency_warping_ = 0;
  uint32_t gamma_stage_ = 0;
  std::map<ModelType, const DynamicWindow*> dynamic_windows_;
  std::map<ModelType, const gv::Model*> gv_models_;
  RegressionClassMapping regression_class_mapping_;
  std::vector<ModelType> model_types_;
  uint32_t checksum_ = 0;
  bool has_mixed_excitation_ = false;
  bool has_supra_segmental_ = false;
  bool is_f0_gtd_ = false;
  bool owns_data_ = true;
  VocoderPrerequisiteData* vocoder_data_ = nullptr;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_HMM_VOICE_H_
