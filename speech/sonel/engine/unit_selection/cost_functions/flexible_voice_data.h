// The build-time (flexible) form of a unit-selection voice: a tagged text
// of four blocks, written and read in this order after the voice's header
// line:
//
//   X_File DataSet              BuildTimeVoiceData: recording names and
//   <VOICE_DATA>                the optional MFC distance tables
//   <FILENAMES>
//     <NUM_FILENAMES> 2
//   a b
//   <END_FILENAMES>
//   <END_VOICE_DATA>
//   <BASE_TYPE_DEFINITIONS>     FlexibleBasetypeContainer: id, name,
//   <NUM_BASETYPES> 1           metamodel, model ids, characterisations
//   <BASETYPE> ... <END_BASETYPE>
//   <END_BASE_TYPE_DEFINITIONS>
//   <MODEL_DEFINITIONS>         FlexibleModelContainer: id, base type id,
//     <NUM_MODELS> 1            model name ("k=v;k=v", also the features),
//     <MODEL> ... <END_MODEL>   unit ids
//   <END_MODEL_DEFINITIONS>
//   <UNIT_DEFINITIONS>          FlexibleUnitContainer: id, model id, and
//     <NUM_UNITS> 1             for recorded units (type 0) the recording,
//       <UNIT> ... <END_UNIT>   times and pitchmarks; characterisations
//   <END_UNIT_DEFINITIONS>
//
// A characterisation is "<CHARACTERISATION> key [count]" then its value;
// the key's prefix ("val", "index", "frame", "proto", "track") gives the
// kind. The characterisation names of the first unit read are the ones
// every unit is written with (save_acoustic_strings), in that order.
//
// Readers return false after an ERROR line on the first structural fault:
// a keyword that does not match, an id out of sequence, the end of the file
// before a block's end tag, a unit tag outside a unit, a short proto. What
// was read so far stays in the containers. Writers return false when any
// record fails.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_FLEXIBLE_VOICE_DATA_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_FLEXIBLE_VOICE_DATA_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/unit_selection/core/base_type.h"
#include "speech/sonel/engine/unit_selection/cost_functions/distance_table.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class CompositeAudio;
class LinguisticAttributes;
class UnitSelectionVoice;

// The voice-wide data of a voice, one implementation per voice form.
class VoiceDataInterface {
 public:
  virtual ~VoiceDataInterface() = default;
  virtual bool Init(const TreeMap& config, const LinguisticAttributes* attributes) = 0;
  virtual bool Save(tts::FileResource* file) const = 0;
  virtual bool LoadStreamed(tts::FileResource* file) = 0;
  virtual bool LoadMemoryMapped(tts::FileResource* file) = 0;
  // Not const: a set may have to compute what it writes first.
  virtual bool SaveMemoryMapped(tts::FileResource* file) = 0;
  // Derives this data from the flexible voice data `other` of `voice`.
  virtual bool FromFlexible(const UnitSelectionVoice* voice, const VoiceDataInterface& other) = 0;
};

class BuildTimeVoiceData : public VoiceDataInterface {
 public:
  BuildTimeVoiceData() = default;
  BuildTimeVoiceData(const BuildTimeVoiceData&) = delete;
  BuildTimeVoiceData& operator=(const BuildTimeVoiceData&) = delete;

  bool Init(const TreeMap& config, const LinguisticAttributes* attributes) override;
  // The voice-data block.
  bool Save(tts::FileResource* file) const override;
  bool LoadStreamed(tts::FileResource* file) override;
  // "No memory-mapped operations on flexible data", false.
  bool LoadMemoryMapped(tts::FileResource* file) override;
  bool SaveMemoryMapped(tts::FileResource* file) override;
  // Copies the flexible data `other`: recording names, characterisation
  // names, the recordings' units, distance tables and composite audio (the
  // attributes come with Init). False after an ERROR line when `other` is
  // another kind of voice data.
  bool FromFlexible(const UnitSelectionVoice* voice, const VoiceDataInterface& other) override;

  const std::vector<std::string>& filenames() const { return filenames_; }
  std::vector<std::string>* mutable_filenames() { return &filenames_; }
  void FilenamesResize(size_t n) { filenames_.resize(n); }
  void SetFilename(size_t i, const std::string& name) { filenames_[i] = name; }
  // The "<FILENAMES>" ... "<END_FILENAMES>" lines.
  bool LoadFilenames(tts::FileResource* file);
  bool SaveFilenames(tts::FileResource* file) const;

  std::vector<std::string>* mutable_save_acoustic_strings() { return &save_acoustic_strings_; }
  const std::vector<std::string>& save_acoustic_strings() const { return save_acoustic_strings_; }
  std::unordered_map<std::string, std::vector<int32_t>>* filename_unit_mapping() {
    return &filename_unit_mapping_;
  }
  // The ids of the recording's units, or null.
  const std::vector<int32_t>* filename_unit_mapping(const std::string& name) const;

  // Takes ownership of `tables` (null for none).
  void SetDistanceTableMap(std::unique_ptr<DistanceTables> tables) { tables_ = std::move(tables); }
  const DistanceTables* distance_tables() const { return tables_.get(); }
  // The named table, or null; without a name the table "all".
  const DistanceTable* GetDistanceTable(const std::string& name) const;
  const DistanceTable* GetDistanceTable() const { return GetDistanceTable("all"); }

