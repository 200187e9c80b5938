// Specification filling of LinguisticBuilder: names, phone positions,
// context features and times of the specifications of an utterance.
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/diphone_boundary_calculator.h"
#include "speech/sonel/engine/ling_arch/linguistic_builder.h"

namespace speech {
namespace sonel {
namespace {

typedef LinguisticItem Item;

// The longest leading or trailing silence kept when normalising, seconds.
constexpr float kMaxEdgeSilence = 0.1f;

// Accepts a null item, so callers can test the head of an empty phoneme list without a check of
// their own.
bool Has(const Item* item, const char* key) { return item != nullptr && item->contains(key); }

// False for a null item, a missing "name" or a value GetString cannot deliver, so callers need a
// single test before they use the string.
bool Name(const Item* item, std::string* name) {
  return Has(item, "name") && item->GetString("name", name);
}

float Float(const Item* item, const char* key) {
  // GetFloat's result is not checked; if it stores nothing, the caller gets 0. Where absence
  // matters, callers ask Has first.
  float value = 0.0f;
  item->GetFloat(key, &value);
  return value;
}

// Gives 0 when the phoneme has no phone_num or holds a kind of value not handled here. A float
// loses its fraction, so 3.7 becomes 3, and a string is parsed as an integer.
int64_t PhoneNum(const Item* phoneme) {
  if (!Has(phoneme, "phone_num")) return 0;
  const Val* val = phoneme->GetVal("phone_num");
  if (val->type() == Val::INT) return val->int_value();
  if (val->type() == Val::FLOAT) return static_cast<int64_t>(val->float_value());
  if (val->string_value() != nullptr) return string_utils::ToInt64(*val->string_value());
  return 0;
}

// The nested map under `key` of `map`; null after an ERROR line when it
// holds another kind of value.
const TreeMap* Section(const Val* val, const std::string& key) {
  if (val->feats() == nullptr) {
    SONEL_ERROR("Specification entry '%s' must be a map", key.c_str());
    return nullptr;
  }
  return val->feats();
}

const std::vector<std::string>* FeatureList(const Val* val, const std::string& key) {
  static const std::vector<std::string> kNone;
  if (val->string_list() != nullptr) return val->string_list();
  // An empty list can arrive as a generic value list instead of a string list. It means "no
  // features" and yields the shared static vector, which outlives the call; null is kept for
  // errors. A generic list with elements is refused.
  if (val->val_list() != nullptr && val->val_list()->empty()) return &kNone;
  SONEL_ERROR("Specification entry '%s' must be a list of feature names", key.c_str());
  return nullptr;
}

// "mf"."phon_pos" of the specification below phoneme `t`, or false after
// an ERROR line when there is none (the utterance's first phoneme has no
// diphone).
bool SpecificationPhonPos(const Item* t, std::string* value) {
  // Reads a value that must already be stored; nothing is computed here. OpenSpecification runs
  // SetPhonePositions before either filling loop starts, ahead of the first call of this function.
  const Item* spec = t->first_daughter();
  const Val* mf = spec != nullptr && spec->contains("mf") ? spec->GetVal("mf") : nullptr;
  const TreeMap* map = mf != nullptr ? mf->feats() : nullptr;
  if (map == nullptr || !map->contains("phon_pos")) {
    SONEL_ERROR("No phon_pos on the specification of %s", t->ToString().c_str());
    return false;
  }
  const std::string* text = map->GetVal("phon_pos")->string_value();
  *value = text != nullptr ? *text : map->GetVal("phon_pos")->ToString();
  return true;
}

void SetString(TreeMap* map, const std::string& key, const std::string& value) {
  // The map receives a newly allocated Val that nothing here frees, so it has to take ownership.
  map->set_val(key, new Val(value));
}

}  // namespace

// A missing unit_type fails, but a unit_type that is not a string, or is a string other than
// "diphone", selects phone filling. use_state_boundaries has no effect there, since phone times
// are copied directly from the phonemes.
bool LinguisticBuilder::FillSpecification(LinguisticUtterance* utt, bool set_times,
                                          bool use_state_boundaries) const {
  const TreeMap& p = params();
  if (!p.contains("unit_type")) {
    SONEL_ERROR("No unit_type in params");
    return false;
  }
  const std::string* unit_type = p.GetVal("unit_type")->string_value();
  if (unit_type != nullptr && *unit_type == "diphone") {
    return FillDiphoneSpecification(utt, set_times, use_state_boundaries);
  }
  return FillPhoneSpecification(utt, set_times);
}

// Common entry step of both filling methods. After it returns true, the "specification" entry is
// known to be a map and the utterance has at least one specification. The caller supplies the
// message for a missing entry because the two texts differ. A failure part way leaves the stress
// values already written in place.
bool LinguisticBuilder::OpenSpecification(LinguisticUtterance* utt, bool diphone,
                                          const char* missing) const {
  if (!params().contains("specification") ||
      params().GetVal("specification")->feats() == nullptr) {
    SONEL_ERROR("%s", missing);
    return false;
  }
  if (utt->specifications()->empty()) {
    SONEL_ERROR("Utterance does not contain specification");
    return false;
  }
  const LinguisticAttributes* attributes = cf();
  // The presence of the key is enough; its value is not looked at.
  if (params().contains("stress")) {
    for (Item* r = utt->phonemes()->head(); r != nullptr; r = r->next()) {
      std::string stress;
      if (!attributes->CalculateFeature(utt, "stress", r, &stress)) {
        SONEL_ERROR("Failed to get 'stress' feature");
        return false;
      }
      // Stress is stored twice, as a feature of the phoneme and in its "mf" map, and the two must
      // stay equal.
      r->set("stress", stress);
      TreeMap* mf = r->features().add("mf");
      if (mf == nullptr) return false;
      SetString(mf, "stress", stress);
    }
  }
  if (!attributes->SetPhonePositions(utt, true, diphone)) {
    SONEL_ERROR("Failed to set phone positions!");
    return false;
  }
  return true;
}

// Fills the first daughter of each phoneme. It writes as it goes, so a false result can leave
// earlier specifications filled and the current one half done.
bool LinguisticBuilder::FillPhoneSpecification(LinguisticUtterance* utt, bool set_times) const {
  if (!OpenSpecification(utt, false,
                         "Couldn't find 'specification' definition in params file")) {
    return false;
  }
  const LinguisticAttributes* attributes = cf();
  // The dereference relies on OpenSpecification, which has already refused a missing entry or one
  // that is not a map.
  const TreeMap& layout = *params().GetVal("specification")->feats();
  const bool normalise = params().flag("silence_normalisation");
  for (Item* r = utt->phonemes()->head(); r != nullptr; r = r->next()) {
    std::string name;
    if (!Name(r, &name)) {
      SONEL_ERROR("Item does not contain name: %s", r->ToString().c_str());
      return false;
    }
    Item* s = r->first_daughter();
    if (s == nullptr) {
      SONEL_ERROR("Phoneme does not have specification %s", r->ToString().c_str());
      return false;
    }
    TreeMap* mf = s->features().add("mf");
    if (mf == nullptr) return false;
    s->set("name", name);
    s->set("phone_num", PhoneNum(r));
    SetString(mf, "name", name);
    // Two nested levels, relation then position, lead to a list of features. Relation "syllable",
    // position "prev" and feature "stress" produce the key "syllable+prev+stress" in mf.
    for (const auto& relation : layout.entries()) {
      const TreeMap* positions = Section(relation.second, relation.first);
      if (positions == nullptr) return false;
      for (const auto& position : positions->entries()) {
        const std::vector<std::string>* list = FeatureList(position.second, position.first);
        if (list == nullptr) return false;
        const Item* t = NavigateUtterance(r, relation.first, position.first);
        if (t == nullptr) return false;
        const std::string prefix = relation.first + "+" + position.first + "+";
        for (const std::string& feature : *list) {
          std::string value;
          // phon_pos is copied from the specification below the phoneme reached, where the other
          // features are computed by CalculateFeature.
          if (feature == "phon_pos") {
            if (!SpecificationPhonPos(t, &value)) return false;
          } else if (!attributes->CalculateFeature(utt, feature, t, &value)) {
            SONEL_ERROR("Failed to calculate linguistic feature");
            return false;
          }
          SetString(mf, prefix + feature, value);
        }
      }
    }
    if (!set_times) continue;
    s->set("filename", utt->name());
    // A phoneme without a start gets zero times, and the continue also skips the silence trimming.
    // With a start but no end, the start is kept and no end is written; diphone filling treats
    // that case as an error.
    if (!Has(r, "start")) {
      s->set("start", 0.0f);
      s->set("end", 0.0f);
      continue;
    }
    s->set("start", Float(r, "start"));
    if (!Has(r, "end")) continue;
    s->set("end", Float(r, "end"));
    const float start = Float(s, "start");
    const float end = Float(s, "end");
    // Trimming keeps the side that touches speech. A leading silence from 0 to 0.5 becomes 0.4 to
    // 0.5, and a trailing one from 2.0 to 2.6 becomes 2.0 to 2.1. Silences between other phonemes
    // keep their length, as does one of exactly the limit. A lone phoneme counts as leading.
    if (normalise && name == "sil" && end - start > kMaxEdgeSilence) {
      if (r->prev() == nullptr) {
        s->set("start", end - kMaxEdgeSilence);
      } else if (r->next() == nullptr) {
        s->set("end", start + kMaxEdgeSilence);
      }
    }
  }
  return true;
}

// Each unit joins a phoneme to the one before it and is stored on the specification of the
// right-hand phoneme, so the first phoneme has no unit of its own. The end computed for one unit
// is carried over in `boundary` as the start of the next, which makes the phoneme order essential.
bool LinguisticBuilder::FillDiphoneSpecification(LinguisticUtterance* utt, bool set_times,
                                                 bool use_state_boundaries) const {
  if (!OpenSpecification(utt, true,
                         "Couldn't find 'specification' definition in params file. ")) {
    return false;
  }
  const LinguisticAttributes* attributes = cf();
  const TreeMap& layout = *params().GetVal("specification")->feats();
  const bool normalise = params().flag("silence_normalisation");
  Item* first = utt->phonemes()->head();
  float boundary = 0.0f;
  // Supplies the start of the first unit. It stays 0 when times are not wanted, or when the first
  // phoneme is absent or lacks a start or end. Without phonemes the loop below does not run and
  // the result is true.
  if (set_times && Has(first, "start") && Has(first, "end")) {
    if (!DiphoneBoundaryCalculator::Run(Float(first, "start"), Float(first, "end"),
                                        use_state_boundaries, std::vector<float>(), &boundary)) {
      return false;
    }
  }
  for (Item* w = first != nullptr ? first->next() : nullptr; w != nullptr; w = w->next()) {
    Item* p = w->prev();
    Item* s = w->first_daughter();
    if (s == nullptr) {
      SONEL_ERROR("Phoneme does not have specification %s", w->ToString().c_str());
      return false;
    }
    TreeMap* mf = s->features().add("mf");
    if (mf == nullptr) return false;
    std::string name, prev_name;
    if (!Name(w, &name)) {
      SONEL_ERROR("Item does not contain name: %s", w->ToString().c_str());
      return false;
    }
    if (!Name(p, &prev_name)) {
      SONEL_ERROR("Previous item does not contain name: %s", w->ToString().c_str());
      return false;
    }
    // For neighbours "a" and "b" the unit is "a-b". phone_num comes from the right-hand phoneme
    // alone.
    const std::string unit = prev_name + "-" + name;
    s->set("name", unit);
    s->set("phone_num", PhoneNum(w));
    SetString(mf, "name", unit);
    // The layout has one level more than for phones: group, relation, position. A key looks like
    // "left+segment+this+name".
    for (const auto& group : layout.entries()) {
      const TreeMap* relations = Section(group.second, group.first);
      if (relations == nullptr) return false;
      const bool joint = group.first == "joint";
      // The "left" group navigates from the previous phoneme. "joint" and other group names start
      // from the current one.
      const Item* base = group.first == "left" ? p : w;
      for (const auto& relation : relations->entries()) {
        const TreeMap* positions = Section(relation.second, relation.first);
        if (positions == nullptr) return false;
        for (const auto& position : positions->entries()) {
          const std::vector<std::string>* list = FeatureList(position.second, position.first);
          if (list == nullptr) return false;
          const Item* t = NavigateUtterance(base, relation.first, position.first);
          if (t == nullptr) return false;
          const std::string prefix =
              group.first + "+" + relation.first + "+" + position.first + "+";
          for (const std::string& feature : *list) {
            std::string value;
            if (joint && feature == "phon_pos") {
              if (!SpecificationPhonPos(t, &value)) return false;
            } else if (joint) {
              std::string left;
              // A joint feature pairs the value of the phoneme reached with that of its
              // predecessor: stress 0 followed by stress 1 gives "0-1". The layout must therefore
              // not lead a joint position to the first phoneme, which has no predecessor and fails
              // the call.
              if (t->prev() == nullptr ||
                  !attributes->CalculateFeature(utt, feature, t->prev(), &left)) {
                SONEL_ERROR("Failed to get '%s' previous feature", feature.c_str());
                return false;
              }
              if (!attributes->CalculateFeature(utt, feature, t, &value)) {
                SONEL_ERROR("Failed to get '%s' feature", feature.c_str());
                return false;
              }
              value = left + "-" + value;
            } else if (!attributes->CalculateFeature(utt, feature, t, &value)) {
              SONEL_ERROR("Failed to get '%s' feature", feature.c_str());
              return false;
            }
            SetString(mf, prefix + feature, value);
          }
        }
      }
    }
    if (!set_times) continue;
    s->set("filename", utt->name());
    // Units are contiguous: this is the end stored for the previous unit, or the boundary found in
    // the first phoneme.
    s->set("start", boundary);
    if (Has(w, "start")) {
      if (!Has(w, "end")) {
        SONEL_ERROR("Phoneme has a start but no end: %s", w->ToString().c_str());
        return false;
      }
      // Stays empty when the phoneme has no aligner boundaries or they are not a float list; the
      // calculator is called either way.
      std::vector<float> states;
      if (Has(w, "aligner_state_boundaries")) {
        const std::vector<float>* list = w->GetVal("aligner_state_boundaries")->float_list();
        if (list != nullptr) states = *list;
      }
      const float start = Float(w, "start");
      float end = 0.0f;
      if (!DiphoneBoundaryCalculator::Run(start, Float(w, "end"), use_state_boundaries, states,
                                          &end)) {
        return false;
      }
      // The joint of the two halves is the moment the right-hand phoneme starts, stored under both
      // names. The trimming below reads phone_boundary.
      s->set("mid", start);
      s->set("phone_boundary", start);
      s->set("end", end);
    } else {
      // Without a start the joint and end are 0, and the next unit will then start at 0 as well.
      s->set("mid", 0.0f);
      s->set("phone_boundary", 0.0f);
      s->set("end", 0.0f);
    }
    // Has to come before the continue below; otherwise, with normalisation off, the next unit
    // would start from an old boundary.
    boundary = Float(s, "end");
    if (!normalise) continue;
    const float joint_time = Float(s, "phone_boundary");
    // Just the half before the joint is silence here, so the limit is measured back from the
    // joint: with start 0.2 and joint 0.5, the start moves to 0.4.
    if (p->prev() == nullptr && prev_name == "sil") {
      if (joint_time - Float(s, "start") > kMaxEdgeSilence) {
        s->set("start", joint_time - kMaxEdgeSilence);
      } else {
        continue;
      }
    }
    // The mirror case for the last unit, measured forward from the joint: joint 2.0 and end 2.3
    // give an end of 2.1.
    if (w->next() == nullptr && name == "sil" && Float(s, "end") - joint_time > kMaxEdgeSilence) {
      s->set("end", joint_time + kMaxEdgeSilence);
    }
  }
  return true;
}

// Climbs from the phoneme to the requested relation, steps sideways, then descends the same number
// of levels, so the result is again a phoneme. Null is returned after an ERROR line for an unknown
// relation or position; where no neighbour exists, the starting item itself is returned, so
// features at the utterance edges are still defined.
LinguisticItem* LinguisticBuilder::NavigateUtterance(const LinguisticItem* item,
                                                     const std::string& relation,
                                                     const std::string& position) const {
  static const char* const kRelations[] = {"segment", "syllable", "word", "token", "phrase"};
  Item* self = const_cast<Item*>(item);
  if (relation == "utterance") {
    if (position == "this") return self;
    SONEL_ERROR("Relation name 'utterance' only supports position type 'this'");
    return nullptr;
  }
  // The index in kRelations is the number of parent steps: 0 for a segment, 1 for a syllable, 4
  // for a phrase. Reordering the array would break the climb.
  int levels = -1;
  for (int i = 0; i < 5; ++i) {
    if (relation == kRelations[i]) levels = i;
  }
  if (levels < 0) {
    SONEL_ERROR("Unknown type of relation name for context features: %s", relation.c_str());
    return nullptr;
  }
  const bool back = position == "prev" || position == "prev_prev";
  const bool ahead = position == "next" || position == "next_next";
  // An unknown position also gets 2 here, but the check that follows returns before the value is
  // used.
  const int steps = position == "this" ? 0 : (position == "prev" || position == "next") ? 1 : 2;
  if (!back && !ahead && position != "this") {
    SONEL_ERROR("Unknown type of position for context features: %s", position.c_str());
    return nullptr;
  }
  Item* x = self;
  for (int i = 0; i < levels && x != nullptr; ++i) x = x->parent();
  for (int i = 0; i < steps && x != nullptr; ++i) x = back ? x->prev() : x->next();
  if (x == nullptr) return self;
  // When moving between phrases, one phrase named "sil" is passed over to reach the one beyond it.
  // If nothing lies beyond, the silence is kept.
  if (levels == 4 && steps > 0 && x->HasString("name", "sil")) {
    Item* skip = back ? x->prev() : x->next();
    if (skip != nullptr) x = skip;
  }
  for (int i = 0; i < levels && x != nullptr; ++i) {
    // Going back takes last daughters and so lands on the final phoneme of the earlier unit, the
    // one nearest the start. "this" and the forward positions take first daughters: from the last
    // phoneme of a word, "word" with "this" leads to the word's first phoneme.
    x = back ? x->last_daughter() : x->first_daughter();
  }
  // A branch without daughters on the way down also falls back to the starting item.
  return x != nullptr ? x : self;
}

}  // namespace sonel
}  // namespace speech
