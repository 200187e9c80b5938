// The few text helpers of the tokenizer library that the engine's Japanese
// text utilities call; each forwards to ruzen::Util.
#ifndef JAPANESE_SEGMENTER_TEXT_TTS_UTIL_H_
#define JAPANESE_SEGMENTER_TEXT_TTS_UTIL_H_

#include <cstddef>
#include <string>
#include <vector>

#include "japanese_segmenter/text/util.h"

namespace ruzen {
namespace tts {
namespace util {

char32 UTF8ToUCS4(const char* begin, const char* end, size_t* mblen);
void UCS4ToUTF8(char32 c, std::string* output);
void HiraganaToKatakana(const char* text, size_t length, std::string* output);
void KatakanaToHiragana(const char* text, size_t length, std::string* output);
void SplitCSV(const std::string& input, std::vector<std::string>* output);
void StripWhiteSpaces(const std::string& input, std::string* output);

}  // namespace util
}  // namespace tts
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_TEXT_TTS_UTIL_H_
