// speech::tts::japanese::ChunkSplitter: cuts a string into chunks of a
// fixed set, taking at each position the longest chunk that starts there,
// and a single UTF-8 character where none does. The pieces always
// concatenate to the input. Split only reads; one splitter may serve
// several threads.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_CHUNK_SPLITTER_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_CHUNK_SPLITTER_H_

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/packed/marisa_trie.h"

namespace speech {
namespace tts {
namespace japanese {

class ChunkSplitter {
 public:
  explicit ChunkSplitter(const std::set<std::string>& chunks);
  ~ChunkSplitter();

  std::vector<std::string> Split(const std::string& text) const;

 private:
  // Null for an empty set (every character is then a piece of its own).
  std::unique_ptr<MarisaTrie> trie_;
};

}  // namespace japanese
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_CHUNK_SPLITTER_H_
