// speech::sonel::AddSpecification: gives a module-system utterance its
// specification stream, one target per phoneme or, in diphone mode, one per
// pair of adjacent phonemes (named "left-right", hung under the right
// phoneme; the first phoneme gets none), and fills every specification's
// feature data `f` with the features of the feature set.
//
//   AddSpecification step;
//   step.set_diphone_mode(feature_set.unit_type() == tts::FeatureSet::DIPHONE);
//   if (!step.Setup(phonology, feature_set)) ...
//   if (!step.Run(&utterance, false)) ...
//
// With add_times each specification also gets times from its phonemes
// (diphone boundaries from DiphoneBoundaryCalculator); with trim_silences
// as well, a leading or trailing silence keeps at most 0.1 s. Nothing in
// the engine turns these two on: its specifications are untimed.
//
// This is the step the module-system specification stage drives; the file
// installs it (and the module-system HMM labeller) through the hooks of
// sonel2_specification_hooks.h. Failures log one line through the
// engine-core logger and return false; specifications appended before a
// failure stay. After Setup the object is only read.
#ifndef SPEECH_SONEL2_MODULES_ADD_SPECIFICATION_ADD_SPECIFICATION_H_
#define SPEECH_SONEL2_MODULES_ADD_SPECIFICATION_ADD_SPECIFICATION_H_

#include <memory>

#include "speech/sonel2/arch/linguistic_features.h"
#include "speech/sonel2/arch/utterance.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/specification/sonel2_specification_hooks.h"
#include "speech/tts/engine/utterance/features.pb.h"

namespace speech {
namespace sonel {

class AddSpecification : public tts::Sonel2SpecificationAdder {
 public:
  // An empty feature set; every flag false.
  AddSpecification();
  ~AddSpecification() override;
  AddSpecification(const AddSpecification&) = delete;
  AddSpecification& operator=(const AddSpecification&) = delete;

  // Keeps a copy of `feature_set`; the calculator's verdict on the
  // phonology's definitions.
  bool Setup(const tts::Phonology& phonology, const tts::FeatureSet& feature_set) override;

  // Refuses an utterance that fails its integrity check or already has
  // specifications ("Found an existing Specification stream."), then adds
  // the stream and its feature data. `aligner_flag` makes the diphone
  // boundaries come from the aligner's state boundaries (add_times only).
  bool Run(Utterance* utterance, bool aligner_flag) const override;

  bool diphone() const { return diphone_; }
  void set_diphone_mode(bool diphone) override { diphone_ = diphone; }
  bool add_times() const { return add_times_; }
  void set_add_times(bool value) { add_times_ = value; }
  bool trim_silences() const { return trim_silences_; }
  void set_trim_silences(bool value) { trim_silences_ = value; }

 private:
  // Step 3 or 4 of Run: the specifications with their links and times.
  void AddPhones(UtteranceP* proto) const;
  bool AddDiphones(UtteranceP* proto, bool aligner_flag) const;

  LinguisticFeatures features_;
  tts::FeatureSet feature_set_;
  bool diphone_ = false;
  bool add_times_ = false;
  bool trim_silences_ = false;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_ADD_SPECIFICATION_ADD_SPECIFICATION_H_
