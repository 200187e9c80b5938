/*
 * Holds one acoustic value as a type tag plus a field per kind, and turns it into text, file
 * output or feature-map entries by switching on that tag. A factory sets the tag together with the
 * matching field; the remaining fields keep their defaults. Characterisations owns such values in
 * a map whose entries are non-null, since set_ac refuses null and CopyFrom stores fresh clones,
 * and its loops dereference entries on that strength. Number lookups go through ac(), which logs a
 * missing key.
 */
#include "speech/sonel/engine/unit_selection/core/acoustic_characterisation.h"

#include <cstdio>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

std::unique_ptr<AcousticCharacterisation> Make() {
  return std::unique_ptr<AcousticCharacterisation>(new AcousticCharacterisation);
}

// The buffer is large enough for "%f" of any float: the largest has 39 integer digits, which with
// sign, point and six decimals makes 47 characters plus the terminator. A format with more
// decimals or a wider double would be cut off by snprintf.
std::string Printf(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), format, value);
  return buffer;
}

}  // namespace

// The factories reach the private fields through a default-made object.
#define SONEL_AC_FACTORY(Name, Arg, TypeCode, Field, Value) \
  std::unique_ptr<AcousticCharacterisation> AcousticCharacterisation::Name(Arg) { \
    auto ac = Make();                                                               \
    ac->type_ = TypeCode;                                                           \
    ac->Field = Value;                                                              \
    return ac;                                                                      \
  }
// FromTrack and FromWave accept a null pointer and still set the type, so kTrack does not imply a
// non-null track_. Clone, ValueToString and Save test the pointer for that reason.
SONEL_AC_FACTORY(FromVal, float value, kVal, val_, value)
SONEL_AC_FACTORY(FromIndex, int32_t value, kIndex, index_, value)
SONEL_AC_FACTORY(FromFrame, std::vector<float> values, kFrame, frame_, std::move(values))
SONEL_AC_FACTORY(FromProto, std::string bytes, kProto, proto_, std::move(bytes))
SONEL_AC_FACTORY(FromTrack, std::unique_ptr<Track> track, kTrack, track_, std::move(track))
SONEL_AC_FACTORY(FromWave, std::unique_ptr<WaveData> wave, kWave, wave_, std::move(wave))
#undef SONEL_AC_FACTORY

std::unique_ptr<AcousticCharacterisation> AcousticCharacterisation::Clone() const {
  auto copy = Make();
  copy->type_ = type_;
  copy->val_ = val_;
  copy->index_ = index_;
  copy->frame_ = frame_;
  copy->proto_ = proto_;
  // Track and wave sit behind unique_ptr, so they need objects of their own here; a null one stays
  // null in the copy.
  if (track_ != nullptr) {
    copy->track_ = std::make_unique<Track>();
    copy->track_->FillFrom(*track_);
  }
  if (wave_ != nullptr) copy->wave_ = std::make_unique<WaveData>(*wave_);
  return copy;
}

AcousticCharacterisation::Type AcousticCharacterisation::GuessType(const std::string& key) {
  static const struct {
    const char* prefix;
    Type type;
  } kPrefixes[] = {{"val_", kVal}, {"index_", kIndex}, {"frame_", kFrame},
                   {"wave_", kWave}, {"track_", kTrack}};
  // Table order decides, not the position in the key: "index_val_x" gives kVal, because "val_" is
  // tried first.
  for (const auto& p : kPrefixes) {
    if (key.find(p.prefix) != std::string::npos) return p.type;
  }
  return kUndefined;
}

// Save writes neither a length nor an end mark for a frame or a proto, so the count goes with the
// key: a frame of three values under "frame_x" gives "frame_x 3".
std::string AcousticCharacterisation::KeyToString(const std::string& key) const {
  if (type_ == kFrame) return key + " " + std::to_string(frame_.size());
  if (type_ == kProto) return key + " " + std::to_string(proto_.size());
  return key;
}

