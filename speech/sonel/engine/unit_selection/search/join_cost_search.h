// The search driver of the join-cost stages and the hybrid synthesizer:
// one search of a voice's set over an utterance that the target cost has
// scored, chosen by the voice configuration (first match wins):
//   n_best > 1, "nbest_algorithm" "distinct"  distinct n-best
//   n_best > 1                                naive n-best
//   "npass"."nr_passes" > 1                   n-pass search
//   "dynamic_weighting" true                  dynamic weighting
//   "file_pruning" (else "unit_pruning") true skip-unit analysis
//   otherwise                                 the Viterbi search, key -1
// n_best is clamped to 1 ... kMaxNBest: every candidate keeps that many
// partial paths, so a larger (or negative) request cannot exhaust memory.
// Returns false, after an ERROR line, when the search wrote no path; false
// without one when the request was cancelled (mirel::Cancelled, seen every
// few columns of the single-best search's lattice and Viterbi pass).
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_JOIN_COST_SEARCH_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_JOIN_COST_SEARCH_H_

#include <string>

#include "speech/sonel/engine/unit_selection/search/join_costs.h"

namespace speech {
namespace sonel {

inline constexpr unsigned kMaxNBest = 16;

// The n_best a request asks for, in 1 ... kMaxNBest.
unsigned ClampNBest(int64_t n_best);

template <typename JoinCost, typename Traits>
bool RunJoinCostSearch(const TreeMap& config, const FastUnitSelectionVoice<Traits>* voice,
                       unsigned n_best, bool diagnostics, LinguisticUtterance* utterance);

// The same for the set named `set` ("D" or "DI"); false after an ERROR
// line for another set or a voice of another kind.
bool RunJoinCostSearch(const std::string& set, const TreeMap& config,
                       const UnitSelectionVoice& voice, unsigned n_best, bool diagnostics,
                       LinguisticUtterance* utterance);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_JOIN_COST_SEARCH_H_
