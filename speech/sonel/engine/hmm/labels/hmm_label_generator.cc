/*
 * Turns each specification item of an utterance into a label string, the neighbouring unit names
 * first and the item's coded features after them. AddLabels is the entry point and reaches callers
 * through a hook set at static initialization; it hands over to the English labels or to the
 * generic path. The generic path reads both parameters, then walks the items once, letting Context
 * build the front part and appending one field per sorted "mf" entry. Neighbours are read through
 * "name", never through a finished label, so an item's label does not depend on labels written
 * before it.
 */
#include "speech/sonel/engine/hmm/labels/hmm_label_generator.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/hmm/labels/english_hmm_labels.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/synthesizer/synthesizer.h"

namespace speech {
namespace sonel {

const char HmmLabelGenerator::kHmmLabelName[] = "hmm_label";
const char HmmLabelGenerator::kSupraSegmentalSyllableHmmLabelName[] =
    "supra_segmental_syllable_label";
const char HmmLabelGenerator::kHmmFeatureStart[] = "/";
const char HmmLabelGenerator::kHmmDelimiter[] = ":";
const char HmmLabelGenerator::kHmmDiphoneSeparator[] = "__";
const char HmmLabelGenerator::kHmmHashReplacer[] = "|";
const char HmmLabelGenerator::kHmmDashReplacer[] = "_";
const char HmmLabelGenerator::kHmmQuoteReplacer[] = "~";
const char HmmLabelGenerator::kPatternMatchingStar[] = "*";
const char HmmLabelGenerator::kPatternMatchingQuestion[] = "?";

namespace {

// Stands both for a unit of that name and for the edge of the utterance, so the two look alike in
// a label.
const char kSilence[] = "sil";
const char kPhonPos[] = "phon_pos";

// The text of a value: a string as it is, anything else in its text form.
std::string Text(const Val& value) {
  const std::string* text = value.string_value();
  return text != nullptr ? *text : value.ToString();
}

// The "name" of an item; false after the ERROR "Feature 'name' not
// defined!" when it has none.
bool Name(const LinguisticItem& item, std::string* name) {
  const Val* value = item.GetVal("name");
  if (value == nullptr) return false;
  *name = Text(*value);
  return true;
}

// The name of the item `steps` away (negative: before), or "sil" beyond
// the stream; false when that item has no name.
bool NeighbourName(const LinguisticItem& item, int steps, std::string* name) {
  // The pointer is tested before each move, so a walk past either end stops at the first null. Two
  // steps back from the second item reach null and give "sil".
  const LinguisticItem* other = &item;
  for (int i = 0; i < std::abs(steps) && other != nullptr; ++i) {
    other = steps < 0 ? other->prev() : other->next();
  }
  if (other == nullptr) {
    *name = kSilence;
    return true;
  }
  return Name(*other, name);
}

// Any other navigation, such as "cur", gives no prefix but still yields a field.
const char* NavigationPrefix(const std::string& navigation) {
  if (navigation == "prev") return "p1";
  if (navigation == "next") return "n1";
  if (navigation == "prev_prev") return "p2";
  if (navigation == "next_next") return "n2";
  return "";
}

// Levels outside these four, such as "segment", add no letter: "segment+next_next+name" with the
// code "nm" becomes "n2nm".
const char* LevelLetter(const std::string& level) {
  if (level == "syllable") return "s";
  if (level == "word") return "w";
  if (level == "phrase") return "p";
  if (level == "utterance") return "u";
  return "";
}

// The context part of an item's label.
bool Context(const LinguisticItem& item, bool diphone, bool quinphone, std::string* label) {
  std::string name, prev, next;
  // A neighbour without a name fails this item too, so the error can arise one item before the
  // nameless one.
  if (!Name(item, &name) || !NeighbourName(item, -1, &prev) || !NeighbourName(item, 1, &next)) {
    return false;
  }
  std::string centre = name;
  if (diphone) {
    // After this the only "-" in a diphone's context is the one before the centre. For k-a, a-t,
    // t-o the middle item gives "^k-a__t+o=".
    string_utils::gsub(&centre, "-", HmmLabelGenerator::kHmmDiphoneSeparator);
    prev = string_utils::before(prev, "-");
    // "sil" has no second half to take, so it is kept whole.
    if (next != kSilence) next = string_utils::after(next, "-");
  }
  const std::string triphone = "^" + prev + "-" + centre + "+" + next + "=";
  if (!quinphone) {
    *label = triphone;
    return true;
  }
  // Both start as "sil", which stands when the item has no direct neighbour on that side.
  std::string prev_prev = kSilence, next_next = kSilence;
  if (item.prev() != nullptr && !NeighbourName(item, -2, &prev_prev)) return false;
  if (item.next() != nullptr && !NeighbourName(item, 2, &next_next)) return false;
  prev_prev = string_utils::before(prev_prev, "-");
  if (diphone && next_next != kSilence) next_next = string_utils::after(next_next, "-");
  *label = "<" + prev_prev + triphone + next_next + ">";
  return true;
}

}  // namespace

std::string HmmLabelGenerator::ReplaceSpecialChars(const std::string& text) {
  // No replacement contains a character that a later call looks for, so the calls do not disturb
  // each other: "x-y#z*" becomes "x_y|z".
  std::string out = text;
  string_utils::gsub(&out, "#", kHmmHashReplacer);
  string_utils::gsub(&out, "-", kHmmDashReplacer);
  string_utils::gsub(&out, "'", kHmmQuoteReplacer);
  string_utils::gsub(&out, kPatternMatchingStar, "");
  string_utils::gsub(&out, kPatternMatchingQuestion, "");
  return out;
}

bool HmmLabelGenerator::AddFeaturesToUtterance(const TreeMap& params,
                                               LinguisticUtterance* utterance) {
  const TreeMap* mapping =
      params.contains("hts_features") ? params.GetVal("hts_features")->feats() : nullptr;
  if (mapping == nullptr) {
    SONEL_ERROR("hts_features is missing");
    return false;
  }
  if (!params.contains("unit_type")) {
    SONEL_ERROR("unit_type is missing");
    return false;
  }
  // The match is exact; "Diphone" would select phone units.
  const bool diphone = Text(*params.GetVal("unit_type")) == "diphone";
  const bool quinphone = params.contains("hmm_quinphone_context") &&
                         params.GetVal("hmm_quinphone_context")->bool_value();

  for (LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next()) {
    std::string label;
    if (!Context(*item, diphone, quinphone, &label)) return false;
    const Val* mf_value = item->GetVal("mf");
    const TreeMap* mf = mf_value == nullptr ? nullptr : mf_value->feats();
    if (mf == nullptr) {
      // A missing "mf" has already been logged by GetVal, so only a value of the wrong kind needs
      // its own line here.
      if (mf_value != nullptr) SONEL_ERROR("Feature 'mf' is no feature map");
      return false;
    }
    // Key order, so that labels do not depend on the hash map.
    std::vector<std::pair<std::string, const Val*>> entries(mf->entries().begin(),
                                                            mf->entries().end());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : entries) {
      const std::string& key = entry.first;
      // "left+syllable+prev+stress" splits into side "left", level "syllable", navigation "prev"
      // and feature "stress". Phone keys start at the level and have no side.
      const std::string side = diphone ? string_utils::before(key, "+") : std::string();
      const std::string rest = diphone ? string_utils::after(key, "+") : key;
      // Skipped before the code lookup, so this entry needs no code in "hts_features".
      if (rest == kPhonPos || side == kPhonPos) continue;
      const std::string level = string_utils::before(rest, "+");
      const std::string tail = string_utils::after(rest, "+");
      const std::string feature = string_utils::after(tail, "+");
      const std::string navigation = string_utils::before(tail, "+");
      // The context part already names the unit and its direct neighbours, so only names two units
      // away become fields.
      if ((feature == "name" || key == "name") && navigation != "next_next" &&
          navigation != "prev_prev") {
        continue;
      }
      if (!mapping->contains(feature)) {
        SONEL_ERROR("No HMM mapping defined for feature \"%s\"", feature.c_str());
        return false;
      }
      const std::string code0 = Text(*mapping->GetVal(feature));
      // A feature is left out quietly by this code, whereas one with no code at all fails the
      // call.
      if (code0 == "phone_defs") continue;
      // With the code "st", the left, syllable, prev example gives "p1" + "s" + "st" + "0", that
      // is "p1sst0".
      const std::string code = std::string(NavigationPrefix(navigation)) + LevelLetter(level) +
                               code0 + (side == "left" ? "0" : "");
      std::string value = Text(*entry.second);
      // Must come before ReplaceSpecialChars, which would turn "a-b" into "a_b"; this way it stays
      // "a__b", like the centre of the context.
      if (side == "joint") string_utils::gsub(&value, "-", kHmmDiphoneSeparator);
      label += kHmmFeatureStart + code + kHmmDelimiter + ReplaceSpecialChars(value) +
               kHmmDelimiter;
    }
    // Stored only once complete, so a failing item never receives a partial label.
    item->set(kHmmLabelName, label);
  }
  return true;
}

bool HmmLabelGenerator::AddLabels(const TreeMap& params, LinguisticUtterance* utterance) {
  const Val* layout = params.contains("hmm_label_layout") ? params.GetVal("hmm_label_layout")
                                                           : nullptr;
  if (layout != nullptr && Text(*layout) == kEnglishHmmLabelLayout) {
    return AddEnglishHmmLabels(params, utterance);
  }
  return AddFeaturesToUtterance(params, utterance);
}

namespace {

// The synthesizer facade adds HMM labels through this generator.
const bool kLabelHookSet = [] {
  // Runs while static objects are initialized, so linking this code in is enough; the returned
  // value only serves to initialize the constant.
  SetHmmLabelHook(&HmmLabelGenerator::AddLabels);
  return true;
}();

}  // namespace

}  // namespace sonel
}  // namespace speech
