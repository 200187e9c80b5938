/*
 * Moves durations and F0 values between prosody sources by writing them into the "uf" map of each
 * specification. Transplant chooses the direction from the first specification: with "path_0" the
 * selected units supply the targets, otherwise the values already in "uf" are rewritten for
 * diphone units. CopyCat instead measures a reference utterance and its F0 track, matching
 * specifications to reference phonemes by index. Each route first collects the targets of the
 * whole utterance and writes only once all reads have succeeded, so a false result leaves the
 * specifications as they were.
 */
#include "speech/sonel/engine/ling_arch/prosody_transplanter.h"

#include <string>
#include <utility>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

// The five F0 points of a unit, as `uf` and `path_0` name them after "val_".
constexpr const char* kF0Points[] = {"f0_first", "f0_leftmid", "f0_mid", "f0_rightmid",
                                     "f0_last"};
// Must equal the number of names in kF0Points, since it sizes the array of sample times and bounds
// the loop that indexes both.
constexpr int kF0PointCount = 5;

// The edge silences of phone copycat get a fixed duration.
constexpr float kEdgeDuration = 0.035f;
// What diphone copycat reads for a negative (unvoiced) F0 value.
constexpr float kUnvoicedF0 = 100.0f;

// Feature name and value, held back until the whole utterance has been read.
typedef std::vector<std::pair<std::string, float>> FloatTargets;

// Gives access by index to a linked stream. The pointers still refer to the stream's own items, so
// the stream must outlive the result.
std::vector<LinguisticItem*> Items(const LinguisticStream& stream) {
  std::vector<LinguisticItem*> items;
  for (LinguisticItem* item = stream.head(); item != nullptr; item = item->next()) {
    items.push_back(item);
  }
  return items;
}

// The nested map under `key`; null after an ERROR line when it is absent
// or holds another kind of value.
const TreeMap* MapOf(const LinguisticItem& item, const std::string& key) {
  const Val* value = item.GetVal(key);
  if (value == nullptr) return nullptr;
  if (value->feats() == nullptr) {
    SONEL_ERROR("Feature '%s' is not a feature map", key.c_str());
    return nullptr;
  }
  return value->feats();
}

// Whether `key` can hold a nested map on `item` (absent, or a map).
bool CanHoldMap(const LinguisticItem& item, const std::string& key) {
  // The order matters: GetVal is dereferenced, so the key has to be known to exist first.
  if (!item.contains(key) || item.GetVal(key)->feats() != nullptr) return true;
  SONEL_ERROR("Feature '%s' is not a feature map", key.c_str());
  return false;
}

// The number under `key` (an integer converted); false after an ERROR line
// when it is absent or no number.
bool ReadNumber(const TreeMap& map, const std::string& key, float* out) {
  const Val* value = map.GetVal(key);
  if (value == nullptr) return false;
  if (value->type() == Val::INT) {
    *out = static_cast<float>(value->int_value());
  } else if (value->type() == Val::FLOAT) {
    *out = value->float_value();
  } else {
    SONEL_ERROR("Feature '%s' is not a number", key.c_str());
    return false;
  }
  return true;
}

void SetFloat(TreeMap* map, const std::string& key, float x) {
  Val* value = new Val;
  value->SetFloat(x);
  map->set_val(key, value);
}

void SetBool(TreeMap* map, const std::string& key, bool b) {
  Val* value = new Val;
  value->SetBool(b);
  map->set_val(key, value);
}

// Writes `targets` into the map `key` of `item` (made when missing; checked
// beforehand with CanHoldMap).
void WriteTargets(LinguisticItem* item, const std::string& key, const FloatTargets& targets) {
  // An existing map is kept and only the target keys are set in it, so its other features survive.
  TreeMap* map = item->features().add(key);
  if (map == nullptr) return;
  for (const auto& target : targets) SetFloat(map, target.first, target.second);
}

