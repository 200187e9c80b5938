/*
 * Turns pronunciation texts into byte strings, one byte per phoneme, and stores each distinct byte
 * string once in a trie so that a word needs just one number. Building runs in a fixed order: the
 * phone dictionary first, since encoding looks phonemes up in it, then the encoded entries, then
 * the pronunciation trie, whose key ids can be looked up once it is built. Decoding goes the other
 * way, from key to bytes to phonemes, and cuts out one variant at the end markers. Both
 * dictionaries must come from the same build, because the bytes are key ids of the phone
 * dictionary.
 */
#include "speech/sonel/engine/phonology/lexicon/pronunciation_coder.h"

#include <set>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/sonel/engine/phonology/lexicon/combined_lexicon.h"
#include "speech/sonel/engine/phonology/lexicon/lexicon_compression_helper.h"

namespace speech {
namespace sonel {
namespace {

// Limits both the number of keys after construction and the id of each encoded phoneme. A
// dictionary of 254 keys has ids 0 to 253, which fit in one byte.
constexpr unsigned int kMaxKeys = 254;
constexpr int kPrintableOffset = 97;

}  // namespace

bool PronunciationCharMapping::Construct(const TreeMap& params,
                                         MarisaDictionary::CompressionType type) {
  const Val* phones = params.dot_contains("phone_defs.all_with_stress")
                          ? params.dot_val("phone_defs.all_with_stress")
                          : nullptr;
  if (phones == nullptr || phones->string_list() == nullptr) {
    SONEL_ERROR("Failed to construct phone mapping!");
    return false;
  }
  // The set drops phonemes listed twice, so adding "." and the end marker does no harm when the
  // voice already lists them.
  std::set<std::string> set(phones->string_list()->begin(), phones->string_list()->end());
  set.insert(".");
  set.insert(LexiconCompressionHelper::kPronEndMarker);
  dictionary_.Clear();
  for (const std::string& phone : set) dictionary_.Add(phone);
  if (!dictionary_.Build(type)) {
    SONEL_ERROR("Failed to construct trie!");
    return false;
  }
  if (dictionary_.NumKeys() > kMaxKeys) {
    SONEL_ERROR("Phoneset is too big!");
    return false;
  }
  return true;
}

bool PronunciationCharMapping::Encode(const std::string& pronunciation, std::string* code) const {
  for (std::string phone : string_utils::SplitString(pronunciation, ' ')) {
    string_utils::StripWhitespace(&phone);
    unsigned int id = 0;
    if (!dictionary_.Lookup(phone, &id)) {
      SONEL_ERROR("Failed to lookup phone \"%s\"", phone.c_str());
      return false;
    }
    // Construct limits the key count, but Load takes a dictionary without that check, so the id is
    // tested again before it is narrowed to a byte.
    if (id > kMaxKeys) {
      SONEL_ERROR("Key ID for \"%s\" would not fit in a char!", phone.c_str());
      return false;
    }
    // Without the printable offset, id 0 becomes a zero byte, so a code must be handled by its
    // length and not as a C string.
    code->push_back(static_cast<char>(id + (is_printable_ ? kPrintableOffset : 0)));
  }
  return true;
}

bool PronunciationCharMapping::Encode(const LexiconProto_Entry& entry, std::string* code) const {
  code->clear();
  for (int i = 0; i < entry.p_size(); ++i) {
    std::string text = entry.p(i).v();
    // The marker is added as one more space-separated phoneme and coded like the others. "l iy1 d"
    // followed by "l eh1 d" gives seven bytes: three, the marker, three.
    if (i + 1 < entry.p_size()) text += std::string(" ") + LexiconCompressionHelper::kPronEndMarker;
    if (!Encode(text, code)) return false;
  }
  return true;
}

bool PronunciationCharMapping::Decode(const std::string& code,
                                      std::vector<std::string>* phonemes) const {
  // Reading the bytes as unsigned matters where char is signed: id 200 would otherwise come back
  // as -56 and be refused.
  for (unsigned char byte : code) {
    const int id = static_cast<int>(byte) - (is_printable_ ? kPrintableOffset : 0);
    std::string phone;
    if (id < 0 || !dictionary_.RestoreKey(static_cast<unsigned int>(id), &phone)) {
      SONEL_ERROR("Failed to restore key ID \"%d\" in the trie", id);
      return false;
    }
    phonemes->push_back(phone);
  }
  return true;
}

bool MarisaPronunciationCoder::Build(const TreeMap& params, const CombinedLexicon& lexicon,
                                     MarisaDictionary::CompressionType type,
                                     std::map<std::string, unsigned int>* word_codes) {
  SONEL_INFO("Assembling pronunciations ...");
  if (!mapping_.Construct(params, type)) {
    SONEL_ERROR("Failed to construct pron-to-char mapping!");
    return false;
  }
  pronunciations_.Clear();
  // Key ids are not known until the trie is built, so the codes are kept by word id here and
  // looked up in a second pass.
  std::map<std::string, std::string> codes;
  for (int i = 0; i < lexicon.Size(); ++i) {
    const LexiconProto_Entry& entry = *lexicon.Get(i);
    std::string code;
    if (!mapping_.Encode(entry, &code)) {
      Logger::Error("word ID \"%s\": failed to encode pron", entry.id().c_str());
      return false;
    }
    pronunciations_.Add(code);
    codes[entry.id()] = code;
  }
  if (!pronunciations_.Build(type)) {
    SONEL_ERROR("Failed to construct pronunciation trie!");
    return false;
  }
  for (const auto& item : codes) {
    unsigned int key = 0;
    if (!pronunciations_.Lookup(item.second, &key)) {
      SONEL_ERROR("Failed to lookup pron key ID for word ID \"%s\" in trie!", item.first.c_str());
      return false;
    }
    (*word_codes)[item.first] = key;
  }
  SONEL_INFO("Done. Constructed pronunciations for %d entries.",
             static_cast<int>(pronunciations_.NumKeys()));
  return true;
}

bool MarisaPronunciationCoder::DecodePron(unsigned int key, int variant, bool strip_marker,
                                          std::vector<std::string>* phonemes) const {
  // A key beyond the dictionary (a made-up numeric word id, a corrupt
  // value) is refused before the trie is asked; the one key that restores
  // empty is the set of no pronunciations.
  std::string code;
  if (key >= pronunciations_.NumKeys()) {
    SONEL_ERROR("Failed to restore key for word ID \"%d\"", static_cast<int>(key));
    return false;
  }
  pronunciations_.RestoreKey(key, &code);
  std::vector<std::string> list;
  if (!mapping_.Decode(code, &list)) {
    SONEL_ERROR("Failed to decode key for word ID \"%d\"", static_cast<int>(key));
    return false;
  }
  // Collects one variant at a time and drops it at each marker until the wanted one is complete.
  // For "l iy1 d | l eh1 d", variant 0 returns at the marker, while variant 1 has no marker after
  // it and is appended after the loop.
  std::vector<std::string> current;
  int separators = 0;
  for (const std::string& phone : list) {
    if (phone != LexiconCompressionHelper::kPronEndMarker) {
      current.push_back(phone);
      continue;
    }
    if (!strip_marker) current.push_back(phone);
    if (separators == variant) {
      phonemes->insert(phonemes->end(), current.begin(), current.end());
      return true;
    }
    ++separators;
    current.clear();
  }
  // A negative variant never equals the separator count, so it gets here as well. An empty set has
  // no separators, so variant 0 succeeds and appends nothing.
  if (variant < 0 || separators < variant) {
    SONEL_ERROR("word ID \"%d\": Invalid variant ID %d specified (overall %d variants found)!",
                static_cast<int>(key), variant, separators);
    return false;
  }
  phonemes->insert(phonemes->end(), current.begin(), current.end());
  return true;
}

bool MarisaPronunciationCoder::Save(tts::FileResource* file) const {
  // Load reads the two blocks in this same order, so a change here needs the same change there.
  if (!pronunciations_.Save(file)) return false;
  if (!mapping_.Save(file)) {
    SONEL_ERROR("Failed to save phone mapping!");
    return false;
  }
  return true;
}

bool MarisaPronunciationCoder::Load(tts::FileResource* file) {
  if (!pronunciations_.Load(file)) return false;
  if (!mapping_.Load(file)) {
    SONEL_ERROR("Failed to load phone mapping!");
    return false;
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
