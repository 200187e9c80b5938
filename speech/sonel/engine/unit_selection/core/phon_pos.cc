/*
 * Converts phone-position descriptors between text and four small bytes, and moves them in and out
 * of feature maps. Parse and Generate are the two directions for one phone; the pair methods apply
 * them to one or both halves of a unit. The flexible target features add a name, whose hyphen
 * decides between phone and diphone handling, and a deep copy of the whole source map. Problems
 * are logged, and several of them do not stop the work.
 */
#include "speech/sonel/engine/unit_selection/core/phon_pos.h"

#include <string_view>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/phon_pos_text.h"

namespace speech {
namespace sonel {
namespace {

// Position texts by number.
constexpr const char* kNumbers[] = {"**", "11", "12", "22", "13", "23",
                                    "33", "14", "24", "34", "44"};
// Indexed by phone_type, so the order must match the numbers Parse assigns.
constexpr const char* kTypes[] = {"sil", "v", "i", "f", "c"};

// Any other mark, such as "~", counts as no boundary.
uint8_t BoundaryCode(char mark) { return mark == '#' ? 1 : mark == '*' ? 2 : 0; }
const char* BoundaryText(uint8_t code) { return code == 1 ? "#" : code == 2 ? "*" : ""; }

// Copies every value of `from` into `to`, replacing what `to` holds under
// the same names.
bool CopyInto(const TreeMap& from, TreeMap* to) {
  TreeMap copy;
  // A failed copy returns before the destination is touched.
  if (!copy.DeepCopy(from)) return false;
  return to->Merge(copy);
}

}  // namespace

bool PhonPos::Parse(const std::string& text) {
  const PhonPosText t = SplitPhonPos(text);
  phone_boundary_before = BoundaryCode(t.before);
  phone_boundary_after = BoundaryCode(t.after);
  // Silence has boundaries on both sides whatever marks were given, so "*sil" gives the same four
  // bytes as "sil".
  if (t.category == "sil") {
    phone_type = 0;
    phone_pos_number = 0;
    phone_boundary_before = phone_boundary_after = 1;
    return true;
  }
  // A position after "v" is ignored: "v23" parses well and prints as "v".
  if (t.category == "v") {
    phone_type = 1;
    phone_pos_number = 0;
    return true;
  }
  // Reset before the lookup, so a failure leaves 0 and not the number of an earlier parse. "i15"
  // ends with type 2, number 0 and false.
  phone_pos_number = 0;
  if (t.category == "i") phone_type = 2;
  if (t.category == "f") phone_type = 3;
  if (t.category == "c") phone_type = 4;
  for (uint8_t n = 0; n < sizeof(kNumbers) / sizeof(kNumbers[0]); ++n) {
    if (t.position == kNumbers[n]) {
      phone_pos_number = n;
      return true;
    }
  }
  SONEL_ERROR("Invalid phone pos data '%s'", std::string(t.position).c_str());
  return false;
}

// The fields are plain bytes that anyone can set, so both table reads are guarded: a type of 5 or
// more prints nothing, a number above 10 prints as "**". Bytes 1, 2, 2, 2 give "#i12*".
std::string PhonPos::Generate() const {
  std::string text = BoundaryText(phone_boundary_before);
  if (phone_type < 5) text += kTypes[phone_type];
  if (phone_type >= 2 && phone_type <= 4) {
    text += phone_pos_number <= 10 ? kNumbers[phone_pos_number] : "**";
  }
  return text + BoundaryText(phone_boundary_after);
}

bool PhonPos::Equals(const PhonPos& other) const {
  const struct {
    uint8_t a, b;
    const char* message;
  } fields[] = {
      {phone_boundary_before, other.phone_boundary_before, "Different phone_boundary_before"},
      {phone_type, other.phone_type, "Different phone_type"},
      {phone_pos_number, other.phone_pos_number, "Different phone_pos_number"},
      {phone_boundary_after, other.phone_boundary_after, "Different phone_boundary_after"},
  };
  // The table follows the order of the text form, which decides the one message logged when
  // several fields differ.
  for (const auto& field : fields) {
    if (field.a != field.b) {
      SONEL_ERROR("%s", field.message);
      return false;
    }
  }
  return true;
}

// A mismatch logs two lines, first the field and then the side; right is not looked at once left
// differs.
bool PhonPosPair::Equals(const PhonPosPair& other) const {
  if (!left.Equals(other.left)) {
    SONEL_ERROR("Different left phone pos");
    return false;
  }
  if (!right.Equals(other.right)) {
    SONEL_ERROR("Different right phone pos");
    return false;
  }
  return true;
}

void PhonPosPair::FillFromFeatures(bool diphone, const TreeMap& features) {
  if (!features.contains(kPhonPosFeature)) return;
  const std::string* text = features.GetVal(kPhonPosFeature)->string_value();
  if (text == nullptr) {
    SONEL_ERROR("Feature '%s' is no text", kPhonPosFeature);
    return;
  }
  // For a phone, right keeps its former value.
  if (!diphone) {
    left.Parse(*text);
    return;
  }
  const size_t hyphen = text->find('-');
  // Parse results are not passed on; a bad half is only logged. Without a hyphen the whole text
  // goes left and right parses an empty text.
  left.Parse(text->substr(0, hyphen));
  right.Parse(hyphen == std::string::npos ? std::string() : text->substr(hyphen + 1));
}

void PhonPosPair::FillFeaturesFrom(bool diphone, TreeMap* features) const {
  std::string text = left.Generate();
  if (diphone) text += "-" + right.Generate();
  features->set_val(kPhonPosFeature, new Val(text));
}

ManhattanTargetFeaturesDetail::ManhattanTargetFeaturesDetail(
    const ManhattanTargetFeaturesDetail& other)
    : features_(new TreeMap) {
  if (!features_->DeepCopy(*other.features_)) SONEL_ERROR("Failed deepcopy");
}

ManhattanTargetFeaturesDetail& ManhattanTargetFeaturesDetail::operator=(
    const ManhattanTargetFeaturesDetail& other) {
  // Needed because the reset below would otherwise destroy the source map before it is copied.
  if (this == &other) return *this;
  features_.reset(new TreeMap);
  if (!features_->DeepCopy(*other.features_)) SONEL_ERROR("Failed deepcopy");
  return *this;
}

bool ManhattanTargetFeaturesFlexible::FillFromFeatures(const LinguisticAttributes*,
                                                       const TreeMap& features) {
  // Starts from an empty map so nothing from an earlier fill remains. This happens before the name
  // is checked, so a false result leaves the new detail beside the old name and pair.
  detail = ManhattanTargetFeaturesDetail();
  if (!detail.mutable_features()->DeepCopy(features)) SONEL_ERROR("Failed deepcopy");
  const std::string* text =
      features.contains("name") ? features.GetVal("name")->string_value() : nullptr;
  if (text == nullptr) {
    SONEL_ERROR("Model features do not contain a name");
    return false;
  }
  name = *text;
  pair.FillFromFeatures(name.find('-') != std::string::npos, features);
  return true;
}

bool ManhattanTargetFeaturesFlexible::FillFeaturesFrom(const LinguisticAttributes*,
                                                       TreeMap* features) const {
  // Merged first, so that the name and descriptor written below override those in the stored map.
  // With an empty name the merge has already taken place when false is returned.
  if (!CopyInto(detail.features(), features)) SONEL_ERROR("Failed deepcopy");
  if (name.empty()) {
    SONEL_ERROR("Model features do not contain a name");
    return false;
  }
  features->set_val("name", new Val(name));
  pair.FillFeaturesFrom(name.find('-') != std::string::npos, features);
  return true;
}

}  // namespace sonel
}  // namespace speech
