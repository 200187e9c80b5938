// The unit-selection steps of the library: the voice factory, the composite
// audio reader, the Manhattan target cost and join-cost search of sets D and
// DI, and unit wave generation.
#include "speech/sonel/engine/hybrid/unit_selection_operations.h"

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hybrid/voice_factory.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"
#include "speech/sonel/engine/unit_selection/cost_functions/manhattan_target_cost.h"
#include "speech/sonel/engine/unit_selection/search/join_cost_search.h"
#include "speech/sonel/engine/unit_selection/wave/generate_unit_wave.h"
#include "speech/sonel/libs/io/wave_coding_type.h"

namespace speech {
namespace sonel {
namespace {

// A request's own diagnostics flag (the sentence control "diag"), or the
// configuration's.
bool Diagnostics(const TreeMap& config, const LinguisticUtterance& utterance) {
  // The request's controls are read before the configuration, so a false in the request overrides
  // a true in the configuration. An entry that is not a bool is passed over, and the next map
  // decides.
  for (const TreeMap* map : {&utterance.sentence_controls(), &config}) {
    if (map->contains("diag") && map->GetVal("diag")->type() == Val::BOOL) {
      return map->GetVal("diag")->bool_value();
    }
  }
  return false;
}

UnitSelectionVoice* ManufactureVoice(const TreeMap& config, bool for_synthesis) {
  return VoiceFactory::Manufacture(config, for_synthesis);
}

CompositeAudio* NewCompositeAudio() { return new CompositeAudio; }

bool TargetCost(const std::string& set, const UnitSelectionVoice& voice, const TreeMap& config,
                LinguisticUtterance* utterance) {
  // The table's signature carries no diagnostics argument, so the flag is worked out on each call
  // from this utterance and the configuration.
  return RunManhattanTargetCost(set, voice, config, Diagnostics(config, *utterance), utterance);
}

bool Search(const std::string& set, const TreeMap& config, const UnitSelectionVoice& voice,
            unsigned n_best, LinguisticUtterance* utterance) {
  return RunJoinCostSearch(set, config, voice, n_best, Diagnostics(config, *utterance),
                           utterance);
}

std::shared_ptr<PendingUnits> StartCommitting(const std::string& set, const TreeMap& config,
                                              const UnitSelectionVoice& voice,
                                              LinguisticUtterance* utterance) {
  // Null here is an answer, not a failure: no ERROR line is logged, and the sentence is to be
  // searched whole instead.
  if (!SearchCommitsAsItGoes(config, 1)) return nullptr;
  return StartCommittingSearch(set, config, voice, Diagnostics(config, *utterance),
                               CommitLag(config), utterance);
}

bool Whole(const TreeMap& config, const AudioCollection* collection,
           const LinguisticAttributes* attributes, int coding, SynthesisOutput* output) {
  // The cast does not check its argument, so the caller must pass a value of WaveCodingType, as
  // BufferedWaveCoding does.
  return GenerateUnitWave(&config, collection, attributes, static_cast<WaveCodingType>(coding))
      .GenerateWhole(output);
}

unsigned int Buffered(const TreeMap& config, const AudioCollection* collection,
                      const LinguisticAttributes* attributes, int coding, SynthesisOutput* output,
                      short* samples, unsigned int capacity, SynthesisState* state) {
  // The generator is a temporary that is gone after this statement. Whatever one call must hand to
  // the next therefore has to live in the output or the state, and the caller passes the same ones
  // again.
  const int written =
      GenerateUnitWave(&config, collection, attributes, static_cast<WaveCodingType>(coding))
          .GenerateBuffered(output, samples, capacity, state);
  // The table returns an unsigned count, where a plain cast would turn -1 into 4294967295 samples
  // with a 32-bit int. A caller thus sees 0 both for an error and for no samples.
  return written < 0 ? 0 : static_cast<unsigned int>(written);
}

}  // namespace

int BufferedWaveCoding(const TreeMap& config) {
  if (!config.contains("waveform_coding")) return kWaveCodingLinear16;
  const std::string* coding = config.GetVal("waveform_coding")->string_value();
  // The null test covers an entry that yields no string. The comparison is exact, so "ULAW8" gives
  // linear coding.
  return coding != nullptr && *coding == "ulaw8" ? kWaveCodingUlaw8 : kWaveCodingLinear16;
}

const UnitSelectionOperations* LibraryUnitSelectionOperations() {
  // Built once, on the first call, and kept until the program ends, so the pointer can stay
  // installed. An operation not assigned here would stay null, and UnitSelectionOperation would
  // report it as not available.
  static const UnitSelectionOperations operations = [] {
    UnitSelectionOperations o;
    o.manufacture_voice = &ManufactureVoice;
    o.new_composite_audio = &NewCompositeAudio;
    o.manhattan_target_cost = &TargetCost;
    o.join_cost_search = &Search;
    o.start_committing_search = &StartCommitting;
    o.generate_whole = &Whole;
    o.generate_buffered = &Buffered;
    return o;
  }();
  return &operations;
}

}  // namespace sonel
}  // namespace speech
