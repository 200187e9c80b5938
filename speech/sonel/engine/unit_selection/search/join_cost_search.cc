#include "speech/sonel/engine/unit_selection/search/join_cost_search.h"

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/unit_selection/cost_functions/config_values.h"

namespace speech {
namespace sonel {

unsigned ClampNBest(int64_t n_best) {
  if (n_best < 1) return 1;
  return n_best > kMaxNBest ? kMaxNBest : static_cast<unsigned>(n_best);
}

template <typename JoinCost, typename Traits>
bool RunJoinCostSearch(const TreeMap& config, const FastUnitSelectionVoice<Traits>* voice,
                       unsigned n_best, bool diagnostics, LinguisticUtterance* utterance) {
  n_best = ClampNBest(n_best);
  JoinCost search(voice, &config, diagnostics);
  const TreeMap* npass = config_values::Map(config, "npass");
  const int64_t passes = npass == nullptr ? 1 : config_values::Int(*npass, "nr_passes", 1);
  const bool dynamic = config_values::Flag(config, "dynamic_weighting", false);
  const bool prune = config.contains("file_pruning")
                         ? config_values::Flag(config, "file_pruning", false)
                         : config_values::Flag(config, "unit_pruning", false);
  bool ok = false;
  if (n_best > 1) {
    const Val* algorithm = config_values::Find(config, "nbest_algorithm");
    if (algorithm != nullptr && algorithm->string_value() != nullptr &&
        *algorithm->string_value() == "distinct") {
      ok = search.SearchLatticeNBestDistinctSlow(utterance, n_best);
    } else {
      ok = search.SearchLatticeNBestNaive(utterance, n_best);
    }
  } else if (passes > 1) {
    ok = search.SearchLatticeNPass(utterance, *npass);
  } else if (dynamic) {
    ok = search.DynamicWeightingSearchLattice(utterance);
  } else if (prune) {
    ok = search.SearchLatticeSkipUnit(utterance);
  } else {
    ok = search.SearchLattice(utterance, -1);
  }
  // A cancelled request stops the search on purpose.
  if (!ok && !mirel::Cancelled()) SONEL_ERROR("The unit selection search found no path");
  return ok;
}

template bool RunJoinCostSearch<JoinCostD, DVoiceTraits>(
    const TreeMap&, const FastUnitSelectionVoice<DVoiceTraits>*, unsigned, bool,
    LinguisticUtterance*);
template bool RunJoinCostSearch<JoinCostDI, DIVoiceTraits>(
    const TreeMap&, const FastUnitSelectionVoice<DIVoiceTraits>*, unsigned, bool,
    LinguisticUtterance*);

namespace {

template <typename JoinCost, typename Traits>
bool RunSet(const TreeMap& config, const UnitSelectionVoice& voice, unsigned n_best,
            bool diagnostics, LinguisticUtterance* utterance) {
  const auto* fast = dynamic_cast<const FastUnitSelectionVoice<Traits>*>(&voice);
  if (fast == nullptr) {
    SONEL_ERROR("The voice is not of the cost-function set the search expects");
    return false;
  }
  return RunJoinCostSearch<JoinCost, Traits>(config, fast, n_best, diagnostics, utterance);
}

}  // namespace

bool RunJoinCostSearch(const std::string& set, const TreeMap& config,
                       const UnitSelectionVoice& voice, unsigned n_best, bool diagnostics,
                       LinguisticUtterance* utterance) {
  if (set == "D")
    return RunSet<JoinCostD, DVoiceTraits>(config, voice, n_best, diagnostics, utterance);
  if (set == "DI") {
    return RunSet<JoinCostDI, DIVoiceTraits>(config, voice, n_best, diagnostics, utterance);
  }
  SONEL_ERROR("Unknown cost function set '%s'", set.c_str());
  return false;
}

}  // namespace sonel
}  // namespace speech
