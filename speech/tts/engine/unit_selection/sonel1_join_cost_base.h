// speech::tts::Sonel1JoinCostBase<JoinCost, Traits>: the unit-selection
// search of a set on the engine-core utterance of each event, after a
// target-cost stage: the search the voice configuration chooses
// (join_cost_search.h; "n_best", default 1, clamped to 1 ... kMaxNBest)
// writes "path_0" (and further paths) on every specification, then the
// voice's working data ("fast_mf", the scores) is removed. Parameters and
// diagnostics: sonel1_unit_selection_stage.h.
//
// A buffered request that commits as it goes (sonel1_unit_selection_stage.h)
// gets its search started and handed on in the event, an item's working
// data removed once its unit is committed; an item scorer the target-cost stage
// left is called for every item first when the search does not commit as
// it goes.
//
// A read fails with TTS_RUNTIME_ERROR "<name>: Failed to process proto!"
// after an ERROR line when the search writes no path (the working data is
// removed all the same); an empty specification stream passes unchanged.
#ifndef SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_JOIN_COST_BASE_H_
#define SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_JOIN_COST_BASE_H_

#include <memory>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/unit_selection/cost_functions/config_values.h"
#include "speech/sonel/engine/unit_selection/search/join_cost_search.h"
#include "speech/tts/engine/unit_selection/sonel1_unit_selection_stage.h"

namespace speech {
namespace tts {

template <typename JoinCost, typename Traits>
class Sonel1JoinCostBase : public Sonel1UnitSelectionStage<Traits> {
 public:
  Sonel1ControllerEvent* ModifyProto(const Sonel1ControllerEvent& event) const override {
    auto out = std::make_unique<Sonel1ControllerEvent>(event);
    sonel::LinguisticUtterance* utterance = out->utterance().get();
    if (utterance->specifications()->head() == nullptr) return out.release();
    if (this->commits_as_it_goes()) {
      std::shared_ptr<sonel::PendingUnits> pending(sonel::StartCommittingSearch<JoinCost, Traits>(
          this->config(), this->voice(), this->diagnostics(), sonel::CommitLag(this->config()),
          event.item_scorer(), utterance, out->utterance()));
      out->set_item_scorer(nullptr);
      if (pending == nullptr) {
        this->voice()->DefastifyUtterance(utterance);
        LOG(ERROR) << this->name() << ": the unit selection search did not start";
        return nullptr;
      }
      out->set_pending_units(std::move(pending));
      return out.release();
    }
    bool ok = true;
    if (event.item_scorer()) {
      for (sonel::LinguisticItem* item = utterance->specifications()->head();
           item != nullptr && ok; item = item->next()) {
        ok = event.item_scorer()(item);
      }
      out->set_item_scorer(nullptr);
    }
    const unsigned n_best =
        sonel::ClampNBest(sonel::config_values::Int(this->config(), "n_best", 1));
    ok = ok && sonel::RunJoinCostSearch<JoinCost, Traits>(this->config(), this->voice(), n_best,
                                                           this->diagnostics(), utterance);
    this->voice()->DefastifyUtterance(utterance);
    if (!ok) {
      if (!mirel::Cancelled()) {
        LOG(ERROR) << this->name() << ": the unit selection search found no path";
      }
      return nullptr;
    }
    return out.release();
  }
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_JOIN_COST_BASE_H_
