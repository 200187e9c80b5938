// Conversion of the engine core's own sentence markup
// (speech::sonel::markup::Sentence) into the pipeline's markup
// (speech::tts::Sentence), so that the text-processing modules can read it.
// Numbers become digit strings, style names become style numbers (the
// integer after the name's first character; shorter names give 1 with a
// warning). Parameters, transforms, alternatives and foreign-language tags
// are not carried.
#ifndef SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_SONEL1_MARKUP_TO_TTS_MARKUP_H_
#define SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_SONEL1_MARKUP_TO_TTS_MARKUP_H_

#include <string>

#include "speech/sonel/public/velarto_markup.pb.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace sonel {
namespace internal {

// Appends the converted says of `input` to *output, sets its style and
// appends the user lexicon entries. Never fails.
void Sonel1MarkupToTtsMarkup(const markup::Sentence& input, tts::Sentence* output);

// "s12" -> 12; a name of one character or none gives 1 (with a warning).
int StyleToInt(const std::string& style);
// `zeros` '0' characters and then the decimal number; only the zeros when
// the number is 0 and zeros is positive.
std::string LeadingZeroIntToString(const markup::LeadingZeroInt& value);

}  // namespace internal
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_SONEL1_MARKUP_TO_TTS_MARKUP_H_
