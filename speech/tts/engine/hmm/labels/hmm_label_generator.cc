/*
 * Writes the text labels that name the HMM model of each specification. A label is the unit with
 * its neighbours, from ContextPart, followed by one "/code:value:" field per linguistic feature,
 * from AddContextFeatures; a supra-segmental label has the fields alone. Both Add overloads first
 * collect all unit names, then build one label per specification through
 * AddNameAndContextualFeatures and store it as the model name or the supra-segmental model name.
 * Feature values are read strictly in the order of the configured features, so that list and the
 * feature data must agree.
 */
#include "speech/tts/engine/hmm/labels/hmm_label_generator.h"

#include <map>
#include <string>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/utterance/feature_data_handler.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

// `from` must not be empty, or the loop never ends. The search resumes behind the inserted text,
// so a replacement that contains `from` is not replaced again.
void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  size_t at = 0;
  while ((at = text->find(from, at)) != std::string::npos) {
    text->replace(at, from.size(), to);
    at += to.size();
  }
}

// The first and the last "-"-separated piece of a unit name.
std::string FirstPiece(const std::string& name) { return name.substr(0, name.find('-')); }
// "a-t" gives "t"; a name without a dash is returned whole, as FirstPiece does too.
std::string LastPiece(const std::string& name) {
  const size_t dash = name.rfind('-');
  return dash == std::string::npos ? name : name.substr(dash + 1);
}

// The level letter of a navigation feature's stream.
const char* LevelLetter(const std::string& stream) {
  // Other streams, "phoneme" among them, get no letter, so their code is just position and tag.
  if (stream == "syllable") return "s";
  if (stream == "word") return "w";
  if (stream == "phrase") return "p";
  if (stream == "utterance") return "u";
  return "";
}

// For the units "x-a", "a-t", "t-o" and spec_pos 1, size 1 gives "^x-a__t+o=" and size 2 gives
// "<sil^x-a__t+o=sil>". Positions beyond either end count as "sil". From a left neighbour the
// first piece is taken and from a right one the last, since in a diphone chain the nearer piece is
// already part of the centre. `label` is written on success only.
bool ContextPart(int spec_pos, const std::vector<std::string>& names, int context_size,
                 std::string* label) {
  const int count = static_cast<int>(names.size());
  auto left = [&](int offset) {
    const int i = spec_pos - offset;
    return i >= 0 ? FirstPiece(names[i]) : std::string("sil");
  };
  auto right = [&](int offset) {
    const int i = spec_pos + offset;
    return i < count ? LastPiece(names[i]) : std::string("sil");
  };
  std::string centre = names[spec_pos];
  // A single "-" separates the left context from the centre in the label, so the unit's own dashes
  // must become "__".
  ReplaceAll(&centre, "-", HmmLabelGenerator::kHmmDiphoneSeparator);
  const std::string triphone = "^" + left(1) + "-" + centre + "+" + right(1) + "=";
  if (context_size == 1) {
    *label = triphone;
  } else if (context_size == 2) {
    *label = "<" + left(2) + triphone + right(2) + ">";
  } else {
    LOG(ERROR) << "Context \"" << context_size << "\" not supported";
    return false;
  }
  return true;
}

