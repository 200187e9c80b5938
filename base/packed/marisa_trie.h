// speech::MarisaTrie: one static string trie (marisa-trie) whose library
// exceptions become return values.
//
// A trie is built once from a key list, or read from or mapped onto a trie
// image; each key gets the id that the library assigns while building (not
// its position in the key list). Images are those of the linked marisa-trie
// 0.2 library. Queries never throw: on failure they answer NotFound(), the
// empty string, 0 or false; an id at or above NumKeys() is refused.
#ifndef BASE_PACKED_MARISA_TRIE_H_
#define BASE_PACKED_MARISA_TRIE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace marisa {
class Trie;
}  // namespace marisa

namespace speech {

class MarisaTrie {
 public:
  // The id that Lookup answers for an absent key.
  static constexpr uint32_t NotFound() { return 0xFFFFFFFF; }
  // The build flags of every trie of this program (five tries deep).
  static constexpr int kMaximumCompression = 5;

  ~MarisaTrie();
  MarisaTrie(const MarisaTrie&) = delete;
  MarisaTrie& operator=(const MarisaTrie&) = delete;

  // A wrapper around a new empty (unbuilt) trie; the caller owns it.
  static MarisaTrie* Create();
  // Builds a trie from `keys` (duplicates allowed) with the library's build
  // flags; a new trie owned by the caller, or null (after an ERROR line)
  // when the library fails.
  static MarisaTrie* BuildFromSymbols(const std::vector<std::string>& keys);
  static MarisaTrie* BuildFromSymbols(const std::vector<std::string>& keys, int flags);
  // Reads a trie image (as WriteToString makes it); null on a bad image,
  // also when the image the library reads is not all of `image`. Both this
  // and Map first check the image's structure (marisa_image_check.h), so
  // that no damaged image they accept is walked out of bounds or for ever.
  static MarisaTrie* CreateFromBlob(const std::string& image);
  // Maps a trie image of `size` bytes in place: the memory is not copied and
  // must outlive the trie. Null when the bytes are not a trie image of
  // exactly `size` bytes.
  static MarisaTrie* Map(const void* data, unsigned int size);

  // The key's id (always below NumKeys()), or NotFound().
  uint32_t Lookup(const std::string& key) const;
  // The key of `id`, or the empty string for an id that is not in the trie.
  std::string Restore(unsigned int id) const;
  // Every key that starts with `prefix`, with its id (either output may be
  // null); returns their number, 0 on failure.
  int Predict(const std::string& prefix, std::vector<uint32_t>* ids,
              std::vector<std::string>* keys) const;
  // The longest key that is a prefix of `text`: true and *match set to it,
  // or false when no key is a prefix of text.
  bool LongestMatch(const std::string& text, std::string* match) const;
  // Number of keys; 0 for an unbuilt trie.
  unsigned int NumKeys() const;
  // The trie image; false for an unbuilt trie.
  bool WriteToString(std::string* image) const;

 private:
  explicit MarisaTrie(std::unique_ptr<marisa::Trie> trie);

  std::unique_ptr<marisa::Trie> trie_;
};

}  // namespace speech

#endif  // BASE_PACKED_MARISA_TRIE_H_