// The morph flags of every specification for a copycat type.
void SetMorphFlags(const std::vector<LinguisticItem*>& specs, const std::string& copycat_type) {
  // Both flags are written whatever the type: "dur" gives f0 false and duration true, and an
  // unknown type turns both off.
  const bool f0 = copycat_type == "all" || copycat_type == "f0";
  const bool duration = copycat_type == "all" || copycat_type == "dur";
  for (LinguisticItem* spec : specs) {
    TreeMap* morph = spec->features().add("morph");
    if (morph == nullptr) continue;
    SetBool(morph, "f0", f0);
    SetBool(morph, "duration", duration);
  }
}

// F0 of channel 0 at the frame nearest `t`.
float F0At(const Track& f0, float t) { return f0.value(f0.Index(t), 0); }

// The durations and F0 of the selected units (path_0) as targets.
bool UselToHmm(LinguisticUtterance* utt, const std::string& copycat_type, bool diphone) {
  // Shared by phone and diphone units, which differ only in where the duration comes from.
  // `copycat_type` affects the morph flags alone; durations and F0 are copied for every type.
  const std::vector<LinguisticItem*> specs = Items(*utt->specifications());
  std::vector<FloatTargets> all(specs.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    const LinguisticItem& spec = *specs[i];
    const TreeMap* path = MapOf(spec, "path_0");
    // Both destination maps are checked here, before anything is written, so that a clash in a
    // later specification cannot leave earlier ones changed.
    if (path == nullptr || !CanHoldMap(spec, "uf") || !CanHoldMap(spec, "morph")) return false;
    float duration = 0.0f;
    if (diphone) {
      float left = 0.0f;
      float right = 0.0f;
      if (!ReadNumber(*path, "val_duration_left", &left) ||
          !ReadNumber(*path, "val_duration_right", &right)) {
        return false;
      }
      // A diphone's path stores its two halves separately, while the target is one total: 0.04 and
      // 0.06 give 0.10.
      duration = left + right;
    } else if (!ReadNumber(*path, "val_duration_all", &duration)) {
      return false;
    }
    all[i].emplace_back("val_duration", duration);
    for (const char* point : kF0Points) {
      // The key is the same in "path_0" and in "uf", so it serves both the read and the write.
      const std::string key = std::string("val_") + point;
      float f0 = 0.0f;
      if (!ReadNumber(*path, key, &f0)) return false;
      all[i].emplace_back(key, f0);
    }
  }
  // From here on nothing returns false, so all specifications are updated together.
  for (size_t i = 0; i < specs.size(); ++i) WriteTargets(specs[i], "uf", all[i]);
  SetMorphFlags(specs, copycat_type);
  return true;
}

// "end" (and "start" when `start` is not null) of a reference phoneme.
bool PhonemeTimes(const LinguisticItem& phoneme, float* end, float* start) {
  // `start` may be null when the caller needs only the end; `end` must not be.
  if (!phoneme.GetFloat("end", end)) return false;
  return start == nullptr || phoneme.GetFloat("start", start);
}

// A missing name yields empty text and no failure, which suits its use in the debug line.
std::string NameOf(const LinguisticItem& item) {
  std::string name;
  if (item.contains("name")) item.GetString("name", &name);
  return name;
}

}  // namespace

// Phone units are supported in one direction only, from "path_0"; without it they end in an error.
bool ProsodyTransplanter::Transplant(LinguisticUtterance* utt, bool phone_units,
                                     const std::string& copycat_type) const {
  const LinguisticItem* first = utt->specifications()->head();
  if (first == nullptr) {
    SONEL_ERROR("Specification is empty!");
    return false;
  }
  // Only the first specification is inspected. If a later one lacks "path_0", the chosen method
  // fails while reading it.
  if (first->contains("path_0")) {
    return phone_units ? ProsodyUsel2HmmPhone(utt, copycat_type)
                       : ProsodyUsel2HmmDiphone(utt, copycat_type);
  }
  if (!phone_units) return ProsodyHmm2UselDiphone(utt, copycat_type);
  SONEL_ERROR("Transplant prosody for phones voice doesn't exist");
  return false;
}

bool ProsodyTransplanter::ProsodyUsel2HmmPhone(LinguisticUtterance* utt,
                                               const std::string& copycat_type) const {
  return UselToHmm(utt, copycat_type, false);
}

