/*
 * Builds a trie from the chunk set once, then walks the text from left to right, cutting off the
 * longest chunk or else one character. The walk is greedy and does not go back on a cut.
 */
#include "speech/tts/engine/textnorm/japanese/chunk_splitter.h"

#include "i18n/unicode/unicode_utils.h"

namespace speech {
namespace tts {
namespace japanese {

ChunkSplitter::ChunkSplitter(const std::set<std::string>& chunks) {
  if (chunks.empty()) return;
  const std::vector<std::string> keys(chunks.begin(), chunks.end());
  trie_.reset(MarisaTrie::BuildFromSymbols(keys));
}

ChunkSplitter::~ChunkSplitter() = default;

std::vector<std::string> ChunkSplitter::Split(const std::string& text) const {
  std::vector<std::string> pieces;
  size_t position = 0;
  std::string match;
  while (position < text.size()) {
    const std::string rest = text.substr(position);
    size_t step = 0;
    // An empty match would not advance the position, so it falls through to the single character.
    if (trie_ != nullptr && trie_->LongestMatch(rest, &match) && !match.empty()) {
      step = match.size();
    } else {
      int offset = 0;
      wchar_t code_point = 0;
      UnicodeUtils::DecodeUtf8Char(rest.c_str(), &offset, &code_point);
      // At least one byte is taken even when decoding moves nothing, so the loop ends on malformed
      // UTF-8.
      step = offset > 0 ? static_cast<size_t>(offset) : 1;
    }
    if (position + step > text.size()) step = text.size() - position;
    pieces.push_back(text.substr(position, step));
    position += step;
  }
  return pieces;
}

}  // namespace japanese
}  // namespace tts
}  // namespace speech
