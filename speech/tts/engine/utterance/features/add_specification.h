// AddSpecification: turns the phonemes of an utterance into a specification
// stream and computes the linguistic features of every specification.
//
// Phone mode makes one specification per phoneme, diphone mode one per pair
// of adjacent phonemes (hung under the right phoneme, named "left-right";
// the first phoneme gets none). Each phoneme's child links point to its
// specification. With timing, each specification gets start (and, for
// diphones, mid) and end times from the phoneme times; with trimming as
// well, at most 0.1 s of a leading or trailing "sil" is kept. Features come
// from the owned FeatureSet through the owned LinguisticFeatures.
//
// A structure that fails the integrity check, or whose chosen stream already
// holds specifications, is refused before anything is added. Every failure
// logs an ERROR line and returns false. After Setup the object is only read:
// pipelines may share it, each utterance used by one thread.
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_ADD_SPECIFICATION_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_ADD_SPECIFICATION_H_

#include <memory>

#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/utterance/features.pb.h"
#include "speech/tts/engine/utterance/features/linguistic_features.h"
#include "speech/tts/engine/utterance/specification.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class AddSpecification {
 public:
  AddSpecification();
  ~AddSpecification();
  AddSpecification(const AddSpecification&) = delete;
  AddSpecification& operator=(const AddSpecification&) = delete;

  // Keeps a copy of `feature_set` and sets a new feature calculator up from
  // the phonology's definitions; returns the calculator's verdict.
  bool Setup(const Phonology& phonology, const FeatureSet& feature_set);

  // AddSpecificationStream, then CalculateFeatures for every specification
  // of the new stream in order; false at the first failure.
  bool Run(Utterance* utt, Specification::Type specification_type,
           bool use_central_state_mid) const;

  // Builds the stream of `specification_type` (which must be empty) from the
  // phonemes. `use_central_state_mid` chooses the diphone boundary inside a
  // phoneme from its aligner state boundaries (timing in diphone mode only).
  bool AddSpecificationStream(Utterance* utt,
                              Specification::Type specification_type,
                              bool use_central_state_mid) const;

  // Appends the features of specification `spec_index` of the stream to its
  // `feature_data`.
  bool CalculateFeatures(Utterance* utt, Specification::Type specification_type,
                         int spec_index) const;

  bool diphone_mode() const { return diphone_mode_; }
  void set_diphone_mode(bool value) { diphone_mode_ = value; }
  bool add_timing() const { return add_timing_; }
  void set_add_timing(bool value) { add_timing_ = value; }
  bool trim_silence() const { return trim_silence_; }
  void set_trim_silence(bool value) { trim_silence_ = value; }

 private:
  std::unique_ptr<LinguisticFeatures> linguistic_features_;
  std::unique_ptr<FeatureSet> feature_set_;
  bool diphone_mode_ = false;
  bool add_timing_ = false;
  bool trim_silence_ = false;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_ADD_SPECIFICATION_H_
