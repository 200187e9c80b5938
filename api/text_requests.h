// How a text becomes the engine's requests: one say item per sentence, each
// sentence at most SentenceBound bytes (api/splitter cuts it).
// tts_cli and the C API's ttsengine_speak cut texts alike.
#ifndef API_TEXT_REQUESTS_H_
#define API_TEXT_REQUESTS_H_

#include <cstddef>
#include <string>

#include "speech/tts/public/tts_markup.pb.h"
#include "api/splitter/sentence_splitter.h"

namespace speech {
namespace tts {

// A request of one say item.
Sentence OneSay(const std::string& text);

// The longest sentence text that keeps a request of one say item within
// `limit` bytes of serialized sentence, and within kLongestSentenceBytes
// (the splitter's bound).
size_t SentenceBound(int limit);

}  // namespace tts
}  // namespace speech

#endif  // API_TEXT_REQUESTS_H_
