/*
 * Turns the pitchmark range of a selected unit into samples, unit-relative pitchmarks and voicing
 * flags. AudioCollection takes the range from the unit's specification or from arguments and
 * passes the reads to its resource, which looks up the recording's record and reads at the byte
 * offsets held there. The header read has to come first: it validates the range, sets wave_start
 * and sizes the sample buffer, and the sample read takes its position and length from those two.
 * Pitchmarks and voicing follow, and the pitchmarks are finally shifted by wave_start. Without a
 * composite audio, lookups give neutral values while reads log an error and fail.
 */
#include "speech/sonel/engine/unit_selection/audio/audio_collection.h"

#include <algorithm>
#include <memory>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"

namespace speech {
namespace sonel {
namespace {

// The most samples a container of `bytes` bytes of `coding` can hold: two
// bytes or one per sample for the RIFF codings, at most one 480-sample
// frame per three bytes (length field and payload) for the compressed one.
int64_t MaxSamples(int coding, uint64_t bytes) {
  if (coding == kWaveCodingLinear16) return static_cast<int64_t>(bytes / 2);
  if (coding > kWaveCodingLinear16 && coding <= kWaveCodingUlaw8) {
    return static_cast<int64_t>(bytes);
  }
  if (coding >= kWaveCodingIsacFirst && coding <= kWaveCodingIsacLast) {
    // Dividing first drops an incomplete frame: 10 bytes give 3 frames, so 1440 samples.
    return static_cast<int64_t>(bytes / 3) * 480;
  }
  // An unknown coding holds nothing, so the header read refuses every unit of such a recording.
  return 0;
}

// A private clone of the composite audio's file at `offset`, or null.
std::unique_ptr<tts::FileResource> CloneAt(const CompositeAudio& caf, uint64_t offset) {
  std::unique_ptr<tts::FileResource> clone(caf.file() == nullptr ? nullptr : caf.file()->Clone());
  // A missing file, a failed clone and a failed seek all end here, so callers have a single null
  // to test.
  if (clone == nullptr ||
      !clone->Seek(tts::FileResource::FROM_START, static_cast<int64_t>(offset))) {
    SONEL_ERROR("CompositeFileCollectionResource: File seek error at position %lld",
                static_cast<long long>(offset));
    return nullptr;
  }
  return clone;
}

bool NoCaf(const char* caller) {
  SONEL_ERROR("%s: no composite audio", caller);
  return false;
}

// An integer parameter of a unit's specification.
bool IntParameter(const TreeMap& spec, const char* key, int* value) {
  const Val* val = spec.GetVal(key);  // Logs "Feature '<key>' not defined!".
  if (val == nullptr) return false;
  // Both numeric types go through a double so that one range check serves them. The check is
  // written as a negated "inside" test because a NaN compares false with everything and is thereby
  // refused. Only then is the cast to int well defined; it drops the fraction, so 12.7 becomes 12.
  double number = 0;
  if (val->type() == Val::INT) {
    number = static_cast<double>(val->int_value());
  } else if (val->type() == Val::FLOAT) {
    number = val->float_value();
  } else {
    SONEL_ERROR("Unit parameter '%s' is no number", key);
    return false;
  }
  // Counts and indexes of a unit are far below this; anything else is damage.
  if (!(number >= -1e9 && number <= 1e9)) {
    SONEL_ERROR("Unit parameter '%s' is out of range", key);
    return false;
  }
  *value = static_cast<int>(number);
  return true;
}

}  // namespace

int CompositeFileCollectionResource::NameToIndex(const std::string& name) const {
  return caf_ == nullptr ? -1 : caf_->NameToIndex(name);
}

std::string CompositeFileCollectionResource::IndexToName(unsigned index) const {
  return caf_ == nullptr ? "" : caf_->IndexToName(static_cast<uint16_t>(index));
}

int CompositeFileCollectionResource::size() const { return caf_ == nullptr ? 0 : caf_->size(); }

int CompositeFileCollectionResource::sample_rate() const {
  return caf_ == nullptr ? 22050 : caf_->sample_rate();
}

WaveData* CompositeFileCollectionResource::GetWave(int file) const {
  return caf_ == nullptr ? nullptr : caf_->GetWave(file);
}

Track* CompositeFileCollectionResource::GetTrack(int file) const {
  return caf_ == nullptr ? nullptr : caf_->GetTrack(file);
}

int CompositeFileCollectionResource::GetPitchmark(int file, int k) const {
  return caf_ == nullptr ? 0 : caf_->GetPitchmark(file, k);
}

uint32_t CompositeFileCollectionResource::checksum_id() const {
  return caf_ == nullptr ? 0 : caf_->crc();
}

bool CompositeFileCollectionResource::ReadSamples(int file, int start, int count,
                                                  std::vector<int16_t>* samples,
                                                  WaveIO* io) const {
  if (caf_ == nullptr) return NoCaf("CompositeFileCollectionResource::ReadSamples");
  const CompositeAudioValueVersion3* r =
      caf_->CheckedRecord(file, "CompositeFileCollectionResource::ReadSamples");
  if (r == nullptr) return false;
  std::unique_ptr<tts::FileResource> clone = CloneAt(*caf_, r->wave_offset);
  if (clone == nullptr) return false;
  // The decoder is set up again only when the coding changes or it was not yet initialized, so
  // consecutive reads of the same coding reuse it.
  if (io->coding_type() != caf_->coding_type() || !io->initialized()) {
    if (!io->Initialize(caf_->coding_type())) return false;
  }
  // The waveform container ends where the pitchmarks begin, so the difference of the two offsets
  // is its length in bytes. The clone already stands at the container's first byte.
  return io->ReadContainedAudioData(start, count, static_cast<int>(r->pm_offset - r->wave_offset),
                                    samples, clone.get());
}

bool CompositeFileCollectionResource::ReadPitchmarks(int file, int start, int count,
                                                     int* pitchmarks) const {
  if (caf_ == nullptr) return NoCaf("CompositeFileCollectionResource::ReadPitchmarks");
  const CompositeAudioValueVersion3* r =
      caf_->CheckedRecord(file, "CompositeFileCollectionResource::ReadPitchmarks");
  if (r == nullptr) return false;
  // Clamps the request to what the recording has left. With 100 pitchmarks, start 95 and count 10
  // this gives 5; those five are still copied out, but the call fails because 5 is not 10. A start
  // past the end gives 0 rather than a negative size.
  const int64_t available = std::max<int64_t>(
      0, std::min<int64_t>(count, CompositeAudio::PitchmarkCount(*r) - start));
  int64_t read = 0;
  // The sign test must precede the offset computation, where a negative start would wrap to a huge
  // unsigned value. Each pitchmark takes four bytes, so start 95 lies 380 bytes after pm_offset.
  if (start >= 0 && count >= 0) {
    std::unique_ptr<tts::FileResource> clone =
        CloneAt(*caf_, r->pm_offset + 4 * static_cast<uint64_t>(start));
    if (clone == nullptr) return false;
    std::vector<int32_t> values(static_cast<size_t>(available));
    read = available == 0 ? 0 : clone->SafeRead(values.data(), available, false);
    for (int64_t i = 0; i < read; ++i) pitchmarks[i] = values[i];
  }
  // A negative count also ends here, since read is still 0 and cannot equal it.
  if (read != count) {
    SONEL_ERROR("CompositeFileCollectionResource::ReadPitchmarks: only %d out of %d values read",
                static_cast<int>(std::max<int64_t>(read, 0)), count);
    return false;
  }
  return true;
}

bool CompositeFileCollectionResource::ReadVoicedUnvoicedLabels(int file, int start, int count,
                                                               unsigned char* labels) const {
  if (caf_ == nullptr) return NoCaf("CompositeFileCollectionResource::ReadVoicedUnvoicedLabels");
  const CompositeAudioValueVersion3* r =
      caf_->CheckedRecord(file, "CompositeFileCollectionResource::ReadVoicedUnvoicedLabels");
  if (r == nullptr) return false;
  const int64_t available = std::max<int64_t>(
      0, std::min<int64_t>(count, CompositeAudio::PitchmarkCount(*r) - start));
  int64_t read = 0;
  if (start >= 0 && count >= 0) {
    // Labels take one byte each, so start is added unscaled, unlike the pitchmark offset.
    std::unique_ptr<tts::FileResource> clone =
        CloneAt(*caf_, r->vuv_offset + static_cast<uint64_t>(start));
    if (clone == nullptr) return false;
    // Reads straight into the caller's buffer, which may therefore be partly filled when the call
    // fails.
    read = available == 0 ? 0 : clone->read(labels, 1, available);
  }
  if (read != count) {
    SONEL_ERROR(
        "CompositeFileCollectionResource::ReadVoicedUnvoicedLabels: only %d out of %d values read",
        static_cast<int>(std::max<int64_t>(read, 0)), count);
    return false;
  }
  return true;
}

bool CompositeFileCollectionResource::ReadUnitAudioHeaderInfo(int file, int start_pm,
                                                              int num_pm_to_mid,
                                                              int num_pm_to_end, bool has_mid,
                                                              UnitAudio* unit) const {
  if (caf_ == nullptr) return NoCaf("ReadUnitAudioHeaderInfo");
  if (start_pm < 1) {
    SONEL_WARN("ReadUnitAudioHeaderInfo: start_pm (%d) should be higher than 0", start_pm);
    start_pm = 1;
  }
  const CompositeAudioValueVersion3* r = caf_->CheckedRecord(file, "ReadUnitAudioHeaderInfo");
  if (r == nullptr) return false;
  const int64_t n = CompositeAudio::PitchmarkCount(*r);
  // Widened to 64 bits so that the sums below cannot overflow. For start_pm 10, num_pm_to_mid 3
  // and num_pm_to_end 6 the pitchmarks read are 9 and 10, 12, then 15 and 16; the recording needs
  // at least 17.
  const int64_t s = start_pm, e = num_pm_to_end, m = num_pm_to_mid;
  // Pitchmarks s - 1, s, s + e - 1, s + e (and s + m - 1) of the recording.
  if (e < 0 || s + e >= n || (has_mid && (m < 0 || s + m - 1 >= n))) {
    SONEL_ERROR("ReadUnitAudioParam: cannot read all the parameters");
    return false;
  }
  std::unique_ptr<tts::FileResource> clone = CloneAt(*caf_, r->pm_offset);
  if (clone == nullptr) return false;
  int32_t values[5] = {0, 0, 0, 0, 0};
  // Seeks from the start of the file each time, so the reads do not depend on each other's final
  // position; k counts from the recording's first pitchmark.
  const auto read_at = [&](int64_t k, int32_t* out, int64_t count) {
    return clone->Seek(tts::FileResource::FROM_START,
                       static_cast<int64_t>(r->pm_offset) + 4 * k) &&
           clone->SafeRead(out, count, false) == count;
  };
  // Neighbouring pitchmarks are fetched in pairs. Without a middle, values[2] stays 0 and is not
  // used.
  if (!read_at(s - 1, values, 2) || (has_mid && !read_at(s + m - 1, values + 2, 1)) ||
      !read_at(s + e - 1, values + 3, 2)) {
    SONEL_ERROR("ReadUnitAudioParam: cannot read all the parameters");
    return false;
  }
  const int wave_start = values[0], first = values[1], mid = values[2], last = values[3],
            end = values[4];
  // Ordered and inside the recording, before any buffer is sized from them.
  const bool ordered = wave_start >= 0 && wave_start <= first && first <= last && last <= end &&
                       (!has_mid || (first <= mid && mid <= last));
  // The last pitchmark is itself a sample of the unit, so it must be strictly below the capacity.
  // A 4000-byte linear 16-bit container holds 2000 samples: an end of 1999 passes, 2000 is
  // refused.
  if (!ordered ||
      static_cast<int64_t>(end) >= MaxSamples(caf_->coding_type(), r->pm_offset - r->wave_offset)) {
    SONEL_ERROR("ReadUnitAudioParam: pitchmarks %d to %d of file %d are out of order or outside "
                "its waveform", start_pm - 1, start_pm + num_pm_to_end, file);
    return false;
  }
  // This method writes nothing to the unit before this point, so a refused range leaves the
  // earlier values in place.
  unit->sampling_rate = static_cast<float>(sample_rate());
  unit->wave_start = wave_start;
  // Both ends are included, hence the + 1. Pitchmarks 1000, 1100, 1900 and 2000 give 1001 samples,
  // a first centre of 100, a last centre of 900 and an end of 1000.
  unit->samples.assign(static_cast<size_t>(end - wave_start + 1), 0);
  unit->first_frame_centre = first - wave_start;
  unit->last_frame_centre = last - wave_start;
  unit->last_frame_end = end - wave_start;
  // Without a middle pitchmark the midpoint of the two centres stands in: (100 + 900) / 2 = 500 in
  // the same example.
  unit->mid_frame_centre = has_mid ? mid - wave_start
                                   : (unit->first_frame_centre + unit->last_frame_centre) / 2;
  // Counted from the first frame's centre, not from the first sample: 1000 - 100 = 900, although
  // the buffer holds 1001 samples.
  unit->unit_duration = unit->last_frame_end - unit->first_frame_centre;
  return true;
}

AudioCollection::~AudioCollection() = default;

bool AudioCollection::UnitParameters(const UnitAudio& unit, int* file, int* start_pm,
                                     int* num_pm_to_mid, int* num_pm_to_end,
                                     bool* has_mid) const {
  if (unit.specification == nullptr) {
    SONEL_ERROR("ReadUnitAudioParam: the unit has no specification");
    return false;
  }
  const TreeMap& spec = *unit.specification;
  if (!IntParameter(spec, "filename_id", file) || !IntParameter(spec, "start_pm", start_pm) ||
      !IntParameter(spec, "num_pm_to_end", num_pm_to_end)) {
    return false;
  }
  *has_mid = spec.contains("num_pm_to_mid");
  *num_pm_to_mid = 0;
  // The middle is optional, so its presence is tested with contains() before the lookup; looking
  // up an absent key would log an error for a valid unit.
  return !*has_mid || IntParameter(spec, "num_pm_to_mid", num_pm_to_mid);
}

bool AudioCollection::ReadUnitAudioParam(UnitAudio* unit) const {
  int file, s, m, e;
  bool has_mid;
  if (resource_ == nullptr) return NoCaf("ReadUnitAudioParam");
  if (!UnitParameters(*unit, &file, &s, &m, &e, &has_mid)) return false;
  // Set before the read, so the unit refers to this collection even when the read fails.
  unit->collection = this;
  return resource_->ReadUnitAudioHeaderInfo(file, s, m, e, has_mid, unit);
}

bool AudioCollection::ReadSamplesAndPitchmarks(UnitAudio* unit, WaveIO* io) const {
  int file, s, m, e;
  bool has_mid;
  if (!UnitParameters(*unit, &file, &s, &m, &e, &has_mid)) return false;
  return ReadSamplesAndPitchmarks(file, s, m, e, has_mid, unit, io);
}

bool AudioCollection::ReadSamplesAndPitchmarks(int file, int start_pm, int num_pm_to_mid,
                                               int num_pm_to_end, bool has_mid, UnitAudio* unit,
                                               WaveIO* io) const {
  if (resource_ == nullptr) return NoCaf("ReadSamplesAndPitchmarks");
  unit->collection = this;
  // The header read treats a start pitchmark of 0 as 1; the pitchmarks and
  // voicing are read from the same index, so that they stay aligned.
  const int s = std::max(start_pm, 1);
  // Gets the unclamped start_pm, because the header read does its own clamping and warns about it.
  if (!resource_->ReadUnitAudioHeaderInfo(file, start_pm, num_pm_to_mid, num_pm_to_end, has_mid,
                                          unit)) {
    SONEL_ERROR("ReadSamplesAndPitchmarks: Unsuccessful attempt was made to read unit audio "
                "parameters: filename_id = %d, start_pm = %d, num_pm_to_mid = %d, "
                "num_pm_to_end = %d", file, start_pm, num_pm_to_mid, num_pm_to_end);
    return false;
  }
  if (!ReadSamples(file, unit, io)) {
    SONEL_ERROR("ReadSamplesAndPitchmarks: Unsuccessful attempt was made to read unit audio "
                "waveform: filename_id = %d, start_pm = %d, num_pm_to_mid = %d, "
                "num_pm_to_end = %d, %d samples, %d extra samples start, %d extra samples end",
                file, start_pm, num_pm_to_mid, num_pm_to_end,
                static_cast<int>(unit->samples.size()),
                static_cast<int>(unit->leading_extra_samples.size()),
                static_cast<int>(unit->trailing_extra_samples.size()));
    return false;
  }
  // Covers pitchmarks s to s + num_pm_to_end - 1, the first to the last frame centre. The two
  // outer ones, which bound the samples, are left out.
  if (!ReadPitchmarks(file, s, num_pm_to_end, unit)) {
    SONEL_ERROR("ReadSamplesAndPitchmarks: Unsuccessful attempt was made to read pitchmarks: "
                "filename_id = %d, start_pm = %d, num_pm_to_mid = %d, num_pm_to_end = %d",
                file, start_pm, num_pm_to_mid, num_pm_to_end);
    return false;
  }
  if (!ReadVoicedUnvoicedLabels(file, s, num_pm_to_end, unit)) {
    SONEL_ERROR("ReadSamplesAndPitchmarks: Unsuccessful attempt was made to read voicing "
                "parameters: filename_id = %d, start_pm = %d, num_pm_to_mid = %d, "
                "num_pm_to_end = %d", file, start_pm, num_pm_to_mid, num_pm_to_end);
    return false;
  }
  // Stored pitchmarks count from the start of the recording. After the shift they index
  // unit->samples: 1100 with a wave_start of 1000 becomes 100, equal to first_frame_centre.
  for (int& p : unit->pitchmarks) p -= unit->wave_start;
  return true;
}

bool AudioCollection::ReadSamples(int file, UnitAudio* unit, WaveIO* io) const {
  // Taken before any read, because a failed read clears the samples and the retry below still
  // needs the length.
  const int n = static_cast<int>(unit->samples.size());
  // Leading samples that would begin before the recording are dropped altogether, not shortened:
  // 80 wanted at a wave_start of 50 leaves none.
  if (static_cast<int>(unit->leading_extra_samples.size()) > unit->wave_start) {
    unit->leading_extra_samples.clear();
  }
  const int x1 = static_cast<int>(unit->leading_extra_samples.size());
  const int x2 = static_cast<int>(unit->trailing_extra_samples.size());
  // Everything is read as one stretch and split afterwards. With wave_start 1000, 1001 samples and
  // 80 extra on each side, the read starts at 920 and takes 1161 samples.
  if (!ResizeAudioAndReadSamples(file, unit->wave_start - x1, x1 + n + x2, unit, io)) {
    // No extra samples were asked for, so a retry would only repeat the same read.
    if (x1 == 0 && x2 == 0) {
      SONEL_ERROR("ReadSamples: Unsuccessful attempt was made to read unit audio waveform: "
                  "filename_id = %d, %d samples, %d extra samples start, %d extra samples end",
                  file, n, 0, 0);
      return false;
    }
    // Both sides are given up together, even if only one of them caused the failure; empty vectors
    // tell the caller that no extra samples exist.
    unit->leading_extra_samples.clear();
    unit->trailing_extra_samples.clear();
    if (!ResizeAudioAndReadSamples(file, unit->wave_start, n, unit, io)) {
      SONEL_ERROR("ReadSamples: Unsuccessful attempt was made to read unit audio waveform: "
                  "filename_id = %d, %d samples", file, n);
      return false;
    }
    return true;
  }
  std::vector<int16_t>& all = unit->samples;
  // Both copies must come before the erase and resize, which shift the unit's samples to the front
  // and cut off the tail.
  std::copy(all.begin(), all.begin() + x1, unit->leading_extra_samples.begin());
  std::copy(all.begin() + x1 + n, all.end(), unit->trailing_extra_samples.begin());
  all.erase(all.begin(), all.begin() + x1);
  all.resize(static_cast<size_t>(n));
  return true;
}

bool AudioCollection::ResizeAudioAndReadSamples(int file, int start, int count, UnitAudio* unit,
                                                WaveIO* io) const {
  // The clamp keeps a negative count from turning into a huge size; the test below then refuses
  // it.
  unit->samples.resize(static_cast<size_t>(std::max(count, 0)));
  if (resource_ == nullptr || count < 0 ||
      !resource_->ReadSamples(file, start, count, &unit->samples, io)) {
    unit->samples.clear();
    return false;
  }
  return true;
}

bool AudioCollection::ReadPitchmarks(int file, int start, int count, UnitAudio* unit) const {
  unit->pitchmarks.assign(static_cast<size_t>(std::max(count, 0)), 0);
  if (resource_ == nullptr || count < 0 ||
      !resource_->ReadPitchmarks(file, start, count, unit->pitchmarks.data())) {
    unit->pitchmarks.clear();
    return false;
  }
  return true;
}

bool AudioCollection::ReadVoicedUnvoicedLabels(int file, int start, int count,
                                               UnitAudio* unit) const {
  const uint32_t n = static_cast<uint32_t>(std::max(count, 0));
  // Emptied first so that no flag of an earlier read survives in the resized vector.
  unit->voicing.resize(0, false);
  unit->voicing.resize(n, false);
  std::vector<unsigned char> labels(n, 0);
  if (resource_ == nullptr || count < 0 ||
      !resource_->ReadVoicedUnvoicedLabels(file, start, count, labels.data())) {
    // The voicing keeps its n entries here, all unvoiced, because flags are set only after a
    // complete read.
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    // Any nonzero byte counts as voiced.
    if (labels[i] != 0) unit->voicing.set(i);
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
