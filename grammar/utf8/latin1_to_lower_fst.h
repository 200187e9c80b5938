// The three-state byte transducer that lower-cases UTF-8 text made only of
// ASCII (printable, tab, line feed, form feed, carriage return) and Latin-1
// supplement (U+00A0 to U+00FF) characters. Any other character, a C1
// control, a stray continuation byte or a text ending after a lead byte has
// no path through it.
#ifndef GRAMMAR_UTF8_LATIN1_TO_LOWER_FST_H_
#define GRAMMAR_UTF8_LATIN1_TO_LOWER_FST_H_

#include "grammar/utf8/int8_arc.h"
#include "speech/portable/compat/openfst.h"

namespace speech {

// A new transducer, owned by the caller, with all its properties computed and
// stored (input-determinism among them).
nlp_fst::ConstFst<Int8Arc, uint32_t>* GetLatin1ToLowerFst();

}  // namespace speech

#endif  // GRAMMAR_UTF8_LATIN1_TO_LOWER_FST_H_
