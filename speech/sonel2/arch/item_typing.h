// Word and token typing: whether a module-system word or token is a plain
// lexicon word (WORD, with its word id), a homograph (HOMOGRAPH) or outside
// the lexicon (EXL), by looking its spelling up in a pipeline lexicon.
// Neither fails; the lexicon is only read.
#ifndef SPEECH_SONEL2_ARCH_ITEM_TYPING_H_
#define SPEECH_SONEL2_ARCH_ITEM_TYPING_H_

#include "i18n/unicode/utf8_case_converter.h"
#include "speech/sonel2/arch/token.pb.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"

namespace speech {
namespace sonel {

// Looks up the word's `spelling` (empty when unset): one lexicon word sets
// `type` WORD and `id` to its word id; several set HOMOGRAPH, none EXL, both
// leaving `id` as it was.
void SetWordType(const tts::Lexicon& lexicon, Word* word);

// Sets `spelling` to the lower-cased `name`, then types the token as
// SetWordType does, setting `wordid` for a single lexicon word.
void SetTokenType(const tts::Lexicon& lexicon, const tts::Utf8CaseConverter& case_converter,
                  Token* token);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_ARCH_ITEM_TYPING_H_
