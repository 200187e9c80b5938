// speech::sonel::UnitSelectionOperations: the unit-selection steps that the
// hybrid synthesizer drives (voice and composite-audio making, target
// costs, the join-cost search, unit wave generation) as one table. The
// library's own table (unit_selection_operations.cc: the voice factory,
// the composite audio reader, RunManhattanTargetCost, RunJoinCostSearch and
// GenerateUnitWave) is installed from the start; tests may install their
// own. With the table removed (null) every unit-selection step of the
// synthesizer fails with an ERROR line.
//
// Cost-function sets are named as in the voice configuration
// ("cost_function_set": "D" or "DI"); an operation given a set it does not
// know fails. Every operation writes its results into the utterance (item
// features) or the output and returns false after an ERROR line.
#ifndef SPEECH_SONEL_ENGINE_HYBRID_UNIT_SELECTION_OPERATIONS_H_
#define SPEECH_SONEL_ENGINE_HYBRID_UNIT_SELECTION_OPERATIONS_H_

#include <memory>
#include <string>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"

namespace speech {
namespace sonel {

class AudioCollection;
class CompositeAudio;
class LinguisticAttributes;
class LinguisticUtterance;
class TreeMap;
class UnitSelectionVoice;

struct UnitSelectionOperations {
  // A new voice for `config` (owned by the caller): the flexible voice
  // when `for_synthesis` is false, else the synthesis voice of the
  // configured cost-function set; null when the configuration names none.
  UnitSelectionVoice* (*manufacture_voice)(const TreeMap& config, bool for_synthesis) = nullptr;
  // A new, empty composite audio file (owned by the caller).
  CompositeAudio* (*new_composite_audio)() = nullptr;
  // The Manhattan target cost of `cost_function_set` over the fastified
  // utterance: ranked model and unit scores on every specification.
  bool (*manhattan_target_cost)(const std::string& cost_function_set,
                                const UnitSelectionVoice& voice, const TreeMap& config,
                                LinguisticUtterance* utterance) = nullptr;
  // The join-cost search of `cost_function_set`: writes "path_0" ...
  // "path_<n_best - 1>" into the specifications.
  bool (*join_cost_search)(const std::string& cost_function_set, const TreeMap& config,
                           const UnitSelectionVoice& voice, unsigned n_best,
                           LinguisticUtterance* utterance) = nullptr;
  // Buffered generation: the same search started so that it commits units
  // as the wave generation asks for them (join_cost_search.h), the target
  // cost computed item by item; null when the configuration wants the
  // whole sentence searched first ("search_commit_lag" 0) or asks for a
  // search that does not commit as it goes. A table without it searches
  // whole.
  std::shared_ptr<PendingUnits> (*start_committing_search)(const std::string& cost_function_set,
                                                           const TreeMap& config,
                                                           const UnitSelectionVoice& voice,
                                                           LinguisticUtterance* utterance) =
      nullptr;
  // The whole waveform of the selected path (output->path_index) into
  // output->wave, and the buffered form of the same; `coding` is the
  // waveform coding of the unit audio (0 none, 2 8-bit mu-law).
  bool (*generate_whole)(const TreeMap& config, const AudioCollection* collection,
                         const LinguisticAttributes* attributes, int coding,
                         SynthesisOutput* output) = nullptr;
  unsigned int (*generate_buffered)(const TreeMap& config, const AudioCollection* collection,
                                    const LinguisticAttributes* attributes, int coding,
                                    SynthesisOutput* output, short* samples,
                                    unsigned int capacity, SynthesisState* state) = nullptr;
};

// Installs `operations` (which must outlive its use; null removes it) and
// returns the table installed before.
const UnitSelectionOperations* SetUnitSelectionOperations(
    const UnitSelectionOperations* operations);
// The installed table, or null.
const UnitSelectionOperations* GetUnitSelectionOperations();
// The library's table (never null).
const UnitSelectionOperations* LibraryUnitSelectionOperations();

// The installed operation `op`, or null after the ERROR line "Unit selection
// <what> is not available".
template <typename Op>
Op UnitSelectionOperation(Op UnitSelectionOperations::*op, const char* what) {
  const UnitSelectionOperations* operations = GetUnitSelectionOperations();
  if (operations == nullptr || operations->*op == nullptr) {
    SONEL_ERROR("Unit selection %s is not available", what);
    return nullptr;
  }
  return operations->*op;
}

// The coding that buffered wave generation passes for the unit audio: 2
// (8-bit mu-law) when the voice configuration's "waveform_coding" is
// "ulaw8", any other value or none 0. Whole generation always passes 0.
int BufferedWaveCoding(const TreeMap& config);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HYBRID_UNIT_SELECTION_OPERATIONS_H_