// Appends one field per feature, reading the values in order.
bool AddContextFeatures(const HmmFeatures& hmm_features, const FeatureData& feature_data,
                        std::string* hmm_name) {
  FeatureDataHandler handler(&feature_data);
  std::map<std::string, std::string> identities;  // identity -> tag
  std::map<std::string, std::string> tags;        // tag -> identity
  for (const HmmFeatures::LinguisticFeature& feature : hmm_features.feature()) {
    // The value is taken first, so that a skipped feature uses it up too.
    std::string value = handler.GetVal(feature.type());
    std::string code;
    std::string identity;
    if (feature.has_nf()) {
      const NavigationFeature& nf = feature.nf();
      // This has to precede ReplaceSpecialChars, which would turn "-1" into "_1".
      if (nf.feature() == "stress" && value == "-1") value = "sil";
      // Such a feature adds no field, but its value has been used up, so the following features
      // still read their own.
      if (nf.feature() == "name") {
        LOG(WARNING) << "Feature 'name' has no effect";
        continue;
      }
      // An untagged phoneme feature is skipped without a message; for other streams a missing tag
      // fails the label.
      if (!feature.has_regexp_tag()) {
        if (nf.stream() == "phoneme") continue;
        LOG(ERROR) << "Missing regexp_tag for feature \"" << nf.ShortDebugString() << "\"";
        return false;
      }
      // Position -2 gives "p2", 1 gives "n1" and 0 nothing. With the stream "syllable", position
      // -1, tag "x" and value "2", the field is "/p1sx:2:". The minus sign is taken in 64 bits
      // because the lowest 32-bit value has no positive counterpart.
      if (nf.s_position() < 0) {
        code = "p" + std::to_string(-static_cast<int64_t>(nf.s_position()));
      } else if (nf.s_position() > 0) {
        code = "n" + std::to_string(nf.s_position());
      }
      code += LevelLetter(nf.stream());
      code += feature.regexp_tag();
      // In diphone voices the trailing "0" tells a feature of the left half from the same feature
      // in another direction.
      if (hmm_features.unit_type() == FeatureSet::DIPHONE &&
          nf.diphone_direction() == NavigationFeature::DIPHONE_LEFT) {
        code += "0";
      }
      identity = nf.stream() + "-" + std::to_string(nf.s_position()) + "-" +
                 std::to_string(static_cast<int>(nf.diphone_direction())) + "-" + nf.feature();
    } else if (feature.has_custom()) {
      code = feature.regexp_tag();
      // Same shape as the identity above, with an empty stream, position 0 and the default
      // direction, so custom features share the duplicate check.
      identity = "-0-" + std::to_string(static_cast<int>(NavigationFeature().diphone_direction())) +
                 "-" + feature.custom();
    }
    // Identity and tag must match one to one within a label. The bare tag is compared, not the
    // code, so one tag used at positions 0 and 1 is refused. A feature that is neither navigation
    // nor custom has no identity and passes unchecked, with an empty code.
    if (!identity.empty()) {
      if (!identities.emplace(identity, feature.regexp_tag()).second) {
        LOG(ERROR) << "Current feature is duplicated \"" << identity << "\"";
        return false;
      }
      const auto tag = tags.emplace(feature.regexp_tag(), identity);
      if (!tag.second) {
        LOG(ERROR) << "Current regexp_tag is assigned to different features \""
                   << tag.first->second << "\" and \"" << identity << "\"";
        return false;
      }
    }
    *hmm_name += HmmLabelGenerator::kHmmFeatureStart + code + HmmLabelGenerator::kHmmDelimiter +
                 HmmLabelGenerator::ReplaceSpecialChars(value) +
                 HmmLabelGenerator::kHmmDelimiter;
  }
  // The label counts only if the handler also passes its own check once the values have been read.
  return handler.SanityCheck();
}

}  // namespace

const char HmmLabelGenerator::kHmmLabelName[] = "hmm_label";
const char HmmLabelGenerator::kSupraSegmentalSyllableHmmLabelName[] =
    "supra_segmental_syllable_label";
const char HmmLabelGenerator::kHmmFeatureStart[] = "/";
// Ends the code as well as the value of a field.
const char HmmLabelGenerator::kHmmDelimiter[] = ":";
const char HmmLabelGenerator::kHmmDiphoneSeparator[] = "__";
const char HmmLabelGenerator::kHmmHashReplacer[] = "|";
const char HmmLabelGenerator::kHmmDashReplacer[] = "_";
const char HmmLabelGenerator::kHmmQuoteReplacer[] = "~";
const char HmmLabelGenerator::kPatternMatchingStar[] = "*";
const char HmmLabelGenerator::kPatternMatchingQuestion[] = "?";

// Navigation and custom features land in separate lists: each list keeps its order, but how the
// two were interleaved is lost, and so are the regexp tags.
bool HmmLabelGenerator::ToFeatureSet(const HmmFeatures& hmm_features, FeatureSet* feature_set) {
  feature_set->set_unit_type(hmm_features.unit_type());
  for (const HmmFeatures::LinguisticFeature& feature : hmm_features.feature()) {
    if (feature.has_nf()) *feature_set->add_nf() = feature.nf();
    if (feature.has_custom()) feature_set->add_custom(feature.custom());
  }
  return true;
}

// Turns "a-b#c*" into "a_b|c". "-" has a meaning of its own in the label, and "*" and "?" are
// pattern wildcards, so these two are dropped.
std::string HmmLabelGenerator::ReplaceSpecialChars(const std::string& text) {
  std::string result = text;
  ReplaceAll(&result, "#", kHmmHashReplacer);
  ReplaceAll(&result, "-", kHmmDashReplacer);
  ReplaceAll(&result, "'", kHmmQuoteReplacer);
  ReplaceAll(&result, kPatternMatchingStar, "");
  ReplaceAll(&result, kPatternMatchingQuestion, "");
  return result;
}

