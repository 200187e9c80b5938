// speech::sonel::PhonPos: where a phone stands in its syllable, as four
// bytes (boundary before, phone type, position number, boundary after);
// PhonPosPair: one descriptor for a phone unit (left), two for a diphone
// unit. The text form ("#i12*", "v#", "sil", ...) is split by the one
// descriptor parser of the engine core (ling_arch/phon_pos_text.h), which
// the phone-position costs of LinguisticAttributes use too.
//
// ManhattanTargetFeaturesFlexible carries a target's features between the
// engine-core feature maps and the flexible unit-selection voice.
//
// Failures log at ERROR and come back as false; nothing is fatal.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_PHON_POS_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_PHON_POS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "speech/sonel/engine/common/core/tree_map.h"

namespace speech {
namespace sonel {

class LinguisticAttributes;

struct PhonPos {
  // 0 none, 1 "#", 2 "*".
  uint8_t phone_boundary_before = 0;
  // 0 "sil", 1 "v", 2 "i", 3 "f", 4 "c".
  uint8_t phone_type = 0;
  // 0 "**", 1 "11", 2 "12", 3 "22", 4 "13", 5 "23", 6 "33", 7 "14", 8 "24",
  // 9 "34", 10 "44".
  uint8_t phone_pos_number = 0;
  uint8_t phone_boundary_after = 0;

  // Sets the fields from a text; false after "Invalid phone pos data '%s'"
  // for a position text that is not in the table (the fields set before it
  // keep their values; a category letter other than i, f or c leaves the
  // type as it was).
  bool Parse(const std::string& text);
  // The text form; a parsed "sil" prints as "#sil#".
  std::string Generate() const;
  // Field by field; the first difference is logged.
  bool Equals(const PhonPos& other) const;
};
static_assert(sizeof(PhonPos) == 4, "PhonPos is stored as four bytes");

struct PhonPosPair {
  PhonPos left;
  PhonPos right;

  bool Equals(const PhonPosPair& other) const;
  // From "joint+segment+this+phon_pos" of `features` (nothing without it):
  // for a diphone the text before the first "-" into left, after it into
  // right; for a phone the whole text into left.
  void FillFromFeatures(bool diphone, const TreeMap& features);
  // The reverse: left's text, for a diphone followed by "-" and right's.
  void FillFeaturesFrom(bool diphone, TreeMap* features) const;
};
static_assert(sizeof(PhonPosPair) == 8, "PhonPosPair is stored as eight bytes");

// The key of a target's phone-position descriptor.
inline constexpr char kPhonPosFeature[] = "joint+segment+this+phon_pos";

// A feature map owned by value: copies are deep.
class ManhattanTargetFeaturesDetail {
 public:
  ManhattanTargetFeaturesDetail() : features_(new TreeMap) {}
  ManhattanTargetFeaturesDetail(const ManhattanTargetFeaturesDetail& other);
  ManhattanTargetFeaturesDetail& operator=(const ManhattanTargetFeaturesDetail& other);

  const TreeMap& features() const { return *features_; }
  TreeMap* mutable_features() { return features_.get(); }

 private:
  std::unique_ptr<TreeMap> features_;
};

struct ManhattanTargetFeaturesFlexible {
  PhonPosPair pair;
  ManhattanTargetFeaturesDetail detail;
  std::string name;

  // Copies `features` into detail; takes "name" and the descriptors (as a
  // diphone when the name holds "-"). False after "Model features do not
  // contain a name" without a name.
  bool FillFromFeatures(const LinguisticAttributes* attributes, const TreeMap& features);
  // The reverse: detail's features merged into `features`, then the name
  // and the descriptors.
  bool FillFeaturesFrom(const LinguisticAttributes* attributes, TreeMap* features) const;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_PHON_POS_H_
