// SpecializedHmmVoiceBase<Traits>: what the full and the embedded voice
// classes of one storage kind share: the decision-tree registry and the
// pool set of the traits, and the whole voice file:
//
//   VELARTO-VOICE<2 or 3>\r\n
//   <TRESK-HMM-VOICE>
//   header and <DSP> ... </DSP>      (HmmVoice::LoadHeader)
//   trees                            (TREES text, or the compact encoding)
//   <MODELS> pool block </MODELS>
//   <WINDOW-COEFFS> ... [GLOBAL-VARIANCE] [REGRESSION-CLASS-MAP]
//   </TRESK-HMM-VOICE>
//
// Besides the file's own rules a load refuses voices the synthesizers
// cannot use safely: a state count other than 3 or 5, and a tree leaf whose
// pdf index is not within 1 .. the pdf count of its state's pool. A failed
// load logs why at ERROR; the voice must then be discarded.
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_SPECIALIZED_HMM_VOICE_BASE_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_SPECIALIZED_HMM_VOICE_BASE_H_

#include <string>

#include "speech/sonel/engine/hmm/core/hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_voice_traits.h"

namespace speech {
namespace sonel {
namespace hmm {

template <typename Traits>
class SpecializedHmmVoiceBase : public HmmVoice {
 public:
  typedef typename Traits::Trees Trees;
  typedef typename Traits::Pools Pools;

  // The traits' compression type, empty trees and pools.
  SpecializedHmmVoiceBase();

  // Reads the file positioned on its "<TRESK-HMM-VOICE>" line (after the
  // voice header line). `config` is not used. A memory-mapped file must
  // outlive a compressed voice, which refers into it.
  bool Load(tts::FileResource* file, TreeMap* config) override;
  // Writes the whole file, voice header line included.
  bool Save(tts::FileResource* file) const override;
  // The base comparison, then the pools within `tolerance`; the trees are
  // not compared. False for a voice of another class.
  bool IsEquivalent(const HmmVoice& other, float tolerance) const override;
  // The cepstral pool's dimension minus one.
  int GetCepstralOrder() const override;

  // Synthesis is not available in this build: these log why and fail.
  bool Synthesize(TreeMap* config, bool flag, SynthesisOutput* output) override;
  SynthesisState* CreateSynthesisState(TreeMap* config, const SpeechMorphingTransform* transform,
                                       LinguisticUtterance* utterance) override;
  int GenerateBuffer(SynthesisOutput* output, int16_t* buffer, unsigned size,
                     SynthesisState* state) override;

  const Trees& trees() const { return trees_; }
  Trees* mutable_trees() { return &trees_; }
  const Pools& pools() const { return pools_; }
  Pools* mutable_pools() { return &pools_; }

  // The checks Load makes after reading the sections: state count, leaf
  // pdf indices, sample rate, frame period and warping factor. For voices
  // built in memory (converters, tests).
  bool CheckModels() const;

 protected:
  // Whether this is an embedded voice class (it changes a few log texts).
  virtual bool is_embedded() const = 0;
  // Makes the vocoder tables of the voice.
  bool InitializePrerequisiteData();

  Trees trees_;
  Pools pools_;
};

extern template class SpecializedHmmVoiceBase<StandardHmmVoiceTraits>;
extern template class SpecializedHmmVoiceBase<QuantizedHmmVoiceTraits<unsigned short>>;
extern template class SpecializedHmmVoiceBase<QuantizedHmmVoiceTraits<unsigned char>>;
extern template class SpecializedHmmVoiceBase<BinaryHmmVoiceTraits>;

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_SPECIALIZED_HMM_VOICE_BASE_H_
