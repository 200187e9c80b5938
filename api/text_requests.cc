#include "api/text_requests.h"

#include <algorithm>

namespace speech {
namespace tts {

Sentence OneSay(const std::string& text) {
  Sentence sentence;
  sentence.add_say()->set_text(text);
  return sentence;
}

size_t SentenceBound(int limit) {
  const size_t longest = std::min(kLongestSentenceBytes, static_cast<size_t>(limit));
  const size_t overhead = OneSay(std::string(longest, 'x')).ByteSizeLong() - longest;
  // (A limit below the overhead still bounds the sentences; the engine then
  // refuses them with its message.)
  const size_t room = static_cast<size_t>(limit) > overhead ? limit - overhead : 1;
  return std::min(longest, room);
}

}  // namespace tts
}  // namespace speech
