/*
 * Gives an utterance its specifications in one pass over the phonemes, then fills their feature
 * data in a second pass. Run checks the utterance, lets AddPhones or AddDiphones append to its
 * proto, and hands each new entry to the calculator that Setup prepared, so Setup comes before
 * Run. Phonemes and specifications refer to each other by index: a specification stores its
 * phoneme as parent, and the phoneme stores the specification as first and last daughter. Static
 * registration objects install the step and the HMM labeller when the program loads.
 */
#include "speech/sonel2/modules/add_specification/add_specification.h"

#include <memory>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/diphone_boundary_calculator.h"
#include "speech/tts/engine/hmm/labels/hmm_label_generator.h"

namespace speech {
namespace sonel {
namespace {

// How much of a leading or trailing silence a timed unit keeps.
constexpr float kKeptSilence = 0.1f;

bool IsSilence(const Phoneme& phoneme) { return phoneme.name() == "sil"; }

// Turns one phoneme's times into the point where two neighbouring diphones meet. False means there
// is no usable boundary, for instance when the phoneme ends before it starts.
bool Boundary(const Phoneme& phoneme, bool aligner_flag, float* boundary) {
  return DiphoneBoundaryCalculator::Run(phoneme.start(), phoneme.end(), aligner_flag,
                                        phoneme.aligner_state_boundaries(), boundary);
}

}  // namespace

AddSpecification::AddSpecification() = default;
AddSpecification::~AddSpecification() = default;

bool AddSpecification::Setup(const tts::Phonology& phonology,
                             const tts::FeatureSet& feature_set) {
  feature_set_ = feature_set;
  return features_.Setup(phonology.definitions());
}

bool AddSpecification::Run(Utterance* utterance, bool aligner_flag) const {
  if (utterance == nullptr || !utterance->CheckIntegrity()) return false;
  UtteranceP* proto = utterance->mutable_utterance_proto();
  if (proto->specifications_size() > 0) {
    SONEL_ERROR("Found an existing Specification stream.");
    return false;
  }
  if (diphone_) {
    if (!AddDiphones(proto, aligner_flag)) return false;
  } else {
    AddPhones(proto);
  }
  // Runs after the whole stream exists, because the calculator is given the complete utterance
  // with every specification and link in place.
  for (int j = 0; j < proto->specifications_size(); ++j) {
    Specification* spec = utterance->Specification(j);
    if (spec == nullptr) {
      SONEL_ERROR("Found a null Specification object at %d. Error occured in utt \"%s\"", j,
                  utterance->ToString().c_str());
      return false;
    }
    if (!features_.CalculateFeatureSet(utterance, *spec, feature_set_, spec->mutable_f())) {
      SONEL_ERROR("Failed to fill FeatureData at %d. Error occured in utt \"%s\"", j,
                  utterance->ToString().c_str());
      return false;
    }
  }
  return true;
}

void AddSpecification::AddPhones(UtteranceP* proto) const {
  const int n = proto->phonemes_size();
  for (int i = 0; i < n; ++i) {
    Phoneme* phoneme = proto->mutable_phonemes(i);
    Specification* spec = proto->add_specifications();
    spec->set_name(phoneme->name());
    spec->set_parent(i);
    phoneme->set_first_daughter(i);
    phoneme->set_last_daughter(i);
    // Without times, start and end stay unset rather than zero.
    if (!add_times_) continue;
    spec->set_start(phoneme->start());
    spec->set_end(phoneme->end());
    // A silence inside the utterance keeps its full length; only the first and last phonemes are
    // cut. A leading silence of 0 to 0.5 becomes 0.4 to 0.5, so the part next to speech survives.
    if (!trim_silences_ || !IsSilence(*phoneme) ||
        phoneme->end() - phoneme->start() <= kKeptSilence) {
      continue;
    }
    if (i == 0) {
      spec->set_start(phoneme->end() - kKeptSilence);
    } else if (i == n - 1) {
      spec->set_end(phoneme->start() + kKeptSilence);
    }
  }
}

bool AddSpecification::AddDiphones(UtteranceP* proto, bool aligner_flag) const {
  const int n = proto->phonemes_size();
  // A single phoneme (or none) makes no unit.
  if (n < 2) return true;
  // Each diphone starts where the one before it ended, so the boundary is carried along and
  // computed once per phoneme.
  float previous_boundary = 0.0f;
  if (add_times_ && !Boundary(proto->phonemes(0), aligner_flag, &previous_boundary)) {
    return false;
  }
  for (int i = 1; i < n; ++i) {
    const Phoneme& left = proto->phonemes(i - 1);
    Phoneme* right = proto->mutable_phonemes(i);
    Specification* spec = proto->add_specifications();
    spec->set_name(left.name() + "-" + right->name());
    spec->set_parent(i);
    // Diphone i - 1 ends in phoneme i, hence the shift by one between parent and daughter.
    right->set_first_daughter(i - 1);
    right->set_last_daughter(i - 1);
    if (!add_times_) continue;
    float boundary = 0.0f;
    if (!Boundary(*right, aligner_flag, &boundary)) return false;
    spec->set_start(previous_boundary);
    spec->set_mid(left.end());
    spec->set_end(boundary);
    previous_boundary = boundary;
    if (!trim_silences_) continue;
    if (i == 1 && IsSilence(left)) {
      // The length is measured from the diphone's boundary, not from the start of the silence. For
      // a silence of 0 to 0.5 the boundary is 0.25, which leaves 0.25, so the start moves to 0.4.
      if (right->start() - spec->start() > kKeptSilence) {
        spec->set_start(right->start() - kKeptSilence);
      }
    } else if (i == n - 1 && IsSilence(*right)) {
      if (spec->end() - right->start() > kKeptSilence) {
        spec->set_end(right->start() + kKeptSilence);
      }
    }
  }
  return true;
}

namespace {

std::unique_ptr<tts::Sonel2SpecificationAdder> NewAddSpecification() {
  return std::make_unique<AddSpecification>();
}

// The module-system specification stage builds its step with this and
// labels HMM feature sets with the generator's module-system form.
const tts::Sonel2SpecificationAdderRegistration kAdderRegistration(&NewAddSpecification);
// The cast picks the Add overload that takes this namespace's Utterance.
const tts::Sonel2HmmLabelAdderRegistration kHmmLabelRegistration(
    static_cast<bool (*)(const tts::HmmFeatures&, Utterance*)>(&tts::HmmLabelGenerator::Add));

}  // namespace

}  // namespace sonel
}  // namespace speech
