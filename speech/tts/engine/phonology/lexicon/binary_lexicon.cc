/*
 * Builds, stores and queries a lexicon whose word ids and spelling keys live in one string
 * dictionary. A spelling lookup takes two steps through the packed array: the spelling key's value
 * is the key id of a word, and that word's value is the pronunciation code the coder decodes.
 * Compile and Load both fill the coder, then the dictionary, then the mapping, and finish by
 * binding the reader to the mapping. Until that binding succeeds, no lookup gets a value from the
 * array, so only the silence word can be returned.
 */
#include "speech/tts/engine/phonology/lexicon/binary_lexicon.h"

#include <algorithm>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/phonology/lexicon/lexicon_checksum.h"
#include "speech/tts/engine/phonology/lexicon/compressed_lexicon.h"

namespace speech {
namespace tts {
namespace {

constexpr auto kCompression = sonel::MarisaDictionary::MAXIMUM;
const char kSpellingSuffix[] = "?";
constexpr uint32_t kNoValue = 0xFFFFFFFF;

}  // namespace

BinaryLexicon::BinaryLexicon(const Phonology& phonology)
    : phonology_(phonology), reader_(ShrunkArray::Reader::New()) {
  type_ = COMPILED_06;
}

BinaryLexicon::~BinaryLexicon() = default;

// Starts by dropping the old binding, so a failure leaves the lexicon refusing lookups instead of
// reading through a stale reader. An empty dictionary counts as success but stays unbound, as
// there is no key to read.
bool BinaryLexicon::BindMapping() {
  bound_ = false;
  if (dictionary_.NumKeys() == 0) return true;
  if (!mapping_.BindChecked(reader_.get(), dictionary_.NumKeys())) return false;
  bound_ = true;
  return true;
}

bool BinaryLexicon::MappingValue(unsigned int key_id, unsigned int* value) const {
  // Key ids reach this point from the array itself as well as from the dictionary: a spelling's
  // value is used as the next key id. The range check keeps a wrong value from reading outside the
  // array.
  if (!bound_ || key_id >= dictionary_.NumKeys()) return false;
  *value = static_cast<unsigned int>(reader_->SharedGet(key_id));
  return true;
}

bool BinaryLexicon::GetWordImpl(unsigned int key_id, LexicalWord* word) const {
  word->Clear();
  unsigned int code = 0;
  if (!MappingValue(key_id, &code)) return false;
  std::string word_id;
  if (!dictionary_.RestoreKey(key_id, &word_id)) {
    LOG(ERROR) << "Failed to fetch word ID from dict!";
    return false;
  }
  return internal::DecodeWord(coder_, phonology_, word_id, code, word);
}

bool BinaryLexicon::GetWord(const std::string& word_id, LexicalWord* word) const {
  word->Clear();
  if (word_id == internal::LexiconCompressionHelper::kSilence) {
    return internal::UpdateWord(phonology_, "sil", "sil", 0, 0, "sil", word);
  }
  unsigned int key_id = 0;
  if (!dictionary_.Lookup(word_id, &key_id)) return false;
  return GetWordImpl(key_id, word);
}

bool BinaryLexicon::GetWordsFromSpelling(const std::string& spelling,
                                         std::vector<LexicalWord>* words) const {
  unsigned int key_id = 0;
  if (!dictionary_.Lookup(spelling + kSpellingSuffix, &key_id)) return false;
  std::vector<unsigned int> word_keys;
  unsigned int n = 0;
  // Homographs have numbered keys: for "read" the walk tries "read?", then "read1?" with n = 1,
  // then "read2?", and stops at the first key that is absent. The numbers must run without gaps,
  // or later words are not found.
  while (true) {
    unsigned int word_key = 0;
    if (!MappingValue(key_id, &word_key)) {
      LOG(ERROR) << "spelling \"" << spelling << "\": Failed to restore word ID from key";
      return false;
    }
    word_keys.push_back(word_key);
    ++n;
    // A corrupt file cannot make the walk longer than the dictionary.
    if (n > dictionary_.NumKeys() ||
        !dictionary_.Lookup(internal::SpellingWithId(spelling, n) + kSpellingSuffix, &key_id)) {
      break;
    }
  }
  words->resize(word_keys.size());
  for (size_t i = 0; i < word_keys.size(); ++i) {
    // A reused element keeps nothing of its earlier word.
    (*words)[i] = LexicalWord();
    // On this failure *words is already resized and partly filled; after an unknown spelling it is
    // untouched. Its content counts only when true is returned.
    if (!GetWordImpl(word_keys[i], &(*words)[i])) return false;
  }
  return true;
}

bool BinaryLexicon::ContainsWordId(const std::string& word_id) const {
  return !word_id.empty() && dictionary_.HasKey(word_id);
}

bool BinaryLexicon::ContainsSpelling(const std::string& spelling) const {
  return !spelling.empty() && dictionary_.HasKey(spelling + kSpellingSuffix);
}

int BinaryLexicon::Size() const {
  LOG(ERROR) << "Unimplemented for binary lexicons!";
  return -1;
}

bool BinaryLexicon::Load(FileResource* file) {
  int64_t sections_end = 0;
  if (!LoadHeader(file, COMPILED_06, &sections_end)) return false;
  if (!coder_.Load(file)) {
    LOG(ERROR) << "Failed to load pron coder!";
    return false;
  }
  if (!coder_.CoveredBy(phonology_)) return false;
  if (!dictionary_.Load(file)) {
    LOG(ERROR) << "Failed to load dict!";
    return false;
  }
  // Binding needs the dictionary's key count, so it can only follow the dictionary's load.
  if (!mapping_.Load(file) || !BindMapping()) {
    LOG(ERROR) << "Failed to load ID mappings!";
    return false;
  }
  return internal::CheckSectionsEnd(file, sections_end);
}

bool BinaryLexicon::Save(FileResource* file) const {
  file->fprintf("VELARTO_WORKS lexicon\n");
  file->fprintf("Format 06\n");
  // Load reads the sections in this same order, and && stops at the first failed write.
  return coder_.Save(file) && dictionary_.Save(file) && mapping_.Save(file);
}

bool BinaryLexicon::Compile(const FlexibleLexicon& lexicon) {
  std::map<std::string, unsigned int> codes;
  if (!coder_.Build(phonology_, lexicon, kCompression, &codes)) {
    LOG(ERROR) << "Failed to encode pronunciations";
    return false;
  }
  // Key ids exist only once the dictionary is built, so all keys are added first and the values
  // are worked out in a second pass; spelling_keys keeps the strings for it until then.
  dictionary_.Clear();
  for (const auto& item : lexicon.word_id_index()) dictionary_.Add(item.first);
  std::vector<std::pair<std::string, std::string>> spelling_keys;  // key, word id
  if (!internal::ForEachSpellingKey(lexicon, kSpellingSuffix,
                                    [&](const std::string& key, const LexicalWord& word) {
                                      dictionary_.Add(key);
                                      spelling_keys.emplace_back(key, word.wordid());
                                      return true;
                                    })) {
    return false;
  }
  if (!dictionary_.Build(kCompression)) {
    LOG(ERROR) << "Failed to construct string dictionary!";
    return false;
  }
  std::map<unsigned int, unsigned int> word_values;
  bool missing = false;
  for (const auto& item : lexicon.word_id_index()) {
    auto code = codes.find(item.first);
    if (code == codes.end()) {
      LOG(ERROR) << "Failed to find pronunciation for word: " << item.first;
      // Goes on to the remaining words, so one run can log several words that have no code.
      missing = true;
      continue;
    }
    unsigned int key_id = 0;
    if (!dictionary_.Lookup(item.first, &key_id)) {
      LOG(ERROR) << "word ID: \"" << item.first << "\": failed to lookup key!";
      return false;
    }
    word_values.emplace(key_id, code->second);
  }
  if (missing) {
    LOG(ERROR) << "Failed to construct word to pronunciation mapping!";
    return false;
  }
  std::map<unsigned int, unsigned int> spelling_values;
  for (const auto& item : spelling_keys) {
    unsigned int word_key = 0;
    if (!dictionary_.Lookup(item.second, &word_key)) {
      LOG(ERROR) << "word ID: \"" << item.second << "\": failed to lookup key!";
      return false;
    }
    unsigned int spelling_key = 0;
    if (!dictionary_.Lookup(item.first, &spelling_key)) {
      LOG(ERROR) << "spelling: \"" << item.first << "\": failed to lookup key!";
      return false;
    }
    spelling_values.emplace(spelling_key, word_key);
  }
  if (!MapToShrunkStore(word_values, spelling_values, &mapping_) || !BindMapping()) {
    LOG(ERROR) << "Failed to construct spelling to word mapping!";
    return false;
  }
  return true;
}

bool BinaryLexicon::MapToShrunkStore(const std::map<unsigned int, unsigned int>& word_values,
                                     const std::map<unsigned int, unsigned int>& spelling_values,
                                     sonel::ShrunkArrayStorage* storage) const {
  const size_t n = word_values.size() + spelling_values.size();
  // Each key must have exactly one value. If a word id equals a spelling key, the dictionary
  // merges them: ids "ab?" and "ab" with spelling keys "x?" and "ab?" give 2 + 2 = 4 values but 3
  // keys, and the compile fails here.
  if (n != dictionary_.NumKeys()) {
    LOG(ERROR) << "Invalid size of mappings!";
    return false;
  }
  std::vector<uint32_t> values(n, kNoValue);
  // The ids must lie below n. Those from Compile do, being ids of a dictionary with n keys.
  for (const auto& item : word_values) values[item.first] = item.second;
  for (const auto& item : spelling_values) {
    if (word_values.count(item.first) > 0) {
      LOG(ERROR) << "Spelling ID already exists as a word ID!";
      return false;
    }
    values[item.first] = item.second;
  }
  storage->Clear();
  // With no entries the storage stays cleared, which BindMapping accepts for an empty dictionary.
  if (n > 0) {
    uint64_t descriptor[2];
    std::vector<uint64_t> words;
    ShrunkArray::Write(values.data(), static_cast<unsigned int>(n), 3, descriptor, &words);
    storage->Assign(descriptor, words);
  }
  return true;
}

std::vector<std::string> BinaryLexicon::AllSpellings() const {
  std::vector<std::string> keys;
  std::vector<unsigned int> ids;
  dictionary_.PrefixSearch("", &keys, &ids);
  std::vector<std::string> spelling_keys;
  for (const std::string& key : keys) {
    // Only the last character tells a spelling key from a word id; the array value carries no mark
    // of its kind.
    if (!key.empty() && key.back() == '?') spelling_keys.push_back(key);
  }
  std::sort(spelling_keys.begin(), spelling_keys.end());
  return internal::BaseSpellings(spelling_keys, kSpellingSuffix, [this](const std::string& key) {
    return dictionary_.HasKey(key);
  });
}

std::vector<std::string> BinaryLexicon::AllWordIds() const {
  std::vector<std::string> keys;
  std::vector<unsigned int> ids;
  dictionary_.PrefixSearch("", &keys, &ids);
  std::vector<std::string> word_ids;
  for (const std::string& key : keys) {
    if (key.empty() || key.back() != '?') word_ids.push_back(key);
  }
  std::sort(word_ids.begin(), word_ids.end());
  return word_ids;
}

}  // namespace tts
}  // namespace speech
