// voicemod::VoiceModificationInterface: turns the voice-modification markup
// of an engine-core utterance into per-unit factor tracks, once per
// utterance after unit selection chose its path and before any audio is
// made.
//
// Input: the words' "voicemod" and "voicemod_command" maps (levels
// "phrase", "word", "syllable.<i>", "phoneme.<i>", as the markup converter
// writes them), each specification item's selected unit under the path key
// (its frame positions through the audio collection, its "val_f0_*"), and
// the "voicemod" parameters of the engine merged with the sentence's own.
// Output, written into the utterance: "duration" on every phrase, word,
// syllable and phoneme; on every specification item "val_duration_left",
// "val_duration_right", "end_point", the "voicemod_command" map ("mute",
// "pause_duration" "left"/"right", merged "command" maps) and, under
// "voicemod_factors", one float vector per factor ("f0", "dur", "power",
// "jitter", "shimmer", "secpulse") sampled every 5 ms over the unit.
//
// Factors: explicit values ({v} or (relative time, value) pairs per item),
// random variations ("random_" + factor: a level), prosody models
// ("model_f0_mean", "model_f0_CopyCat", "model_dur_mean", ... : factors so
// that the modified prosody follows a target). A "piecewiselinear" f0 model
// needs a piecewise-linear regression that this build does not provide
// (sigmod::PiecewiseLinearRegressionEstimationSecure fails), so such a
// model always fails and is skipped like any failed model.
//
// Speaking rate: a span's "words_per_minute" w against the nominal
// "words_per_minute" W of the parameters becomes the span's "dur" factor
// W / w, so that a faster rate (w > W) shortens the speech: "dur" above 1
// means longer, here as in PSOLA and the duration model.
//
// Failures are soft: logged and reported as false, and the caller then
// synthesises without modification. A specification item without its path
// map, or an item without "duration" when one is needed, fails the
// utterance's modification this way. With "output_diagnostics" set the
// streams are logged and the label dumps (which write nothing here) are
// tried, but their failure never stops the compilation.
//
// Random draws use a generator held by the interface (the lrand48
// arithmetic), seeded with 814 on construction and with the utterance's own
// seed when it asks for random alternatives: the same markup always draws
// the same variation, whatever else runs in the process.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_VOICE_MODIFICATION_INTERFACE_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_VOICE_MODIFICATION_INTERFACE_H_

#include <map>
#include <string>
#include <vector>

#include "speech/sonel/engine/dsp/core/interpolator.h"
#include "speech/sonel/engine/dsp/core/rand48.h"

namespace speech {
namespace sonel {

class AudioCollection;
class LinguisticItem;
class LinguisticStream;
class LinguisticUtterance;
class TreeMap;

namespace voicemod {

// Factor name -> values (a track of the frame count, or knot values/times).
typedef std::map<std::string, std::vector<float>> FactorMap;

// Knots of explicit factors: values and times per key.
struct Modifications {
  FactorMap factor;
  FactorMap time;
};

class VoiceModificationInterface {
 public:
  static const char kVoicemod[];
  static const char kVoicemodCommand[];
  static constexpr float kFactorSamplingStep = 0.005f;
  static constexpr float kMinAcceptablePitch = 50.0f;
  static constexpr float kMaxAcceptablePitch = 400.0f;
  static constexpr float kEpsilon = 1e-05f;

  VoiceModificationInterface();

  // True when factor tracks were written into the specification items;
  // false when the utterance asks for no modification or on any failure.
  // `audio` (not owned) gives the units' frame positions and the rate;
  // `path` is the key of each specification item's selected unit (the item
  // itself when empty). The sentence controls of `utt` receive the merged
  // "voicemod" parameters.
  bool CheckAndInitialize(const AudioCollection* audio, const std::string& path,
                          const TreeMap& params, LinguisticUtterance* utt);
  // Whether CheckAndInitialize might modify `utt`, and so read every
  // item's unit first: some phrase, word, syllable or phoneme carries
  // "voicemod", or the "voicemod" parameters (of `params` or of the
  // utterance) ask for diagnostics. False means it certainly will not.
  static bool MayModify(const TreeMap& params, const LinguisticUtterance& utt);
  // Merges the "joint_smoothing" parameters; whether prosodic or spectral
  // joint smoothing is asked for (false when neither side has them).
  bool CheckAndInitializeJointSmoothing(const TreeMap& params, LinguisticUtterance* utt);
  int get_number_of_frames() const { return static_cast<int>(pitch_.size()); }
  int random_seed() const { return random_seed_; }
  // The measured f0 every 5 ms (0 where unvoiced).
  const std::vector<float>& source_pitch() const { return pitch_; }

