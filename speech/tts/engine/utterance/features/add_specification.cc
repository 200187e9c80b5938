/*
 * Builds a stream of specifications from an utterance's phonemes, links the two in both directions
 * and fills in times and features. Run has AddSpecificationStream append every unit first and only
 * then calls CalculateFeatures index by index, so the whole stream exists when the first feature
 * is computed. Setup must come before Run, since the feature step needs the calculator and feature
 * set made there. A failure after the first append leaves the units added so far in the utterance.
 */
#include "speech/tts/engine/utterance/features/add_specification.h"

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/ling_arch/diphone_boundary_calculator.h"
#include "speech/tts/engine/utterance/features/phrase_counts.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

// How much of a leading or trailing silence a unit keeps when trimming.
constexpr float kKeptSilence = 0.1f;

// Logs the failed condition the way soft checks do and returns false.
bool Refuse(const char* condition) {
  // The text is written out by the caller, not made from the condition, so both must be edited
  // together; the tests search the log for these exact strings.
  LOG(ERROR) << "Error: !(" << condition << ")";
  compat::BreakpointOnError();
  return false;
}

// First and last are the same index because a phoneme gets at most one unit from a run. A later
// run for another stream type overwrites them.
void SetChildren(Phoneme* phoneme, int32_t spec_index) {
  phoneme->mutable_links()->set_first_child(spec_index);
  phoneme->mutable_links()->set_last_child(spec_index);
}

bool DiphoneBoundary(const Phoneme& phoneme, bool use_central_state_mid,
                     float* boundary) {
  return sonel::DiphoneBoundaryCalculator::Run(
      phoneme.start(), phoneme.end(), use_central_state_mid,
      phoneme.aligner_state_boundaries(), boundary);
}

}  // namespace

AddSpecification::AddSpecification() = default;
AddSpecification::~AddSpecification() = default;

bool AddSpecification::Setup(const Phonology& phonology,
                             const FeatureSet& feature_set) {
  // The copy lets the caller's feature set go away afterwards. A second call replaces both
  // members.
  feature_set_.reset(new FeatureSet(feature_set));
  linguistic_features_.reset(new LinguisticFeatures);
  return linguistic_features_->Setup(phonology.definitions());
}

bool AddSpecification::Run(Utterance* utt,
                           Specification::Type specification_type,
                           bool use_central_state_mid) const {
  if (!AddSpecificationStream(utt, specification_type, use_central_state_mid)) {
    return Refuse(
        "AddSpecificationStream(utt, specification_type, "
        "use_central_state_mid)");
  }
  // Counted once the stream is complete. If it stayed empty, as for a single phoneme in diphone
  // mode, the loop does nothing and Run succeeds.
  const int size = SpecificationHelper(*utt, specification_type).Size();
  for (int i = 0; i < size; ++i) {
    if (!CalculateFeatures(utt, specification_type, i)) {
      return Refuse("CalculateFeatures(utt, specification_type, i)");
    }
  }
  return true;
}

