// Writes LoudsTrie images (see louds_trie.h) from a set of byte-string
// keys: nodes in breadth-first order from 1, children in increasing label
// order, bit vectors padded with 0 bits to whole 32-bit words.
//
//   LoudsTrieBuilder builder;
//   for (const std::string& key : keys) if (!builder.Add(key)) return false;
//   builder.Build();
//   Write(builder.image());  int id = builder.GetId(key);
#ifndef JAPANESE_SEGMENTER_STORAGE_LOUDS_LOUDS_TRIE_BUILDER_H_
#define JAPANESE_SEGMENTER_STORAGE_LOUDS_LOUDS_TRIE_BUILDER_H_

#include <string>
#include <vector>

#include "japanese_segmenter/text/string_piece.h"

namespace ruzen {
namespace storage {
namespace louds {

class LoudsTrieBuilder {
 public:
  LoudsTrieBuilder() = default;
  LoudsTrieBuilder(const LoudsTrieBuilder&) = delete;
  LoudsTrieBuilder& operator=(const LoudsTrieBuilder&) = delete;

  // Adds a key (a repeated key is kept once; the empty key is allowed).
  // A key longer than LoudsTrie::kMaxDepth bytes is refused: false with an
  // ERROR line. No keys can be added after Build.
  bool Add(StringPiece key);
  // Builds the image of the keys added so far (a trie of the root alone
  // when there are none). Call once.
  void Build();

  // The image; empty before Build.
  const std::string& image() const { return image_; }
  // The key id of `key` in the built trie (as LoudsTrie::ExactSearch gives
  // it), or -1 when it was not added.
  int GetId(StringPiece key) const;

 private:
  std::vector<std::string> keys_;
  // After Build: the sorted keys and their ids.
  std::vector<int> ids_;
  std::string image_;
  bool built_ = false;
};

}  // namespace louds
}  // namespace storage
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_STORAGE_LOUDS_LOUDS_TRIE_BUILDER_H_
