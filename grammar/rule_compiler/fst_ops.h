// The operations of the grammar compiler on byte-label standard FSTs. Labels
// 1 to 255 are bytes, 0 is epsilon; a few labels above 255 serve as markers
// inside the context-dependent rewrite and never leave it.
//
// Every operation returns an FST; one that cannot be done (for example the
// difference of a transducer) returns false with a reason in `error`. No
// operation builds an FST of more than kMaxStates states: one that would
// fails instead (false, or an FST with the kError property).
#ifndef GRAMMAR_RULE_COMPILER_FST_OPS_H_
#define GRAMMAR_RULE_COMPILER_FST_OPS_H_

#include <bitset>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "speech/portable/compat/openfst.h"

namespace speech {
namespace tts {
namespace grammar_compiler {

using Fst = nlp_fst::StdVectorFst;
using Weight = nlp_fst::TropicalWeight;
using ByteSet = std::bitset<256>;

// The most states of an FST that an operation builds (the English grammar
// needs about 90000; a determinization that reaches the bound takes seconds).
constexpr int64_t kMaxStates = 1 << 18;

// The bound in force: kMaxStates unless LowerMaxStates set a lower one for
// the process (a fuzzer, which must try many sources a second: a rewrite
// whose pattern repeats one byte determinizes into exponentially many
// states, 20 "a"s taking most of a minute before the bound).
int64_t MaxStates();
void LowerMaxStates(int64_t max_states);

// The acceptor of exactly `bytes` (the empty string for "").
Fst StringFst(const std::string& bytes);

// The acceptor of one byte of `bytes` (bit 0 is ignored).
Fst ByteClassFst(const ByteSet& bytes);

// Pairs every string of acceptor `in` with every string of acceptor `out`.
// Two literal strings are paired byte by byte (the shorter one padded with
// epsilons at its end); otherwise all of the input is read before the output
// is written.
Fst Cross(const Fst& in, const Fst& out);
Fst CrossStrings(const std::string& in, const std::string& out);

Fst Union(const Fst& a, const Fst& b);
Fst Concat(const Fst& a, const Fst& b);

// `fst` repeated min to max times; max < 0 means no upper bound.
Fst Repeat(const Fst& fst, int min, int max);

// `fst` with `weight` added to every path.
Fst AddWeight(const Fst& fst, float weight);

// The composition of a with b (a's output read by b's input), trimmed.
bool Compose(const Fst& a, const Fst& b, Fst* out, std::string* error);

// The strings of acceptor a that acceptor b does not accept (b's weights are
// ignored).
bool Difference(const Fst& a, const Fst& b, Fst* out, std::string* error);

// Input or output side of a transducer, as an acceptor.
Fst Project(const Fst& fst, bool output);
Fst Invert(const Fst& fst);

// Removes epsilons and makes the FST deterministic and minimal over
// (input, output, weight) triples, so every path keeps its arcs and its
// alignment of input to output.
Fst Optimize(const Fst& fst);

// A one-byte look-ahead: the first input byte is read before `fst` writes
// anything, and `fst` then takes that byte on an arc without input; the rest
// of the input is read as `fst` reads it. The relation is unchanged, only the
// alignment moves. Empty input is not accepted.
Fst Delay(const Fst& fst);

// Delay(fst), with the first byte written after the silent first input byte
// moved onto the arc that reads it, where that can be done: the first arc
// then reads the first input byte and writes the first output byte.
Fst Lead(const Fst& fst);

// Obligatory rewrite of `tau`'s input strings by its output strings where
// `left` is on the left and `right` on the right; the input is a string over
// the bytes of the one-byte acceptor `sigma` (other bytes are rejected) and
// every byte outside a rewritten match is copied. Overlapping matches are
// taken left to right; the left context is matched against the text as
// already rewritten, the right context against the input. `left` and
// `right` are acceptors over sigma (the empty string for no context); tau
// must not accept the empty string.
bool ContextRewrite(const Fst& tau, const Fst& left, const Fst& right, const Fst& sigma,
                    Fst* out, std::string* error);

// True when every arc has equal input and output labels.
bool IsAcceptor(const Fst& fst);

// The best output string of `input` composed with `rule` (empty when it is
// rejected, with false).
bool RewriteString(const Fst& rule, const std::string& input, std::string* output);

}  // namespace grammar_compiler
}  // namespace tts
}  // namespace speech

#endif  // GRAMMAR_RULE_COMPILER_FST_OPS_H_
