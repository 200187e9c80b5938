// The tokenizer's dictionary: surface keys mapped to tokens (a reading, a
// word cost, left and right POS ids), read in place from a dictionary image,
// a section file with a LOUDS trie of encoded keys ("key"), one of encoded
// values ("value"), the token lists indexed by key id ("tokens") and the
// frequent POS pairs ("freq_pos", uint32 lid << 16 | rid, little-endian).
// The entry codec names the sections and encodes keys, values and tokens.
//
// `DictionaryBuilder` writes such an image from a list of entries.
#ifndef JAPANESE_SEGMENTER_TOKENIZER_DICTIONARY_H_
#define JAPANESE_SEGMENTER_TOKENIZER_DICTIONARY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "japanese_segmenter/dictionary/dictionary_file.h"
#include "japanese_segmenter/dictionary/system_dictionary_codec_interface.h"
#include "japanese_segmenter/dictionary/token_info.h"
#include "japanese_segmenter/storage/louds/bit_vector_based_array.h"
#include "japanese_segmenter/storage/louds/louds_trie.h"
#include "japanese_segmenter/text/string_piece.h"

namespace ruzen {
namespace tokenizer {

class Dictionary {
 public:
  typedef dictionary::Token Token;

  class Callback {
   public:
    enum ResultType {
      TRAVERSE_DONE = 0,      // stop the whole lookup
      TRAVERSE_NEXT_KEY = 1,  // skip the rest of this key
      TRAVERSE_CONTINUE = 2,  // go on
    };
    virtual ~Callback() = default;
    virtual ResultType OnKey(StringPiece /*key*/) { return TRAVERSE_CONTINUE; }
    virtual ResultType OnToken(StringPiece key, const Token& token) = 0;
  };

  Dictionary() = default;
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  // Opens the `size` bytes at `image` (kept by the caller) with `codec` (not
  // owned, outliving the dictionary). False, with an ERROR line, when there
  // is no codec, the section file or a trie or array does not open, a
  // section is missing, the token array lacks a record for a key of the key
  // trie, or (with `pos_id_count` > 0) a token list does not
  // decode, names a value or frequent-POS entry that does not exist, or a
  // POS id at or above `pos_id_count` (the connection matrix's size).
  bool Init(const dictionary::SystemDictionaryCodecInterface* codec, const char* image, int size,
            int pos_id_count = 0);

  // Every key that is a prefix of `text`, shortest first, with its tokens
  // in stored order. A token with an accent has "_" and the type appended
  // to its value.
  void LookupPrefix(StringPiece text, Callback* callback) const;
  // The same for the one key equal to `text`.
  void LookupExact(StringPiece text, Callback* callback) const;

  int key_count() const { return key_trie_.num_keys(); }

 private:
  // The tokens of key `key_id`; false when the callback stops the lookup.
  bool VisitTokens(StringPiece key, int key_id, Callback* callback) const;
  bool CheckAllTokens(int pos_id_count) const;

  storage::louds::LoudsTrie key_trie_;
  storage::louds::LoudsTrie value_trie_;
  storage::louds::BitVectorBasedArray token_array_;
  const uint8_t* frequent_pos_ = nullptr;
  int frequent_pos_count_ = 0;
  dictionary::DictionaryFile file_;
  const dictionary::SystemDictionaryCodecInterface* codec_ = nullptr;
};

// One source entry of a dictionary.
struct DictionaryEntry {
  std::string key;    // surface, UTF-8
  std::string value;  // reading, UTF-8
  int cost = 0;       // 0..32767
  uint16_t lid = 0;   // 0..4095
  uint16_t rid = 0;
  int accent = -1;  // 0..7, or -1 for none
};

// Writes dictionary images through `codec`: the entries of one key keep
// their order; the 256 most frequent (lid, rid) pairs go into the frequent
// POS table. The image is laid out by the process-wide section codec.
class DictionaryBuilder {
 public:
  explicit DictionaryBuilder(const dictionary::SystemDictionaryCodecInterface* codec)
      : codec_(codec) {}
  void Add(const DictionaryEntry& entry) { entries_.push_back(entry); }
  // False, with an ERROR line, for an entry the codec or the tries refuse.
  bool Build(std::string* image) const;

 private:
  const dictionary::SystemDictionaryCodecInterface* codec_;
  std::vector<DictionaryEntry> entries_;
};

}  // namespace tokenizer
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_TOKENIZER_DICTIONARY_H_
