/*
 * Makes audio events from pairs of a controller event and a linguistic utterance, using a wave
 * generator chosen in Init by the kind of voice. In whole mode one Read generates the full wave.
 * In buffered mode the first Read keeps the utterance, the output and the state, and later Reads
 * make one chunk each until the last clears all three. The utterance belongs to the pair, so
 * output_ holds it only while the generator or the event maker needs it.
 */
#include "speech/tts/engine/pipeline/sonel/sonel1_wave_gen_stream.h"

#include <string>
#include <utility>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/tree_map.h"

namespace speech {
namespace tts {
namespace {

constexpr char kFileIdKey[] = "path_0.filename_id";

// Lends `utterance` to `output` for one call and takes it back.
class LentUtterance {
 public:
  // Both pointers are borrowed and must outlive this object. The destructor puts back null and not
  // an earlier value, so the output must have no utterance of its own when one is lent.
  LentUtterance(sonel::LinguisticUtterance* utterance, sonel::SynthesisOutput* output)
      : output_(output) {
    output_->utterance = utterance;
  }
  // Runs on every way out of the scope, so the output is never left pointing at an utterance that
  // the shared pointer may free.
  ~LentUtterance() { output_->utterance = nullptr; }
  // A copy's destructor would clear the pointer while the first lender was still in use.
  LentUtterance(const LentUtterance&) = delete;
  LentUtterance& operator=(const LentUtterance&) = delete;

