// Phone-position descriptors of LinguisticAttributes and their costs.
#include <cfloat>
#include <string>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"
#include "speech/sonel/engine/ling_arch/phon_pos_text.h"

namespace speech {
namespace sonel {
namespace {

typedef LinguisticAttributes LA;
typedef LinguisticItem Item;

void ItemError(const char* message, const Item* item) {
  SONEL_ERROR("%s Item dump: %s", message, item != nullptr ? item->ToString().c_str() : "NULL");
}

// False for a null item as well as for a missing name, so callers may pass parent() unchecked.
bool Name(const Item* item, std::string* name) {
  return item != nullptr && item->contains("name") && item->GetString("name", name);
}

// Stores `value` as "mf"."phon_pos" of `item`; false after an ERROR line
// when "mf" holds something other than a map.
bool SetPhonPos(Item* item, const std::string& value) {
  // An existing "mf" map is extended, so its other features stay.
  TreeMap* mf = item->features().add("mf");
  if (mf == nullptr) return false;
  mf->set_val("phon_pos", new Val(value));
  return true;
}

// The four parts of a descriptor (phon_pos_text.h), as views.
struct PhonPos {
  // `category` and `position` point into the parsed text, which must outlive this struct; `left`
  // and `right` point to string literals.
  std::string_view left, category, position, right;
};

std::string_view Mark(char c) { return c == '#' ? "#" : c == '*' ? "*" : "~"; }

PhonPos Parse(std::string_view text) {
  const PhonPosText t = SplitPhonPos(text);
  PhonPos p;
  p.left = Mark(t.before);
  p.right = Mark(t.after);
  p.category = t.category;
  // The marked form lets "i**" give position "**", which Cost recognises as the wildcard. "#i12*"
  // gives "#", "i", "12" and "*".
  p.position = t.marked_position;
  return p;
}

// Not symmetric: wildcards count only in `b`, so the table's descriptor must come second. "#i12"
// against "*i**" costs 1 + 1 + 1 = 3, while the swapped call costs 5 + 5 + 5 = 15.
float Cost(std::string_view a, std::string_view b) {
  if (a == b) return 0.0f;
  const PhonPos pa = Parse(a);
  const PhonPos pb = Parse(b);
  if (pa.category != pb.category) {
    // Differing categories settle the cost at once, without looking at marks or positions. An
    // onset or coda against "c" costs 1, but "c" against "i" costs 20, more than the 15 that
    // descriptors of one category can reach.
    return (pa.category == "i" || pa.category == "f") && pb.category == "c" ? 1.0f : 20.0f;
  }
  float cost = 0.0f;
  if (pa.left != pb.left) cost = pb.left == "*" ? 1.0f : 5.0f;
  if (pa.position != pb.position) cost += pb.position == "**" ? 1.0f : 5.0f;
  if (pa.right != pb.right) cost += pb.right == "*" ? 1.0f : 5.0f;
  return cost;
}

// `text` split at its first `c`: the part before (all of it without one)
// and the part after (empty without one).
void SplitAt(std::string_view text, char c, std::string_view* head, std::string_view* rest) {
  const size_t pos = text.find(c);
  *head = text.substr(0, pos);
  *rest = pos == std::string_view::npos ? std::string_view() : text.substr(pos + 1);
}

// `val` must not be null, and whatever is not an integer is read as a float.
float Number(const Val* val) {
  return val->type() == Val::INT ? static_cast<float>(val->int_value()) : val->float_value();
}

// weights."sub", or null after an ERROR line.
const TreeMap* Sub(const TreeMap& weights) {
  const Val* sub = weights.GetVal("sub");  // Logs "Feature 'sub' not defined!".
  if (sub == nullptr) return nullptr;
  if (sub->feats() == nullptr) {
    SONEL_ERROR("Cost table entry 'sub' is no map");
    return nullptr;
  }
  return sub->feats();
}

}  // namespace

// Works in two passes per syllable, because a descriptor holds the total as well as the index: the
// first counts the consonants before and after the vowel, the second numbers them. Leaving out
// word marks, two consonants, a vowel and one consonant become "i12", "i22", "v", "f11". On
// failure, descriptors already written stay in place.
bool LA::SetPhonePositions(LinguisticUtterance* utt, bool on_specification, bool paired) const {
  // Never reset between syllables, so in paired mode the chain runs through the whole utterance:
  // "sil-i12", then "i12-i22", and so on.
  std::string prev = "sil";
  for (Item* s = utt->syllables()->head(); s != nullptr; s = s->next()) {
    std::string name;
    if (!Name(s->parent(), &name)) {
      SONEL_ERROR("Word does not contain name: %s",
                  s->parent() != nullptr ? s->parent()->ToString().c_str() : "NULL");
      return false;
    }
    // The sibling list can run on past this syllable, so the loops stop at the item after the last
    // daughter. That is null at the end of the list, which the loops test as well.
    const Item* end = s->last_daughter() != nullptr ? s->last_daughter()->next() : nullptr;
    int onset = 0, coda = 0;
    bool vowel_seen = false;
    for (Item* p = s->first_daughter(); p != nullptr && p != end; p = p->next()) {
      if (!Name(p, &name)) {
        SONEL_ERROR("Phoneme does not contain name: %s", p->ToString().c_str());
        return false;
      }
      if (IsVowel(name)) {
        vowel_seen = true;
      } else {
        ++(vowel_seen ? coda : onset);
      }
    }
    int k_i = 0, k_f = 0;
    vowel_seen = false;
    for (Item* p = s->first_daughter(); p != nullptr && p != end; p = p->next()) {
      // The descriptor goes either on the phoneme or on its first daughter; a phoneme without a
      // daughter has nowhere to store one.
      Item* x = on_specification ? p->first_daughter() : p;
      if (x == nullptr) continue;
      if (!Name(p, &name)) {
        ItemError("Phone doesn't have a name!", p);
        return false;
      }
      const std::string left = WordInitialSymbol(p);
      const std::string right = WordFinalSymbol(p);
      std::string d;
      if (name == "sil") {
        d = "sil";
      } else if (IsVowel(name)) {
        d = left + "v" + right;
        vowel_seen = true;
      } else if (vowel_seen) {
        d = left + "f" + string_utils::ToString(++k_f) + string_utils::ToString(coda) + right;
      } else {
        d = left + "i" + string_utils::ToString(++k_i) + string_utils::ToString(onset) + right;
      }
      if (paired) {
        if (!SetPhonPos(x, prev + "-" + d)) return false;
        prev = d;
      } else if (!SetPhonPos(x, d)) {
        return false;
      }
    }
  }
  // Covers silences outside the syllables too. It must come last, as it replaces what the loop
  // above stored on a silence phoneme, paired or not.
  for (Item* p = utt->phonemes()->head(); p != nullptr; p = p->next()) {
    std::string name;
    if (!Name(p, &name)) {
      ItemError("Phone doesn't have a name!", p);
      return false;
    }
    if (name == "sil" && !SetPhonPos(p, "#sil#")) return false;
  }
  return true;
}

// Computes one phoneme's descriptor on demand by replaying its whole syllable, and stores nothing.
// The result is empty after an error.
std::string LA::PhonPosCF(const LinguisticUtterance&, const Item* p) const {
  std::string name;
  if (!Name(p, &name)) {
    ItemError("Phoneme doesn't have name!", p);
    return "";
  }
  if (name == "sil") return "sil";
  const Item* s = p->parent();
  if (s == nullptr) {
    ItemError("Phoneme does not belong to a syllable!", p);
    return "";
  }
  const Item* end = s->last_daughter() != nullptr ? s->last_daughter()->next() : nullptr;
  int onset = 0, coda = 0;
  bool vowel_seen = false;
  for (const Item* x = s->first_daughter(); x != nullptr && x != end; x = x->next()) {
    if (!Name(x, &name)) {
      ItemError("Phoneme does not contain name!", x);
      return "";
    }
    if (IsVowel(name)) {
      vowel_seen = true;
    } else {
      ++(vowel_seen ? coda : onset);
    }
  }
  int k_i = 0, k_f = 0;
  vowel_seen = false;
  for (const Item* x = s->first_daughter(); x != nullptr && x != end; x = x->next()) {
    // The result can be ignored because the counting loop has already found a name on each of
    // these daughters.
    Name(x, &name);
    std::string d = WordInitialSymbol(x);
    if (IsVowel(name)) {
      // A vowel gets no mark after it here, unlike in SetPhonePositions, so Parse reports "~" on
      // its right.
      d += "v";
      vowel_seen = true;
    } else if (vowel_seen) {
      d += "f" + string_utils::ToString(++k_f) + string_utils::ToString(coda) + WordFinalSymbol(x);
    } else {
      d += "i" + string_utils::ToString(++k_i) + string_utils::ToString(onset) + WordFinalSymbol(x);
    }
    // Checked only after the counters have moved, since the index of `p` depends on the daughters
    // before it.
    if (x == p) return d;
  }
  ItemError("Phoneme is not among its syllable's daughters!", p);
  return "";
}

// Marks that are absent come back as "~", not as empty text: "v#" gives "~", "v", "**" and "#".
void LA::ParsePhonPos(const std::string& text, std::string& left, std::string& category,
                      std::string& position, std::string& right) {
  const PhonPos p = Parse(text);
  left = std::string(p.left);
  category = std::string(p.category);
  position = std::string(p.position);
  right = std::string(p.right);
}

float LA::PhonPosCost(const std::string& a, const std::string& b) { return Cost(a, b); }

// Tries the cheapest answer first: equal pairs, the word boundary weight, the exact key, then the
// nearest key. "sub" is checked before equality, so without it even equal pairs get
// kMissingWeightCost.
float LA::phon_pos(const std::string& a, const std::string& b, const TreeMap& weights) {
  const TreeMap* sub = Sub(weights);
  if (sub == nullptr) return kMissingWeightCost;
  if (a == b) return 0.0f;
  auto boundary = sub->entries().find("word_boundary");
  if (boundary != sub->entries().end()) {
    const bool a_boundary = a.find("#-#") != std::string::npos;
    const bool b_boundary = b.find("#-#") != std::string::npos;
    // Exactly one side spans a word boundary, as with "f11#-#i12" against "f11-i12", and this
    // weight overrides any pair entry.
    if (a_boundary != b_boundary) return Number(boundary->second);
    // The boundary weight is the only entry, so there is nothing to search and agreement costs
    // nothing.
    if (sub->size() == 1) return 0.0f;
  }
  auto pair = sub->entries().find(a + "%" + b);
  if (pair != sub->entries().end()) return Number(pair->second);
  std::string_view a1, a2, b1, b2;
  SplitAt(a, '-', &a1, &a2);
  SplitAt(b, '-', &b1, &b2);
  // The nearest entry; among equally near ones the first key in byte order,
  // so that the answer never depends on the hash map's order.
  float best = FLT_MAX;
  const std::string* best_key = nullptr;
  const Val* best_value = nullptr;
  for (const auto& entry : sub->entries()) {
    if (entry.first == "word_boundary") continue;
    std::string_view x, rest, y, z, w;
    // A key reads "x-y%z-w". For "v-i12" against "v-f11", the key "v-i**%v-c**" is at distance 0 +
    // 2 + 0 + 1 = 3: the wildcard position and mark cost 1 each, and coda against "c" costs 1.
    SplitAt(entry.first, '-', &x, &rest);
    SplitAt(rest, '%', &y, &rest);
    SplitAt(rest, '-', &z, &w);
    float cost = Cost(a1, x);
    cost += Cost(a2, y);
    cost += Cost(b1, z);
    cost += Cost(b2, w);
    if (cost < best || (cost == best && best_key != nullptr && entry.first < *best_key)) {
      best = cost;
      best_key = &entry.first;
      best_value = entry.second;
    }
  }
  // Happens with an empty table, as any entry that is compared has a distance far below FLT_MAX.
  if (best_value == nullptr) {
    SONEL_ERROR("Cost table 'sub' has no entry for \"%s\" against \"%s\"", a.c_str(), b.c_str());
    return kMissingWeightCost;
  }
  // The result is the weight stored with the nearest key; the distance only selects it.
  return Number(best_value);
}

// Here equality is tested first, so equal values cost 0 even without a "sub" table. Keys are
// directional: "x_y" does not serve the lookup of "y" against "x".
float LA::table(const std::string& a, const std::string& b, const TreeMap& weights) {
  if (a == b) return 0.0f;
  const TreeMap* sub = Sub(weights);
  if (sub == nullptr) return kMissingWeightCost;
  auto pair = sub->entries().find(a + "_" + b);
  if (pair != sub->entries().end()) return Number(pair->second);
  const Val* fallback = sub->GetVal("default");  // Logs "Feature 'default' not defined!".
  return fallback != nullptr ? Number(fallback) : kMissingWeightCost;
}

float LA::sub_cost2(const std::string& feature, const std::string& a, const std::string& b,
                    const TreeMap& weights) {
  // The choice must fit how the weights are keyed: phon_pos joins its two values with "%", table
  // joins them with "_" and falls back to "default".
  if (feature == "phon_pos" || feature == "joint+segment+this+phon_pos") {
    return phon_pos(a, b, weights);
  }
  return table(a, b, weights);
}

}  // namespace sonel
}  // namespace speech