bool AddSpecification::AddSpecificationStream(
    Utterance* utt, Specification::Type specification_type,
    bool use_central_state_mid) const {
  if (utt == nullptr) {
    LOG(ERROR) << "No utterance to add specifications to";
    return false;
  }
  LinguisticStructure* structure = utt->mutable_linguistic();
  LinguisticStructureHelper helper(structure);
  if (!helper.CheckIntegrity()) return Refuse("helper.CheckIntegrity()");
  SpecificationHelper spec_helper(utt, specification_type);
  if (!spec_helper.ok()) return Refuse("spec_helper.ok()");
  // The child links below are set from the loop counter, which equals a unit's index only if the
  // stream starts out empty.
  if (!spec_helper.Empty()) return Refuse("spec_helper.Empty()");

  auto* phonemes = structure->mutable_phonemes();
  const int32_t n = phonemes->size();
  if (!diphone_mode_) {
    for (int32_t i = 0; i < n; ++i) {
      Phoneme* phoneme = phonemes->Mutable(i);
      Specification* spec = spec_helper.AppendWithoutLinks();
      spec->set_name(phoneme->name());
      SetParent(spec, i);
      SetChildren(phoneme, i);
      // Without timing voice_building is never touched and so stays absent from the message.
      if (!add_timing_) continue;
      TimingInfo* timing = spec->mutable_voice_building()->mutable_timing();
      timing->set_start_seconds(phoneme->start());
      timing->set_end_seconds(phoneme->end());
      // The side next to the speech is kept: a first silence from 0 to 0.5 becomes 0.4 to 0.5, a
      // last one from 0.7 to 1.2 becomes 0.7 to 0.8. Silences between other phonemes keep their
      // times.
      if (trim_silence_ && IsSilPhoneme(*phoneme) &&
          timing->end_seconds() - timing->start_seconds() > kKeptSilence) {
        if (i == 0) {
          timing->set_start_seconds(timing->end_seconds() - kKeptSilence);
        } else if (i == n - 1) {
          timing->set_end_seconds(timing->start_seconds() + kKeptSilence);
        }
      }
    }
    return true;
  }

  // Diphone mode: a single phoneme (or none) makes no unit.
  if (n < 2) return true;
  // Carried from pair to pair, so that each diphone starts exactly where the one before it ended.
  float previous_boundary = 0.0f;
  float previous_mid = 0.0f;
  if (add_timing_) {
    // The loop computes the boundary of the right phoneme only, so the first phoneme's has to be
    // found here.
    if (!DiphoneBoundary(phonemes->Get(0), use_central_state_mid,
                         &previous_boundary)) {
      return false;
    }
    previous_mid = phonemes->Get(0).end();
  }
  // The pair of phonemes i - 1 and i makes unit i - 1. For sil h i sil, units 0, 1 and 2 hang
  // under phonemes 1, 2 and 3.
  for (int32_t i = 1; i < n; ++i) {
    const Phoneme& left = phonemes->Get(i - 1);
    Phoneme* right = phonemes->Mutable(i);
    Specification* spec = spec_helper.AppendWithoutLinks();
    SetParent(spec, i);
    spec->set_name(left.name() + "-" + right->name());
    SetChildren(right, i - 1);
    if (!add_timing_) continue;
    float boundary = 0.0f;
    // The unit is already appended and linked here, so on failure it stays in the stream without
    // times.
    if (!DiphoneBoundary(*right, use_central_state_mid, &boundary)) {
      return false;
    }
    TimingInfo* timing = spec->mutable_voice_building()->mutable_timing();
    timing->set_start_seconds(previous_boundary);
    timing->set_mid_seconds(previous_mid);
    timing->set_end_seconds(boundary);
    previous_boundary = boundary;
    previous_mid = right->end();
    if (!trim_silence_) continue;
    if (i == 1 && IsSilPhoneme(phonemes->Get(0))) {
      // The silence ends where the right phoneme starts. One from 0 to 0.5 is cut at 0.25, which
      // leaves 0.25 s in the diphone, so the start moves to 0.4.
      if (right->start() - timing->start_seconds() > kKeptSilence) {
        timing->set_start_seconds(right->start() - kKeptSilence);
      }
    } else if (i == n - 1 && IsSilPhoneme(*right)) {
      // Mirror case: a last silence from 0.7 to 1.2 is cut at 0.95, so the end moves back to 0.8.
      if (timing->end_seconds() - right->start() > kKeptSilence) {
        timing->set_end_seconds(right->start() + kKeptSilence);
      }
    }
  }
  return true;
}

bool AddSpecification::CalculateFeatures(Utterance* utt,
                                         Specification::Type specification_type,
                                         int spec_index) const {
  // Run gets here only after building the stream, so without Setup the units remain in it without
  // features.
  if (utt == nullptr || linguistic_features_ == nullptr) {
    LOG(ERROR) << "Features need an utterance and a set-up calculator";
    return false;
  }
  SpecificationHelper spec_helper(utt, specification_type);
  Specification* spec = spec_helper.GetMutable(spec_index);
  if (spec == nullptr) return false;  // Logged by the helper.
  if (!linguistic_features_->CalculateFeatureSet(
          utt, spec_helper, *spec, *feature_set_,
          spec->mutable_feature_data())) {
    return Refuse(
        "linguistic_features_->CalculateFeatureSet( utt, spec_helper, "
        "spec_helper.Get(spec_index), *feature_set_, "
        "spec_helper.GetMutable(spec_index)->mutable_feature_data())");
  }
  return true;
}

}  // namespace tts
}  // namespace speech