 private:
  sonel::SynthesisOutput* output_;
};

}  // namespace

Sonel1WaveGenStream::~Sonel1WaveGenStream() = default;

Res Sonel1WaveGenStream::Init(const mirel::Params& params) {
  const Sonel1WaveGenResourceParams& references =
      params.GetExtension(Sonel1WaveGenResourceParams::id);
  Res res = resource_manager()->Get<TreeMapConfigResource>(references.treemap_config_ref(),
                                                           &config_);
  if (!res.ok()) return res;
  // The presence of an HMM voice reference alone decides the kind; without one the voice is taken
  // as "unit_selection". A kind for which no creator is found fails Init by name.
  const std::string kind = references.has_hmm_voice_ref() ? "hmm" : "unit_selection";
  const WaveGenVoiceCreator* creator = FindWaveGenVoiceCreator(kind);
  if (creator == nullptr) {
    const std::string message = name() + ": no wave generator for '" + kind + "' voices";
    LOG(ERROR) << message;
    return Res(TTS_INITIALIZATION_ERROR, message);
  }
  // The voice is made in a local and moved into voice_ only on success, so a failed creator leaves
  // the member as it was.
  std::unique_ptr<WaveGenVoice> voice;
  res = (*creator)(*resource_manager(), references, *config_, &voice);
  if (!res.ok()) return res;
  voice_ = std::move(voice);
  const SessionParams& session = params.GetExtension(SessionParams::id);
  res = events_.Init(name(), session);
  if (!res.ok()) return res;
  VLOG(2) << "Session params: " << session.DebugString();
  return Res(0);
}

Res Sonel1WaveGenStream::Read(std::shared_ptr<const mirel::Object>* out) {
  // A set state_ means that an utterance is still being spoken, so the source is not read until
  // its last chunk is out.
  if (events_.buffered_mode() && state_ != nullptr) return SynthesizeBuffered(output_.get(), out);
  if (source() == nullptr) return NotConnected();
  std::shared_ptr<const mirel::Object> object;
  Res res = source()->Read(&object);
  if (res.code() < 0) return res;
  const auto* input = dynamic_cast<const mirel::MessageObject<Sonel1ControllerEvent>*>(object.get());
  if (input == nullptr) {
    return internal::UnexpectedInput(name(), StageTypeName<Sonel1ControllerEvent>::Get());
  }
  const Sonel1ControllerEvent& pair = input->message();
  // The id comes from the linguistic utterance and not from the event's message. It is set before
  // any event is made.
  events_.set_utterance_id(pair.utterance()->runtime_id());
  output_ = std::make_unique<sonel::SynthesisOutput>();
  if (!events_.buffered_mode()) {
    {
      // The inner scope matters: the lender's destructor writes to the output, so it must run
      // before output_ is reset below.
      LentUtterance lent(pair.utterance().get(), output_.get());
      res = SynthesizeNonBuffered(*pair.event(), output_.get(), out);
    }
    output_.reset();
    return res;
  }
  // Buffered generation goes on over several Reads, while the pair is gone after this one. Holding
  // the shared pointer keeps the utterance alive in between.
  linguistic_utterance_ = pair.utterance();
  // Handed over before InitializeBuffered, so that InitBuffer already finds the pending units in
  // the output.
  output_->pending_units = pair.pending_units();
  return InitializeBuffered(*pair.event(), output_.get(), out);
}

Res Sonel1WaveGenStream::SynthesizeNonBuffered(const TtsControllerEvent& event,
                                               sonel::SynthesisOutput* output,
                                               std::shared_ptr<const mirel::Object>* out) {
  if (!voice_->generator().Generate(output)) {
    return Res(TTS_RUNTIME_ERROR, "Error while generating waveform");
  }
  std::unique_ptr<TtsControllerEvent> result;
  // Reads the utterance through the output, so the caller's loan must still be in force here.
  Res res = events_.MakeFinishedEvent(event.utterance(), *output->utterance, output->wave, &result);
  if (!res.ok()) return res;
  // The names are added before Emit, while the message can still be changed; afterwards it is a
  // const object in the caller's hands. Without diagnostics there would be no file index to look
  // up.
  if (events_.copy_diagnostics()) AddFilenames(result->mutable_utterance());
  SynthesisEvents::Emit(std::move(result), out);
  return Res(0);
}

Res Sonel1WaveGenStream::InitializeBuffered(const TtsControllerEvent& event,
                                            sonel::SynthesisOutput* output,
                                            std::shared_ptr<const mirel::Object>* out) {
  {
    LentUtterance lent(linguistic_utterance_.get(), output);
    // The loan covers only this call. StartBuffered below takes the utterance from
    // linguistic_utterance_ and not from the output.
    state_.reset(voice_->generator().InitBuffer(output));
  }
  if (state_ == nullptr) return Res(TTS_RUNTIME_ERROR, "Failed to initialize buffered synthesis");
  std::unique_ptr<TtsControllerEvent> result;
  Res res = events_.StartBuffered(event.utterance(), *linguistic_utterance_, &result);
  if (!res.ok()) return res;
  SynthesisEvents::Emit(std::move(result), out);
  return Res(0);
}

Res Sonel1WaveGenStream::SynthesizeBuffered(sonel::SynthesisOutput* output,
                                            std::shared_ptr<const mirel::Object>* out) {
  const sonel::WaveGen& generator = voice_->generator();
  sonel::SynthesisState* state = state_.get();
  std::unique_ptr<TtsControllerEvent> event;
  bool finished = false;
  Res res;
  {
    // Lent anew for each chunk and held across NextChunk, because the generator is called from
    // inside it and works on the output.
    LentUtterance lent(linguistic_utterance_.get(), output);
    res = events_.NextChunk(
        *linguistic_utterance_, SampleRate(), state,
        [&generator, output, state](short* samples, unsigned int capacity) {
          return generator.GenerateBuffer(output, samples, capacity, state);
        },
        &event, &finished);
  }
  if (!res.ok()) return res;
  SynthesisEvents::Emit(std::move(event), out);
  if (finished) {
    // The state goes before the output and the utterance it was generating from.
    state_.reset();
    output_.reset();
    linguistic_utterance_.reset();
  }
  return Res(0);
}

// Any negative rate, or a stage without a voice, gives -1 and a log line. A rate of 0 is passed on
// unlogged.
int Sonel1WaveGenStream::SampleRate() const {
  const int rate = voice_ == nullptr ? -1 : voice_->SampleRate();
  if (rate < 0) LOG(ERROR) << "Failed to get sample rate. Invalid composite audio!";
  return rate < 0 ? -1 : rate;
}

// Names the recorded file behind each specification that has diagnostics. A specification with a
// missing key, a wrong type or an index out of range is skipped, and the others still get their
// names.
void Sonel1WaveGenStream::AddFilenames(sonel::UtteranceP* message) const {
  for (sonel::Specification& specification : *message->mutable_specifications()) {
    if (!specification.has_sonel1_diagnostics()) continue;
    sonel::TreeMap features;
    sonel::TreeMap::StringToTreeMap(specification.sonel1_diagnostics(), &features, nullptr);
    if (!features.dot_contains(kFileIdKey)) continue;
    const sonel::Val* value = features.dot_val(kFileIdKey);
    if (value->type() != sonel::Val::INT) {
      LOG(ERROR) << "Expected Val \"" << kFileIdKey << "\" to be of type TYPE_INT";
      continue;
    }
    // Voices without recorded audio have no files to name.
    if (!voice_->HasFileList()) continue;
    // The index is the low 16 bits of the value: 65538, which is 0x10002, gives 2. The mask also
    // rules out a negative index, so only the upper bound needs a check.
    const int index = static_cast<int>(value->int_value() & 0xFFFF);
    // With 5 files the indices 0 to 4 pass and 5 is logged and skipped.
    if (index >= voice_->FileCount()) {
      LOG(ERROR) << "Audio file index " << index << " is outside the " << voice_->FileCount()
                 << " files of the voice";
      continue;
    }
    specification.set_filename(voice_->FileName(index));
  }
}

REGISTER_CLASS(Sonel1WaveGenStream);

}  // namespace tts
}  // namespace speech