  // 1 for "f0", "dur", "power" (and their "random_" forms) and unknown
  // names; 0 for "secpulse", "jitter", "shimmer" (and "random_" forms).
  static float GetNeutralFactorValue(const std::string& name);
  // Per factor of `source` (a leading "random_" dropped): copied into
  // `target` when absent there, else added ("jitter", "shimmer",
  // "secpulse") or multiplied element by element.
  static void ModulateModificationFactors(const FactorMap& source, FactorMap* target);
  // A level's draw: 1 + (k - N) scale for a random k in 0 .. 2N + 1 (N the
  // rounded level), as decibels (10^(v/20)) or clamped to [0.2, 3].
  float RandomProsodyFormula(float level, float scale, bool decibel);
  // Clamps and compands the tracks by the "constrains" parameters.
  void ConstrainModificationFactors(FactorMap* factors) const;

 private:
  typedef sigmod::InterpolatorBase<float, sigmod::InterpolatorLinear<float>> Linear;

  bool Validate(const LinguisticUtterance& utt) const;
  TreeMap* MergeLocalParametersWithGlobalParameters(const TreeMap& global, const std::string& key,
                                                    TreeMap* local) const;
  bool IntroduceHigherLevelCommandsToUtterance(LinguisticUtterance* utt);
  bool PropagateMuteCommandsToSpecification(LinguisticUtterance* utt) const;
  bool PropagatePauseCommandsToSpecification(LinguisticUtterance* utt) const;
  bool IntroduceDurationsToSpecification(LinguisticStream* specs) const;
  bool IntroduceDurationsToUtterance(LinguisticUtterance* utt) const;
  bool ValidateDurationsInStream(const LinguisticStream& stream, const char* level) const;
  bool EstimateSourceProsody(const LinguisticStream& specs);
  bool SanityCheckSourceProsody() const;
  // The map of a specification item's selected unit (null when absent).
  const TreeMap* UnitMap(const LinguisticItem& spec) const;

  // Factor compilation.
  bool CompileVoiceModificationFactorsToSpecification(LinguisticUtterance* utt);
  bool TranslateAdvancedVoicemodInstructions(LinguisticStream* stream) const;
  bool PropagateCommandsToSpecificationStream(LinguisticStream* stream) const;
  bool PropagateSpansToPhonemeStream(LinguisticStream* stream) const;
  bool CollectSpansFromPhonemeStream(const LinguisticStream& phonemes, TreeMap* spans) const;
  bool ProcessAndUpdateModelFactorsFromSpan(TreeMap* spans, FactorMap* modulated);
  bool ProcessAndUpdateModelFactorsFromStream(const LinguisticStream& stream, const char* level,
                                              FactorMap* modulated);
  bool UpdateModificationsFromModel(const std::string& key, const std::vector<float>& params,
                                    FactorMap* modulated);
  bool EstimateModificationFactorsFromModel(const std::string& factor, const std::string& type,
                                            const std::vector<float>& params,
                                            std::vector<float>* track);
  bool ComputePitchModel(const std::string& type, const std::vector<float>& params, int* start,
                         int* end, std::vector<float>* source, std::vector<float>* source_model,
                         std::vector<float>* target_model);
  bool ComputeDurationModel(const std::string& type, const std::vector<float>& params,
                            int* start, int* end, std::vector<float>* source,
                            std::vector<float>* source_model,
                            std::vector<float>* target_model) const;
  bool PitchTargetTimes(const std::vector<float>& params, size_t pairs, bool phoneme_addressing,
                        std::vector<float>* times, std::vector<float>* log_f0) ;
  float ConvertPhonemeToUniformRelativeTime(float position);
  bool ExtractModificationFactors(const LinguisticStream& stream, Modifications* out);
  bool SetRandomFactor(const std::string& key, const std::vector<float>& params,
                       std::vector<float>* values);
  bool InterpolateModificationFactors(const Modifications& modifications, bool voicemod_policy,
                                      FactorMap* out) const;
  bool PropagateModificationFactorsToSpecificationStream(const FactorMap& factors, float step,
                                                         LinguisticStream* specs) const;

  std::string path_;
  const AudioCollection* audio_ = nullptr;
  TreeMap* voicemod_params_ = nullptr;
  TreeMap* joint_smoothing_params_ = nullptr;
  bool diagnostics_ = false;
  int random_seed_ = 814;
  Rand48 random_{814};
  // Measured prosody of the utterance.
  std::vector<float> time_in_seconds_;
  std::vector<float> time_in_phonemes_;
  Linear seconds_to_phonemes_;
  Linear phonemes_to_seconds_;
  std::vector<float> pitch_;
  float total_duration_ = 0;
  float start_time_ = 0;
  float mid_time_ = 0;
  float end_time_ = 0;
};

// Moves the words' `key` maps to their phrase, the word, its syllables or
// its phonemes; a word whose map is emptied loses the key.
void VoiceModSetFromWordLevel(const std::string& key, LinguisticUtterance* utt);
// Merges `source` into the `key` map of `first` (no `last`), or entry
// "<i>" of `source` into the i-th item from `first` to `last`.
void VoiceModCopyToItem(const std::string& key, const TreeMap& source, LinguisticItem* first,
                        LinguisticItem* last);

}  // namespace voicemod
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_VOICE_MODIFICATION_INTERFACE_H_
