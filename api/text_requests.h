// How a text becomes the engine's requests: one say item per sentence, each
// sentence at most SentenceBound bytes (tools/tts_cli/splitter cuts it).
// tts_cli and the C API's ttsengine_speak cut texts alike.
#ifndef API_TEXT_REQUESTS_H_
#define API_TEXT_REQUESTS_H_

#include <cstddef>
#include <string>

#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {

// The longest sentence sent as one request, in bytes (about 250 English
// words, 500 Japanese characters): above the sentences people write (the
// longest of the license texts in Debian's /usr/share/common-licenses, as
// the splitter cuts them, has 967 bytes), so that a sentence is spoken
// whole, with its own prosody, and below what makes a request's memory
// (which grows with its speech, about 22 KB a byte of text) large: a text
// without any sentence mark, cut in pieces of this size, peaks at 72.6 MiB
// in English, against 39.5 MiB for one short sentence (tts_cli_benchmark),
// and at 80 MiB in Japanese (m001, 48 kHz).
constexpr size_t kLongestSentenceBytes = 1500;

// A request of one say item.
Sentence OneSay(const std::string& text);

// The longest sentence text that keeps a request of one say item within
// `limit` bytes of serialized sentence, and within kLongestSentenceBytes.
size_t SentenceBound(int limit);

}  // namespace tts
}  // namespace speech

#endif  // API_TEXT_REQUESTS_H_
