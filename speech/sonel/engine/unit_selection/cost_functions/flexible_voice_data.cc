/*
 * Reads, writes and copies the text form of a voice as four blocks in a fixed order: voice data,
 * base types, models, units. Token helpers read typed values and log what does not fit, and the
 * containers build their records from them. Units come last because saving one looks up its base
 * type name through its model, and recording names resolve through the composite audio set on the
 * voice data, which has to be set before such units are loaded or saved. Models and units borrow a
 * TreeMap held at the same index in a parallel vector. A failure travels up as false and stops the
 * later blocks.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/flexible_voice_data.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"

namespace speech {
namespace sonel {
namespace {

using file_utils::Expect;
using file_utils::GetToken;

// Formats and writes; false on a short write.
__attribute__((format(printf, 2, 3))) bool Put(tts::FileResource* file, const char* format,
                                               ...) {
  // Short records are formatted here without a heap allocation; longer ones take a second pass
  // into a string.
  char stack[256];
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf uses up args, so the second pass needs its own copy. Each return path must
  // end that copy.
  va_copy(copy, args);
  const int n = std::vsnprintf(stack, sizeof(stack), format, args);
  va_end(args);
  if (n < 0) {
    va_end(copy);
    return false;
  }
  std::string text;
  // vsnprintf returns the length without the terminator, so 255 characters still fit and 256 do
  // not.
  if (static_cast<size_t>(n) < sizeof(stack)) {
    text.assign(stack, n);
  } else {
    // One extra byte takes the terminator and is trimmed after formatting: for n = 300 the string
    // grows to 301, then shrinks to 300.
    text.resize(n + 1);
    std::vsnprintf(&text[0], text.size(), format, copy);
    text.resize(n);
  }
  va_end(copy);
  // Empty text counts as written, without a call to write.
  return text.empty() || file->write(text.data(), 1, n) == n;
}

// The next token, or false after an ERROR line at the end of the file.
bool NextToken(tts::FileResource* file, const char* context, std::string* token) {
  *token = GetToken(file);
  // An empty token is taken as the end of the file, so callers never see one after a true result.
  if (token->empty()) {
    SONEL_ERROR("Error in reading voice file. Unexpected end of file in %s", context);
    return false;
  }
  return true;
}

// A decimal integer token; false after an ERROR line otherwise.
bool ParseInt(const std::string& token, int64_t* value) {
  char* end = nullptr;
  *value = std::strtoll(token.c_str(), &end, 10);
  // The whole token must be used up: "12x" stops at 'x' and is refused. The empty token needs its
  // own test, because there end already points at the terminator.
  if (token.empty() || *end != '\0') {
    SONEL_ERROR("Error in reading voice file. Expected a number, got '%s'", token.c_str());
    return false;
  }
  return true;
}

// Parses in 64 bits first, so that 2147483648 is seen as out of range instead of wrapping to a
// negative number. On failure the caller's value stays as it was.
bool ReadInt(tts::FileResource* file, int32_t* value) {
  std::string token;
  int64_t v = 0;
  if (!NextToken(file, "a number", &token) || !ParseInt(token, &v)) return false;
  if (v < INT32_MIN || v > INT32_MAX) {
    SONEL_ERROR("Error in reading voice file. Number out of range: '%s'", token.c_str());
    return false;
  }
  *value = static_cast<int32_t>(v);
  return true;
}

bool ReadFloat(tts::FileResource* file, float* value) {
  std::string token;
  if (!NextToken(file, "a number", &token)) return false;
  char* end = nullptr;
  *value = std::strtof(token.c_str(), &end);
  // No test for an empty token is needed here, as NextToken has already refused it.
  if (*end != '\0') {
    SONEL_ERROR("Error in reading voice file. Expected a number, got '%s'", token.c_str());
    return false;
  }
  return true;
}

// A count of records still to come, each written in at least `bytes_each`
// bytes: not negative and not more than the rest of the file can hold, so
// that a damaged count never makes a huge allocation.
bool ReadCount(tts::FileResource* file, int32_t* count, int64_t bytes_each = 1) {
  if (!ReadInt(file, count)) return false;
  // Tell() comes after the count token has been read, so this is what remains for the records
  // themselves.
  const int64_t left = file->length() - file->Tell();
  // Dividing instead of multiplying the count keeps the test free of overflow. With 100 bytes left
  // and 60 for each record, a count of 1 passes and 2 is refused.
  if (*count < 0 || *count > left / bytes_each) {
    SONEL_ERROR("Error in reading voice file. Count %d does not fit the file", *count);
    return false;
  }
  return true;
}

// Integers up to `end_tag`.
bool ReadIdList(tts::FileResource* file, const char* end_tag, std::vector<int32_t>* ids) {
  for (;;) {
    std::string token;
    if (!NextToken(file, end_tag, &token)) return false;
    // The end tag is tested before parsing, since ParseInt would report it as a bad number. Ids
    // are appended to what the list already holds.
    if (token == end_tag) return true;
    int64_t v = 0;
    if (!ParseInt(token, &v)) return false;
    ids->push_back(static_cast<int32_t>(v));
  }
}

// One characterisation after "<CHARACTERISATION>": the key, then the value
// its kind (the key up to the first '_') implies.
bool ReadCharacterisation(tts::FileResource* file, std::string* key,
                          std::unique_ptr<AcousticCharacterisation>* value) {
  if (!NextToken(file, "a characterisation", key)) return false;
  // "val_x" gives "val". A key without '_' is its own kind, because find then returns npos and
  // substr takes the whole key.
  const std::string kind = key->substr(0, key->find('_'));
  if (kind == "val") {
    float v = 0;
    if (!ReadFloat(file, &v)) return false;
    *value = AcousticCharacterisation::FromVal(v);
  } else if (kind == "index") {
    int32_t v = 0;
    if (!ReadInt(file, &v)) return false;
    *value = AcousticCharacterisation::FromIndex(v);
  } else if (kind == "frame") {
    int32_t c = 0;
    // A value takes at least one digit and a separator, hence two bytes each.
    if (!ReadCount(file, &c, 2)) return false;
    std::vector<float> values(c);
    for (float& v : values) {
      if (!ReadFloat(file, &v)) return false;
    }
    *value = AcousticCharacterisation::FromFrame(std::move(values));
  } else if (kind == "proto") {
    // The size is checked by hand rather than with ReadCount, so that a bad one is reported as a
    // proto error.
    int32_t c = 0;
    if (!ReadInt(file, &c)) return false;
    if (c < 0 || c > file->length() - file->Tell()) {
      SONEL_ERROR("Failed to read proto. Invalid size read");
      return false;
    }
    std::string bytes(c, '\0');
    // An empty proto is valid and skips the read, as there is nothing to fetch.
    if (c > 0 && file->read(&bytes[0], 1, c) != c) {
      SONEL_ERROR("Failed to read proto. Invalid size read");
      return false;
    }
    *value = AcousticCharacterisation::FromProto(std::move(bytes));
  } else if (kind == "track") {
    // A track has no count read here: Load takes everything it needs from the file itself.
    std::unique_ptr<Track> track(new Track);
    if (!track->Load(file)) return false;
    *value = AcousticCharacterisation::FromTrack(std::move(track));
  } else {
    // Without a known kind there is no telling where the value ends, so reading cannot go on past
    // it.
    SONEL_ERROR("Unknown type of characterisation in voice file: %s", key->c_str());
    return false;
  }
  return true;
}

// "      <CHARACTERISATION> key [count]", a line break, the value, a line
// break. Protos and tracks follow the line break directly (the reader takes
// their bytes right after the count); other values after a blank when
// `blank`.
bool WriteCharacterisation(tts::FileResource* file, const std::string& key,
                           const AcousticCharacterisation& ac, bool blank) {
  // The count, for kinds that have one, is part of the text KeyToString returns.
  if (!Put(file, "      <CHARACTERISATION> %s\n", ac.KeyToString(key).c_str())) return false;
  const bool raw = ac.type() == AcousticCharacterisation::kProto ||
                   ac.type() == AcousticCharacterisation::kTrack;
  // A blank before raw content would be taken as its first byte and shift all that follows.
  if (blank && !raw && !Put(file, " ")) return false;
  return ac.Save(file) && Put(file, "\n");
}

}  // namespace

// ---- BuildTimeVoiceData ----

bool BuildTimeVoiceData::Init(const TreeMap&, const LinguisticAttributes* attributes) {
  // Just the pointer is kept, so the attributes must outlive their use through this object. The
  // configuration is not used.
  attributes_ = attributes;
  return true;
}

bool BuildTimeVoiceData::SaveFilenames(tts::FileResource* file) const {
  if (!Put(file, "<FILENAMES>\n  <NUM_FILENAMES> %lu\n",
           static_cast<unsigned long>(filenames_.size()))) {
    return false;
  }
  // The loader takes one token for each name, so a name must be non-empty and hold no blanks.
  for (const std::string& name : filenames_) {
    if (!Put(file, "%s ", name.c_str())) return false;
  }
  return Put(file, "\n<END_FILENAMES>\n");
}

bool BuildTimeVoiceData::LoadFilenames(tts::FileResource* file) {
  int32_t n = 0;
  if (!Expect("<FILENAMES>", file) || !Expect("<NUM_FILENAMES>", file) ||
      !ReadCount(file, &n, 2)) {
    return false;
  }
  // Replaces the earlier names. If the file ends too soon, the entries not yet reached stay empty.
  filenames_.assign(n, std::string());
  for (std::string& name : filenames_) {
    if (!NextToken(file, "<FILENAMES>", &name)) return false;
  }
  return Expect("<END_FILENAMES>", file);
}

bool BuildTimeVoiceData::Save(tts::FileResource* file) const {
  if (!Put(file, "X_File DataSet\n<VOICE_DATA>\n") || !SaveFilenames(file)) return false;
  // Without tables nothing is written for them, and the loader then goes straight from the names
  // to the end tag.
  if (tables_ != nullptr && !WriteMFCDistanceTablesAscii(file, *tables_)) return false;
  return Put(file, "<END_VOICE_DATA>\n");
}

bool BuildTimeVoiceData::LoadStreamed(tts::FileResource* file) {
  // Both lines are compared whole, so they must match exactly, unlike the tags read later as
  // tokens.
  if (file_utils::getline(file) != "X_File DataSet" ||
      file_utils::getline(file) != "<VOICE_DATA>") {
    SONEL_ERROR("File is not a voice file!");
    return false;
  }
  if (!LoadFilenames(file)) return false;
  for (;;) {
    std::string token;
    if (!NextToken(file, "<VOICE_DATA>", &token)) return false;
    if (token == "<END_VOICE_DATA>") return true;
    // Other tokens in this block are skipped one at a time until a known tag turns up.
    if (token != "<DISTANCE_TABLES>") continue;
    SONEL_DEBUG("Loading MFCC distance tables...");
    int32_t count = 0;
    if (!ReadCount(file, &count)) return false;
    // Read into a local first, so a failed read leaves the present tables in place. A second table
    // section replaces the first.
    std::unique_ptr<DistanceTables> tables = ReadMFCDistanceTablesAscii(file, count);
    if (tables == nullptr) return false;
    tables_ = std::move(tables);
    // Plain GetToken is enough here: at the end of the file the token is empty and the message
    // below reports it as such.
    token = GetToken(file);
    if (token != "<END_DISTANCE_TABLES>") {
      SONEL_ERROR("Reading voice file. Expected '<END_DISTANCE_TABLES>', got \"%s\"",
                  token.c_str());
      return false;
    }
  }
}

bool BuildTimeVoiceData::LoadMemoryMapped(tts::FileResource*) {
  SONEL_ERROR("No memory-mapped operations on flexible data");
  return false;
}

bool BuildTimeVoiceData::SaveMemoryMapped(tts::FileResource*) {
  SONEL_ERROR("No memory-mapped operations on flexible data");
  return false;
}

bool BuildTimeVoiceData::FromFlexible(const UnitSelectionVoice*,
                                      const VoiceDataInterface& other) {
  // The interface lets any form of voice data in, but just this form has the fields copied below.
  const auto* flexible = dynamic_cast<const BuildTimeVoiceData*>(&other);
  if (flexible == nullptr) {
    SONEL_ERROR("Flexible voice data can only be made from flexible voice data");
    return false;
  }
  // Must come before tables_.reset(), which on a self-copy would destroy the very tables to be
  // copied.
  if (flexible == this) return true;
  filenames_ = flexible->filenames_;
  save_acoustic_strings_ = flexible->save_acoustic_strings_;
  filename_unit_mapping_ = flexible->filename_unit_mapping_;
  // The composite audio is shared by pointer, not copied; it must outlive both objects.
  caf_ = flexible->caf_;
  tables_.reset();
  if (flexible->tables_ != nullptr) {
    tables_ = std::make_unique<DistanceTables>();
    // Each table is copied into a new object, since both maps own theirs and either voice data may
    // go first.
    for (const auto& [name, table] : *flexible->tables_) {
      (*tables_)[name] = std::make_unique<DistanceTable>(*table);
    }
  }
  return true;
}

const std::vector<int32_t>* BuildTimeVoiceData::filename_unit_mapping(
    const std::string& name) const {
  const auto found = filename_unit_mapping_.find(name);
  // The pointer leads into the map itself. It stays valid when the map grows, but not once the
  // entry is removed.
  return found == filename_unit_mapping_.end() ? nullptr : &found->second;
}

const DistanceTable* BuildTimeVoiceData::GetDistanceTable(const std::string& name) const {
  if (tables_ == nullptr) return nullptr;
  const auto found = tables_->find(name);
  // The table stays owned by tables_, so the pointer ends with the next SetDistanceTableMap or a
  // load that brings new tables.
  return found == tables_->end() ? nullptr : found->second.get();
}

bool BuildTimeVoiceData::FilenameIndex(const std::string& name, uint16_t* index) const {
  if (caf_ == nullptr) {
    SONEL_ERROR("Composite audio not initialized");
    return false;
  }
  const int i = caf_->NameToIndex(name);
  // 65535 is the last index that fits; 65536 would wrap to 0 and name another recording. On
  // failure the index is not written.
  if (i < 0 || i > UINT16_MAX) {
    SONEL_ERROR("Recording \"%s\" is not in the composite audio", name.c_str());
    return false;
  }
  *index = static_cast<uint16_t>(i);
  return true;
}

bool BuildTimeVoiceData::Filename(uint16_t index, std::string* name) const {
  if (caf_ == nullptr) {
    SONEL_ERROR("Composite audio not initialized");
    return false;
  }
  if (index >= caf_->size()) {
    SONEL_ERROR("Recording %d is not in the composite audio", index);
    return false;
  }
  *name = caf_->IndexToName(index);
  return true;
}

// ---- Base types ----

FlexibleBaseType* FlexibleBasetypeContainer::AllocateNew(int32_t metamodel,
                                                         const std::string& name) {
  base_types_.emplace_back(new FlexibleBaseType);
  FlexibleBaseType* b = base_types_.back().get();
  // The id is the position just filled: 0 for the first, 2 for the third. The returned pointer
  // survives later growth, as the vector holds pointers and not the objects.
  b->set_id(static_cast<int32_t>(base_types_.size() - 1));
  b->set_metamodel(metamodel);
  b->set_name(name.c_str());
  return b;
}

FlexibleBaseType* FlexibleBasetypeContainer::Get(const std::string& name) const {
  // A linear scan. AllocateNew does not check for duplicates, so a later base type of the same
  // name is not found here.
  for (const auto& b : base_types_) {
    if (BaseTypeName(*b) == name) return b.get();
  }
  return nullptr;
}

bool FlexibleBasetypeContainer::Save(tts::FileResource* file) const {
  // Once ok is false, each further write is short-circuited; the loops still run out but add
  // nothing to the file.
  bool ok = Put(file, "<BASE_TYPE_DEFINITIONS>\n<NUM_BASETYPES> %d\n", size());
  for (const auto& b : base_types_) {
    // The temporary string gives the format a terminated name and lives until the whole statement
    // is done.
    ok = ok && Put(file, "<BASETYPE>\n  <ID> %d\n  <NAME> %s\n  <METAMODEL> %d\n  <MODELS>\n    ",
                   b->id(), std::string(BaseTypeName(*b)).c_str(), b->metamodel());
    for (int32_t m : b->models) ok = ok && Put(file, " %d", m);
    ok = ok && Put(file, "\n  <END_MODELS>\n");
    for (const auto& entry : b->characterisations.all()) {
      ok = ok && WriteCharacterisation(file, entry.first, *entry.second, true);
    }
    ok = ok && Put(file, "<END_BASETYPE>\n");
  }
  return ok && Put(file, "<END_BASE_TYPE_DEFINITIONS>\n");
}

bool FlexibleBasetypeContainer::LoadStreamed(tts::FileResource* file) {
  int32_t n = 0;
  // The tags of one record alone take 65 characters, so 60 bytes each is a lower bound that never
  // refuses a sound file.
  if (!Expect("<BASE_TYPE_DEFINITIONS>", file) || !Expect("<NUM_BASETYPES>", file) ||
      !ReadCount(file, &n, 60)) {
    return false;
  }
  // Loading replaces the content, so pointers from at() or Get() end here. A bad count returns
  // earlier and leaves the old base types alone.
  base_types_.clear();
  for (int32_t i = 0; i < n; ++i) {
    base_types_.emplace_back(new FlexibleBaseType);
    FlexibleBaseType* b = base_types_.back().get();
    int32_t id = 0;
    if (!Expect("<BASETYPE>", file) || !Expect("<ID>", file) || !ReadInt(file, &id)) return false;
    // Ids must run 0, 1, 2 and so on, because models refer to a base type by its position in this
    // container.
    if (id != i) {
      SONEL_ERROR("Error in reading voice file. Expected basetype %d, got basetype %d", i, id);
      return false;
    }
    std::string name;
    int32_t metamodel = 0;
    if (!Expect("<NAME>", file) || !NextToken(file, "<BASETYPE>", &name) ||
        !Expect("<METAMODEL>", file) || !ReadInt(file, &metamodel) || !Expect("<MODELS>", file) ||
        !ReadIdList(file, "<END_MODELS>", &b->models)) {
      return false;
    }
    b->set_name(name.c_str());
    b->set_id(id);
    b->set_metamodel(metamodel);
    for (;;) {
      std::string token;
      if (!NextToken(file, "<BASETYPE>", &token)) return false;
      if (token == "<END_BASETYPE>") break;
      if (token != "<CHARACTERISATION>") {
        SONEL_ERROR("Error in reading voice file. Expected '<CHARACTERISATION>', got '%s'",
                    token.c_str());
        return false;
      }
      std::string key;
      std::unique_ptr<AcousticCharacterisation> value;
      if (!ReadCharacterisation(file, &key, &value)) return false;
      b->characterisations.set_ac(key, std::move(value));
    }
  }
  return Expect("<END_BASE_TYPE_DEFINITIONS>", file);
}

// ---- Models ----

bool FlexibleModelContainer::Reserve(int n) {
  // A flag rather than a test for emptiness, so that Reserve(0) also counts and a second call is
  // refused.
  if (allocated_) {
    SONEL_ERROR("Model container is already allocated");
    return false;
  }
  allocated_ = true;
  for (int i = 0; i < n; ++i) {
    models_.emplace_back(new FlexibleModel(false));
    // Each model gets its map at the same index. Reserve does not attach it; Resize or AllocateNew
    // does.
    features_.emplace_back(new TreeMap);
  }
  count_ = 0;
  return true;
}

// For callers that fill the models through at(). No free slot is left, so AllocateNew returns null
// afterwards.
bool FlexibleModelContainer::Resize(int n) {
  if (!Reserve(n)) return false;
  for (int i = 0; i < n; ++i) models_[i]->set_features(features_[i].get());
  count_ = n;
  return true;
}

FlexibleModel* FlexibleModelContainer::AllocateNew() {
  // Needs a Reserve before it, as the container does not grow. After Reserve(2) two calls give ids
  // 0 and 1, and the third returns null.
  if (count_ >= capacity()) {
    SONEL_ERROR("Unexpected number of models (%d, capacity: %d)", count_ + 1, capacity());
    return nullptr;
  }
  FlexibleModel* m = models_[count_].get();
  m->set_features(features_[count_].get());
  m->set_model_id(count_);
  ++count_;
  return m;
}

bool FlexibleModelContainer::Save(tts::FileResource* file) const {
  bool ok = Put(file, "<MODEL_DEFINITIONS>\n  <NUM_MODELS> %d\n", count_);
  // Slots that are reserved but not handed out are left out, in line with the count just written.
  for (int i = 0; i < count_; ++i) {
    const FlexibleModel& m = *models_[i];
    ok = ok && Put(file, "  <MODEL>\n    <ID> %d\n    <BASETYPE_ID> %d\n    <NAME> %s\n"
                         "    <UNITS>\n    ",
                   m.model_id(), m.base_type_id(), m.model_name().c_str());
    for (int32_t u : m.unit_ids()) ok = ok && Put(file, " %d", u);
    ok = ok && Put(file, "\n    <END_UNITS>\n  <END_MODEL>\n");
  }
  return ok && Put(file, "<END_MODEL_DEFINITIONS>\n");
}

bool FlexibleModelContainer::LoadStreamed(tts::FileResource* file) {
  int32_t n = 0;
  // Tags, two numbers and a name take at least 62 characters for each model, above the 60 asked
  // for. Resize refuses a container already allocated, so a model container is loaded once.
  if (!Expect("<MODEL_DEFINITIONS>", file) || !Expect("<NUM_MODELS>", file) ||
      !ReadCount(file, &n, 60) || !Resize(n)) {
    return false;
  }
  for (int32_t i = 0; i < n; ++i) {
    FlexibleModel* m = models_[i].get();
    int32_t id = 0;
    if (!Expect("<MODEL>", file) || !Expect("<ID>", file) || !ReadInt(file, &id)) return false;
    // Units find their model by position, so an id out of sequence would tie them to the wrong
    // one.
    if (id != i) {
      SONEL_ERROR("Error in reading voice file. Expected model %d , got model %d", i, id);
      return false;
    }
    m->set_model_id(id);
    int32_t base_type_id = 0;
    std::string name;
    std::vector<int32_t> units;
    if (!Expect("<BASETYPE_ID>", file) || !ReadInt(file, &base_type_id) ||
        !m->set_base_type_id(base_type_id) || !Expect("<NAME>", file) ||
        !NextToken(file, "<MODEL>", &name)) {
      return false;
    }
    m->set_model_name(name);
    // The file has no separate feature list: the map is rebuilt from the model name.
    TreeMap::ModelNameToTreeMap(name, features_[i].get());
    m->set_features(features_[i].get());
    if (!Expect("<UNITS>", file) || !ReadIdList(file, "<END_UNITS>", &units) ||
        !Expect("<END_MODEL>", file)) {
      return false;
    }
    // The unit ids are set after the end tag has matched, so a model cut short keeps none of them.
    m->set_unit_ids(units);
  }
  return Expect("<END_MODEL_DEFINITIONS>", file);
}

// ---- Units ----

bool FlexibleUnitContainer::Reserve(int n) {
  // Tests for emptiness, not a flag as the models do, so the container can be reserved again after
  // Reset.
  if (!units_.empty()) {
    SONEL_ERROR("Unit container is already allocated");
    return false;
  }
  for (int i = 0; i < n; ++i) {
    units_.emplace_back(new FlexibleUnit(false));
    data_.emplace_back(new TreeMap);
  }
  count_ = 0;
  return true;
}

bool FlexibleUnitContainer::Resize(int n) {
  if (!Reserve(n)) return false;
  for (int i = 0; i < n; ++i) units_[i]->set_data(data_[i].get());
  count_ = n;
  return true;
}

FlexibleUnit* FlexibleUnitContainer::AllocateNew() {
  if (count_ >= capacity()) {
    SONEL_ERROR("Unexpected number of units (%d, capacity: %d)", count_ + 1, capacity());
    return nullptr;
  }
  FlexibleUnit* u = units_[count_].get();
  u->set_data(data_[count_].get());
  u->set_id(count_);
  ++count_;
  return u;
}

void FlexibleUnitContainer::Reset() {
  // Units go before the maps they borrow. Pointers from at() and AllocateNew end here.
  units_.clear();
  data_.clear();
  count_ = 0;
}

void FlexibleUnitContainer::SortById() {
  // Units and their maps move together.
  std::vector<int> order(count_);
  for (int i = 0; i < count_; ++i) order[i] = i;
  // Sorts positions, not units: ids 5, 2, 9 give the order 1, 0, 2. Units with equal ids may end
  // up either way round.
  std::sort(order.begin(), order.end(),
            [this](int a, int b) { return units_[a]->id() < units_[b]->id(); });
  std::vector<std::unique_ptr<FlexibleUnit>> units(units_.size());
  std::vector<std::unique_ptr<TreeMap>> data(data_.size());
  for (int i = 0; i < count_; ++i) {
    // Moving the owning pointers leaves the objects where they are, so each unit's pointer to its
    // map stays good. Ids are not renumbered.
    units[i] = std::move(units_[order[i]]);
    data[i] = std::move(data_[order[i]]);
  }
  // Free slots keep their places behind the units in use, where AllocateNew looks for them.
  for (size_t i = count_; i < units_.size(); ++i) {
    units[i] = std::move(units_[i]);
    data[i] = std::move(data_[i]);
  }
  units_.swap(units);
  data_.swap(data);
}

bool FlexibleUnitContainer::Save(const FlexibleBasetypeContainer& base_types,
                                 const FlexibleModelContainer& models,
                                 const BuildTimeVoiceData& data, tts::FileResource* file) const {
  bool ok = Put(file, "<UNIT_DEFINITIONS>\n  <NUM_UNITS> %d\n", count_);
  for (int i = 0; i < count_ && ok; ++i) {
    const FlexibleUnit& u = *units_[i];
    std::string name;
    // A model id past the models leaves the name empty, which the test below turns into an error.
    if (u.model_id() < static_cast<uint32_t>(models.count())) {
      const int b = models.at(static_cast<int>(u.model_id()))->base_type_id();
      if (b < base_types.size()) name = std::string(BaseTypeName(*base_types.at(b)));
    }
    if (name.empty()) {
      SONEL_ERROR("Unit %d: model %u has no base type", u.id(), u.model_id());
      return false;
    }
    ok = Put(file, "    <UNIT>\n      <ID>         %d\n      <MODEL_ID>   %d\n"
                   "      <NAME>       %s\n",
             u.id(), static_cast<int>(u.model_id()), name.c_str());
    if (ok && u.type == 0) {
      std::string filename;
      if (!data.Filename(u.filename_index(), &filename)) return false;
      // %f keeps six decimals, so a time of 0.1234567 is written as 0.123457 and does not come
      // back exactly.
      ok = Put(file, "      <FILENAME>   %s\n      <START>      %f\n      <MID>        %f\n"
                     "      <END>        %f\n      <STARTPM>    %d\n      <NUMPMTOMID> %d\n"
                     "      <NUMPMTOEND> %d\n      <PREVID>     %d\n",
               filename.c_str(), u.start, u.mid, u.end, u.start_pm(), u.num_pm_to_mid(),
               u.num_pm_to_end(), u.prev_unit_id());
    }
    // Every unit must have each of these keys; one that is missing fails the whole save.
    for (const std::string& key : data.save_acoustic_strings()) {
      if (!ok) break;
      if (!u.characterisations.contains(key)) {
        SONEL_ERROR("Couldn't find AcousticCharacterisation to save: \"%s\"", key.c_str());
        return false;
      }
      ok = WriteCharacterisation(file, key, *u.characterisations.ac(key), false);
    }
    ok = ok && Put(file, "    <END_UNIT>\n");
  }
  return ok && Put(file, "<END_UNIT_DEFINITIONS>\n");
}

bool FlexibleUnitContainer::LoadStreamed(BuildTimeVoiceData* data, tts::FileResource* file) {
  int32_t n = 0;
  // 16 is the length of "<UNIT>" and "<END_UNIT>" together, as the loader does not insist on any
  // field between them.
  if (!Expect("<UNIT_DEFINITIONS>", file) || !Expect("<NUM_UNITS>", file) ||
      !ReadCount(file, &n, 16) || !Resize(n)) {
    return false;
  }
  // Both the number of finished units and the index of the one being read.
  int closed = 0;
  FlexibleUnit* open = nullptr;
  while (closed < n) {
    std::string token;
    if (!NextToken(file, "<UNIT_DEFINITIONS>", &token)) return false;
    if (token == "<UNIT>") {
      if (open != nullptr) {
        SONEL_ERROR("Error in reading voice file. Found UNIT tag when previous unit still open");
        return false;
      }
      open = units_[closed].get();
      // Set at the opening tag, so that "<ID>" can be checked against it and a unit without that
      // tag still has an id.
      open->set_id(closed);
      continue;
    }
    if (open == nullptr) {
      SONEL_ERROR("Error in reading voice file. Found '%s' outside a unit", token.c_str());
      return false;
    }
    int32_t v = 0;
    float f = 0;
    if (token == "<ID>") {
      if (!ReadInt(file, &v)) return false;
      if (v != open->id()) {
        SONEL_ERROR("Error in reading voice file. Expected unit %d , got unit %d", open->id(), v);
        return false;
      }
    } else if (token == "<MODEL_ID>") {
      if (!ReadInt(file, &v)) return false;
      open->set_model_id(static_cast<uint32_t>(v));
    } else if (token == "<STARTPM>") {
      if (!ReadInt(file, &v)) return false;
      open->set_start_pm(static_cast<uint16_t>(v));
    } else if (token == "<NUMPMTOMID>" || token == "<NUMPMTOEND>") {
      // 70000 is refused here; the cast would turn it into 4464. The setters may refuse a value as
      // well.
      if (!ReadInt(file, &v) || v < 0 || v > UINT16_MAX) return false;
      const bool ok = token == "<NUMPMTOMID>" ? open->set_num_pm_to_mid(static_cast<uint16_t>(v))
                                              : open->set_num_pm_to_end(static_cast<uint16_t>(v));
      if (!ok) return false;
    } else if (token == "<PREVID>") {
      if (!ReadInt(file, &v)) return false;
      open->set_prev_unit_id(v);
    } else if (token == "<START>" || token == "<MID>" || token == "<END>") {
      if (!ReadFloat(file, &f)) return false;
      (token == "<START>" ? open->start : token == "<MID>" ? open->mid : open->end) = f;
    } else if (token == "<FILENAME>") {
      std::string name;
      uint16_t index = 0;
      // Fails when no composite audio has been set on the voice data before loading.
      if (!NextToken(file, "<UNIT>", &name) || !data->FilenameIndex(name, &index)) return false;
      open->set_filename_index(index);
    } else if (token == "<CHARACTERISATION>") {
      std::string key;
      std::unique_ptr<AcousticCharacterisation> value;
      if (!ReadCharacterisation(file, &key, &value)) return false;
      // The keys of later units are not compared with this list; one that lacks a key shows up
      // when the voice is saved.
      if (closed == 0) data->mutable_save_acoustic_strings()->push_back(key);
      open->characterisations.set_ac(key, std::move(value));
    } else if (token == "<END_UNIT>") {
      open = nullptr;
      ++closed;
    } else {
      // "<NAME>" lands here too: its value is dropped, as the name follows from the model. An
      // unknown tag must have exactly one token as its value, or the reader falls out of step.
      std::string ignored;
      if (!NextToken(file, "<UNIT>", &ignored)) return false;
    }
  }
  return Expect("<END_UNIT_DEFINITIONS>", file);
}

// ---- The four blocks ----

bool FlexibleVoiceBlocks::Save(tts::FileResource* file) const {
  return data.Save(file) && base_types.Save(file) && models.Save(file) &&
         units.Save(base_types, models, data, file);
}

bool FlexibleVoiceBlocks::CopyFrom(const FlexibleVoiceBlocks& other) {
  // Capacity is tested, not count, so slots that are reserved but unused also make the copy fail.
  if (base_types.size() != 0 || models.capacity() != 0 || units.capacity() != 0) {
    SONEL_ERROR("A flexible voice is copied into an empty voice only");
    return false;
  }
  // Copied in order, each base type gets its position as id again, which keeps the base type ids
  // in the models valid.
  for (int i = 0; i < other.base_types.size(); ++i) {
    const FlexibleBaseType& from = *other.base_types.at(i);
    base_types.AllocateNew(from.metamodel(), std::string(BaseTypeName(from)))->FromFlexible(from);
  }
  // Sized by the units and models in use, so the copy has no free slots for AllocateNew.
  if (!models.Resize(other.models.count()) || !units.Resize(other.units.count())) return false;
  for (int i = 0; i < other.models.count(); ++i) {
    if (!models.at(i)->CopyFrom(*other.models.at(i))) return false;
  }
  for (int i = 0; i < other.units.count(); ++i) {
    if (!units.at(i)->CopyFrom(*other.units.at(i))) return false;
  }
  // BuildTimeVoiceData does not use the voice argument, so null will do here.
  return data.FromFlexible(nullptr, other.data);
}

bool FlexibleVoiceBlocks::LoadStreamed(tts::FileResource* file) {
  return data.LoadStreamed(file) && base_types.LoadStreamed(file) && models.LoadStreamed(file) &&
         units.LoadStreamed(&data, file);
}

}  // namespace sonel
}  // namespace speech
