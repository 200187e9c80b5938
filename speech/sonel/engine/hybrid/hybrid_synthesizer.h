// speech::sonel::HybridSynthesizer (registered "unit_selection"): the
// engine-core synthesizer. It holds up to two voices, an HMM voice and a
// unit-selection voice with the composite audio file of its recordings, and
// combines them as the voice configuration says:
//
//   synthesis_method  prosody_method   what runs
//   "hmm"             (none)           HMM synthesis
//   "hmm"             "copycat"        durations and F0 of a given reference
//                                      utterance and track, then HMM
//   "hmm"             "unit_selection" unit selection, its prosody onto the
//                                      HMM targets, then HMM ("Pimlo")
//   "unit_selection"  (none)           unit selection
//   "unit_selection"  "copycat"        the reference prosody, then selection
//   "unit_selection"  "hmm"            HMM synthesis, its prosody into the
//                                      unit targets, then selection
//                                      ("Vantok"; the HMM audio is dropped)
//
// Buffered HMM generation serves "hmm" and "embedded_hmm" (the latter has
// no whole synthesis: callers go straight to InitStreaming). Buffered unit
// selection (output->buffered; also Vantok's unit step) leaves its search
// in output->pending_units, committing units as the wave generation asks
// for them (join_cost_search.h), unless the search must see the whole
// sentence (SelectUnits); each item's target features and scores then go
// once its unit is committed. Vantok's HMM pass makes no waveform (its audio is dropped).
//
// Configuration keys: "synthesis_method" (required), "prosody_method"
// (default none), "hybrid_type" (default "none"; "tavrin" and "faldor" are
// refused), "unit_type" (required for copycat, Pimlo and Vantok),
// "copycat_type" (default "all"), "target_cost_method" and
// "cost_function_set" (required for unit selection), "n_best" (default 1),
// "spec_path_id", "waveform_coding" ("ulaw8" selects 8-bit mu-law unit
// audio).
//
// The unit-selection steps run through the installed
// UnitSelectionOperations (the library's own by default); without a
// unit-selection voice they fail with "Not a unit selection voice!". An
// utterance whose specifications are all silences (phone_defs.silence)
// fails unit selection: there is no unit to choose, and the voice's
// fallback would speak a vowel.
//
// Pimlo over diphones whose first specification carries the leading
// pause's label (english_hmm_labels.h) gives that pause a specification of
// its own, under the leading pause phoneme, with the first unit's left
// half as its duration (the first keeps its right half): the HMM voice then
// starts with the units' silence instead of the first phone's model.
//
// Ownership: the synthesizer deletes the voices and the composite audio
// whose own_* flag is true (the default); the pipeline's resource lends
// them with the flags false. The unit-audio reader made from the composite
// audio is always its own. Failures are ERROR lines of the engine-core
// logger and false, null or -1 results; a missing required key fails the
// call. Configured once, then only read: concurrent requests need their
// own outputs and states.
#ifndef SPEECH_SONEL_ENGINE_HYBRID_HYBRID_SYNTHESIZER_H_
#define SPEECH_SONEL_ENGINE_HYBRID_HYBRID_SYNTHESIZER_H_

#include <string>

#include "speech/sonel/engine/hmm/core/hmm_voice.h"
#include "speech/sonel/engine/synthesizer/synthesizer.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"
#include "speech/sonel/engine/unit_selection/core/unit_selection_voice.h"

namespace speech {
namespace sonel {

class HybridSynthesizer : public Synthesizer {
 public:
  HybridSynthesizer();
  ~HybridSynthesizer() override;

  // ---- Synthesizer ----
  // WordIdsToUtterance, then Synthesize with "n_best" (default 1).
  bool WordIdsToUnits(SynthesisOutput* output) const override;
  // For HMM synthesis the wave Synthesize already made (whole_wave_made) is
  // kept; without it the voice synthesizes the utterance.
  bool UnitsToWaveWhole(SynthesisOutput* output) const override;
  SynthesisState* InitStreaming(SynthesisOutput* output) const override;
  unsigned int UnitsToWaveStreamed(SynthesisOutput* output, short* samples,
                                   unsigned int capacity, SynthesisState* state) const override;
  bool GenerateOutputInfo(const SynthesisOutput* output,
                          tts::output_info::Utterance* info) const override;
  // `prosody_track` and `prosody_utterance` are the copycat reference; a
  // track makes the prosody method "copycat", which needs both.
  bool Synthesize(SynthesisOutput* output, int n_best, const Track* prosody_track,
                  const LinguisticUtterance* prosody_utterance) const override;
  int SamplingRate() const override;
  // The sections of a voice file, each after its voice header line: a
  // flexible (text) or memory-mapped unit-selection voice, or an HMM voice.
  // A flexible voice names its recordings through the composite audio, so
  // LoadCompositeAudioIndex (or set_caf) comes first. True at the end of
  // the file; false after "Unsupported voice type" for a line that is no
  // header (also a last one), or when a section does not load or its
  // voice refuses the configuration (Init).
  bool LoadVoice(tts::FileResource* file) override;
  // "CompositeAudioFile" and the optional "SecondaryVoiceFile" (an HMM
  // voice) of the project.
  bool LoadSpecializedData(const ProjectFile* project,
                           const FileResourceFactoryBase* file_factory,
                           const FileResourceFactoryBase* memory_factory,
                           bool use_memory_factory, ProjectResourceHolder* holder) override;