  // The composite audio the recording names resolve through (not owned).
  void set_audio_collection(const CompositeAudio* caf) { caf_ = caf; }
  const CompositeAudio* audio_collection() const { return caf_; }
  // The recording's index in the composite audio; false after an ERROR line
  // without composite audio or for a name it lacks (or an index above
  // 16 bits).
  bool FilenameIndex(const std::string& name, uint16_t* index) const;
  // The name of recording `index`; false after an ERROR line without
  // composite audio or for an index past its records.
  bool Filename(uint16_t index, std::string* name) const;

  const LinguisticAttributes* attributes() const { return attributes_; }

 private:
  std::vector<std::string> save_acoustic_strings_;
  std::unordered_map<std::string, std::vector<int32_t>> filename_unit_mapping_;
  std::vector<std::string> filenames_;
  const CompositeAudio* caf_ = nullptr;
  std::unique_ptr<DistanceTables> tables_;
  const LinguisticAttributes* attributes_ = nullptr;
};

class FlexibleBasetypeContainer {
 public:
  FlexibleBasetypeContainer() = default;
  virtual ~FlexibleBasetypeContainer() = default;
  FlexibleBasetypeContainer(const FlexibleBasetypeContainer&) = delete;
  FlexibleBasetypeContainer& operator=(const FlexibleBasetypeContainer&) = delete;

  // A new base type with the next id, appended.
  FlexibleBaseType* AllocateNew(int32_t metamodel, const std::string& name);
  // The first base type of that name, or null.
  FlexibleBaseType* Get(const std::string& name) const;
  int size() const { return static_cast<int>(base_types_.size()); }
  FlexibleBaseType* at(int i) const { return base_types_[i].get(); }

  virtual bool Save(tts::FileResource* file) const;
  virtual bool LoadStreamed(tts::FileResource* file);

 private:
  std::vector<std::unique_ptr<FlexibleBaseType>> base_types_;
};

class FlexibleModelContainer {
 public:
  FlexibleModelContainer() = default;
  virtual ~FlexibleModelContainer() = default;
  FlexibleModelContainer(const FlexibleModelContainer&) = delete;
  FlexibleModelContainer& operator=(const FlexibleModelContainer&) = delete;

  // n empty models; false after "Model container is already allocated".
  bool Reserve(int n);
  // Reserve(n) with all n in use.
  bool Resize(int n);
  // The next free model (features attached, id = index), or null after
  // "Unexpected number of models (%d, capacity: %d)".
  FlexibleModel* AllocateNew();
  int count() const { return count_; }
  int capacity() const { return static_cast<int>(models_.size()); }
  FlexibleModel* at(int i) const { return models_[i].get(); }

  virtual bool Save(tts::FileResource* file) const;
  virtual bool LoadStreamed(tts::FileResource* file);

 private:
  std::vector<std::unique_ptr<FlexibleModel>> models_;
  std::vector<std::unique_ptr<TreeMap>> features_;
  int count_ = 0;
  bool allocated_ = false;
};

class FlexibleUnitContainer {
 public:
  FlexibleUnitContainer() = default;
  virtual ~FlexibleUnitContainer() = default;
  FlexibleUnitContainer(const FlexibleUnitContainer&) = delete;
  FlexibleUnitContainer& operator=(const FlexibleUnitContainer&) = delete;

  // n empty units; false after "Unit container is already allocated".
  bool Reserve(int n);
  bool Resize(int n);
  // The next free unit (data map attached, id = index), or null after
  // "Unexpected number of units (%d, capacity: %d)" when all are in use.
  FlexibleUnit* AllocateNew();
  // Destroys every unit: count and capacity 0.
  void Reset();
  // The units in use by ascending id.
  void SortById();
  int count() const { return count_; }
  int capacity() const { return static_cast<int>(units_.size()); }
  FlexibleUnit* at(int i) const { return units_[i].get(); }

  // Every unit, named after its model's base type, with the characterisations
  // `data` names; recording names resolve through `data`.
  virtual bool Save(const FlexibleBasetypeContainer& base_types,
                    const FlexibleModelContainer& models, const BuildTimeVoiceData& data,
                    tts::FileResource* file) const;
  // Records the first unit's characterisation names in `data`.
  virtual bool LoadStreamed(BuildTimeVoiceData* data, tts::FileResource* file);

 private:
  std::vector<std::unique_ptr<FlexibleUnit>> units_;
  std::vector<std::unique_ptr<TreeMap>> data_;
  int count_ = 0;
};

// The four blocks of a flexible voice, in order.
struct FlexibleVoiceBlocks {
  BuildTimeVoiceData data;
  FlexibleBasetypeContainer base_types;
  FlexibleModelContainer models;
  FlexibleUnitContainer units;

  bool Save(tts::FileResource* file) const;
  bool LoadStreamed(tts::FileResource* file);
  // These empty blocks become a copy of `other`'s: every base type, model
  // and unit, then the voice data through its FromFlexible. False after an
  // ERROR line when a block here is not empty or a record does not copy.
  bool CopyFrom(const FlexibleVoiceBlocks& other);
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_FLEXIBLE_VOICE_DATA_H_
