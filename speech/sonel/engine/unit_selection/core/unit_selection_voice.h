// speech::sonel::UnitSelectionVoice: what the hybrid synthesizer and the
// resources use of a unit-selection voice (the catalogue of base types,
// models and recorded units that the unit search chooses from);
// UnitSelectionSynthesisState: the state of one streamed unit-selection
// synthesis, kept between buffers.
//
// The concrete voices (the flexible build-time voice and the memory-mapped
// synthesis voices of the cost-function sets) derive from the voice class;
// a voice is configured once and then only read.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_UNIT_SELECTION_VOICE_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_UNIT_SELECTION_VOICE_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/dsp/core/dynamic_range_compression.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"
#include "speech/sonel/libs/io/wave_io.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class LinguisticUtterance;
class TreeMap;

class UnitSelectionVoice {
 public:
  UnitSelectionVoice() = default;
  explicit UnitSelectionVoice(voiceinfo::Type type) : voice_type_(type) {}
  virtual ~UnitSelectionVoice();
  UnitSelectionVoice(const UnitSelectionVoice&) = delete;
  UnitSelectionVoice& operator=(const UnitSelectionVoice&) = delete;

  // The voice file in the streamed (tagged text) or memory-mapped form.
  virtual bool Save(tts::FileResource* file) const = 0;
  virtual bool SaveMemoryMapped(tts::FileResource* file) const = 0;
  virtual bool LoadStreamed(tts::FileResource* file) = 0;
  virtual bool LoadMemoryMapped(tts::FileResource* file) = 0;
  // "unit_type" "diphone" sets the diphone flag (never cleared); then the
  // voice's own attributes from `config`.
  virtual bool Initialize(const TreeMap& config);
  // Configures a loaded voice; after a failure init_error() says why.
  virtual bool Init(const TreeMap& config, const LinguisticAttributes& attributes) = 0;
  // Builds this (empty) voice from the loaded flexible voice `flexible`:
  // the synthesis voices convert its records, the flexible voice copies
  // them. False after an ERROR line when `flexible` is no flexible voice
  // or a record does not convert. Init follows, as after a load.
  virtual bool FromFlexible(const UnitSelectionVoice* flexible) = 0;
  // The ids of the units cut from recording `file_index`, in order; empty
  // after "Data not present in voice" when it has none.
  virtual std::vector<int> GetUnitsInFile(unsigned file_index) const = 0;
  // Attaches the voice's compact target features to every specification
  // of the utterance, and takes them away again.
  virtual bool FastifyUtterance(LinguisticUtterance* utterance,
                                const LinguisticAttributes* attributes) const = 0;
  virtual void DefastifyUtterance(LinguisticUtterance* utterance) const = 0;
  // One record or count of the voice as a TreeMap's text: kind 0 base
  // type `row` ("name", "id", "meta_model_id", "model_list"), 1 model
  // `row` ("model_id", "first_unit_id", "num_unit_ids", "base_type_id",
  // for the synthesis voices "desc" with its features), 2 unit `row` (its
  // item features), 3 "numbasetypes", 4 "nummodels", 5 "numunits", 6
  // "units" of recording `row`; lists are ids each followed by a blank.
  // Another kind, or a row past its table (an ERROR line), gives the empty
  // map. This base holds no records: the empty map.
  virtual std::string GetDebugString(int kind, unsigned row) const;

  // ASCII for the flexible build-time voice, memory mapped for the
  // synthesis voices.
  voiceinfo::Type voice_type() const { return voice_type_; }
  void set_voice_type(voiceinfo::Type type) { voice_type_ = type; }
  bool IsFlexible() const { return voice_type_ == voiceinfo::ASCII; }
  bool diphone() const { return diphone_; }
  void set_diphone(bool diphone) { diphone_ = diphone; }
  // The voice's own attributes, built by Initialize.
  const LinguisticAttributes& attributes() const { return attributes_; }
  // Why the last Init failed, in the words of its ERROR line (a missing
  // join or target function, say); empty after one that succeeded or gave
  // no reason.
  const std::string& init_error() const { return init_error_; }

 protected:
  void set_init_error(const std::string& reason) { init_error_ = reason; }

 private:
  voiceinfo::Type voice_type_ = voiceinfo::UNKNOWN;
  bool diphone_ = false;
  LinguisticAttributes attributes_;
  std::string init_error_;
};

// What buffered unit-selection wave generation keeps between buffers; the
// wave generation fills it in. The state owns every unit it holds (the
// current and next unit and the queued ones): Clear and the destructor free
// them, so a cleared state never leaks what it forgets.
class UnitSelectionSynthesisState : public SynthesisState {
 public:
  UnitSelectionSynthesisState() = default;
  ~UnitSelectionSynthesisState() override;

  // Frees the units, empties the queue; stage 0, counters 0, joint
  // smoothing off. The voice-modification flag stays.
  void Clear();
  // With joint smoothing only: frees the queued units and leaves three
  // empty slots.
  void ClearUnprocessedAudioQueue();

  std::vector<UnitAudio*> unprocessed_audio_queue;
  bool joint_smoothing = false;
  bool voice_modification = false;
  WaveIO wave_io;
  DynamicRangeCompression drc;  // clip only
  UnitAudio* current_unit = nullptr;
  UnitAudio* next_unit = nullptr;
  int total_samples = 0;
  int position = 0;
  int units_emitted = 0;
  int units_total = 0;

 private:
  void FreeQueue();
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_CORE_UNIT_SELECTION_VOICE_H_