  // ---- The synthesis methods ----
  bool UnitSelection(SynthesisOutput* output, int n_best) const;
  bool Hmm(SynthesisOutput* output) const;
  bool Pimlo(SynthesisOutput* output, int n_best, bool skip_last) const;
  bool Vantok(SynthesisOutput* output, int n_best, bool skip_last) const;
  bool Tavrin(SynthesisOutput* output, const CompositeAudio* caf, int n_best) const;
  bool CopyCatProsody(LinguisticUtterance* utterance, const Track& track,
                      const LinguisticUtterance& prosody_utterance,
                      const std::string& unit_type) const;
  bool TransplantProsody(LinguisticUtterance* utterance, bool phone_units,
                         const std::string& copycat_type) const;

  // ---- Loading ----
  // With `read_header`, the voice header line first.
  bool LoadHmmVoice(tts::FileResource* file, bool read_header);
  bool LoadCompositeAudioIndex(tts::FileResource* file);

  // ---- Voices and ownership ----
  // Store the pointer (an owned earlier voice is deleted).
  void set_hmm_voice(const hmm::HmmVoice* voice);
  void set_usel_voice(const UnitSelectionVoice* voice);
  // Stores the composite audio and remakes the unit-audio reader from it.
  void set_caf(const CompositeAudio* caf);
  const hmm::HmmVoice* hmm_voice() const { return hmm_voice_; }
  const UnitSelectionVoice* usel_voice() const { return usel_voice_; }
  const CompositeAudio* caf() const { return caf_; }
  const AudioCollection* audio_collection() const { return audio_collection_; }
  bool own_hmm_voice() const { return own_hmm_voice_; }
  void set_own_hmm_voice(bool own) { own_hmm_voice_ = own; }
  bool own_usel_voice() const { return own_usel_voice_; }
  void set_own_usel_voice(bool own) { own_usel_voice_ = own; }
  bool own_caf() const { return own_caf_; }
  void set_own_caf(bool own) { own_caf_ = own; }
  void set_voice_path(const std::string& path) { voice_path_ = path; }

  // ---- Utterance helpers ----
  // The unit-selection voice's fast target features on (and off) the
  // utterance; nothing without that voice.
  LinguisticUtterance* FastifyUtterance(LinguisticUtterance* utterance) const;
  void FastifyUtterance(SynthesisOutput* output) const;
  void DefastifyUtterance(LinguisticUtterance* utterance) const;
  // Defastifies the output's utterance, then deletes the output.
  void DeleteSynthesisOutput(SynthesisOutput* output) const;
  // The unit-selection voice's Save, then the HMM voice's (results
  // ignored); true.
  bool SaveVoice(tts::FileResource* file) const;
  // The unit-selection voice's memory-mapped form, then the HMM voice.
  bool SaveMemoryMappedVoice(tts::FileResource* file) const;

 private:
  // The join-cost search of `cost_function_set`.
  bool RunSearch(const std::string& cost_function_set, int n_best,
                 LinguisticUtterance* utterance) const;
  // UnitSelection; with `streaming` (buffered generation) the search may
  // be left in output->pending_units to commit units as the wave
  // generation asks for them ("search_commit_lag" above 0, the plain
  // Viterbi search, one path, no alternatives, a Manhattan target cost).
  bool SelectUnits(SynthesisOutput* output, int n_best, bool streaming) const;
  bool MayCommitAsItGoes(const SynthesisOutput& output, int n_best) const;
  // The second search for words with an "alternative" choice.
  bool SearchAlternatives(const std::string& cost_function_set, SynthesisOutput* output) const;
  // The voice configuration the HMM voice's operations take.
  TreeMap* mutable_params() const;

  hmm::HmmVoice* hmm_voice_ = nullptr;
  UnitSelectionVoice* usel_voice_ = nullptr;
  const CompositeAudio* caf_ = nullptr;
  AudioCollection* audio_collection_ = nullptr;
  bool own_hmm_voice_ = true;
  bool own_usel_voice_ = true;
  bool own_caf_ = true;
  std::string voice_path_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HYBRID_HYBRID_SYNTHESIZER_H_
