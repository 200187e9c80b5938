/*
 * Turns a set of byte strings into the image that LoudsTrie opens. Keys are gathered first, then
 * laid out in one pass by Build, after which Add or a second Build fails its check. That pass
 * numbers nodes and keys breadth first, so ids do not follow sorted order: for a, ab and b they
 * are 0, 2 and 1. GetId therefore goes through a table parallel to the sorted keys.
 */
#include "japanese_segmenter/storage/louds/louds_trie_builder.h"

#include <algorithm>
#include <cstdint>

#include "japanese_segmenter/base/logging.h"
#include "japanese_segmenter/base/port.h"
#include "japanese_segmenter/storage/louds/louds_trie.h"

namespace ruzen {
namespace storage {
namespace louds {
namespace {

// A growing bit vector, least significant bit of each byte first.
class BitWriter {
 public:
  void Push(bool bit) {
    if (size_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= static_cast<char>(1 << (size_ % 8));
    ++size_;
  }
  // Grows the bytes as far as index needs but leaves size_ alone, so a writer is filled by either
  // Push or Set, not both.
  void Set(size_t index) {
    while (bytes_.size() <= index / 8) bytes_.push_back(0);
    bytes_[index / 8] |= static_cast<char>(1 << (index % 8));
  }
  // The bytes padded with zeros to whole 32-bit words.
  std::string Padded() const {
    std::string bytes = bytes_;
    bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
    return bytes;
  }

 private:
  std::string bytes_;
  size_t size_ = 0;
};

}  // namespace

bool LoudsTrieBuilder::Add(StringPiece key) {
  RUZEN_CHECK(!built_);
  if (key.size() > static_cast<size_t>(LoudsTrie::kMaxDepth)) {
    RUZEN_ERROR << "LOUDS trie: a key of " << key.size() << " bytes is longer than "
                << LoudsTrie::kMaxDepth << " bytes";
    return false;
  }
  keys_.push_back(key.as_string());
  return true;
}

void LoudsTrieBuilder::Build() {
  RUZEN_CHECK(!built_);
  built_ = true;
  // Sorting puts keys with a common prefix side by side, which lets a node be a plain index range,
  // and puts a key before its extensions.
  std::sort(keys_.begin(), keys_.end());
  keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
  ids_.assign(keys_.size(), -1);

  // Nodes in breadth-first order: each is the range of keys that share its
  // path, at its depth.
  struct Range {
    size_t begin;
    size_t end;
    size_t depth;
  };
  std::vector<Range> nodes = {{0, keys_.size(), 0}};
  std::string labels(1, '\0');  // the root's entry, unused
  BitWriter louds;
  BitWriter terminal;
  louds.Push(true);
  louds.Push(false);
  int next_id = 0;
  for (size_t n = 0; n < nodes.size(); ++n) {
    // A copy, since the push_back below may reallocate nodes.
    const Range range = nodes[n];
    size_t i = range.begin;
    // Only the first key of a range can end here: it sorts before its extensions, and duplicates
    // are gone.
    if (i < range.end && keys_[i].size() == range.depth) {
      terminal.Set(n);
      ids_[i] = next_id++;
      ++i;
    }
    while (i < range.end) {
      const char label = keys_[i][range.depth];
      size_t j = i;
      while (j < range.end && keys_[j][range.depth] == label) ++j;
      nodes.push_back({i, j, range.depth + 1});
      labels.push_back(label);
      louds.Push(true);
      i = j;
    }
    louds.Push(false);
  }
  // A terminal bit for every node, even when the last ones are clear.
  std::string terminal_bytes = terminal.Padded();
  // With no keys no bit was set, yet the root still gets (1 + 31) / 32 * 4 = 4 bytes, as Open
  // requires a terminal bit per node.
  terminal_bytes.resize(std::max(terminal_bytes.size(), (nodes.size() + 31) / 32 * 4), '\0');
  const std::string louds_bytes = louds.Padded();

  image_.clear();
  AppendUint32LE(static_cast<uint32_t>(louds_bytes.size()), &image_);
  AppendUint32LE(static_cast<uint32_t>(terminal_bytes.size()), &image_);
  AppendUint32LE(8, &image_);
  AppendUint32LE(static_cast<uint32_t>(labels.size()), &image_);
  image_ += louds_bytes;
  image_ += terminal_bytes;
  image_ += labels;
}

int LoudsTrieBuilder::GetId(StringPiece key) const {
  const auto it = std::lower_bound(keys_.begin(), keys_.end(), key,
                                   [](const std::string& a, StringPiece b) { return StringPiece(a) < b; });
  if (!built_ || it == keys_.end() || StringPiece(*it) != key) return -1;
  return ids_[it - keys_.begin()];
}

}  // namespace louds
}  // namespace storage
}  // namespace ruzen
