/*
 * Turns the pronunciations and syntax of a word into a short byte string and back. Building first
 * fixes the phoneme dictionary, then encodes each word into a key, and only when the dictionary of
 * keys is built can it ask for the code of each word. Decoding goes the other way: code to key,
 * syntax byte off the end, remaining bytes to phonemes, split at the end marker. Both directions
 * derive the syntax offset from the size of the phoneme dictionary, so the two dictionaries must
 * stay paired.
 */
#include "speech/tts/engine/phonology/lexicon/pronunciation_coder.h"

#include <algorithm>
#include <set>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/phonology/base/text_pieces.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"

namespace speech {
namespace tts {
namespace internal {
namespace {

// Limits phoneme ids to 0 through 253 in a constructed mapping. At the limit the syntax offset is
// 255, so of the syntax values only 0 would still fit in a byte.
constexpr unsigned int kMaxPhonemeKeys = 254;
constexpr int kPrintableOffset = 97;
const char kPronEndMarker[] = "|";
const char kSilence[] = "sil";
constexpr int kMaxSyntax = 15;

}  // namespace

bool PronunciationCharMapping::Construct(const Phonology& phonology,
                                         MarisaDictionary::CompressionType compression) {
  // The set merges a phoneme that is listed as both consonant and vowel, or that equals one of the
  // three added symbols, so it is counted once against the limit.
  std::set<std::string> phonemes = phonology.consonants();
  phonemes.insert(phonology.legal_vowels().begin(), phonology.legal_vowels().end());
  phonemes.insert(".");
  phonemes.insert(kPronEndMarker);
  phonemes.insert(kSilence);
  dictionary_.Clear();
  for (const std::string& phoneme : phonemes) dictionary_.Add(phoneme);
  if (!dictionary_.Build(compression)) {
    LOG(ERROR) << "Failed to construct trie!";
    return false;
  }
  if (dictionary_.NumKeys() > kMaxPhonemeKeys) {
    LOG(ERROR) << "Phoneset is too big!";
    return false;
  }
  return true;
}

bool PronunciationCharMapping::CoveredBy(const Phonology& phonology) const {
  const std::set<std::string> consonants = phonology.consonants();
  const std::vector<std::string>& vowels = phonology.legal_vowels();
  std::vector<std::string> phonemes;
  std::vector<unsigned int> ids;
  // The empty prefix matches every key, which lists the whole dictionary. The test runs one way
  // only: phonemes of the phonology that the mapping lacks are accepted here.
  dictionary_.PrefixSearch("", &phonemes, &ids);
  for (const std::string& phoneme : phonemes) {
    if (phoneme == "." || phoneme == kPronEndMarker || phoneme == kSilence ||
        consonants.count(phoneme) > 0 ||
        std::find(vowels.begin(), vowels.end(), phoneme) != vowels.end()) {
      continue;
    }
    LOG(ERROR) << "The lexicon's phoneme \"" << phoneme
               << "\" is not in the phonology (the lexicon was compiled for another one)";
    return false;
  }
  return true;
}

bool PronunciationCharMapping::Encode(const std::string& pronunciation, std::string* key) const {
  size_t start = 0;
  // Setting start one past the end stops the loop after the last piece. Repeated or trailing
  // spaces give empty pieces, which are skipped. On failure the bytes already appended stay in the
  // key.
  while (start <= pronunciation.size()) {
    size_t end = pronunciation.find(' ', start);
    if (end == std::string::npos) end = pronunciation.size();
    const std::string phoneme = internal::StripWhitespace(pronunciation.substr(start, end - start));
    start = end + 1;
    if (phoneme.empty()) continue;
    unsigned int id = 0;
    if (!dictionary_.Lookup(phoneme, &id)) {
      LOG(ERROR) << "Failed to lookup phone " << phoneme;
      return false;
    }
    if (id > kMaxPhonemeKeys) {
      LOG(ERROR) << "Key ID for \"" << phoneme << "\" would not fit in a char!";
      return false;
    }
    key->push_back(static_cast<char>(id + (is_printable_ ? kPrintableOffset : 0)));
  }
  return true;
}

bool PronunciationCharMapping::Encode(const LexicalWord& word, std::string* key) const {
  key->clear();
  const std::vector<std::string> ids = word.pronunciationids();
  for (size_t i = 0; i < ids.size(); ++i) {
    std::string text = word.p(ids[i]).ToString();
    // The marker goes between pronunciations, not after the last: "l eh d" and "l iy d" give 3 + 1
    // + 3 = 7 bytes. It is encoded by the same lookup as a phoneme. A word without pronunciations
    // leaves the key empty.
    if (i + 1 < ids.size()) text += " " + std::string(kPronEndMarker);
    if (!Encode(text, key)) return false;
  }
  return true;
}

bool PronunciationCharMapping::Decode(const std::string& key,
                                      std::vector<std::string>* phonemes) const {
  // Reading bytes as unsigned keeps values from 128 up positive; a negative id can then arise only
  // from a byte below the printable offset.
  for (unsigned char byte : key) {
    const int id = byte - (is_printable_ ? kPrintableOffset : 0);
    std::string phoneme;
    if (id < 0 || !dictionary_.RestoreKey(static_cast<unsigned int>(id), &phoneme)) {
      LOG(ERROR) << "Failed to restore key ID \"" << id << "\" in the trie";
      return false;
    }
    phonemes->push_back(phoneme);
  }
  return true;
}

bool MarisaPronunciationCoder::Build(const Phonology& phonology, const FlexibleLexicon& lexicon,
                                     MarisaDictionary::CompressionType compression,
                                     std::map<std::string, unsigned int>* word_codes) {
  if (!mapping_.Construct(phonology, compression)) {
    LOG(ERROR) << "Failed to construct pron-to-char mapping!";
    return false;
  }
  pronunciations_.Clear();
  // Holds the keys by word id until the dictionary is built, because key ids can be looked up only
  // after that.
  std::map<std::string, std::string> keys;
  for (const auto& item : lexicon.word_id_index()) {
    const LexicalWord& word = *item.second;
    std::string key;
    if (!mapping_.Encode(word, &key)) {
      LOG(ERROR) << "word ID \"" << item.first << "\": failed to encode pron!";
      return false;
    }
    // UNSPECIFIED adds no byte, and decoding reads its absence back as UNSPECIFIED. With 50
    // phoneme keys, ids run from 0 to 49 and the offset is 51, so syntax 3 is stored as byte 54.
    if (word.syntax() != LexiconProto_Entry_Syntax_UNSPECIFIED) {
      // A syntax byte that wraps below the offset would read back as a
      // phoneme: such a phoneme set cannot carry this syntax.
      const int byte = SyntaxValueOffset() + word.syntax();
      if (byte > 255) {
        LOG(ERROR) << "word ID \"" << item.first << "\": syntax " << word.syntax()
                   << " does not fit beside " << mapping_.NumKeys() << " phonemes";
        return false;
      }
      key.push_back(static_cast<char>(byte));
    }
    pronunciations_.Add(key);
    keys[item.first] = key;
  }
  if (!pronunciations_.Build(compression)) {
    LOG(ERROR) << "Failed to construct pronunciation trie!";
    return false;
  }
  for (const auto& item : keys) {
    unsigned int code = 0;
    if (!pronunciations_.Lookup(item.second, &code)) {
      LOG(ERROR) << "Failed to lookup pron key ID for word ID \"" << item.first << "\" in trie!";
      return false;
    }
    (*word_codes)[item.first] = code;
  }
  return true;
}

bool MarisaPronunciationCoder::Save(FileResource* file) const {
  if (!pronunciations_.Save(file)) return false;
  if (!mapping_.Save(file)) {
    LOG(ERROR) << "Failed to save phone mapping!";
    return false;
  }
  return true;
}

// Must read the blocks in the order Save writes them. The syntax offset is not stored; it follows
// from the loaded phoneme dictionary, so decoding needs both blocks.
bool MarisaPronunciationCoder::Load(FileResource* file) {
  if (!pronunciations_.Load(file)) return false;
  if (!mapping_.Load(file)) {
    LOG(ERROR) << "Failed to load phone mapping!";
    return false;
  }
  return true;
}

bool MarisaPronunciationCoder::DecodePronunciations(
    unsigned int code, std::vector<std::vector<std::string>>* pronunciations,
    LexiconProto_Entry_Syntax* syntax) const {
  *syntax = LexiconProto_Entry_Syntax_UNSPECIFIED;
  std::string key;
  // An id beyond the dictionary (a made-up numeric word id, a corrupt value)
  // is refused before the trie is asked; a key that restores empty is the
  // empty set.
  if (code >= pronunciations_.NumKeys()) {
    LOG(ERROR) << "Failed to restore key for word ID " << code;
    return false;
  }
  pronunciations_.RestoreKey(code, &key);
  const int offset = SyntaxValueOffset() % 256;
  // Only the last byte can be a syntax. With 50 phoneme keys, a last byte of 54 gives 54 - 51 = 3
  // and is removed, a last byte of 49 is a phoneme and stays, and 70 gives 19, which is above the
  // maximum and refused.
  if (!key.empty() && static_cast<unsigned char>(key.back()) >= offset) {
    const int value = static_cast<unsigned char>(key.back()) - offset;
    if (value > kMaxSyntax) {
      LOG(ERROR) << "Failed to decode key for word ID " << code;
      return false;
    }
    *syntax = static_cast<LexiconProto_Entry_Syntax>(value);
    key.pop_back();
  }
  std::vector<std::string> phonemes;
  if (!mapping_.Decode(key, &phonemes)) {
    LOG(ERROR) << "Failed to decode key for word ID " << code;
    return false;
  }
  // The output is replaced only after decoding succeeds, so a failure leaves the caller's list as
  // it was, though the syntax may already be set. One list is opened up front and each marker
  // opens another, so an empty key yields a single empty pronunciation.
  pronunciations->clear();
  pronunciations->emplace_back();
  for (const std::string& phoneme : phonemes) {
    if (phoneme == kPronEndMarker) {
      pronunciations->emplace_back();
    } else {
      pronunciations->back().push_back(phoneme);
    }
  }
  return true;
}

}  // namespace internal
}  // namespace tts
}  // namespace speech