bool ProsodyTransplanter::ProsodyUsel2HmmDiphone(LinguisticUtterance* utt,
                                                 const std::string& copycat_type) const {
  return UselToHmm(utt, copycat_type, true);
}

// Reads plain keys such as "duration" and "f0_mid" and adds "val_" versions to the same "uf" map,
// leaving the plain ones in place. The copycat type has no effect, and no morph flags are set.
bool ProsodyTransplanter::ProsodyHmm2UselDiphone(LinguisticUtterance* utt,
                                                 const std::string& /*copycat_type*/) const {
  const std::vector<LinguisticItem*> specs = Items(*utt->specifications());
  std::vector<FloatTargets> all(specs.size());
  std::vector<std::string> names(specs.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    const LinguisticItem& spec = *specs[i];
    if (!spec.GetString("name", &names[i])) return false;
    const TreeMap* uf = MapOf(spec, "uf");
    if (uf == nullptr) return false;
    float duration = 0.0f;
    if (!ReadNumber(*uf, "duration", &duration)) return false;
    // With a single duration to go by, the join is put in the middle: 0.12 becomes 0.06 on each
    // side.
    all[i].emplace_back("val_duration_left", 0.5f * duration);
    all[i].emplace_back("val_duration_right", 0.5f * duration);
    for (const char* point : kF0Points) {
      float f0 = 0.0f;
      if (!ReadNumber(*uf, point, &f0)) return false;
      all[i].emplace_back(std::string("val_") + point, f0);
    }
  }
  for (size_t i = 0; i < specs.size(); ++i) {
    // MapOf has already found a map here for each specification, so `add` returns that one.
    TreeMap* uf = specs[i]->features().add("uf");
    uf->set_val("name", new Val(names[i]));
    for (const auto& target : all[i]) SetFloat(uf, target.first, target.second);
  }
  return true;
}

