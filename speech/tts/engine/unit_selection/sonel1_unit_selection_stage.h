// speech::tts::Sonel1UnitSelectionStage<Traits>: what the target-cost and
// join-cost stages share. Each takes a Sonel1ControllerEvent and passes on
// a copy that shares its utterance, changed in place.
//
// Init (ResourceReferenceParams): the TreeMapConfigResource named by
// treemap_config_ref and the Sonel1UnitSelectionVoiceResource named by
// sonel1_usel_voice_ref (a failed lookup's Res is returned unchanged); a
// voice of another cost-function set than the stage's fails with
// TTS_INITIALIZATION_ERROR "<name>: the voice is not a unit-selection voice
// of set <set>". A session asking for diagnostics (generate_diagnostics)
// turns them on for this stage's requests only: the shared configuration
// is never written. A buffered session whose configuration runs the plain
// Viterbi search with a lag ("search_commit_lag", join_cost_search.h)
// commits units as it goes: the target-cost stage then leaves each item's
// scoring to the search, and the join-cost stage leaves the search to the
// wave generation (sonel1_controller_event.h).
#ifndef SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_UNIT_SELECTION_STAGE_H_
#define SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_UNIT_SELECTION_STAGE_H_

#include <string>

#include "base/res.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/sonel/engine/unit_selection/cost_functions/config_values.h"
#include "speech/sonel/engine/unit_selection/cost_functions/unit_selection_voices.h"
#include "speech/sonel/engine/unit_selection/search/join_cost_search.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/pipeline/resources/sonel/sonel1_unit_selection_voice_resource.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"
#include "speech/tts/engine/pipeline/sonel/sonel1_controller_event.h"

namespace speech {
namespace tts {

template <typename Traits>
class Sonel1UnitSelectionStage
    : public ProtoInputStream<Sonel1ControllerEvent, Sonel1ControllerEvent> {
 public:
  Res Init(const mirel::Params& params) override {
    const ResourceReferenceParams& references = params.GetExtension(ResourceReferenceParams::id);
    Res res = this->resource_manager()->template Get<TreeMapConfigResource>(
        references.treemap_config_ref(), &config_);
    if (!res.ok()) return res;
    const Sonel1UnitSelectionVoiceResource* resource = nullptr;
    res = this->resource_manager()->template Get<Sonel1UnitSelectionVoiceResource>(
        references.sonel1_usel_voice_ref(), &resource);
    if (!res.ok()) return res;
    voice_ = dynamic_cast<const sonel::FastUnitSelectionVoice<Traits>*>(resource->voice());
    if (voice_ == nullptr) {
      const std::string message =
          name() + ": the voice is not a unit-selection voice of set " + SetName();
      LOG(ERROR) << message;
      return Res(speech::TTS_INITIALIZATION_ERROR, message);
    }
    const sonel::TreeMap& map = config_->tree_map();
    const SessionParams& session = params.GetExtension(SessionParams::id);
    diagnostics_ = session.generate_diagnostics() ||
                   (map.contains("diag") && map.GetVal("diag")->bool_value());
    commits_as_it_goes_ =
        session.buffered_mode() &&
        sonel::SearchCommitsAsItGoes(
            map, sonel::ClampNBest(sonel::config_values::Int(map, "n_best", 1)));
    return Res(0);
  }

 protected:
  static std::string SetName() {
    return std::is_same<Traits, sonel::DVoiceTraits>::value ? "D" : "DI";
  }
  const sonel::TreeMap& config() const { return config_->tree_map(); }
  const sonel::LinguisticAttributes& attributes() const { return config_->linguistic_attributes(); }
  const sonel::FastUnitSelectionVoice<Traits>* voice() const { return voice_; }
  bool diagnostics() const { return diagnostics_; }
  bool commits_as_it_goes() const { return commits_as_it_goes_; }

 private:
  const TreeMapConfigResource* config_ = nullptr;
  const sonel::FastUnitSelectionVoice<Traits>* voice_ = nullptr;
  bool diagnostics_ = false;
  bool commits_as_it_goes_ = false;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_UNIT_SELECTION_STAGE_H_
