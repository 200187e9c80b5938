// The concrete unit-selection voices: FlexibleUnitSelectionVoice, the
// build-time voice over the four flexible blocks (tagged text, voice type
// ASCII), and FastUnitSelectionVoice<DVoiceTraits or DIVoiceTraits>, the
// synthesis voices over a MappedVoice (voice type memory mapped).
//
// Working data of a request, on every specification item of the
// utterance: FastifyUtterance stores under "fast_mf" the voice's target
// features filled from the item's "mf" features (a model record of the
// set; the flexible voice's ManhattanTargetFeaturesFlexible);
// DefastifyUtterance frees it and the target costs' "model_scores",
// "model_scores_diag" and "unit_scores" entries, and forgets
// "dynamic_unit". "dynamic_unit" belongs to whoever set it on the item (a
// search that makes a unit keeps and frees it); the voice only removes the
// entry, it never frees the unit.
//
// "unit_exclude" in the configuration ("3 17", unit ids separated by
// blanks) marks units the search leaves out; ids past the unit table are
// refused with a WARNING.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_UNIT_SELECTION_VOICES_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_UNIT_SELECTION_VOICES_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/unit_selection/core/phon_pos.h"
#include "speech/sonel/engine/unit_selection/core/unit_selection_voice.h"
#include "speech/sonel/engine/unit_selection/cost_functions/mapped_voice.h"

namespace speech {
namespace sonel {

class LinguisticItem;
struct TargetWeightsModel;

class FlexibleUnitSelectionVoice : public UnitSelectionVoice {
 public:
  FlexibleUnitSelectionVoice() : UnitSelectionVoice(voiceinfo::ASCII) {}

  // The header line of type 0, then the four blocks.
  bool Save(tts::FileResource* file) const override;
  // The mapped order: the header line of type 0, the base-type, model and
  // unit blocks, then the voice data's mapped form. The build-time data has
  // none ("No memory-mapped operations on flexible data"), so both end
  // false; the load first needs a directly addressable file ("Attempting
  // memory mapped void load from non memory mapped resource").
  bool SaveMemoryMapped(tts::FileResource* file) const override;
  bool LoadMemoryMapped(tts::FileResource* file) override;
  // The four blocks (the caller has read the header line). Recording names
  // resolve through the voice data's composite audio, which the caller
  // attaches first (blocks()->data.set_audio_collection).
  bool LoadStreamed(tts::FileResource* file) override;
  bool Init(const TreeMap& config, const LinguisticAttributes& attributes) override;
  // A copy of every block of `flexible` (a FlexibleUnitSelectionVoice).
  bool FromFlexible(const UnitSelectionVoice* flexible) override;
  std::vector<int> GetUnitsInFile(unsigned file_index) const override;
  // "fast_mf" is a ManhattanTargetFeaturesFlexible: a copy of the item's
  // "mf" map with its name and phone positions. A specification without
  // "mf" or without a name in it leaves the utterance unfastified: false
  // after an ERROR line.
  bool FastifyUtterance(LinguisticUtterance* utterance,
                        const LinguisticAttributes* attributes) const override;
  void DefastifyUtterance(LinguisticUtterance* utterance) const override;
  // Units carry their recording's name from the voice data's file names.
  std::string GetDebugString(int kind, unsigned row) const override;

  FlexibleVoiceBlocks* blocks() { return &blocks_; }
  const FlexibleVoiceBlocks& blocks() const { return blocks_; }

 private:
  // The voice data's mapped form is not const.
  mutable FlexibleVoiceBlocks blocks_;
};

template <typename Traits>
class FastUnitSelectionVoice : public UnitSelectionVoice {
 public:
  FastUnitSelectionVoice() : UnitSelectionVoice(voiceinfo::MEMORY_MAPPED) {}

  // Not streamed: the header line, then false.
  bool Save(tts::FileResource* file) const override;
  // The whole voice file, header line first.
  bool SaveMemoryMapped(tts::FileResource* file) const override;
  bool LoadStreamed(tts::FileResource* file) override;
  // The sections after the header line, which the caller has read
  // (VoiceInfo::Load); the file must outlive the voice.
  bool LoadMemoryMapped(tts::FileResource* file) override;
  // Initialize(config), the voice data's Init and the "unit_exclude" edits.
  bool Init(const TreeMap& config, const LinguisticAttributes& attributes) override;
  // Converts the records of `flexible` (a FlexibleUnitSelectionVoice),
  // its model features read through its attributes.
  bool FromFlexible(const UnitSelectionVoice* flexible) override;
  std::vector<int> GetUnitsInFile(unsigned file_index) const override;
  bool FastifyUtterance(LinguisticUtterance* utterance,
                        const LinguisticAttributes* attributes) const override;
  void DefastifyUtterance(LinguisticUtterance* utterance) const override;
  // DefastifyUtterance's work on one item but "dynamic_unit": for a search
  // done with the item before the utterance is.
  void ReleaseWorkingData(LinguisticItem* item) const;
  // A model's "desc" holds its coded features and phone positions, read
  // through the voice's attributes.
  std::string GetDebugString(int kind, unsigned row) const override;

  // Sets the excluded units from "unit_exclude".
  void ApplyDatabaseEdits(const TreeMap& config);
  const std::vector<bool>& excluded_units() const { return excluded_; }
  const MappedVoice<Traits>& records() const { return voice_; }

 private:
  // Saving may compute the DI table.
  mutable MappedVoice<Traits> voice_;
  std::vector<bool> excluded_;
};

// The Manhattan target costs of a synthesis voice (what the generic
// Manhattan driver calls per candidate): the weights its voice
// data read at Init, the model record of the target item ("fast_mf",
// required) against a candidate's, and a unit's record against the item's
// unit features.
template <typename Traits>
class SetManhattanTargetCost {
 public:
  // Both must outlive this object.
  SetManhattanTargetCost(const FastUnitSelectionVoice<Traits>* voice, const TreeMap* config);

  // -1 after "Feature 'fast_mf' not defined!" when the item was not
  // fastified.
  float SingleModelTargetCost(const LinguisticItem& target,
                              const typename Traits::ModelRecord& candidate,
                              TreeMap* diagnostics) const;
  // The model record of the target item ("fast_mf"): what
  // SingleModelTargetCost compares, for a caller that scores many
  // candidates of one item (ModelTargetCostOfTarget with model_weights()).
  // Null when SingleModelTargetCost would give -1 (and after the same log).
  const typename Traits::ModelRecord* TargetModelRecord(const LinguisticItem& target) const;
  const TargetWeightsModel& model_weights() const;
  float UnitTargetCost(const TreeMap& uf, const typename Traits::UnitRecord& candidate,
                       TreeMap* diagnostics) const;
  const std::string& first_base_type_name() const { return first_base_type_name_; }

 private:
  const FastUnitSelectionVoice<Traits>* voice_;
  const TreeMap* config_;
  std::string first_base_type_name_;
};

typedef FastUnitSelectionVoice<DVoiceTraits> DUnitSelectionVoice;
typedef FastUnitSelectionVoice<DIVoiceTraits> DIUnitSelectionVoice;
extern template class FastUnitSelectionVoice<DVoiceTraits>;
extern template class FastUnitSelectionVoice<DIVoiceTraits>;
typedef SetManhattanTargetCost<DVoiceTraits> ManhattanTargetCostD;
typedef SetManhattanTargetCost<DIVoiceTraits> ManhattanTargetCostDI;
extern template class SetManhattanTargetCost<DVoiceTraits>;
extern template class SetManhattanTargetCost<DIVoiceTraits>;

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_UNIT_SELECTION_VOICES_H_
