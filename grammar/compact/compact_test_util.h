// Fixtures for the compact FST tests and benchmarks: small rules whose
// weights half floats hold exactly, and string round trips.
#ifndef GRAMMAR_COMPACT_COMPACT_TEST_UTIL_H_
#define GRAMMAR_COMPACT_COMPACT_TEST_UTIL_H_

#include <memory>
#include <string>
#include <vector>

#include "speech/portable/compat/openfst.h"

namespace nlp_fst {
namespace testing {

// A rule over the given labels: a ring of `states` states in which state s
// has one arc per label pair (ilabels[k], olabels[k]) with k = s mod the
// label count and the next k's, epsilon arcs and final weights, all with
// weights of few mantissa bits; sorted on input labels.
VectorFst<StdArc> RuleFst(const std::vector<int>& ilabels, const std::vector<int>& olabels,
                          int states = 4, int arcs_per_state = 3);

// Every registered compact type, with labels it can hold on each side
// (five each; for the densifying types wide and sparse ones).
struct CompactTypeCase {
  const char* type;
  std::vector<int> ilabels, olabels;
};
const std::vector<CompactTypeCase>& CompactTypes();

// A linear acceptor of `labels`.
VectorFst<StdArc> StringFst(const std::vector<int>& labels);

// The best path of input composed with rule, as a VectorFst.
VectorFst<StdArc> BestPath(const Fst<StdArc>& input, const Fst<StdArc>& rule);

std::string WriteToString(const Fst<StdArc>& fst, bool align);
// Null when the bytes do not read as an FST of a registered type.
std::unique_ptr<Fst<StdArc>> ReadFromString(const std::string& bytes);

}  // namespace testing
}  // namespace nlp_fst

#endif  // GRAMMAR_COMPACT_COMPACT_TEST_UTIL_H_
