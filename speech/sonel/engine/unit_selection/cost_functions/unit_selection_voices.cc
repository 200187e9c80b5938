/*
 * Implements the flexible voice, the two fast voices built from DVoiceTraits and DIVoiceTraits,
 * and the target cost that scores against a fast voice's records. Saving, loading and conversion
 * delegate to the voice's blocks or mapped records, while the debug text, the unit chains and the
 * per-item working data go through shared helpers. FastifyUtterance hangs a typed feature object
 * on every specification under "fast_mf"; SetManhattanTargetCost reads it back through a void
 * pointer, so the utterance must be fastified by a voice of the same traits. DefastifyUtterance or
 * ReleaseWorkingData has to free these objects.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/unit_selection_voices.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/cost_functions/target_costs.h"

namespace speech {
namespace sonel {
namespace {

// The chain of units of one recording: from the unit with the smallest
// start pitchmark to the one with the largest, through the previous-unit
// ids. `file_of`, `start_pm_of` and `prev_of` read unit i.
template <typename FileOf, typename StartOf, typename PrevOf>
std::vector<int> UnitsInFile(int count, unsigned file_index, FileOf file_of, StartOf start_pm_of,
                             PrevOf prev_of) {
  int first = -1, last = -1;
  for (int i = 0; i < count; ++i) {
    if (file_of(i) != file_index) continue;
    // The strict comparisons keep the lowest index when several units share a start pitchmark.
    if (first < 0 || start_pm_of(i) < start_pm_of(first)) first = i;
    if (last < 0 || start_pm_of(i) > start_pm_of(last)) last = i;
  }
  // first and last are set by the same first match, so testing one of them covers both.
  if (first < 0) {
    SONEL_ERROR("Data not present in voice");
    return {};
  }
  // The links point backwards, so the walk starts at the last unit and the result is reversed. If
  // units 4, 9 and 7 start at 10, 90 and 200, it visits 7, 9, 4 and returns 4, 9, 7. The size
  // limit stops a loop that never meets first; what was walked up to then is still returned.
  std::vector<int> chain;
  // A broken chain (a loop, or an id outside the table) ends the walk.
  for (int u = last; u >= 0 && u < count && static_cast<int>(chain.size()) < count;
       u = prev_of(u)) {
    chain.push_back(u);
    if (u == first) break;
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// The kinds of GetDebugString.
enum DebugKind {
  // GetDebugString takes these as plain integers, so the numbers are part of its interface and
  // must not shift.
  kDebugBaseType = 0,
  kDebugModel = 1,
  kDebugUnit = 2,
  kDebugBaseTypeCount = 3,
  kDebugModelCount = 4,
  kDebugUnitCount = 5,
  kDebugUnitsInFile = 6,
};

// Each id is followed by a space, the last one too: 3 and 7 give "3 7 ", and an empty list gives
// an empty string.
std::string IdList(const std::vector<int32_t>& ids) {
  std::string text;
  for (int32_t id : ids) text += std::to_string(id) + " ";
  return text;
}

void SetInt(TreeMap* map, const char* key, int64_t value) {
  Val* val = new Val;
  val->SetInt(value);
  map->set_val(key, val);
}

// row is unsigned, so the one comparison covers the whole range; an empty table refuses every row.
bool InTable(unsigned row, size_t count, const char* table) {
  if (row < count) return true;
  SONEL_ERROR("No %s %u in the voice (%d)", table, row, static_cast<int>(count));
  return false;
}

// The kinds every voice answers alike: the counts and the recording's units.
bool CountsAndUnits(int kind, unsigned row, size_t base_types, size_t models, size_t units,
                    const UnitSelectionVoice& voice, TreeMap* map) {
  // True means the kind was answered and map is filled. False covers the kinds that read one table
  // row as well as unknown kinds, and the caller goes on from there.
  switch (kind) {
    case kDebugBaseTypeCount:
      SetInt(map, "numbasetypes", static_cast<int64_t>(base_types));
      return true;
    case kDebugModelCount:
      SetInt(map, "nummodels", static_cast<int64_t>(models));
      return true;
    case kDebugUnitCount:
      SetInt(map, "numunits", static_cast<int64_t>(units));
      return true;
    case kDebugUnitsInFile: {
      const std::vector<int> ids = voice.GetUnitsInFile(row);
      map->set_val("units", new Val(IdList(std::vector<int32_t>(ids.begin(), ids.end()))));
      return true;
    }
    default:
      return false;
  }
}

// `voice` as the flexible voice FromFlexible reads; null after an ERROR
// line for another kind of voice.
const FlexibleUnitSelectionVoice* AsFlexible(const UnitSelectionVoice* voice) {
  // dynamic_cast of a null pointer is null, so a null voice gets the same ERROR line as one of
  // another kind.
  const auto* flexible = dynamic_cast<const FlexibleUnitSelectionVoice*>(voice);
  if (flexible == nullptr) SONEL_ERROR("FromFlexible needs a flexible voice");
  return flexible;
}

void Forget(LinguisticItem* item, const char* key) {
  if (item->features().contains(key)) item->features().Erase(key);
}

// Frees and forgets the item's "fast_mf", a `Features` object.
template <typename Features>
void DefastifyItem(LinguisticItem* item) {
  // An item without the entry is left alone, which makes repeated calls harmless.
  if (!item->features().contains("fast_mf")) return;
  // The pointer is stored as void*, so nothing checks its type: Features must be the type
  // FastifyItems allocated, or the delete is undefined behaviour. It has to come before the Erase,
  // which removes the entry the pointer is read from.
  delete static_cast<Features*>(item->GetVal("fast_mf")->void_value());
  item->features().Erase("fast_mf");
}

// The working data of the target costs and the search off every
// specification; "fast_mf" holds a `Features` object.
template <typename Features>
void ReleaseItemWorkingData(LinguisticItem* item) {
  // The scores go together with the features. "dynamic_unit" is not in this list; DefastifyItems
  // removes it separately, and ReleaseWorkingData leaves it on the item.
  for (const char* key : {"model_scores", "model_scores_diag", "unit_scores"}) {
    Forget(item, key);
  }
  DefastifyItem<Features>(item);
}

template <typename Features>
void DefastifyItems(LinguisticUtterance* utterance) {
  for (LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next()) {
    ReleaseItemWorkingData<Features>(item);
    Forget(item, "dynamic_unit");
  }
}

// A new `Features` object under "fast_mf" of every specification, filled
// by `fill` from the item's "mf" map. A specification without "mf", or one
// that `fill` refuses, undoes the whole utterance (`defastify`): false.
template <typename Features, typename Fill, typename Defastify>
bool FastifyItems(LinguisticUtterance* utterance, Fill fill, Defastify defastify) {
  for (LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next()) {
    // Testing contains first means a missing "mf" takes the same path, with the same ERROR line,
    // as one that holds no map.
    const Val* mf = item->features().contains("mf") ? item->GetVal("mf") : nullptr;
    if (mf == nullptr || mf->feats() == nullptr) {
      SONEL_ERROR("Feature '%s' not defined!", "mf");
      defastify(utterance);
      return false;
    }
    // The unique_ptr frees the object when fill refuses; it is released only once the item is to
    // hold it.
    auto features = std::make_unique<Features>();
    if (!fill(*mf->feats(), features.get())) {
      // Walks the whole utterance, not just the items done so far, so the scores and
      // "dynamic_unit" of every specification go as well.
      defastify(utterance);
      return false;
    }
    // An utterance may be fastified twice. The old object is freed first, since overwriting the
    // entry would lose the only pointer to it shown here.
    DefastifyItem<Features>(item);
    item->features().set_val("fast_mf", new Val(Val::VOID, features.release()));
  }
  return true;
}

}  // namespace

// ---- Flexible ----

bool FlexibleUnitSelectionVoice::Save(tts::FileResource* file) const {
  return VoiceInfo(voiceinfo::ASCII).Save(file) && blocks_.Save(file);
}

// The sections go out as base types, models, units, data, and LoadMemoryMapped reads them in that
// order, so the two must change together. The && chain stops at the first write that fails.
bool FlexibleUnitSelectionVoice::SaveMemoryMapped(tts::FileResource* file) const {
  return VoiceInfo(voiceinfo::ASCII).Save(file) && blocks_.base_types.Save(file) &&
         blocks_.models.Save(file) &&
         blocks_.units.Save(blocks_.base_types, blocks_.models, blocks_.data, file) &&
         blocks_.data.SaveMemoryMapped(file);
}

bool FlexibleUnitSelectionVoice::LoadStreamed(tts::FileResource* file) {
  return blocks_.LoadStreamed(file);
}

bool FlexibleUnitSelectionVoice::LoadMemoryMapped(tts::FileResource* file) {
  // Checked before anything is read, so a refused resource leaves the blocks as they were.
  if (!file->is_memory_mapped() || file->BufferPtr() == nullptr) {
    SONEL_ERROR("Attempting memory mapped void load from non memory mapped resource");
    return false;
  }
  // Only the data block is mapped; the three sections before it are streamed, each starting where
  // the last one ended. The units are given the data block before that block's own load runs.
  return blocks_.base_types.LoadStreamed(file) && blocks_.models.LoadStreamed(file) &&
         blocks_.units.LoadStreamed(&blocks_.data, file) && blocks_.data.LoadMemoryMapped(file);
}

bool FlexibleUnitSelectionVoice::Init(const TreeMap& config,
                                      const LinguisticAttributes& attributes) {
  Initialize(config);
  return blocks_.data.Init(config, &attributes);
}

bool FlexibleUnitSelectionVoice::FromFlexible(const UnitSelectionVoice* flexible) {
  const FlexibleUnitSelectionVoice* source = AsFlexible(flexible);
  // AsFlexible has already logged when source is null, so the && just keeps it from being
  // dereferenced.
  return source != nullptr && blocks_.CopyFrom(source->blocks_);
}

std::vector<int> FlexibleUnitSelectionVoice::GetUnitsInFile(unsigned file_index) const {
  const FlexibleUnitContainer& units = blocks_.units;
  return UnitsInFile(
      units.count(), file_index, [&units](int i) { return units.at(i)->filename_index(); },
      [&units](int i) { return units.at(i)->start_pm(); },
      [&units](int i) { return units.at(i)->prev_unit_id(); });
}

std::string FlexibleUnitSelectionVoice::GetDebugString(int kind, unsigned row) const {
  TreeMap map;
  const FlexibleVoiceBlocks& b = blocks_;
  // The kinds common to all voices are tried first; false leaves the map for the row kinds below.
  if (CountsAndUnits(kind, row, b.base_types.size(), b.models.count(), b.units.count(), *this,
                     &map)) {
    return map.ToString();
  }
  // A row outside its table logs an ERROR and matches no later branch, so the result is the text
  // of an empty map. An unknown kind gives the same text without a log line.
  if (kind == kDebugBaseType && InTable(row, b.base_types.size(), "base type")) {
    const FlexibleBaseType& t = *b.base_types.at(static_cast<int>(row));
    map.set_val("name", new Val(std::string(BaseTypeName(t))));
    SetInt(&map, "id", t.id());
    SetInt(&map, "meta_model_id", t.metamodel());
    map.set_val("model_list", new Val(IdList(t.models)));
  } else if (kind == kDebugModel && InTable(row, b.models.count(), "model")) {
    const FlexibleModel& m = *b.models.at(static_cast<int>(row));
    SetInt(&map, "model_id", m.model_id());
    // A model without units shows 0 here, which is also a possible unit id; num_unit_ids tells the
    // two apart.
    SetInt(&map, "first_unit_id", m.unit_ids().empty() ? 0 : m.unit_ids().front());
    SetInt(&map, "num_unit_ids", static_cast<int64_t>(m.unit_ids().size()));
    SetInt(&map, "base_type_id", m.base_type_id());
  } else if (kind == kDebugUnit && InTable(row, b.units.count(), "unit")) {
    const FlexibleUnit& u = *b.units.at(static_cast<int>(row));
    const std::vector<std::string>& names = b.data.filenames();
    // A file index beyond the name list gives an empty name instead of reading past its end.
    u.SetLinguisticItemData(u.filename_index() < names.size() ? names[u.filename_index()] : "",
                            &map);
  }
  return map.ToString();
}

bool FlexibleUnitSelectionVoice::FastifyUtterance(LinguisticUtterance* utterance,
                                                  const LinguisticAttributes* attributes) const {
  // Unlike the fill of the fast voices, this one can refuse, and a single refused item undoes the
  // whole utterance.
  return FastifyItems<ManhattanTargetFeaturesFlexible>(
      utterance,
      [attributes](const TreeMap& mf, ManhattanTargetFeaturesFlexible* features) {
        return features->FillFromFeatures(attributes, mf);
      },
      [this](LinguisticUtterance* u) { DefastifyUtterance(u); });
}

void FlexibleUnitSelectionVoice::DefastifyUtterance(LinguisticUtterance* utterance) const {
  DefastifyItems<ManhattanTargetFeaturesFlexible>(utterance);
}

// ---- D and DI ----

template <typename Traits>
bool FastUnitSelectionVoice<Traits>::Save(tts::FileResource* file) const {
  VoiceInfo(voiceinfo::MEMORY_MAPPED).Save(file);
  SONEL_ERROR("A synthesis voice cannot be written as text");
  return false;
}

template <typename Traits>
bool FastUnitSelectionVoice<Traits>::SaveMemoryMapped(tts::FileResource* file) const {
  return voice_.SaveMemoryMapped(file);
}

template <typename Traits>
bool FastUnitSelectionVoice<Traits>::LoadStreamed(tts::FileResource*) {
  SONEL_ERROR("A synthesis voice cannot be read from text");
  return false;
}

template <typename Traits>
bool FastUnitSelectionVoice<Traits>::LoadMemoryMapped(tts::FileResource* file) {
  return voice_.LoadSections(file);
}

template <typename Traits>
bool FastUnitSelectionVoice<Traits>::FromFlexible(const UnitSelectionVoice* flexible) {
  const FlexibleUnitSelectionVoice* source = AsFlexible(flexible);
  return source != nullptr && voice_.FromFlexible(source->blocks(), source->attributes());
}

template <typename Traits>
bool FastUnitSelectionVoice<Traits>::Init(const TreeMap& config,
                                          const LinguisticAttributes& attributes) {
  Initialize(config);
  const bool ok = voice_.mutable_voice_data()->Init(config, &attributes);
  // A successful Init clears the error text of an earlier one.
  set_init_error(ok ? std::string() : voice_.voice_data().init_error());
  // Runs whether or not the voice data was accepted, and the returned value reflects the voice
  // data alone.
  ApplyDatabaseEdits(config);
  return ok;
}

template <typename Traits>
void FastUnitSelectionVoice<Traits>::ApplyDatabaseEdits(const TreeMap& config) {
  // Without the key, excluded_ stays as it is, including marks from an earlier call.
  if (!config.contains("unit_exclude")) return;
  const std::string* text = config.GetVal("unit_exclude")->string_value();
  if (text == nullptr) {
    SONEL_WARN("unit_exclude is no text; ignored");
    return;
  }
  // Sized by the units present now, so the records must be loaded before Init or every id is out
  // of range. resize keeps existing marks, so a repeated call adds to them.
  excluded_.resize(voice_.units().size(), false);
  std::istringstream in(*text);
  std::string token;
  while (in >> token) {
    char* end = nullptr;
    // With 10 units, "3 12 x 7" marks 3 and 7 and warns about the other two. The text is split at
    // white space alone, so "3,5" is one token and is refused for the comma. A number too large
    // for long comes back as LONG_MAX and fails the range test.
    const long id = std::strtol(token.c_str(), &end, 10);
    if (*end != '\0' || id < 0 || id >= static_cast<long>(excluded_.size())) {
      SONEL_WARN("unit_exclude: '%s' is no unit of the voice; ignored", token.c_str());
      continue;
    }
    excluded_[id] = true;
  }
}

template <typename Traits>
std::vector<int> FastUnitSelectionVoice<Traits>::GetUnitsInFile(unsigned file_index) const {
  // Same walk as in the flexible voice, over the mapped records. The file id is cast to unsigned
  // to compare with file_index on equal terms.
  const auto& units = voice_.units();
  return UnitsInFile(
      static_cast<int>(units.size()), file_index,
      [&units](int i) { return static_cast<unsigned>(units.at(i).f.head.filename_id); },
      [&units](int i) { return units.at(i).f.head.start_pm; },
      [&units](int i) { return units.at(i).f.head.prev_unit_id; });
}

template <typename Traits>
std::string FastUnitSelectionVoice<Traits>::GetDebugString(int kind, unsigned row) const {
  TreeMap map;
  const MappedVoice<Traits>& v = voice_;
  if (CountsAndUnits(kind, row, v.base_types().size(), v.models().size(), v.units().size(),
                     *this, &map)) {
    return map.ToString();
  }
  if (kind == kDebugBaseType && InTable(row, v.base_types().size(), "base type")) {
    const auto& t = v.base_types().at(row);
    // The name is a fixed-width field that may fill all its bytes without a terminator, so strnlen
    // bounds the read.
    map.set_val("name", new Val(std::string(t.name, strnlen(t.name, kBaseTypeNameBytes))));
    SetInt(&map, "id", t.id);
    SetInt(&map, "meta_model_id", t.metamodel);
    map.set_val("model_list", new Val(IdList(v.models_of(row))));
  } else if (kind == kDebugModel && InTable(row, v.models().size(), "model")) {
    const auto& m = v.models().at(row);
    SetInt(&map, "model_id", m.head.model_id);
    SetInt(&map, "first_unit_id", m.head.first_unit_id);
    SetInt(&map, "num_unit_ids", m.head.unit_count);
    SetInt(&map, "base_type_id", m.head.base_type_id);
    // The model's features go into a nested "desc" map, with the two phones of the pair filled in
    // after them.
    TreeMap* desc = map.add("desc");
    if (desc != nullptr) {
      m.FillFeaturesFrom(this->attributes(), desc);
      m.head.pair.FillFeaturesFrom(this->diphone(), desc);
    }
  } else if (kind == kDebugUnit && InTable(row, v.units().size(), "unit")) {
    SetUnitItemData(v.units().at(row).f, &map);
  }
  return map.ToString();
}

template <typename Traits>
bool FastUnitSelectionVoice<Traits>::FastifyUtterance(
    LinguisticUtterance* utterance, const LinguisticAttributes* attributes) const {
  // A null argument selects the voice's own attributes, so the lambda below can dereference the
  // pointer.
  if (attributes == nullptr) attributes = &this->attributes();
  return FastifyItems<typename Traits::ModelRecord>(
      utterance,
      [attributes](const TreeMap& mf, typename Traits::ModelRecord* record) {
        *record = typename Traits::ModelRecord(NewModelRecord());
        // The record was just reset to NewModelRecord, so whatever the features do not set keeps a
        // defined value.
        record->FillFromFeatures(*attributes, mf);
        // This fill never refuses, so for these voices only a missing or empty "mf" entry undoes
        // the utterance.
        return true;
      },
      [this](LinguisticUtterance* u) { DefastifyUtterance(u); });
}

template <typename Traits>
void FastUnitSelectionVoice<Traits>::DefastifyUtterance(LinguisticUtterance* utterance) const {
  DefastifyItems<typename Traits::ModelRecord>(utterance);
}

template <typename Traits>
void FastUnitSelectionVoice<Traits>::ReleaseWorkingData(LinguisticItem* item) const {
  // Works on one item, so a caller can drop its scores and features while the rest of the
  // utterance keeps theirs.
  ReleaseItemWorkingData<typename Traits::ModelRecord>(item);
}

template <typename Traits>
SetManhattanTargetCost<Traits>::SetManhattanTargetCost(
    const FastUnitSelectionVoice<Traits>* voice, const TreeMap* config)
    : voice_(voice), config_(config) {
  // A voice without base types leaves first_base_type_name_ empty. The voice is kept by pointer
  // and must outlive this object.
  const auto& base_types = voice->records().base_types();
  if (base_types.size() > 0) {
    const char* name = base_types.at(0).name;
    first_base_type_name_.assign(name, strnlen(name, kBaseTypeNameBytes));
  }
}

template <typename Traits>
const typename Traits::ModelRecord* SetManhattanTargetCost<Traits>::TargetModelRecord(
    const LinguisticItem& target) const {
  const Val* fast = target.GetVal("fast_mf");  // Logs a missing name.
  if (fast == nullptr || fast->void_value() == nullptr) return nullptr;
  // The cast is unchecked: the entry must come from FastifyUtterance of a voice with the same
  // Traits.
  return static_cast<const typename Traits::ModelRecord*>(fast->void_value());
}

template <typename Traits>
const TargetWeightsModel& SetManhattanTargetCost<Traits>::model_weights() const {
  // These are the weights the voice data read in Init, returned by reference and not copied for
  // each cost.
  return voice_->records().voice_data().weights().model;
}

template <typename Traits>
float SetManhattanTargetCost<Traits>::SingleModelTargetCost(
    const LinguisticItem& target, const typename Traits::ModelRecord& candidate,
    TreeMap* diagnostics) const {
  const auto* t = TargetModelRecord(target);
  // -1 marks a target that carries no fast record; it is not a cost, and callers must test for it
  // before comparing or adding.
  if (t == nullptr) return -1.0f;
  return ModelTargetCost(*t, candidate, model_weights(), diagnostics);
}

template <typename Traits>
float SetManhattanTargetCost<Traits>::UnitTargetCost(const TreeMap& uf,
                                                  const typename Traits::UnitRecord& candidate,
                                                  TreeMap* diagnostics) const {
  const auto& records = voice_->records();
  // Loaded voices have checked model and base-type ids.
  const IOModel& model = records.models().at(candidate.f.head.model_id).head;
  // The unit record holds no base-type name, so it is reached in two steps, from unit to model and
  // from model to base type. Neither index is checked here.
  const char* name = records.base_types().at(model.base_type_id).name;
  const std::string base_type(name, strnlen(name, kBaseTypeNameBytes));
  // The sonel:: qualifier is needed because this member has the same name and would hide the free
  // function.
  return sonel::UnitTargetCost(uf, candidate.f, base_type, voice_->attributes(),
                               records.voice_data().weights().unit, diagnostics);
}

// The template bodies are defined in this source file, so other files can link only against what
// is instantiated here. A new Traits type needs its own pair of lines.
template class SetManhattanTargetCost<DVoiceTraits>;
template class SetManhattanTargetCost<DIVoiceTraits>;
template class FastUnitSelectionVoice<DVoiceTraits>;
template class FastUnitSelectionVoice<DIVoiceTraits>;

}  // namespace sonel
}  // namespace speech
