// The semiotic classes of a token and of a markup Say: copies between the
// two and the class name of a token.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_TOKEN_SEMIOTIC_CLASS_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_TOKEN_SEMIOTIC_CLASS_H_

#include <string>

#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/utterance/token.pb.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {

// Copies the first semiotic class of `say`, tested in the order cardinal,
// ordinal, time, date, fraction, digit, decimal, measure, verbatim (with
// concise_emoji when the say has it), letters, telephone, money (its
// currency lower-cased), electronic, into `token`. A say with none of them:
// ERROR "Unknown semiotic class in Say proto." (through the logger of
// `form`) and false. An address is not copied here.
bool SaySemioticClassAsToken(const Say& say, Token* token,
                             AlgorithmForm form = AlgorithmForm::kPipeline);

// The reverse copy, in the same order but without concise_emoji; false when
// the token has none of the classes.
bool TokenSemioticClassAsSay(const Token& token, Say* say);

// The class name of a token: the first of "cardinal", "ordinal", "time",
// "date", "fraction", "digit", "decimal", "measure", "verbatim", "lseq"
// (letters), "telephone", "money", "electronic", "concept", "connector" that
// it carries, else by type: "word", "homograph", "exl" or "unknown".
std::string TokenSemioticClass(const Token& token);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_TOKEN_SEMIOTIC_CLASS_H_
