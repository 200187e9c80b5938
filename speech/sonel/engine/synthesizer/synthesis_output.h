// speech::sonel::SynthesisOutput: everything one utterance carries through
// an engine-core synthesizer (its linguistic utterance, the generated wave,
// the parameter tracks, the request's user lexicon and voice transform);
// speech::sonel::SynthesisState: the state of one buffered generation,
// which each synthesizer extends with its own data.
//
// A SynthesisOutput owns everything it points to. Code that lends it an
// utterance must set `utterance` back to null before the output dies.
#ifndef SPEECH_SONEL_ENGINE_SYNTHESIZER_SYNTHESIS_OUTPUT_H_
#define SPEECH_SONEL_ENGINE_SYNTHESIZER_SYNTHESIS_OUTPUT_H_

#include <memory>

#include "speech/sonel/engine/phonology/lexicon/combined_lexicon.h"

namespace speech {
namespace sonel {

class LinguisticItem;
class LinguisticUtterance;
class SpeechMorphingTransform;
class Track;
class Wave;

// A unit search that is still running while buffered wave generation plays
// the units it has committed: the generator asks for each item's unit
// before it reads the item's path. When the search ends, or is destroyed
// unfinished (a cancelled request), it leaves the utterance as a finished
// search would (its working data removed).
class PendingUnits {
 public:
  virtual ~PendingUnits() = default;
  // Searches on until `item` has its unit (an item the search does not
  // cover has it); false after an ERROR line when the search failed.
  virtual bool Commit(const LinguisticItem* item) = 0;
  // The rest of the path; false without an ERROR line when the request
  // is cancelled.
  virtual bool CommitAll() = 0;
};

struct SynthesisOutput {
  SynthesisOutput() = default;
  // Deletes the pending search, the wave, both tracks, the utterance and
  // the transform, in that order.
  ~SynthesisOutput();
  SynthesisOutput(const SynthesisOutput&) = delete;
  SynthesisOutput& operator=(const SynthesisOutput&) = delete;

  LinguisticUtterance* utterance = nullptr;
  Wave* wave = nullptr;
  // Parameter trajectories the synthesizer fills.
  Track* track = nullptr;
  Track* second_track = nullptr;
  // Set by the synthesizer: a parametric pass was made.
  bool parametric = false;
  // Set by the synthesizer: the unit-selection path used.
  int path_index = 0;
  // Set by the synthesizer when its unit step already made the whole wave
  // (HMM synthesis), so that whole-wave generation keeps it instead of
  // synthesizing the utterance a second time.
  bool whole_wave_made = false;
  // Set by the caller before Synthesize when the wave will come from
  // InitStreaming: the HMM roads then stop before their whole-wave pass
  // (the buffered state synthesizes the same utterance itself).
  bool buffered = false;
  // Set in buffered mode when the unit search commits units as the wave
  // generation asks for them (by the synthesizer, or handed on by the
  // join-cost stage); null when every unit was chosen first.
  std::shared_ptr<PendingUnits> pending_units;
  // Set by the caller before HMM synthesis when it keeps only the
  // predicted durations and F0 (Vantok's targets): no waveform is made
  // (the wave stays empty).
  bool prosody_only = false;
  // The request's own words, consulted before the voice's lexicon.
  CombinedLexicon user_lexicon;
  SpeechMorphingTransform* transform = nullptr;
};

// The progress of a buffered generation. Callers test only FAILED and
// FINISHED; any other value means more samples follow.
enum SynthesisStatus : int {
  SYNTHESIS_NOT_STARTED = 0,
  SYNTHESIS_RUNNING = 1,
  SYNTHESIS_FAILED = 2,
  SYNTHESIS_FINISHED = 3,
};

class SynthesisState {
 public:
  SynthesisState() = default;
  virtual ~SynthesisState() = default;
  SynthesisState(const SynthesisState&) = delete;
  SynthesisState& operator=(const SynthesisState&) = delete;

  SynthesisStatus status() const { return status_; }
  void set_status(SynthesisStatus status) { status_ = status; }
  bool failed() const { return status_ == SYNTHESIS_FAILED; }
  bool finished() const { return status_ == SYNTHESIS_FINISHED; }

 private:
  SynthesisStatus status_ = SYNTHESIS_NOT_STARTED;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_SYNTHESIZER_SYNTHESIS_OUTPUT_H_
