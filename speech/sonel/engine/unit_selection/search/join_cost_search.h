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
//
// StartCommittingSearch: the same Viterbi search for buffered generation,
// committing units with a bounded lag (unit_selection_search.h) as the
// wave generation asks for them, each item's Manhattan target cost
// computed just before its column. A committed item's scores and target
// features ("model_scores", "model_scores_diag", "unit_scores", "fast_mf")
// are freed as soon as its unit is committed, so that only the columns
// within the lag hold theirs; when the path is complete the voice
// defastifies the utterance. The lag is the configuration's
// "search_commit_lag" (columns, default kDefaultCommitLag); 0 means the
// whole sentence first (CommitLag then says 0 and callers search whole).
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_JOIN_COST_SEARCH_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_JOIN_COST_SEARCH_H_

#include <functional>
#include <memory>
#include <string>

#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/sonel/engine/unit_selection/search/join_costs.h"

namespace speech {
namespace sonel {

inline constexpr unsigned kMaxNBest = 16;
inline constexpr int kDefaultCommitLag = 24;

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

// "search_commit_lag" of the configuration (a negative value counts as 0).
int CommitLag(const TreeMap& config);
// Whether the driver would run the plain Viterbi search for `n_best` (no
// n-best, n-pass, dynamic weighting or pruning) with a lag above 0.
bool SearchCommitsAsItGoes(const TreeMap& config, unsigned n_best);

// Starts the committing search of the set named `set` ("D" or "DI") over a
// fastified utterance that no target cost has scored yet; `lag` at least
// 1. Null after an ERROR line (another set or voice kind, an utterance
// without specifications).
std::unique_ptr<PendingUnits> StartCommittingSearch(const std::string& set, const TreeMap& config,
                                                    const UnitSelectionVoice& voice,
                                                    bool diagnostics, int lag,
                                                    LinguisticUtterance* utterance);
// The same with the caller's scorer of each item (null: the items carry
// their target costs already), for a voice of the search's set;
// `keep_alive` (may be null) is held until the search is destroyed, for a
// caller whose utterance is shared. A search destroyed unfinished still
// defastifies the utterance, which must then be alive.
template <typename JoinCost, typename Traits>
std::unique_ptr<PendingUnits> StartCommittingSearch(
    const TreeMap& config, const FastUnitSelectionVoice<Traits>* voice, bool diagnostics, int lag,
    std::function<bool(LinguisticItem*)> scorer, LinguisticUtterance* utterance,
    std::shared_ptr<const void> keep_alive);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_JOIN_COST_SEARCH_H_
