// Internal text helpers of the phonology and lexicon code: phoneme strings
// are pieces separated by single spaces.
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_BASE_TEXT_PIECES_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_BASE_TEXT_PIECES_H_

#include <string>
#include <vector>

namespace speech {
namespace tts {
namespace internal {

// The pieces of `text` between occurrences of `separator`, empty pieces
// dropped.
inline std::vector<std::string> SplitSkippingEmpty(const std::string& text, char separator = ' ') {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

inline std::string JoinPieces(const std::vector<std::string>& pieces, const char* separator = " ") {
  std::string result;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) result += separator;
    result += pieces[i];
  }
  return result;
}

// `text` without leading and trailing white space.
inline std::string StripWhitespace(const std::string& text) {
  const char* kSpace = " \t\n\r\f\v";
  const size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string::npos) return std::string();
  return text.substr(begin, text.find_last_not_of(kSpace) - begin + 1);
}

}  // namespace internal
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_BASE_TEXT_PIECES_H_