bool ProsodyTransplanter::CopyCat(LinguisticUtterance* utt, const Track& f0,
                                  const LinguisticUtterance& reference,
                                  const std::string& unit_type) const {
  // Lengths are compared before the unit type is looked at, so a mismatch fails even for a type
  // that would change nothing.
  const int target_length = utt->specifications()->size();
  const int original_length = reference.specifications()->size();
  if (target_length != original_length) {
    SONEL_ERROR(
        "The same utterance length must be chosen: target length = %d original length = %d",
        target_length, original_length);
    return false;
  }
  const bool diphone = unit_type == "diphone";
  // Any other unit type counts as success and leaves the utterance unchanged.
  if (!diphone && unit_type != "phone") return true;

  const std::vector<LinguisticItem*> specs = Items(*utt->specifications());
  const std::vector<LinguisticItem*> phonemes = Items(*reference.phonemes());
  const int n = static_cast<int>(specs.size());
  // Diphone units start in the middle of the reference's first phoneme.
  const int needed = diphone ? n + 1 : n;
  // Diphone i runs from phoneme i into phoneme i + 1, so n units need n + 1 phonemes. This check
  // is what makes the indexing in the loop below valid.
  if (n > 0 && static_cast<int>(phonemes.size()) < needed) {
    SONEL_ERROR("The reference utterance has %d phonemes for %d specifications",
                static_cast<int>(phonemes.size()), n);
    return false;
  }
  // Each target samples channel 0 of a frame, so at least one of both must exist. An utterance
  // without specifications needs no track.
  if (n > 0 && (f0.num_frames() <= 0 || f0.num_channels() <= 0)) {
    SONEL_ERROR("The F0 track has no frames or no channels");
    return false;
  }
  for (LinguisticItem* spec : specs) {
    if (!CanHoldMap(*spec, "uf")) return false;
  }

  std::vector<FloatTargets> all(n);
  for (int i = 0; i < n; ++i) {
    FloatTargets& targets = all[i];
    if (!diphone) {
      float c = 0.0f;
      // A phone starts where the previous one ends, and the first starts at 0, so the phonemes'
      // own "start" is not needed here.
      if (i > 0 && !PhonemeTimes(*phonemes[i - 1], &c, nullptr)) return false;
      float d = 0.0f;
      if (!PhonemeTimes(*phonemes[i], &d, nullptr)) return false;
      // Replaces the measured end, which must still be present. It also moves the sample times:
      // the first phone is sampled between 0 and 0.035 whatever its real length.
      if (i == 0 || i == n - 1) d = c + kEdgeDuration;
      targets.emplace_back("val_duration", d - c);
      // The five points fall at 1/6, 1/3, 1/2, 2/3 and 5/6 of the phone, away from its edges. From
      // c = 0 to d = 0.6 they are 0.1, 0.2, 0.3, 0.4 and 0.5.
      const float first = static_cast<float>((5.0 * c + d) / 6.0);
      const float last = static_cast<float>((c + 5.0 * d) / 6.0);
      const float mid = (c + d) / 2.0f;
      const float times[kF0PointCount] = {first, first + (mid - first) / 2.0f, mid,
                                          mid + (last - mid) / 2.0f, last};
      for (int k = 0; k < kF0PointCount; ++k) {
        // Negative F0 values are stored unchanged here; only the diphone branch replaces them.
        targets.emplace_back(std::string("val_") + kF0Points[k], F0At(f0, times[k]));
      }
      continue;
    }
    const LinguisticItem& p = *phonemes[i];
    const LinguisticItem& w = *phonemes[i + 1];
    float p_start = 0.0f;
    float p_end = 0.0f;
    float w_end = 0.0f;
    if (!PhonemeTimes(p, &p_end, &p_start) || !PhonemeTimes(w, &w_end, nullptr)) return false;
    // The unit runs from the middle of `p` to the middle of `w`, whose start is taken to be the
    // end of `p`. With `p` from 0.1 to 0.3 and `w` ending at 0.5, both halves last 0.1, the unit
    // starts at 0.2 and the joint is at 0.3.
    const float left = (p_end - p_start) / 2.0f;
    const float right = (w_end - p_end) / 2.0f;
    const float start = p_start + left;
    const float joint = p_end;
    // Each half is sampled at its start, one third and two thirds, so the end of the unit is not
    // sampled. In the same example the times are 0.2, 0.233, 0.267, 0.3, 0.333 and 0.367.
    const float times[6] = {start,
                            static_cast<float>(start + left / 3.0),
                            static_cast<float>(start + 2.0 * left / 3.0),
                            joint,
                            static_cast<float>(joint + right / 3.0),
                            static_cast<float>(joint + 2.0 * right / 3.0)};
    float values[6];
    for (int k = 0; k < 6; ++k) {
      values[k] = F0At(f0, times[k]);
      // Must precede the target list, so that a negative value never reaches "uf" for diphones.
      // Zero is kept.
      if (values[k] < 0.0f) values[k] = kUnvoicedF0;
    }
    SONEL_DEBUG(
        "target diphone[%s-%s]: %.4f (%.3f), %.4f (%.3f), %.4f (%.3f), %.4f (%.3f), "
        "%.4f (%.3f), %.4f (%.3f)",
        NameOf(p).c_str(), NameOf(w).c_str(), times[0], values[0], times[1], values[1], times[2],
        values[2], times[3], values[3], times[4], values[4], times[5], values[5]);
    // Six samples meet five point names: the extra one, at the start of the unit, becomes
    // "val_f0_start", which puts "val_f0_mid" exactly on the joint. "val_mid" and "val_end" are
    // times on the reference's time axis, not offsets within the unit.
    targets = {{"val_duration_left", left},   {"val_duration_right", right},
               {"val_duration", left + right}, {"val_mid", joint},
               {"val_end", joint + right},     {"val_f0_start", values[0]},
               {"val_f0_first", values[1]},    {"val_f0_leftmid", values[2]},
               {"val_f0_mid", values[3]},      {"val_f0_rightmid", values[4]},
               {"val_f0_last", values[5]}};
  }
  // Reached only when every unit has been measured; the "uf" maps were checked before the loop.
  for (int i = 0; i < n; ++i) WriteTargets(specs[i], "uf", all[i]);
  return true;
}

}  // namespace sonel
}  // namespace speech
