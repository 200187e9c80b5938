// Semiotic-class and morphosyntax converters between the module-system
// token (speech::sonel::Token) and the request markup's say
// (speech::tts::Say), which carry their semiotic class the same way: at most
// one of several class fields. None of the functions relies on there being
// only one: each takes the first field present in its own fixed order.
#ifndef SPEECH_SONEL2_ARCH_CONVERTERS_H_
#define SPEECH_SONEL2_ARCH_CONVERTERS_H_

#include <string>

#include "speech/sonel2/arch/token.pb.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace sonel {

// Copies the say's class (the first of cardinal, ordinal, time, date,
// fraction, digit, decimal, measure, verbatim, letters, telephone, money,
// electronic) into the token's field of the same name. A verbatim also
// carries concise_emoji; a money's currency is lower-cased. False, after
// the error "Unknown semiotic class in Say proto.", when the say has none of
// these; the token is then untouched.
bool SaySemioticClassAsToken(const tts::Say& say, Token* token);

// The reverse copy, same order and fields, without the extra steps; false
// (no message, say untouched) when the token has none of them.
bool TokenSemioticClassAsSay(const Token& token, tts::Say* say);

// The name of the token's class ("cardinal", ..., "lseq" for letters, ...,
// "concept", "connector"), or of its type when it has none of those:
// "word", "homograph", "exl", else "unknown".
std::string TokenSemioticClass(const Token& token);

// Clears the style of the say's fraction, time, measure, telephone and date.
void RemoveStylesFromSay(tts::Say* say);

// Reads and writes the morphosyntactic-features string of the token's first
// class in the order cardinal, ordinal, decimal, fraction, time, measure,
// percent, date, address, telephone, money, electronic, abbreviation.
class TokenMorphoSyntaxManipulator {
 public:
  // Sets the features unless they are already set and `overwrite` is false.
  // A measure's decimal with a fractional part gets the same treatment, on
  // its own. A token without any of these classes is unchanged. Always true.
  static bool PutOnToken(const std::string& features, Token* token, bool overwrite);
  // Copies the features into *features; false (untouched) when the first
  // class present has none or there is no class.
  static bool GetFromToken(const Token& token, std::string* features);
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_ARCH_CONVERTERS_H_
