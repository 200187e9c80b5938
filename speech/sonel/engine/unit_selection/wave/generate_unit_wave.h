// speech::sonel::GenerateUnitWave: the selected units of an engine-core
// utterance (the "path_<n>" sub-map the search wrote into every
// specification item; an item's int "nbest_use_path" picks its own path)
// become one 16-bit waveform, whole (GenerateWhole) or a caller-sized
// buffer at a time (GenerateBuffered, the progress kept in a
// UnitSelectionSynthesisState). ConcatenativeWaveSynthesizer does the work:
// it reads each unit from the audio collection, has ProcessUnitAudio smooth,
// modify and taper it, overlap-adds the last pitch period of a unit with
// the start of the next, applies "output_gain" and the
// "dynamic_range_compression_type" compressor, and writes the unit's output
// "mid" and "end" (seconds) into its specification item.
//
// A search that is still committing units (output->pending_units) is asked
// for each item's unit before the item is read; when voice modification may
// apply (it reads every unit at the start), or for whole generation, the
// whole path is committed first.
//
// Overlap-add sums in 32 bits and every output sample saturates at
// +-32767, after the compressor too. A unit whose audio cannot be read
// fails the synthesis ("error occurred during loading unit audio"): whole
// generation returns false and a buffered state becomes SYNTHESIS_FAILED;
// no short wave is reported as success.
//
// One generator serves many utterances (it is only read); a synthesizer and
// a state serve one utterance on one thread.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_WAVE_GENERATE_UNIT_WAVE_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_WAVE_GENERATE_UNIT_WAVE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/sonel/engine/unit_selection/core/unit_selection_voice.h"
#include "speech/sonel/libs/io/wave_coding_type.h"

namespace speech {
namespace sonel {

class AudioCollection;
class LinguisticAttributes;
class LinguisticItem;
class LinguisticUtterance;
class ProcessUnitAudio;
class TreeMap;
class UnitAudio;

class ConcatenativeWaveSynthesizer {
 public:
  // Keeps the pointers (not owned); `params` is the utterance's parameter
  // map, `path` the default path name ("path_0").
  ConcatenativeWaveSynthesizer(const AudioCollection* collection,
                               const LinguisticAttributes* attributes, const TreeMap* params,
                               const std::string& path);
  ~ConcatenativeWaveSynthesizer();
  ConcatenativeWaveSynthesizer(const ConcatenativeWaveSynthesizer&) = delete;
  ConcatenativeWaveSynthesizer& operator=(const ConcatenativeWaveSynthesizer&) = delete;

  // With `state` null a state of its own. At stage 0 the flags are stored,
  // the first two units loaded and processed and the compressor set up;
  // false when a unit could not be read.
  bool Initialize(bool joint_smoothing, bool voice_modification,
                  const LinguisticUtterance* utterance, UnitSelectionSynthesisState* state);
  // True while a sample follows; moves to the next unit when the current
  // one is used up.
  bool Advance();
  int16_t NextSample();
  // False after a unit could not be read or processed.
  bool ok() const { return ok_; }
  // A search still running: each item's unit is asked of it before the
  // item is read (not owned; null: every unit is chosen).
  void set_pending_units(PendingUnits* pending) { pending_ = pending; }

 private:
  UnitAudio* LoadUnitAudio(int extra, LinguisticItem* item);
  bool InsertNextUnitToUnprocessedAudioQueue();
  void InitializeStateAndUnitBuffering();
  // The processed copy of the queue's middle unit, or null.
  UnitAudio* ProcessQueue();
  // The unit of `item` without extras, processed alone; null for no item.
  UnitAudio* LoadSingle(LinguisticItem* item);
  bool Finalize();
  int ExtraSamples() const;

  const LinguisticAttributes* attributes_;
  const TreeMap* params_;
  UnitSelectionSynthesisState* state_ = nullptr;
  std::unique_ptr<UnitSelectionSynthesisState> own_state_;
  std::unique_ptr<ProcessUnitAudio> process_;
  std::string path_;
  LinguisticItem* first_ = nullptr;
  const AudioCollection* collection_;
  float gain_ = 1.0f;
  PendingUnits* pending_ = nullptr;
  int loaded_ = 0;
  bool ok_ = true;
};

// Whether some specification's phoneme is no silence of the attributes'
// "silence" list (a specification without a named phoneme counts as
// speech). An utterance without speech (a request of punctuation or symbols
// only) has nothing to say: unit wave generation makes an empty wave of it
// whatever units were chosen (a search over pauses alone falls back to a
// vowel's units).
bool UtteranceHasSpeech(const LinguisticUtterance& utterance,
                        const LinguisticAttributes* attributes);

class GenerateUnitWave {
 public:
  // Keeps the pointers (not owned).
  GenerateUnitWave(const TreeMap* config, const AudioCollection* collection,
                   const LinguisticAttributes* attributes, WaveCodingType coding);
  ~GenerateUnitWave();

  // A new Wave (and an empty Track) in the output; false on failure, and
  // when the request is cancelled (mirel::Cancelled) before the end.
  bool GenerateWhole(SynthesisOutput* output) const;
  // Samples written into `buffer` (at most `size`); 0 when finished or
  // failed (the state then says which).
  int GenerateBuffered(SynthesisOutput* output, int16_t* buffer, unsigned size,
                       SynthesisState* state) const;

 private:
  // Voice modification and joint smoothing decided over the utterance, and
  // the voice's "output_gain" and "dynamic_range_compression_type" copied
  // into the utterance's map unless it has its own.
  void Prepare(const std::string& path, LinguisticUtterance* utterance, bool* voice_modification,
               bool* joint_smoothing) const;

  const TreeMap* config_;
  const AudioCollection* collection_;
  const LinguisticAttributes* attributes_;
  WaveCodingType coding_;  // of the unit audio; stored only
};

// "path_<n>".
std::string PathName(int path_index);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_WAVE_GENERATE_UNIT_WAVE_H_
