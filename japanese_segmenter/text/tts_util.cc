/*
 * Passes each call straight to the static ruzen::Util function of the same name, so decoding,
 * conversion and the treatment of bad input are decided there. The kana conversions take a pointer
 * and a length, which are wrapped in a StringPiece view without copying the text.
 */
#include "japanese_segmenter/text/tts_util.h"

namespace ruzen {
namespace tts {
namespace util {

char32 UTF8ToUCS4(const char* begin, const char* end, size_t* mblen) {
  return Util::UTF8ToUCS4(begin, end, mblen);
}
void UCS4ToUTF8(char32 c, std::string* output) { Util::UCS4ToUTF8(c, output); }
void HiraganaToKatakana(const char* text, size_t length, std::string* output) {
  Util::HiraganaToKatakana(StringPiece(text, length), output);
}
void KatakanaToHiragana(const char* text, size_t length, std::string* output) {
  Util::KatakanaToHiragana(StringPiece(text, length), output);
}
void SplitCSV(const std::string& input, std::vector<std::string>* output) {
  Util::SplitCSV(input, output);
}
void StripWhiteSpaces(const std::string& input, std::string* output) {
  Util::StripWhiteSpaces(input, output);
}

}  // namespace util
}  // namespace tts
}  // namespace ruzen
