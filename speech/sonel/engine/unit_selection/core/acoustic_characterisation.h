// speech::sonel::AcousticCharacterisation: one named acoustic value of a
// flexible base type, model or unit (a float "val_", an integer "index_",
// a float vector "frame_", a track "track_", a wave "wave_" or a serialised
// message "proto_"); Characterisations: the owned set of them under their
// keys, which flexible base types, models and units share.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_ACOUSTIC_CHARACTERISATION_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_ACOUSTIC_CHARACTERISATION_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/wave_data.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class AcousticCharacterisation {
 public:
  enum Type : int32_t { kWave = 0, kTrack = 1, kFrame = 2, kVal = 3, kIndex = 4, kProto = 5,
                        kUndefined = 6 };

  AcousticCharacterisation() = default;
  AcousticCharacterisation(const AcousticCharacterisation&) = delete;
  AcousticCharacterisation& operator=(const AcousticCharacterisation&) = delete;

  static std::unique_ptr<AcousticCharacterisation> FromVal(float value);
  static std::unique_ptr<AcousticCharacterisation> FromIndex(int32_t value);
  static std::unique_ptr<AcousticCharacterisation> FromFrame(std::vector<float> values);
  static std::unique_ptr<AcousticCharacterisation> FromProto(std::string bytes);
  static std::unique_ptr<AcousticCharacterisation> FromTrack(std::unique_ptr<Track> track);
  static std::unique_ptr<AcousticCharacterisation> FromWave(std::unique_ptr<WaveData> wave);

  // The type a key's name implies: the first of "val_", "index_", "frame_",
  // "wave_", "track_" found anywhere in it; kUndefined otherwise (never
  // kProto).
  static Type GuessType(const std::string& key);

  // A deep copy (a track or a wave with it).
  std::unique_ptr<AcousticCharacterisation> Clone() const;

  Type type() const { return type_; }
  float val() const { return val_; }
  int32_t index() const { return index_; }
  const std::vector<float>& frame() const { return frame_; }
  const std::string& proto() const { return proto_; }
  const Track* track() const { return track_.get(); }
  const WaveData* wave() const { return wave_.get(); }

  // The key as written after "<CHARACTERISATION>": with the value count for
  // a frame, the byte count for a proto.
  std::string KeyToString(const std::string& key) const;
  // The value's text form.
  std::string ValueToString() const;
  // Writes the value; false for a wave or an undefined value, and on a
  // short write.
  bool Save(tts::FileResource* file) const;
  // Stores the value in `features` under `key` (nothing when undefined).
  void ToTreeMap(const std::string& key, TreeMap* features) const;

 private:
  Type type_ = kUndefined;
  float val_ = 0.0f;
  int32_t index_ = 0;
  std::vector<float> frame_;
  std::string proto_;
  std::unique_ptr<Track> track_;
  std::unique_ptr<WaveData> wave_;
};

// Owned characterisations by key, in key order.
class Characterisations {
 public:
  // The value under `key`; null after "Acoustic characterisation \"%s\"
  // not found".
  const AcousticCharacterisation* ac(const std::string& key) const;
  bool contains(const std::string& key) const { return map_.count(key) > 0; }
  // Stores `value` under `key`, destroying what was there; a null value is
  // refused with an ERROR line.
  bool set_ac(const std::string& key, std::unique_ptr<AcousticCharacterisation> value);
  // Destroys the value under `key`, if any.
  void delete_ac(const std::string& key) { map_.erase(key); }
  // The float of a kVal (or the integer of a kIndex) under `key`; false
  // after an ERROR line when it is missing or of another kind.
  bool GetNumber(const std::string& key, float* value) const;
  const std::map<std::string, std::unique_ptr<AcousticCharacterisation>>& all() const {
    return map_;
  }
  // Every value into `features` under its key.
  void ToTreeMap(TreeMap* features) const;
  // Replaces every value by a deep copy of those of `other`.
  void CopyFrom(const Characterisations& other);

 private:
  std::map<std::string, std::unique_ptr<AcousticCharacterisation>> map_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_ACOUSTIC_CHARACTERISATION_H_