std::string AcousticCharacterisation::ValueToString() const {
  switch (type_) {
    case kFrame: {
      std::string text;
      // Each value is followed by a space, the last one too: {1.5, 2} becomes "1.500000 2.000000
      // ". An empty frame gives an empty string.
      for (float v : frame_) text += Printf("%f", v) + " ";
      return text;
    }
    case kVal:
      return Printf("%f", val_);
    case kIndex:
      return std::to_string(index_);
    case kProto:
      return proto_;
    case kTrack:
      return track_ == nullptr ? "" : track_->ToString();
    case kWave:
      return "Unsupported WAVE";
    default:
      return "Unsupported Type";
  }
}

bool AcousticCharacterisation::Save(tts::FileResource* file) const {
  switch (type_) {
    case kTrack:
      return track_ != nullptr && track_->Save(file);
    case kFrame:
      // Values written before a failure stay in the file, so false can mean partial output. An
      // empty frame writes nothing and succeeds.
      for (float v : frame_) {
        if (file->fprintf("%.6f ", v) < 0) return false;
      }
      return true;
    case kVal:
      return file->fprintf("%.6f", val_) >= 0;
    case kIndex:
      return file->fprintf("%d", index_) >= 0;
    case kProto:
      // An empty proto counts as success without touching the file; otherwise the write must
      // report the full byte count.
      return proto_.empty() ||
             file->write(proto_.data(), 1, static_cast<int64_t>(proto_.size())) ==
                 static_cast<int64_t>(proto_.size());
    case kWave:
      // The placeholder text goes into the file even though the result is false.
      file->fprintf("Unsupported WAVE");
      return false;
    default:
      file->fprintf("Unsupported type");
      return false;
  }
}

void AcousticCharacterisation::ToTreeMap(const std::string& key, TreeMap* features) const {
  // The new Val is handed to set_val at the end and not freed here, so a branch that returns early
  // has to delete it itself, as the default one does.
  auto* value = new sonel::Val;
  switch (type_) {
    case kVal:
      value->SetFloat(val_);
      break;
    case kIndex:
      value->SetInt(index_);
      break;
    case kFrame:
      *value = sonel::Val(ValueToString());
      break;
    case kProto:
      *value = sonel::Val(proto_);
      break;
    case kWave:
      *value = sonel::Val(std::string("Unsupported WAVE"));
      break;
    case kTrack:
      *value = sonel::Val(std::string("Unsupported TRACK"));
      break;
    default:
      delete value;
      return;
  }
  features->set_val(key, value);
}

const AcousticCharacterisation* Characterisations::ac(const std::string& key) const {
  const auto found = map_.find(key);
  if (found == map_.end()) {
    SONEL_ERROR("Acoustic characterisation \"%s\" not found", key.c_str());
    return nullptr;
  }
  // The map keeps ownership. The pointer stays valid while other keys are added or removed, but
  // ends when this key is replaced or deleted, or when CopyFrom refills the map.
  return found->second.get();
}

bool Characterisations::set_ac(const std::string& key,
                               std::unique_ptr<AcousticCharacterisation> value) {
  if (value == nullptr) {
    SONEL_ERROR("Acoustic characterisation \"%s\": no value", key.c_str());
    return false;
  }
  // Assigning over an existing key destroys the earlier value, and with it whatever ac() returned
  // for that key.
  map_[key] = std::move(value);
  return true;
}

// `value` is written only on success, so a caller's default survives a false return. An index
// beyond 2^24 may be rounded by the conversion to float: 16777217 becomes 16777216.
bool Characterisations::GetNumber(const std::string& key, float* value) const {
  const AcousticCharacterisation* found = ac(key);
  if (found == nullptr) return false;
  if (found->type() == AcousticCharacterisation::kVal) {
    *value = found->val();
  } else if (found->type() == AcousticCharacterisation::kIndex) {
    *value = static_cast<float>(found->index());
  } else {
    SONEL_ERROR("Acoustic characterisation \"%s\" is no number", key.c_str());
    return false;
  }
  return true;
}

void Characterisations::ToTreeMap(TreeMap* features) const {
  for (const auto& entry : map_) entry.second->ToTreeMap(entry.first, features);
}

void Characterisations::CopyFrom(const Characterisations& other) {
  // The map is emptied before `other` is read, so `other` must be a different object; the callers
  // in base_type.cc return early on self-copy.
  map_.clear();
  for (const auto& [key, value] : other.map_) map_[key] = value->Clone();
}

}  // namespace sonel
}  // namespace speech
