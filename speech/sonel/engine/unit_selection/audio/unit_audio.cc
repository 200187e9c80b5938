/*
 * Holds the working audio of one synthesis unit: its samples, extra samples on either side, and
 * pitchmarks with their voicing. IsValid checks that the frame positions, sample count and
 * pitchmarks agree with each other. ComposeWaveformFromUnitAudio flattens the three sample runs
 * into one float waveform, and DecomposeWaveformToUnitAudio writes such a waveform back using the
 * lengths the unit already has, so those lengths must not change in between.
 * ApplyEnergyAndMaxValueConstraints works on plain float waveforms and limits how loud a modified
 * one may be relative to its original.
 */
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"

#include <algorithm>
#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"

namespace speech {
namespace sonel {
namespace {

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) text += (i > 0 ? " " : "") + items[i];
  return text;
}

bool Contains(const std::vector<int>& values, int value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

// The specification pointers are only dropped, not deleted; the linguistic item belongs to someone
// else.
UnitAudio::~UnitAudio() {
  ClearSamplesAndPitchmarks();
  specification_item = nullptr;
  specification = nullptr;
  collection = nullptr;
}

// An empty path selects the item's own features, any other path those of the value found there. If
// the item lacks the path, specification stays null while specification_item is still set, so test
// each separately. The features belong to the item, which must outlive their use here.
void UnitAudio::SetSpec(LinguisticItem* item, const std::string& path) {
  specification_item = item;
  specification = nullptr;
  if (item == nullptr) return;
  if (path.empty()) {
    specification = &item->features();
  } else if (item->contains(path)) {
    specification = item->GetVal(path)->feats();
  }
}

// The caller owns the returned unit. Sample and pitchmark data are duplicated and the time warper
// is cloned, but the specification pointers are shared with this unit. A field added to the class
// has to be added here too, or copies will carry its default.
UnitAudio* UnitAudio::CreateCopy() const {
  auto* copy = new UnitAudio;
  copy->sampling_rate = sampling_rate;
  copy->wave_start = wave_start;
  copy->first_frame_centre = first_frame_centre;
  copy->mid_frame_centre = mid_frame_centre;
  copy->last_frame_centre = last_frame_centre;
  copy->last_frame_end = last_frame_end;
  copy->unit_duration = unit_duration;
  copy->specification_item = specification_item;
  copy->specification = specification;
  copy->samples = samples;
  copy->leading_extra_samples = leading_extra_samples;
  copy->trailing_extra_samples = trailing_extra_samples;
  copy->pitchmarks = pitchmarks;
  copy->collection = collection;
  copy->voicing = voicing;
  // Rebuilding from the kept points would anchor them a second time.
  if (time_warper != nullptr) copy->time_warper.reset(time_warper->Copy());
  copy->start_joint = start_joint;
  copy->end_joint = end_joint;
  return copy;
}

// Frame positions, duration and specification keep their values, so the unit fails IsValid until
// samples and pitchmarks are filled in again.
void UnitAudio::ClearSamplesAndPitchmarks() {
  samples.clear();
  leading_extra_samples.clear();
  trailing_extra_samples.clear();
  pitchmarks.clear();
  voicing.clear();
  time_warper.reset();
}

// Positions count from the start of samples, without the leading extra ones. For example, 400
// samples with centres 80, 200 and 320 need last_frame_end 399, unit_duration 400 - 80 = 320, and
// pitchmarks that start at 80, end at 320 and include 200.
bool UnitAudio::IsValid() const {
  const int64_t n = static_cast<int64_t>(samples.size());
  const struct {
    bool ok;
    const char* text;
  } checks[] = {
      {!samples.empty(), "!samples.empty()"},
      {first_frame_centre > 0, "first_frame_centre > 0"},
      {mid_frame_centre >= first_frame_centre, "mid_frame_centre >= first_frame_centre"},
      {last_frame_centre >= mid_frame_centre, "last_frame_centre >= mid_frame_centre"},
      {last_frame_end > last_frame_centre, "last_frame_end > last_frame_centre"},
      {last_frame_end == n - 1, "last_frame_end == samples.size() - 1"},
      {unit_duration == n - first_frame_centre,
       "unit_duration == samples.size() - first_frame_centre"},
      {!pitchmarks.empty(), "!pitchmarks.empty()"},
      {pitchmarks.size() == voicing.size(), "pitchmarks.size() == voicing.size()"},
  };
  // Stops at the first failed rule and logs only that one. It has to run before the code below,
  // which calls front() and back() and so needs a non-empty pitchmark list.
  for (const auto& check : checks) {
    if (!check.ok) {
      SONEL_ERROR("Error: !(%s)", check.text);
      return false;
    }
  }
  if (pitchmarks.front() != first_frame_centre) {
    SONEL_ERROR("Error: !(pitchmarks.front() == first_frame_centre)");
    return false;
  }
  if (pitchmarks.back() != last_frame_centre) {
    SONEL_ERROR("Error: !(pitchmarks.back() == last_frame_centre)");
    return false;
  }
  // Strictly ascending: two pitchmarks at the same sample are rejected as well.
  for (size_t i = 1; i < pitchmarks.size(); ++i) {
    if (pitchmarks[i] <= pitchmarks[i - 1]) {
      SONEL_ERROR("Error: !(pitchmarks[n] > pitchmarks[n - 1])");
      return false;
    }
  }
  const struct {
    int value;
    const char* name;
  } centres[] = {{first_frame_centre, "first_frame_centre"},
                 {mid_frame_centre, "mid_frame_centre"},
                 {last_frame_centre, "last_frame_centre"}};
  // The first and last centres already matched the ends of the list above, so only the middle one
  // can still fail here.
  for (const auto& centre : centres) {
    if (!Contains(pitchmarks, centre.value)) {
      SONEL_ERROR("Error: !(sigmod::Exists(pitchmarks, %s))", centre.name);
      return false;
    }
  }
  return true;
}

void UnitAudio::LogInfo() const {
  SONEL_INFO("sampling_rate = %f", sampling_rate);
  SONEL_INFO("wave_start = %d", wave_start);
  SONEL_INFO("first_frame_centre = %d", first_frame_centre);
  SONEL_INFO("mid_frame_centre = %d", mid_frame_centre);
  SONEL_INFO("last_frame_centre = %d", last_frame_centre);
  SONEL_INFO("last_frame_end = %d", last_frame_end);
  SONEL_INFO("unit_duration = %d", unit_duration);
  std::vector<std::string> marks, voiced;
  for (int p : pitchmarks) marks.push_back(string_utils::ToString(p));
  for (uint32_t i = 0; i < voicing.size(); ++i) voiced.push_back(voicing.test(i) ? "1" : "0");
  SONEL_INFO("pitchmarks = [ %s ]", Join(marks).c_str());
  SONEL_INFO("voicing = [ %s ]", Join(voiced).c_str());
}

bool DecomposeWaveformToUnitAudio(const std::vector<float>& waveform, UnitAudio* unit) {
  const size_t x1 = unit->leading_extra_samples.size();
  const size_t n = unit->samples.size();
  const size_t x2 = unit->trailing_extra_samples.size();
  // Checked before anything is written, so a short waveform leaves the unit unchanged. A longer
  // one is accepted and its surplus values are ignored.
  if (waveform.size() < x1 + n + x2) {
    SONEL_ERROR("DecomposeWaveformToUnitAudio: %d values for a unit of %d samples",
                static_cast<int>(waveform.size()), static_cast<int>(x1 + n + x2));
    return false;
  }
  // Drops the fraction toward zero, 12.9 to 12 and -12.9 to -12, without rounding or clamping, so
  // the values must already lie within the 16-bit range.
  const auto to_short = [](float v) { return static_cast<int16_t>(static_cast<int>(v)); };
  size_t k = 0;
  for (size_t i = 0; i < x1; ++i) unit->leading_extra_samples[i] = to_short(waveform[k++]);
  for (size_t i = 0; i < n; ++i) unit->samples[i] = to_short(waveform[k++]);
  for (size_t i = 0; i < x2; ++i) unit->trailing_extra_samples[i] = to_short(waveform[k++]);
  return true;
}

// Order is leading extra, samples, trailing extra, the same order in which
// DecomposeWaveformToUnitAudio reads them back. Values keep their 16-bit scale and are not
// normalised to 1.0.
void ComposeWaveformFromUnitAudio(const UnitAudio& unit, std::vector<float>* waveform) {
  waveform->clear();
  waveform->reserve(unit.leading_extra_samples.size() + unit.samples.size() +
                    unit.trailing_extra_samples.size());
  for (const auto* part :
       {&unit.leading_extra_samples, &unit.samples, &unit.trailing_extra_samples}) {
    for (int16_t s : *part) waveform->push_back(static_cast<float>(s));
  }
}

// Splits a unit name of the form "a-b" and returns "a" for left, "b" otherwise. Names with no
// hyphen, with two or more, or with an empty half ("a-", "-b") return false and leave *phoneme
// untouched.
bool ExtractPhonemeFromUnitAudio(const UnitAudio& unit, bool left, std::string* phoneme) {
  if (unit.specification_item == nullptr || !unit.specification_item->contains("name")) {
    return false;
  }
  std::string name;
  if (!unit.specification_item->GetString("name", &name)) return false;
  const size_t hyphen = name.find('-');
  if (hyphen == std::string::npos || name.find('-', hyphen + 1) != std::string::npos) return false;
  const std::string first = name.substr(0, hyphen), second = name.substr(hyphen + 1);
  if (first.empty() || second.empty()) return false;
  *phoneme = left ? first : second;
  return true;
}

// Only ever lowers the level: a modified waveform quieter than the original and within the peak
// limit stays as it is. On a length mismatch it logs and changes nothing.
void ApplyEnergyAndMaxValueConstraints(const std::vector<float>& original,
                                       std::vector<float>* modified) {
  if (original.size() != modified->size()) {
    SONEL_ERROR("Length of original audio (%d) != length modified audio (%d)",
                static_cast<int>(original.size()), static_cast<int>(modified->size()));
    return;
  }
  double peak = 0, original_energy = 0, modified_energy = 0;
  for (size_t i = 0; i < original.size(); ++i) {
    peak = std::max(peak, std::fabs(static_cast<double>((*modified)[i])));
    original_energy += static_cast<double>(original[i]) * original[i];
    modified_energy += static_cast<double>((*modified)[i]) * (*modified)[i];
  }
  // Silence on either side gives no usable ratio, and the zero peak or zero modified energy would
  // be a divisor below.
  if (peak == 0 || original_energy == 0 || modified_energy == 0) return;
  // Energy grows with the square of amplitude, hence the root. The smaller factor wins: equal
  // energies with a peak of 36000 give min(1, 0.91) = 0.91, which brings the peak down to 32757.
  const double gain = std::min(std::sqrt(original_energy / modified_energy), 32757.0 / peak);
  // A cut this deep discards the modification and restores the original. Four times the original
  // energy gives a gain of 0.5 and is replaced; an energy ratio of 0.81 gives 0.9 and is scaled
  // instead.
  if (gain < 0.75) {
    *modified = original;
  } else if (gain < 1.0) {
    for (float& v : *modified) v = static_cast<float>(v * gain);
  }
}

}  // namespace sonel
}  // namespace speech