bool HmmLabelGenerator::AddNameAndContextualFeatures(int spec_pos,
                                                     const std::vector<std::string>& names,
                                                     const HmmFeatures& hmm_features,
                                                     const FeatureData& feature_data,
                                                     std::string* hmm_name) {
  // An out-of-range position leaves the name empty; a later failure may leave part of a label in
  // it, so it is to be used only after true.
  hmm_name->clear();
  if (spec_pos < 0 || spec_pos >= static_cast<int>(names.size())) return false;
  if (!hmm_features.is_supra_segmental() &&
      !ContextPart(spec_pos, names, hmm_features.context_size(), hmm_name)) {
    return false;
  }
  SOFT_CHECK(AddContextFeatures(hmm_features, feature_data, hmm_name), false);
  return true;
}

bool HmmLabelGenerator::Add(const HmmFeatures& hmm_features, Specification::Type type,
                            Utterance* utterance) {
  if (utterance == nullptr) return false;
  SpecificationHelper helper(utterance, type);
  if (!helper.ok()) return false;
  std::vector<std::string> names;
  // Collected before any label is built, because a label needs the names on both sides of its
  // unit.
  for (int i = 0; i < helper.Size(); ++i) names.push_back(helper.Get(i).name());
  const auto& phonemes = helper.linguistic_structure().structure().phonemes();
  for (int spec_pos = 0; spec_pos < helper.Size(); ++spec_pos) {
    Specification* spec = helper.GetMutable(spec_pos);
    if (spec == nullptr) return false;
    if (hmm_features.is_supra_segmental()) {
      const int parent = spec->links().parent();
      // Phonemes are indexed by the parent link, so a missing or out-of-range link skips the
      // specification.
      if (!spec->links().has_parent() || parent < 0 || parent >= phonemes.size()) continue;
      const Phoneme& phoneme = phonemes.Get(parent);
      // Supra-segmental labels go to vowels and silences; other specifications keep whatever name
      // they had.
      if (!phoneme.vowel() && phoneme.name() != "sil") continue;
    }
    std::string hmm_name;
    // On failure the specifications before this one keep the labels already stored.
    SOFT_CHECK(AddNameAndContextualFeatures( spec_pos, names, hmm_features, spec->feature_data(), &hmm_name), false);  // NOLINT
    if (hmm_features.is_supra_segmental()) {
      spec->set_supra_segmental_model_name(hmm_name);
    } else {
      spec->set_model_name(hmm_name);
    }
  }
  return true;
}

// Works like the overload above but also passes supra-segmental labels through the syllable. A
// call with supra-segmental features stores the label there, and a later call with ordinary
// features copies it to the syllable's specifications, consonants included. Hence the
// supra-segmental call has to come first.
bool HmmLabelGenerator::Add(const HmmFeatures& hmm_features, sonel::Utterance* utterance) {
  if (utterance == nullptr) return false;
  sonel::UtteranceP* proto = utterance->mutable_utterance_proto();
  std::vector<std::string> names;
  for (const sonel::Specification& spec : proto->specifications()) names.push_back(spec.name());
  for (int spec_pos = 0; spec_pos < proto->specifications_size(); ++spec_pos) {
    sonel::Specification* spec = proto->mutable_specifications(spec_pos);
    const sonel::Phoneme* phoneme = utterance->Phoneme(static_cast<int>(spec->parent()));
    sonel::Syllable* syllable =
        phoneme == nullptr ? nullptr : utterance->Syllable(static_cast<int>(phoneme->parent()));
    // A specification without a phoneme is skipped here, yet in an ordinary call it still gets its
    // model name.
    if (hmm_features.is_supra_segmental() &&
        (phoneme == nullptr || (!phoneme->vowel() && phoneme->name() != "sil"))) {
      continue;
    }
    std::string hmm_name;
    SOFT_CHECK(AddNameAndContextualFeatures( spec_pos, names, hmm_features, spec->f(), &hmm_name), false);  // NOLINT
    if (hmm_features.is_supra_segmental()) {
      spec->set_supra_segmental_model_name(hmm_name);
      // When a syllable has several labelled specifications, the last one's label stays.
      if (syllable != nullptr) syllable->set_supra_segmental_model_name(hmm_name);
    } else {
      spec->set_model_name(hmm_name);
      if (syllable != nullptr && syllable->has_supra_segmental_model_name()) {
        spec->set_supra_segmental_model_name(syllable->supra_segmental_model_name());
      }
    }
  }
  return true;
}

}  // namespace tts
}  // namespace speech
