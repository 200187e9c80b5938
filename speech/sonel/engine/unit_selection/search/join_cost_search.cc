/*
 * Chooses and runs the unit selection search for a voice. A set name picks the join cost and voice
 * types, a checked cast confirms that the voice fits them, and the configuration then decides
 * which search runs. There are two ways through: a search that finishes in one call, and one that
 * is started, handed back as a pending object and committed step by step. The second applies only
 * to the plain single-best search, and the caller can test for that first. A pending search also
 * owns the clean-up of the utterance's working data.
 */
#include "speech/sonel/engine/unit_selection/search/join_cost_search.h"

#include <algorithm>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/cost_functions/config_values.h"
#include "speech/sonel/engine/unit_selection/cost_functions/manhattan_target_cost.h"

namespace speech {
namespace sonel {

// The range test is made on the 64-bit value before it is narrowed, so a huge count becomes
// kMaxNBest and does not wrap. Zero and negative counts become 1.
unsigned ClampNBest(int64_t n_best) {
  if (n_best < 1) return 1;
  return n_best > kMaxNBest ? kMaxNBest : static_cast<unsigned>(n_best);
}

// The modes exclude one another and are tried in a fixed order: n-best, several passes, dynamic
// weighting, pruning, plain search. With n_best 5 and nr_passes 3, for example, the n-best search
// runs and the pass count has no effect.
template <typename JoinCost, typename Traits>
bool RunJoinCostSearch(const TreeMap& config, const FastUnitSelectionVoice<Traits>* voice,
                       unsigned n_best, bool diagnostics, LinguisticUtterance* utterance) {
  n_best = ClampNBest(n_best);
  JoinCost search(voice, &config, diagnostics);
  const TreeMap* npass = config_values::Map(config, "npass");
  const int64_t passes = npass == nullptr ? 1 : config_values::Int(*npass, "nr_passes", 1);
  const bool dynamic = config_values::Flag(config, "dynamic_weighting", false);
  // If file_pruning is present it decides alone, even when it is false; unit_pruning is read only
  // in its absence.
  const bool prune = config.contains("file_pruning")
                         ? config_values::Flag(config, "file_pruning", false)
                         : config_values::Flag(config, "unit_pruning", false);
  bool ok = false;
  if (n_best > 1) {
    // Only the exact string "distinct" selects the slow distinct search. A missing key, a value
    // without a string or another word falls back to the naive one.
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

// The template body is defined in this source file, so other source files can link only against
// the pairs instantiated here. A new set needs its own instantiation, besides a branch in the
// functions that take a set name.
template bool RunJoinCostSearch<JoinCostD, DVoiceTraits>(
    const TreeMap&, const FastUnitSelectionVoice<DVoiceTraits>*, unsigned, bool,
    LinguisticUtterance*);
template bool RunJoinCostSearch<JoinCostDI, DIVoiceTraits>(
    const TreeMap&, const FastUnitSelectionVoice<DIVoiceTraits>*, unsigned, bool,
    LinguisticUtterance*);

namespace {

// The cast checks at run time that the voice has the traits of the chosen set; a mismatch is
// logged and reported as false before a search is built.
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

// The search of one set, committing as asked, each item scored by the
// caller's scorer first.
template <typename JoinCost, typename Traits>
class CommittingSearch : public PendingUnits {
 public:
  // The voice and the utterance are kept as plain pointers and used again in the destructor, so
  // both must outlive this object. Whatever keep_alive holds is released last.
  CommittingSearch(const FastUnitSelectionVoice<Traits>* voice, const TreeMap* config,
                   bool diagnostics, LinguisticUtterance* utterance,
                   std::shared_ptr<const void> keep_alive)
      : keep_alive_(std::move(keep_alive)),
        voice_(voice),
        utterance_(utterance),
        search_(voice, config, diagnostics) {}
  // A search left unfinished (a cancelled request) still removes the
  // working data.
  ~CommittingSearch() override {
    // The flag keeps the clean-up from running twice when the search had already finished.
    if (!defastified_) voice_->DefastifyUtterance(utterance_);
  }

  // Must succeed before the first commit: it sets the item from which working data is released.
  // After a failure the object is of no further use, and destroying it cleans up the utterance.
  bool Start(int lag, std::function<bool(LinguisticItem*)> scorer) {
    if (!search_.StartBoundedLag(utterance_, lag, std::move(scorer))) return false;
    unreleased_ = utterance_->specifications()->head();
    return true;
  }
  // The release step runs only after a successful commit and itself returns true, so the result is
  // that of the commit.
  bool Commit(const LinguisticItem* item) override {
    return search_.CommitThrough(item) && Finished();
  }
  bool CommitAll() override { return search_.CommitAll() && Finished(); }

 private:
  // A committed item's scores and target features are read no more (its
  // record is written, its column holds the candidates it still needs):
  // they go at once, so that only the columns within the lag keep theirs;
  // the rest of the working data goes once the whole path is there.
  bool Finished() {
    // Catches up with the number of committed items, moving the counter and the item pointer
    // together. If released_ is 2 and committed() has risen to 5, the third, fourth and fifth
    // items are released. The null test stops the loop at the end of the stream.
    for (; released_ < search_.committed() && unreleased_ != nullptr;
         ++released_, unreleased_ = unreleased_->next()) {
      voice_->ReleaseWorkingData(unreleased_);
    }
    // Runs once, after the loop above has released the remaining items; the flag also tells the
    // destructor that nothing is left to do.
    if (search_.bounded_lag_finished() && !defastified_) {
      voice_->DefastifyUtterance(utterance_);
      defastified_ = true;
    }
    return true;
  }

  std::shared_ptr<const void> keep_alive_;  // first: it outlives the rest
  const FastUnitSelectionVoice<Traits>* voice_;
  LinguisticUtterance* utterance_;
  JoinCost search_;
  LinguisticItem* unreleased_ = nullptr;  // the first item still holding its working data
  size_t released_ = 0;
  bool defastified_ = false;
};

template <typename JoinCost, typename Traits>
std::unique_ptr<PendingUnits> StartSet(const TreeMap& config, const UnitSelectionVoice& voice,
                                       bool diagnostics, int lag,
                                       LinguisticUtterance* utterance) {
  const auto* fast = dynamic_cast<const FastUnitSelectionVoice<Traits>*>(&voice);
  if (fast == nullptr) {
    SONEL_ERROR("The voice is not of the cost-function set the search expects");
    return nullptr;
  }
  // Shared ownership ties the target cost to the scorer: the lambda holds a reference, so the
  // object lives as long as a copy of the scorer does. That is why no separate keep_alive is
  // passed.
  auto target = std::make_shared<ManhattanTargetCost<Traits>>(fast, &config, diagnostics);
  return StartCommittingSearch<JoinCost, Traits>(
      config, fast, diagnostics, lag,
      [target](LinguisticItem* item) { return target->TargetCostOfItem(item); }, utterance,
      nullptr);
}

}  // namespace

// Returns null when the search cannot start. The half-built object is destroyed on that path,
// which removes the utterance's working data. On success the caller owns the search, and dropping
// it early has the same effect.
template <typename JoinCost, typename Traits>
std::unique_ptr<PendingUnits> StartCommittingSearch(
    const TreeMap& config, const FastUnitSelectionVoice<Traits>* voice, bool diagnostics, int lag,
    std::function<bool(LinguisticItem*)> scorer, LinguisticUtterance* utterance,
    std::shared_ptr<const void> keep_alive) {
  auto search = std::make_unique<CommittingSearch<JoinCost, Traits>>(
      voice, &config, diagnostics, utterance, std::move(keep_alive));
  if (!search->Start(lag, std::move(scorer))) return nullptr;
  return search;
}

// Needed for callers in other source files that bring their own scorer, as the template is defined
// here.
template std::unique_ptr<PendingUnits> StartCommittingSearch<JoinCostD, DVoiceTraits>(
    const TreeMap&, const FastUnitSelectionVoice<DVoiceTraits>*, bool, int,
    std::function<bool(LinguisticItem*)>, LinguisticUtterance*, std::shared_ptr<const void>);
template std::unique_ptr<PendingUnits> StartCommittingSearch<JoinCostDI, DIVoiceTraits>(
    const TreeMap&, const FastUnitSelectionVoice<DIVoiceTraits>*, bool, int,
    std::function<bool(LinguisticItem*)>, LinguisticUtterance*, std::shared_ptr<const void>);

// A negative setting becomes 0, which SearchCommitsAsItGoes treats as off. The upper limit of 1 <<
// 20 (1048576) is applied in 64 bits, so the cast to int cannot overflow.
int CommitLag(const TreeMap& config) {
  const int64_t lag = config_values::Int(config, "search_commit_lag", kDefaultCommitLag);
  return lag < 0 ? 0 : static_cast<int>(std::min<int64_t>(lag, 1 << 20));
}

// True only when RunJoinCostSearch would reach its plain search and the lag is above 0. The mode
// tests repeat the ones made there, including the precedence of file_pruning, so a change to one
// must be made in the other. With an empty configuration and n_best 1, the default lag alone
// decides.
bool SearchCommitsAsItGoes(const TreeMap& config, unsigned n_best) {
  const TreeMap* npass = config_values::Map(config, "npass");
  const int64_t passes = npass == nullptr ? 1 : config_values::Int(*npass, "nr_passes", 1);
  const bool prune = config.contains("file_pruning")
                         ? config_values::Flag(config, "file_pruning", false)
                         : config_values::Flag(config, "unit_pruning", false);
  return CommitLag(config) > 0 && ClampNBest(n_best) == 1 && passes <= 1 &&
         !config_values::Flag(config, "dynamic_weighting", false) && !prune;
}

// Null can mean an unknown set, a voice of the wrong type or a search that failed to start; the
// first two are logged here.
std::unique_ptr<PendingUnits> StartCommittingSearch(const std::string& set, const TreeMap& config,
                                                    const UnitSelectionVoice& voice,
                                                    bool diagnostics, int lag,
                                                    LinguisticUtterance* utterance) {
  if (set == "D") return StartSet<JoinCostD, DVoiceTraits>(config, voice, diagnostics, lag, utterance);
  if (set == "DI") {
    return StartSet<JoinCostDI, DIVoiceTraits>(config, voice, diagnostics, lag, utterance);
  }
  SONEL_ERROR("Unknown cost function set '%s'", set.c_str());
  return nullptr;
}

// Runs the search to its end before returning. The set name must match exactly, including case; an
// unknown one is logged and gives false without touching the utterance.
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
