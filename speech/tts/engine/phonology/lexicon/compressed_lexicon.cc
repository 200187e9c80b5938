/*
 * Compiles a flexible lexicon into tries and dictionaries, saves and loads them, and answers
 * lookups by word id or spelling. A spelling lookup walks the keys "read", "read1", "read2" until
 * one is missing and yields word ids; each id is then turned into a code, which the pronunciation
 * coder expands into phoneme strings that are parsed against the phonology. Compile runs the other
 * way: the coder assigns codes first, and the spelling and fixed id maps are built from them. Load
 * reads the sections in exactly the order Save writes them.
 */
#include "speech/tts/engine/phonology/lexicon/compressed_lexicon.h"

#include <algorithm>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/phonology/lexicon/lexicon_checksum.h"
#include "strings/numbers.h"

namespace speech {
namespace tts {
namespace internal {

const char LexiconCompressionHelper::kSilence[] = "sil";
const char LexiconCompressionHelper::kPronEndMarker[] = "|";
const char LexiconCompressionHelper::kWordIdListEndMarker[] = "$";

namespace {
// Passed to every Build and BuildFromMap call in Compile, so the coder, the tries and the
// dictionaries are built with one setting.
constexpr auto kCompression = sonel::MarisaDictionary::MAXIMUM;
}  // namespace

std::string SpellingWithId(const std::string& spelling, unsigned int n) {
  return n == 0 ? spelling : spelling + std::to_string(n);
}

bool IsNumericWordId(const std::string& word_id) {
  for (char c : word_id) {
    // Signs, spaces, letters and non-ASCII bytes all fail the range test, so "-1" and "17a" are
    // looked up as names, while "17" is read as a code.
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool UpdateWord(const Phonology& phonology, const std::string& word_id,
                const std::string& spelling, int spelling_index, int pronunciation_index,
                const std::string& pronunciation, LexicalWord* word) {
  word->set_wordid(word_id);
  word->SetSpelling(phonology.language() + "." + std::to_string(spelling_index), spelling);
  LexicalPronunciation parsed(&phonology.legal_vowels());
  // The id and spelling are already set at this point, so a false return leaves the word partly
  // filled and the caller must not use it.
  if (!parsed.FromString(pronunciation)) return false;
  word->SetPronunciation(phonology.language_region() + "." + std::to_string(pronunciation_index),
                         parsed);
  return true;
}

bool DecodeWord(const MarisaPronunciationCoder& coder, const Phonology& phonology,
                const std::string& word_id, unsigned int code, LexicalWord* word) {
  std::vector<std::vector<std::string>> pronunciations;
  LexiconProto_Entry_Syntax syntax;
  if (!coder.DecodePronunciations(code, &pronunciations, &syntax) || pronunciations.empty()) {
    return false;
  }
  // The coder returns phonemes as separate strings, but UpdateWord parses one text, so {"r", "eh",
  // "d"} is joined to "r eh d". The loop index becomes the pronunciation's number; the spelling
  // index stays 0, so each round sets the same spelling again.
  for (size_t i = 0; i < pronunciations.size(); ++i) {
    std::string text;
    for (const std::string& phoneme : pronunciations[i]) {
      if (!text.empty()) text += " ";
      text += phoneme;
    }
    if (!UpdateWord(phonology, word_id, word_id, 0, static_cast<int>(i), text, word)) {
      return false;
    }
  }
  word->set_syntax(syntax);
  return true;
}

// Works in three passes so that visit is first called when all keys are known to be unambiguous; a
// lexicon refused for a key clash has caused no visits. The suffix follows the word number, so
// suffix "x" turns word 1 of "read" into "read1x".
bool ForEachSpellingKey(
    const FlexibleLexicon& lexicon, const std::string& suffix,
    const std::function<bool(const std::string& key, const LexicalWord& word)>& visit) {
  std::vector<std::string> spellings;
  lexicon.AllSpellings(&spellings);
  std::map<std::string, std::string> owners;  // key to its spelling
  for (const std::string& spelling : spellings) {
    const auto* words = lexicon.GetWordsFromSpelling(spelling);
    if (words == nullptr) {
      LOG(ERROR) << "Failed to find word IDs for spelling \"" << spelling << "\"";
      return false;
    }
    for (unsigned int n = 0; n < words->size(); ++n) {
      const std::string key = SpellingWithId(spelling, n) + suffix;
      auto inserted = owners.emplace(key, spelling);
      if (!inserted.second) {
        LOG(ERROR) << "Spelling key \"" << key << "\" of \"" << spelling
                   << "\" is also a key of \"" << inserted.first->second << "\"";
        return false;
      }
    }
  }
  // A lookup walks a spelling's keys until one is missing, so the key after
  // a spelling's last word must not belong to another spelling.
  for (const std::string& spelling : spellings) {
    const auto* words = lexicon.GetWordsFromSpelling(spelling);
    // The first pass has returned on any null word list, so words can be used unchecked here.
    // Example: "ab" and "ab1" with one word each have the distinct keys "ab" and "ab1", yet a
    // lookup of "ab" would go on to "ab1" and take it as its second word, so the pair is refused.
    const std::string next = SpellingWithId(spelling, words->size()) + suffix;
    auto it = owners.find(next);
    if (it != owners.end()) {
      LOG(ERROR) << "Spelling key \"" << next << "\" of \"" << it->second
                 << "\" would continue the words of \"" << spelling << "\"";
      return false;
    }
  }
  for (const std::string& spelling : spellings) {
    const auto* words = lexicon.GetWordsFromSpelling(spelling);
    for (unsigned int n = 0; n < words->size(); ++n) {
      if (!visit(SpellingWithId(spelling, n) + suffix, *(*words)[n])) return false;
    }
  }
  return true;
}

// Both maps are cleared first, so the helper can be run again. Keys reach the callback already
// checked for duplicates, so neither emplace drops an entry. When the callback returns false the
// walk stops, and the maps keep what was added so far.
bool LexiconCompressionHelper::ConstructMappings(
    const std::set<std::string>& fixed_word_ids,
    const std::map<std::string, unsigned int>& word_codes,
    const std::map<std::string, unsigned int>& fixed_keys) {
  spelling_codes_.clear();
  spelling_fixed_keys_.clear();
  return ForEachSpellingKey(lexicon_, "", [&](const std::string& key, const LexicalWord& word) {
    auto code = word_codes.find(word.wordid());
    if (code == word_codes.end()) {
      LOG(ERROR) << "Failed to locate encoding offset for word ID \"" << word.wordid() << "\"";
      return false;
    }
    spelling_codes_.emplace(key, code->second);
    // A fixed word goes into both maps: its code under spelling_codes_ and its dictionary key
    // under spelling_fixed_keys_. The two numbers come from different numberings and must not be
    // exchanged.
    if (fixed_word_ids.count(word.wordid()) > 0) {
      auto fixed = fixed_keys.find(word.wordid());
      if (fixed != fixed_keys.end()) spelling_fixed_keys_.emplace(key, fixed->second);
    }
    return true;
  });
}

}  // namespace internal

CompressedLexicon::CompressedLexicon(const Phonology& phonology) : phonology_(phonology) {
  type_ = COMPILED_05;
}

CompressedLexicon::~CompressedLexicon() = default;

bool CompressedLexicon::GetIntegerWordId(const std::string& word_id, unsigned int* code) const {
  // Digits are tested before the trie is consulted, so an all-digit id is taken as a code and
  // never looked up as a fixed id. Success doesn't mean that a pronunciation set with that number
  // exists; that shows when the coder decodes it.
  if (!word_id.empty() && internal::IsNumericWordId(word_id)) {
    // Ids too long for a code are no code at all (not a wrapped one).
    return safe_strtou32_base(word_id, code, 10);
  }
  return fixed_to_pron_trie_.Lookup(word_id, code);
}

bool CompressedLexicon::GetWordImpl(const std::string& word_id, unsigned int code,
                                    LexicalWord* word) const {
  return internal::DecodeWord(coder_, phonology_, word_id, code, word);
}

bool CompressedLexicon::GetWord(const std::string& word_id, LexicalWord* word) const {
  word->Clear();
  // Silence is answered without the tries or the coder, so it works on an empty lexicon too,
  // provided the phonology can parse "sil".
  if (word_id == internal::LexiconCompressionHelper::kSilence) {
    return internal::UpdateWord(phonology_, "sil", "sil", 0, 0, "sil", word);
  }
  unsigned int code = 0;
  if (!GetIntegerWordId(word_id, &code)) return false;
  return GetWordImpl(word_id, code, word);
}

bool CompressedLexicon::ContainsWordId(const std::string& word_id) const {
  if (word_id.empty()) return false;
  if (word_id == internal::LexiconCompressionHelper::kSilence) return true;
  unsigned int code = 0;
  if (!GetIntegerWordId(word_id, &code)) return false;
  std::vector<std::vector<std::string>> pronunciations;
  LexiconProto_Entry_Syntax syntax;
  // Decoding is what proves a numeric id, since any number that fits 32 bits passes
  // GetIntegerWordId. The phonemes are not parsed here, unlike in GetWord.
  return coder_.DecodePronunciations(code, &pronunciations, &syntax) && !pronunciations.empty();
}

std::vector<std::string> CompressedLexicon::WordIdsFromSpelling(const std::string& spelling) const {
  std::vector<std::string> ids;
  unsigned int value = 0;
  // The fixed map is tried first, so that a spelling whose first word is fixed returns names
  // instead of numbers. The || stops at the first hit, leaving that key's number in value for the
  // loop below.
  if (spelling_to_fixed_trie_.Lookup(spelling, &value) ||
      spelling_to_fixed_trie_.Lookup(spelling + "0", &value)) {
    unsigned int n = 0;
    while (true) {
      std::string id;
      // The stored number is a key of fixed_word_ids_, not a code, so it has to be turned back
      // into the id's name. A key that can't be restored discards the ids gathered so far and
      // gives an empty list.
      if (!fixed_word_ids_.RestoreKey(value, &id)) {
        LOG(ERROR) << "spelling \"" << spelling << "\": Failed to restore word ID from key";
        return std::vector<std::string>();
      }
      ids.push_back(id);
      ++n;
      // The lookup both decides whether to go on and loads value for the next round. With "read"
      // and "read1" stored, the loop runs twice and ends when "read2" is missing.
      if (!spelling_to_fixed_trie_.Lookup(internal::SpellingWithId(spelling, n), &value)) break;
    }
    return ids;
  }
  unsigned int n = 0;
  while (true) {
    // Here the values are codes, so code 17 is returned as the id "17", which GetIntegerWordId
    // reads back as 17. An unknown spelling leaves the loop at once with an empty list.
    if (spelling_trie_.Lookup(internal::SpellingWithId(spelling, n), &value)) {
      ids.push_back(std::to_string(value));
      ++n;
    } else if (n == 0 && spelling_trie_.Lookup(spelling + "0", &value)) {
      ids.push_back(std::to_string(value));
      n = 1;
    } else {
      break;
    }
  }
  return ids;
}

bool CompressedLexicon::GetWordsFromSpelling(const std::string& spelling,
                                             std::vector<LexicalWord>* words) const {
  const std::vector<std::string> ids = WordIdsFromSpelling(spelling);
  words->resize(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    // A reused element keeps nothing of its earlier word.
    (*words)[i] = LexicalWord();
    // One word that can't be decoded fails the whole call, and words then holds a mix of filled
    // and empty elements. An unknown spelling also returns false, but with words empty.
    if (!GetWord(ids[i], &(*words)[i])) return false;
  }
  return !ids.empty();
}

bool CompressedLexicon::ContainsSpelling(const std::string& spelling) const {
  std::vector<LexicalWord> scratch;
  // A stored spelling counts when all its words decode; otherwise the removed spellings decide.
  return GetWordsFromSpelling(spelling, &scratch) || removed_spellings_.HasKey(spelling);
}

int CompressedLexicon::Size() const {
  LOG(ERROR) << "Unimplemented for compressed lexicons!";
  return -1;
}

bool CompressedLexicon::Load(FileResource* file) {
  int64_t sections_end = 0;
  // LoadHeader supplies the position where the sections must end, which CheckSectionsEnd compares
  // against once all six have been read.
  if (!LoadHeader(file, COMPILED_05, &sections_end)) return false;
  if (!spelling_trie_.Load(file)) {
    LOG(ERROR) << "Failed to load spelling trie!";
    return false;
  }
  if (!spelling_to_fixed_trie_.Load(file)) {
    LOG(ERROR) << "Failed to load spelling to fixed words trie!";
    return false;
  }
  if (!fixed_to_pron_trie_.Load(file)) {
    LOG(ERROR) << "Failed to load words to pron trie!";
    return false;
  }
  if (!coder_.Load(file)) {
    LOG(ERROR) << "Failed to load pron coder!";
    return false;
  }
  // Checked as soon as the coder is loaded, because words are later parsed with phonology_ and
  // stored phonemes have to be known to it.
  if (!coder_.CoveredBy(phonology_)) return false;
  if (!removed_spellings_.Load(file)) {
    LOG(ERROR) << "Failed to load pruned spelling dictionary!";
    return false;
  }
  if (!fixed_word_ids_.Load(file)) {
    LOG(ERROR) << "Failed to load fixed words dictionary!";
    return false;
  }
  return internal::CheckSectionsEnd(file, sections_end);
}

bool CompressedLexicon::Save(FileResource* file) const {
  file->fprintf("VELARTO_WORKS lexicon\n");
  file->fprintf("Format 05\n");
  // The order is part of the format and must match Load. The && chain stops at the first section
  // that fails, so a false return can leave a partly written file.
  return spelling_trie_.Save(file) && spelling_to_fixed_trie_.Save(file) &&
         fixed_to_pron_trie_.Save(file) && coder_.Save(file) && removed_spellings_.Save(file) &&
         fixed_word_ids_.Save(file);
}

bool CompressedLexicon::Compile(const FlexibleLexicon& lexicon,
                                const std::set<std::string>& fixed_word_ids,
                                const std::set<std::string>& removed_spellings,
                                std::map<std::string, unsigned int>* word_codes) {
  // This has to come first: it fills word_codes, from which both the fixed id map and the spelling
  // map take their values.
  if (!coder_.Build(phonology_, lexicon, internal::kCompression, word_codes)) {
    LOG(ERROR) << "Failed to encode pronunciations";
    return false;
  }
  fixed_word_ids_.Clear();
  for (const std::string& id : fixed_word_ids) fixed_word_ids_.Add(id);
  // The dictionary must be built before the Lookup calls below, which ask for the key it has given
  // to each id.
  if (!fixed_word_ids_.Build(internal::kCompression)) {
    LOG(ERROR) << "Failed to construct fixed word ID dictionary";
    return false;
  }
  std::map<std::string, unsigned int> fixed_keys;
  std::map<std::string, unsigned int> fixed_codes;
  bool missing = false;
  for (const std::string& id : fixed_word_ids) {
    auto code = word_codes->find(id);
    if (code == word_codes->end()) {
      LOG(ERROR) << "Failed to locate encoding offset for word ID: " << id;
      // The loop goes on after a missing id so that one run logs all of them; the failure is
      // returned after the loop.
      missing = true;
      continue;
    }
    unsigned int key = 0;
    if (!fixed_word_ids_.Lookup(id, &key)) {
      LOG(ERROR) << "word ID: \"" << id << "\": failed to lookup key!";
      return false;
    }
    fixed_keys[id] = key;
    fixed_codes[id] = code->second;
  }
  if (missing) {
    LOG(ERROR) << "Failed to locate encoding offset for some words. Failing.";
    return false;
  }
  internal::LexiconCompressionHelper helper(lexicon);
  if (!helper.ConstructMappings(fixed_word_ids, *word_codes, fixed_keys)) return false;
  // This trie covers every word, fixed ones included, which is why AllSpellings can rely on it
  // alone.
  if (!spelling_trie_.BuildFromMap(helper.spelling_codes(), internal::kCompression)) {
    LOG(ERROR) << "Failed to construct spell/wordid mapping!";
    return false;
  }
  if (!spelling_to_fixed_trie_.BuildFromMap(helper.spelling_fixed_keys(),
                                            internal::kCompression)) {
    LOG(ERROR) << "Failed to construct spell/fixed wordid mapping!";
    return false;
  }
  if (!fixed_to_pron_trie_.BuildFromMap(fixed_codes, internal::kCompression)) {
    LOG(ERROR) << "Failed to construct wordid/pron mapping!";
    return false;
  }
  removed_spellings_.Clear();
  // Removed spellings are stored as bare keys with no words attached. They let ContainsSpelling
  // return true where GetWordsFromSpelling finds nothing.
  for (const std::string& spelling : removed_spellings) removed_spellings_.Add(spelling);
  if (!removed_spellings_.Build(internal::kCompression)) return false;
  if (compat::FLAGS_v > 0) {
    char text[512];
    snprintf(text, sizeof(text),
             "\t\t%d bytes of pronunciations,\n\t\t%d bytes of spelling trie,\n\t\t%d bytes of "
             "spelling-to-fixed_wordid trie,\n\t\t%d bytes of fixed_wordid-to-pron trie,\n\t\t%d "
             "bytes of removed spellings trie and \n\t\t%d bytes of fixed word ID storage\n",
             static_cast<int>(coder_.SizeInBytes()), static_cast<int>(spelling_trie_.SizeInBytes()),
             static_cast<int>(spelling_to_fixed_trie_.SizeInBytes()),
             static_cast<int>(fixed_to_pron_trie_.SizeInBytes()),
             static_cast<int>(removed_spellings_.SizeInBytes()),
             static_cast<int>(fixed_word_ids_.SizeInBytes()));
    LOG(INFO) << "===> Done. Compiled into: " << text;
  }
  return true;
}

namespace internal {

std::vector<std::string> BaseSpellings(const std::vector<std::string>& keys,
                                       const std::string& suffix,
                                       const std::function<bool(const std::string&)>& has_key) {
  // Collects the keys that belong to words after the first. From "read", "read1", "read2" and
  // "red", the walk from "read" marks "read1" and "read2", leaving "read" and "red" as the result.
  std::set<std::string> continuations;
  for (const std::string& key : keys) {
    // Sizes are unsigned, so without this test a key shorter than the suffix would make the
    // subtraction below wrap around.
    if (key.size() < suffix.size()) continue;
    const std::string spelling = key.substr(0, key.size() - suffix.size());
    // Sorted input puts "read" ahead of "read1", so a continuation is already marked when its turn
    // comes and starts no walk of its own.
    if (continuations.count(spelling) > 0) continue;
    for (unsigned int n = 1; has_key(internal::SpellingWithId(spelling, n) + suffix); ++n) {
      continuations.insert(internal::SpellingWithId(spelling, n));
    }
  }
  std::vector<std::string> spellings;
  for (const std::string& key : keys) {
    if (key.size() < suffix.size()) continue;
    const std::string spelling = key.substr(0, key.size() - suffix.size());
    if (continuations.count(spelling) == 0) spellings.push_back(spelling);
  }
  return spellings;
}

}  // namespace internal

std::vector<std::string> CompressedLexicon::AllSpellings() const {
  std::vector<std::string> keys;
  std::vector<unsigned int> ids;
  // The empty prefix matches every key. The ids are required by the call but not used, and sorting
  // the keys alone breaks their pairing with ids.
  spelling_trie_.dictionary().PrefixSearch("", &keys, &ids);
  std::sort(keys.begin(), keys.end());
  return internal::BaseSpellings(keys, "", [this](const std::string& key) {
    return spelling_trie_.dictionary().HasKey(key);
  });
}

std::vector<std::string> CompressedLexicon::FixedWordIds() const {
  std::vector<std::string> keys;
  std::vector<unsigned int> ids;
  fixed_word_ids_.PrefixSearch("", &keys, &ids);
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace tts
}  // namespace speech
