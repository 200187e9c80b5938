// Rewriting a string byte by byte through a transducer over speech::Int8Arc.
//
// The text becomes a linear byte transducer, is composed with the mapping,
// and the single path of the result is read back as the new text. A mapping
// whose stored properties say it is input-deterministic is composed lazily,
// expanding only the path that is read; any other is composed eagerly and
// trimmed.
//
// One-byte state ids bound what can be mapped: texts of more than 125 bytes,
// texts holding the bytes 0x00 (the empty label) or 0xFF (the no-label value),
// and eager compositions that could need more than 126 states are refused
// with an ERROR line. Calls that share one mapping must not overlap in time.
#ifndef GRAMMAR_UTF8_BYTE_MAPPING_H_
#define GRAMMAR_UTF8_BYTE_MAPPING_H_

#include <string>

#include "grammar/utf8/int8_arc.h"
#include "speech/portable/compat/openfst.h"

namespace speech {

// The most states a composition over Int8Arc may reach: OpenFst's cache
// store keeps state s at index s + 1, computed in the one-byte id type.
inline constexpr int kMaxByteMappingStates = kMaxInt8ArcStates - 2;
// The longest text a byte mapping accepts: its string transducer, and a
// lazy composition with a deterministic mapping, have one state more than
// the text has bytes.
inline constexpr int kMaxByteMappingTextLength = kMaxByteMappingStates - 1;

// Maps *text through *mapping. True when the result is one complete path;
// *text then holds its output. On false *text is left as it was. Both
// pointers must be non-null.
template <class Arc>
bool ApplyByteMappingFst(std::string* text, const nlp_fst::Fst<Arc>* mapping);

// True when `fst` is one linear path from its start state to a final state;
// *out then holds the path's output labels, one byte each (epsilon adds
// nothing). On false *out holds what was read before the walk stopped.
template <class Arc>
bool StringFstToString(const nlp_fst::Fst<Arc>& fst, std::string* out);

}  // namespace speech

#endif  // GRAMMAR_UTF8_BYTE_MAPPING_H_
