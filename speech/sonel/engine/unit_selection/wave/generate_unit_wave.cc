/*
 * Builds speech by joining recorded units: each unit's tail is added onto the head of the next,
 * then gain, optional compression and 16-bit saturation give the output samples. GenerateWhole
 * fills a complete wave in one call, while GenerateBuffered fills a caller's buffer and can be
 * called repeatedly. Both run Prepare, then drive a ConcatenativeWaveSynthesizer with a loop in
 * which Advance must return true before each NextSample. Position, the current and next units, the
 * smoothing queue and the compressor live in a UnitSelectionSynthesisState, so a new synthesizer
 * can resume where the last one stopped. Errors during the loop only clear a flag, which callers
 * read through ok() afterwards.
 */
#include "speech/sonel/engine/unit_selection/wave/generate_unit_wave.h"

#include <algorithm>
#include <vector>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/wave_data.h"
#include "speech/sonel/engine/dsp/core/dynamic_range_compression.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/unit_selection/audio/audio_collection.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"
#include "speech/sonel/engine/unit_selection/dsp/process_unit_audio.h"
#include "speech/sonel/engine/unit_selection/dsp/voice_modification_interface.h"

namespace speech {
namespace sonel {
namespace {

// Returns 0 when there is no collection or resource, so callers can test for a positive rate
// instead of checking pointers.
int CollectionRate(const AudioCollection* collection) {
  if (collection == nullptr || collection->resource() == nullptr) return 0;
  return collection->resource()->sample_rate();
}

// A sample saturated to 16 bits.
int16_t Saturate(float x) {
  const float limit = DynamicRangeCompression::kFixedPointLimit;
  if (!(x > -limit)) return static_cast<int16_t>(-limit);  // NaN too
  if (x > limit) return static_cast<int16_t>(limit);
  // Both bounds are checked first because converting an out-of-range float to an integer is
  // undefined. The cast drops the fraction toward zero: 12.9 gives 12 and -12.9 gives -12.
  return static_cast<int16_t>(static_cast<int32_t>(x));
}

}  // namespace

std::string PathName(int path_index) { return "path_" + std::to_string(path_index); }

// ---- ConcatenativeWaveSynthesizer ----

ConcatenativeWaveSynthesizer::ConcatenativeWaveSynthesizer(const AudioCollection* collection,
                                                           const LinguisticAttributes* attributes,
                                                           const TreeMap* params,
                                                           const std::string& path)
    : attributes_(attributes), params_(params), path_(path), collection_(collection) {}

ConcatenativeWaveSynthesizer::~ConcatenativeWaveSynthesizer() = default;

// Ten milliseconds of context on each side of a unit, for joint smoothing only; at 16,000 Hz that
// is 160 samples.
int ConcatenativeWaveSynthesizer::ExtraSamples() const {
  return static_cast<int>(CollectionRate(collection_) * 0.01f);
}

// Runs once per synthesizer, but the units are loaded and the compressor set up only if the state
// has not started. On a resumed state both flag arguments are ignored and the copies kept in the
// state apply, which is why GenerateBuffered can pass false for them after its first call.
bool ConcatenativeWaveSynthesizer::Initialize(bool joint_smoothing, bool voice_modification,
                                              const LinguisticUtterance* utterance,
                                              UnitSelectionSynthesisState* state) {
  // The const is cast away because Advance later writes "mid" and "end" times into these items.
  first_ = utterance == nullptr
               ? nullptr
               : const_cast<LinguisticUtterance*>(utterance)->specifications()->head();
  ok_ = true;
  if (state == nullptr) {
    own_state_ = std::make_unique<UnitSelectionSynthesisState>();
    state = own_state_.get();
  }
  state_ = state;
  gain_ = 1.0f;
  // The gain is read again on each call, since it belongs to the synthesizer and not to the state.
  // A value that is neither INT nor FLOAT leaves it at 1.0.
  if (params_ != nullptr && params_->contains("output_gain")) {
    const Val* gain = params_->GetVal("output_gain");
    if (gain->type() == Val::INT) {
      gain_ = static_cast<float>(gain->int_value());
    } else if (gain->type() == Val::FLOAT) {
      gain_ = gain->float_value();
    }
  }
  // Must exist before the buffering below, which already processes the first two units through it.
  process_ = std::make_unique<ProcessUnitAudio>(params_, attributes_, utterance);
  if (state_->status() == SYNTHESIS_NOT_STARTED) {
    state_->joint_smoothing = joint_smoothing;
    state_->voice_modification = voice_modification;
    InitializeStateAndUnitBuffering();
    if (params_ != nullptr && params_->contains("dynamic_range_compression_type") &&
        params_->GetVal("dynamic_range_compression_type")->string_value() != nullptr) {
      const std::string& type = *params_->GetVal("dynamic_range_compression_type")->string_value();
      // A compressor that fails to start is logged but does not clear ok_, so synthesis goes on.
      if (!state_->drc.Initialize(type, gain_, static_cast<float>(CollectionRate(collection_)))) {
        SONEL_ERROR("failed to initialize dynamic range compressor. solution -> not using "
                    "compressor");
      }
    } else {
      state_->drc.Initialize("non", 0, 0);
    }
  }
  // units_emitted counts within one call, so the previous call's count is moved into the total
  // before it restarts.
  state_->units_total += state_->units_emitted;
  state_->units_emitted = 0;
  loaded_ = 0;
  return ok_;
}

// Returns a unit the caller owns, or null. A null item is the normal end of the utterance and
// leaves ok_ alone; a failed commit or read clears ok_, which lets callers tell the two apart.
UnitAudio* ConcatenativeWaveSynthesizer::LoadUnitAudio(int extra, LinguisticItem* item) {
  if (item == nullptr) return nullptr;
  auto unit = std::make_unique<UnitAudio>();
  std::string path = path_;
  // An item may name its own path, overriding the one for the whole utterance: a value of 2
  // selects "path_2".
  if (item->contains("nbest_use_path") && item->GetVal("nbest_use_path")->type() == Val::INT) {
    path = PathName(static_cast<int>(item->GetVal("nbest_use_path")->int_value()));
  }
  // The commit comes before SetSpec so that the specification is taken from the item as committed.
  if (pending_ != nullptr && !pending_->Commit(item)) {
    ok_ = false;
    return nullptr;
  }
  unit->SetSpec(item, path);
  if (extra > 0) {
    unit->leading_extra_samples.assign(extra, 0);
    unit->trailing_extra_samples.assign(extra, 0);
  }
  if (collection_ == nullptr || unit->specification == nullptr ||
      !collection_->ReadSamplesAndPitchmarks(unit.get(), &state_->wave_io)) {
    SONEL_ERROR("error occurred during loading unit audio");
    ok_ = false;
    return nullptr;
  }
  unit->sampling_rate = static_cast<float>(CollectionRate(collection_));
  unit->collection = collection_;
  ++loaded_;
  return unit.release();
}

// The result is deleted through current_unit or next_unit, while queue entries are deleted
// separately, so it must not be a pointer the queue still holds.
UnitAudio* ConcatenativeWaveSynthesizer::ProcessQueue() {
  bool command_ok = true;
  UnitAudio* unit =
      process_->ProcessUnitQueue(state_->voice_modification, state_->unprocessed_audio_queue,
                                 &command_ok);
  if (!command_ok) ok_ = false;
  return unit;
}

// The path without joint smoothing: no extra samples and no queue. If processing fails, the unit
// is still returned and owned by the caller, with ok_ cleared.
UnitAudio* ConcatenativeWaveSynthesizer::LoadSingle(LinguisticItem* item) {
  UnitAudio* unit = LoadUnitAudio(0, item);
  if (unit != nullptr && !process_->ProcessSingleUnit(state_->voice_modification, unit)) {
    ok_ = false;
  }
  return unit;
}

void ConcatenativeWaveSynthesizer::InitializeStateAndUnitBuffering() {
  const int extra = ExtraSamples();
  std::vector<UnitAudio*>& queue = state_->unprocessed_audio_queue;
  // Drops the oldest entry and appends one, so the length stays the same. The queue must not be
  // empty here, and null entries are fine.
  auto push = [&queue](UnitAudio* unit) {
    delete queue.front();
    queue.erase(queue.begin());
    queue.push_back(unit);
  };
  if (state_->joint_smoothing) {
    state_->ClearUnprocessedAudioQueue();
    LinguisticItem* u1 = first_;
    LinguisticItem* u2 = u1 == nullptr ? nullptr : u1->next();
    LinguisticItem* u3 = u2 == nullptr ? nullptr : u2->next();
    // With u1 and u2 pushed the queue is [_, u1, u2] and yields the current unit; pushing u3 makes
    // it [u1, u2, u3] and yields the next one. Each unit is thus processed with its neighbours on
    // both sides, and a null stands for a missing neighbour.
    push(LoadUnitAudio(extra, u1));
    push(LoadUnitAudio(extra, u2));
    state_->current_unit = ProcessQueue();
    push(LoadUnitAudio(extra, u3));
    state_->next_unit = ProcessQueue();
  } else {
    state_->current_unit = LoadSingle(first_);
    state_->next_unit = LoadSingle(first_ == nullptr ? nullptr : first_->next());
  }
  state_->set_status(SYNTHESIS_RUNNING);
  state_->position = 0;
  state_->total_samples = 0;
}

// Slides the three-unit window forward by one. Past the last item, or after a failed load, a null
// is pushed instead, so the units already queued can still be processed. Returns true only when a
// unit was loaded.
bool ConcatenativeWaveSynthesizer::InsertNextUnitToUnprocessedAudioQueue() {
  std::vector<UnitAudio*>& queue = state_->unprocessed_audio_queue;
  if (queue.size() != 3) {
    SONEL_ERROR("`unprocessed_audio_queue` has incorrect size %d (!= 3)",
                static_cast<int>(queue.size()));
    return false;
  }
  UnitAudio* last = queue.back();
  UnitAudio* next = nullptr;
  bool loaded = false;
  if (last != nullptr && last->specification_item != nullptr &&
      last->specification_item->next() != nullptr) {
    next = LoadUnitAudio(ExtraSamples(), last->specification_item->next());
    loaded = next != nullptr;
  }
  delete queue.front();
  queue.erase(queue.begin());
  queue.push_back(next);
  return loaded;
}

// Makes sure a unit covers the current position, and returns false once the utterance has ended.
// It moves on by at most one unit per call, so the next unit must reach beyond the position
// carried into it; otherwise NextSample clears ok_.
bool ConcatenativeWaveSynthesizer::Advance() {
  UnitAudio* current = state_->current_unit;
  if (current == nullptr) {
    // Nothing could be loaded: the utterance ends at once.
    Finalize();
    return false;
  }
  if (state_->position <= current->last_frame_end) return true;
  const float rate = static_cast<float>(CollectionRate(collection_));
  const int t = state_->total_samples;
  // Times are in seconds from the start of the utterance. With last_frame_end 1000,
  // mid_frame_centre 500 and 1001 samples produced, "mid" is 501 / rate and "end" is 1001 / rate.
  if (current->specification_item != nullptr && rate > 0) {
    current->specification_item->set(
        "mid", (t - current->last_frame_end + current->mid_frame_centre) / rate);
    current->specification_item->set("end", t / rate);
  }
  ++state_->units_emitted;
  if (state_->next_unit == nullptr) {
    Finalize();
    return false;
  }
  // The next unit's sample 0 lies on this unit's last_frame_centre. If that is 900 and the
  // position is 1001, the new position is 101, because samples 0 to 100 were already mixed in by
  // NextSample.
  state_->position -= current->last_frame_centre;
  delete current;
  state_->current_unit = state_->next_unit;
  state_->next_unit = nullptr;
  if (state_->joint_smoothing) {
    InsertNextUnitToUnprocessedAudioQueue();
    state_->next_unit = ProcessQueue();
  } else {
    LinguisticItem* item = state_->current_unit->specification_item;
    state_->next_unit = LoadSingle(item == nullptr ? nullptr : item->next());
  }
  return true;
}

// Adds the two overlapping units without weighting, so any fade must already be in their samples.
// A position outside the current unit yields a zero sample and clears ok_, while the counters
// still move on.
int16_t ConcatenativeWaveSynthesizer::NextSample() {
  const UnitAudio* c = state_->current_unit;
  const UnitAudio* n = state_->next_unit;
  const int p = state_->position;
  int32_t s = 0;
  if (c == nullptr || p < 0 || p >= static_cast<int>(c->samples.size()) ||
      p > c->last_frame_end) {
    ok_ = false;
  } else {
    // The sum is kept in 32 bits until the gain is applied: 20000 + 15000 = 35000 would not fit in
    // 16 bits, yet with a gain of 0.5 it becomes 17500.
    s = c->samples[p];
    const int q = p - c->last_frame_centre;
    if (q >= 0 && n != nullptr && q < static_cast<int>(n->samples.size())) s += n->samples[q];
  }
  ++state_->position;
  ++state_->total_samples;
  float x = static_cast<float>(s) * gain_;
  const int mode = state_->drc.mode();
  if (mode == 2 || mode == 3) x = state_->drc.Compress(x);
  return Saturate(x);
}

// Frees the units held by the state. The pointers are set to null because a caller's state
// outlives this synthesizer and must not keep dangling ones.
bool ConcatenativeWaveSynthesizer::Finalize() {
  state_->ClearUnprocessedAudioQueue();
  state_->set_status(SYNTHESIS_FINISHED);
  delete state_->current_unit;
  state_->current_unit = nullptr;
  delete state_->next_unit;
  state_->next_unit = nullptr;
  ++state_->units_emitted;
  return true;
}

// ---- GenerateUnitWave ----

GenerateUnitWave::GenerateUnitWave(const TreeMap* config, const AudioCollection* collection,
                                   const LinguisticAttributes* attributes, WaveCodingType coding)
    : config_(config), collection_(collection), attributes_(attributes), coding_(coding) {}

GenerateUnitWave::~GenerateUnitWave() = default;

// Must run before the synthesizer's Initialize, which reads gain and compression type from the
// sentence controls. Voice defaults are copied in only where the utterance has no value of its
// own, and they stay there for later buffered calls. config_ must not be null.
void GenerateUnitWave::Prepare(const std::string& path, LinguisticUtterance* utterance,
                               bool* voice_modification, bool* joint_smoothing) const {
  voicemod::VoiceModificationInterface voicemod;
  *voice_modification = voicemod.CheckAndInitialize(collection_, path, *config_, utterance);
  *joint_smoothing = voicemod.CheckAndInitializeJointSmoothing(*config_, utterance);
  TreeMap* controls = utterance->mutable_sentence_controls();
  for (const char* key : {"output_gain", "dynamic_range_compression_type"}) {
    if (config_->contains(key) && !controls->contains(key)) {
      controls->set_val(key, new Val(*config_->GetVal(key)));
    }
  }
}

// Stops at the first segment not known to be silence. A missing parent, name or attribute table
// counts as speech, so doubtful input is synthesized; an empty utterance has none.
bool UtteranceHasSpeech(const LinguisticUtterance& utterance,
                        const LinguisticAttributes* attributes) {
  for (const LinguisticItem* spec = utterance.specifications()->head(); spec != nullptr;
       spec = spec->next()) {
    const LinguisticItem* phoneme = spec->parent();
    std::string name;
    if (phoneme == nullptr || !phoneme->contains("name") || !phoneme->GetString("name", &name) ||
        attributes == nullptr || !attributes->InList(name, "silence", false)) {
      return true;
    }
  }
  return false;
}

bool GenerateUnitWave::GenerateWhole(SynthesisOutput* output) const {
  if (output == nullptr || output->utterance == nullptr || config_ == nullptr) {
    SONEL_ERROR("Unit wave generation needs an utterance and a voice configuration");
    return false;
  }
  const int rate = CollectionRate(collection_);
  if (rate <= 0) {
    SONEL_ERROR("Invalid composite audio!");
    return false;
  }
  // The old wave and track are replaced before any synthesis, so after a later failure the output
  // holds new objects and not stale results.
  delete output->wave;
  output->wave = new Wave;
  delete output->track;
  output->track = new Track;
  if (!UtteranceHasSpeech(*output->utterance, attributes_)) {
    // Silence alone succeeds with a wave of zero samples that still carries the sample rate.
    WaveData empty;
    empty.Set(0, rate, nullptr);
    output->wave->copy_data(empty);
    return true;
  }
  // All pending units are committed up front, so this synthesizer is given none to commit one by
  // one.
  if (output->pending_units != nullptr && !output->pending_units->CommitAll()) return false;
  // Starts with room for three seconds and grows by one: at 16,000 Hz, 56,000 samples need one
  // growth from 48,000 to 64,000, and the final resize trims the rest.
  std::vector<int16_t> samples(3 * rate, 0);
  const std::string path = PathName(output->path_index);
  bool voice_modification = false, joint_smoothing = false;
  Prepare(path, output->utterance, &voice_modification, &joint_smoothing);
  ConcatenativeWaveSynthesizer synthesizer(collection_, attributes_,
                                           &output->utterance->sentence_controls(), path);
  if (!synthesizer.Initialize(joint_smoothing, voice_modification, output->utterance, nullptr)) {
    SONEL_ERROR("error occurred during the initialization of the concatenative wave synthesizer");
    return false;
  }
  size_t i = 0;
  while (synthesizer.Advance()) {
    if (i >= samples.size()) samples.resize(samples.size() + rate, 0);
    samples[i++] = synthesizer.NextSample();
    // A cancelled request stops the wave every 4,096 samples, without an
    // ERROR line.
    if (i % 4096 == 0 && mirel::Cancelled()) return false;
  }
  samples.resize(i);
  // The loop also ends when a unit fails to load, so only ok() separates a complete wave from a
  // cut one.
  if (!synthesizer.ok()) {
    SONEL_ERROR("Unit wave generation failed");
    return false;
  }
  WaveData data;
  data.Set(static_cast<int>(samples.size()), rate, samples.data());
  output->wave->copy_data(data);
  return true;
}

// Returns the number of samples written. Zero can mean finished or failed, so the caller must look
// at the state's status. With a size of 4096, a wave of 10,000 samples comes back as 4096, 4096
// and 1808. One of exactly 8192 needs a third call, which returns 0 and marks the state finished.
int GenerateUnitWave::GenerateBuffered(SynthesisOutput* output, int16_t* buffer, unsigned size,
                                       SynthesisState* base_state) const {
  auto* state = dynamic_cast<UnitSelectionSynthesisState*>(base_state);
  if (state == nullptr) {
    SONEL_ERROR("Buffered unit wave generation needs a unit-selection state");
    if (base_state != nullptr) base_state->set_status(SYNTHESIS_FAILED);
    return 0;
  }
  if (state->failed() || state->finished()) return 0;
  if (output == nullptr || output->utterance == nullptr || config_ == nullptr ||
      CollectionRate(collection_) <= 0) {
    SONEL_ERROR("Unit wave generation needs an utterance, a voice configuration and audio");
    state->set_status(SYNTHESIS_FAILED);
    return 0;
  }
  PendingUnits* pending = output->pending_units.get();
  if (!UtteranceHasSpeech(*output->utterance, attributes_)) {
    if (pending != nullptr && !pending->CommitAll()) {
      state->set_status(SYNTHESIS_FAILED);
      return 0;
    }
    state->set_status(SYNTHESIS_FINISHED);
    return 0;
  }
  const std::string path = PathName(output->path_index);
  bool voice_modification = false, joint_smoothing = false;
  if (state->status() == SYNTHESIS_NOT_STARTED) {
    // Voice modification is prepared from the utterance as a whole, so all units are committed
    // first when it may apply. Otherwise they are committed one at a time as they are loaded.
    if (pending != nullptr &&
        voicemod::VoiceModificationInterface::MayModify(*config_, *output->utterance) &&
        !pending->CommitAll()) {
      state->set_status(SYNTHESIS_FAILED);
      return 0;
    }
    Prepare(path, output->utterance, &voice_modification, &joint_smoothing);
  }
  // Samples past the returned count therefore read as silence.
  std::fill(buffer, buffer + size, 0);
  ConcatenativeWaveSynthesizer synthesizer(collection_, attributes_,
                                           &output->utterance->sentence_controls(), path);
  // Has to come before Initialize, which already loads the first units on a fresh state.
  synthesizer.set_pending_units(pending);
  if (!synthesizer.Initialize(joint_smoothing, voice_modification, output->utterance, state)) {
    SONEL_ERROR(
        "error occurred during the initialization of the streamed concatenative wave synthesizer");
    state->set_status(SYNTHESIS_FAILED);
    return 0;
  }
  unsigned i = 0;
  while (i < size && synthesizer.Advance()) buffer[i++] = synthesizer.NextSample();
  // A failure discards the whole call's count, even if some samples were written, and overrides a
  // finished status that Advance may have set.
  if (!synthesizer.ok()) {
    SONEL_ERROR("Unit wave generation failed");
    state->set_status(SYNTHESIS_FAILED);
    return 0;
  }
  return static_cast<int>(i);
}

}  // namespace sonel
}  // namespace speech
