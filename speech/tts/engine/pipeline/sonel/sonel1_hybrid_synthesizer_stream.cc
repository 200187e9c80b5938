/*
 * Turns pronunciation events into audio events with the voice's synthesizer. Init must succeed
 * first, as it fetches the configuration, synthesizer and phonology that Read uses. Read pulls one
 * event from the source, builds its linguistic utterance in output_, then either makes the whole
 * wave in the same call or starts buffered generation. While state_ is set, later Reads leave the
 * source alone and draw the next chunk from output_ and state_. The last chunk clears both, so the
 * Read after it takes a new utterance.
 */
#include "speech/tts/engine/pipeline/sonel/sonel1_hybrid_synthesizer_stream.h"

#include <string>
#include <utility>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/ling_arch/linguistic_builder.h"
#include "speech/sonel/engine/text_normalizer/tarvel/utterance_converter.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"

namespace speech {
namespace tts {
namespace {

// A failed synthesis step: the request's cancel when it was cancelled (the
// synthesizer's long steps stop on it), else `message`.
Res Failure(const char* message) {
  // The cancel is looked at only once a step has failed, so a step that still succeeds after a
  // cancel keeps its result and the request goes on to the next step.
  if (mirel::Cancelled()) return Res(mirel::STREAM_CANCELED);
  return Res(TTS_RUNTIME_ERROR, message);
}

// The string value of `key` in `map`, or null.
const std::string* StringOf(const sonel::TreeMap& map, const std::string& key) {
  // Callers take null as "not set": without "unit_type" no diphones are selected, without
  // "prosody_method" an HMM voice skips the search, and without "synthesis_method" buffered
  // synthesis cannot start.
  if (!map.contains(key)) return nullptr;
  return map.GetVal(key)->string_value();
}

}  // namespace

Sonel1HybridSynthesizerStream::~Sonel1HybridSynthesizerStream() = default;

// The first lookup that fails ends Init with that lookup's result, leaving the later members
// unset. The resources are held as plain pointers that this stage does not delete.
Res Sonel1HybridSynthesizerStream::Init(const mirel::Params& params) {
  const ResourceReferenceParams& references = params.GetExtension(ResourceReferenceParams::id);
  Res res = resource_manager()->Get<TreeMapConfigResource>(references.treemap_config_ref(),
                                                           &config_);
  if (!res.ok()) return res;
  res = resource_manager()->Get<Sonel1HybridSynthesizerResource>(
      references.sonel1_hybrid_synth_ref(), &synthesizer_resource_);
  if (!res.ok()) return res;
  res = resource_manager()->Get<Phonology>(references.phonology_ref(), &phonology_);
  if (!res.ok()) return res;
  const SessionParams& session = params.GetExtension(SessionParams::id);
  // The session is checked here for whole mode too: an audio_buffer_size below 1 fails Init even
  // when no chunks will be made.
  res = events_.Init(name(), session);
  if (!res.ok()) return res;
  VLOG(2) << "Session params: " << session.DebugString();
  return Res(0);
}

Res Sonel1HybridSynthesizerStream::Read(std::shared_ptr<const mirel::Object>* out) {
  // This test comes before the source is read. Otherwise a new event would replace output_ while
  // state_ was still generating from it.
  if (events_.buffered_mode() && state_ != nullptr) return SynthesizeBuffered(output_.get(), out);
  if (source() == nullptr) return NotConnected();
  std::shared_ptr<const mirel::Object> object;
  Res res = source()->Read(&object);
  if (res.code() < 0) return res;
  // The cast also gives null for an empty object pointer, so a source that succeeds without an
  // object ends in the same error as one that sends the wrong type.
  const auto* input = dynamic_cast<const mirel::MessageObject<TtsControllerEvent>*>(object.get());
  if (input == nullptr) {
    return internal::UnexpectedInput(name(), TtsControllerEvent::descriptor()->full_name());
  }
  const TtsControllerEvent& event = input->message();
  // Only a pronunciation event brings an utterance to speak.
  if (event.event_type() != TTS_EVENT_PRONUNCIATIONS_READY) {
    const std::string message = name() + ": expected a TTS_EVENT_PRONUNCIATIONS_READY event, got " +
                                TtsControllerEventType_Name(event.event_type());
    LOG(ERROR) << message;
    return Res(mirel::UNEXPECTED_INPUT, message);
  }
  output_ = std::make_unique<sonel::SynthesisOutput>();
  res = PrepareUtterance(event.utterance(), output_.get());
  if (!res.ok()) return res;
  // The id is set before any event is made, because a buffered chunk without timing or diagnostics
  // carries nothing else of the utterance. A failed preparation leaves the earlier id in place.
  events_.set_utterance_id(event.utterance().id());
  if (!events_.buffered_mode()) {
    res = SynthesizeNonBuffered(event.utterance(), output_.get(), out);
    // In whole mode nothing outlives the call, so the utterance and its wave are dropped after
    // success and failure alike.
    output_.reset();
    return res;
  }
  return InitializeBuffered(event.utterance(), output_.get(), out);
}

Res Sonel1HybridSynthesizerStream::PrepareUtterance(const sonel::UtteranceP& message,
                                                    sonel::SynthesisOutput* output) const {
  VLOG(2) << "Setting up the utterance ...";
  auto* utterance = new sonel::LinguisticUtterance;
  // The utterance is attached before it is converted, so the early returns below leave it
  // reachable through output and not only through this local pointer.
  output->utterance = utterance;
  const std::string* unit_type = StringOf(config_->tree_map(), "unit_type");
  const bool diphone = unit_type != nullptr && *unit_type == "diphone";
  const bool use_builder = synthesizer_resource_->params().use_linguistic_builder();
  const bool converted = use_builder ? sonel::Convert(diphone, message, utterance)
                                     : sonel::Convert(message, *phonology_, false, true, utterance);
  if (!converted) return Res(TTS_RUNTIME_ERROR, "Failed to convert sonel2 to sonel1 utterance");
  // Diagnostics are asked for per request: the synthesizer reads them from
  // this utterance, never from the shared voice configuration.
  if (events_.copy_diagnostics()) {
    auto* diag = new sonel::Val;
    diag->SetBool(true);
    utterance->mutable_sentence_controls()->set_val("diag", diag);
  }
  // Specifications are filled after "diag" is set, so this step already sees the request's
  // control. Without the builder the direct conversion above is the whole preparation.
  if (use_builder) {
    const sonel::LinguisticBuilder builder(config_->tree_map(), config_->linguistic_attributes());
    if (!synthesizer_resource_->synthesizer()->SpecificationsToUtterance(builder, output)) {
      return Res(TTS_RUNTIME_ERROR, "Failed to fill specifications");
    }
  }
  return Res(0);
}

Res Sonel1HybridSynthesizerStream::Synthesize(sonel::SynthesisOutput* output) const {
  int n_best = 1;
  const sonel::TreeMap& map = config_->tree_map();
  // The type is checked before the value is read. With n_best 3 the search gets 3; a missing key
  // or one of another type quietly gives 1. An integer is passed on as it is, zero and negatives
  // included.
  if (map.contains("n_best") && map.GetVal("n_best")->type() == sonel::Val::INT) {
    n_best = static_cast<int>(map.GetVal("n_best")->int_value());
  }
  if (!synthesizer_resource_->synthesizer()->Synthesize(output, n_best, nullptr, nullptr)) {
    return Failure("Failed to run synthesis");
  }
  return Res(0);
}

Res Sonel1HybridSynthesizerStream::SynthesizeNonBuffered(
    const sonel::UtteranceP& message, sonel::SynthesisOutput* output,
    std::shared_ptr<const mirel::Object>* out) {
  VLOG(2) << "Synthesizing (whole) ...";
  // The search runs here whatever "synthesis_method" says, unlike in buffered mode, and it must
  // come before UnitsToWaveWhole, which works on the same output.
  Res res = Synthesize(output);
  if (!res.ok()) return res;
  VLOG(2) << "Generating waveform ...";
  if (!synthesizer_resource_->synthesizer()->UnitsToWaveWhole(output)) {
    return Failure("Failed to generate audio");
  }
  std::unique_ptr<TtsControllerEvent> event;
  res = events_.MakeFinishedEvent(message, *output->utterance, output->wave, &event);
  if (!res.ok()) return res;
  SynthesisEvents::Emit(std::move(event), out);
  return Res(0);
}

Res Sonel1HybridSynthesizerStream::InitializeBuffered(const sonel::UtteranceP& message,
                                                      sonel::SynthesisOutput* output,
                                                      std::shared_ptr<const mirel::Object>* out) {
  VLOG(2) << "Initializing buffered synthesis ...";
  const std::string* method = StringOf(config_->tree_map(), "synthesis_method");
  if (method == nullptr) {
    LOG(ERROR) << "Feature 'synthesis_method' not defined!";
    return Res(TTS_RUNTIME_ERROR, "Feature 'synthesis_method' not defined!");
  }
  // HMM generation needs no unit search, unless the units' prosody drives
  // it (prosody method "unit_selection"): then the search and the
  // transplant run first, as in whole mode.
  const std::string* prosody = StringOf(config_->tree_map(), "prosody_method");
  // For example, "hmm" with prosody "unit_selection" gives true and searches, while "hmm" with
  // "none" or with no prosody method gives false. "embedded_hmm" gives false with any prosody
  // method.
  const bool units_drive_hmm = *method == "hmm" && prosody != nullptr &&
                               *prosody == "unit_selection";
  if ((*method != "embedded_hmm" && *method != "hmm") || units_drive_hmm) {
    // Set before the search, so that the synthesizer knows while searching that the audio will be
    // made in chunks.
    output->buffered = true;
    Res res = Synthesize(output);
    if (!res.ok()) return res;
  }
  state_.reset(synthesizer_resource_->synthesizer()->InitStreaming(output));
  if (state_ == nullptr) return Failure("Failed to initialize buffered synthesis");
  std::unique_ptr<TtsControllerEvent> event;
  // The Read that starts an utterance returns this opening event, which has no audio. The first
  // samples come with the next Read.
  Res res = events_.StartBuffered(message, *output->utterance, &event);
  if (!res.ok()) return res;
  SynthesisEvents::Emit(std::move(event), out);
  return Res(0);
}

Res Sonel1HybridSynthesizerStream::SynthesizeBuffered(sonel::SynthesisOutput* output,
                                                      std::shared_ptr<const mirel::Object>* out) {
  const sonel::Synthesizer* synthesizer = synthesizer_resource_->synthesizer();
  sonel::SynthesisState* state = state_.get();
  std::unique_ptr<TtsControllerEvent> event;
  bool finished = false;
  // NextChunk decides how many samples to ask for and builds the event; the callback only fills
  // the buffer it is handed. The captured raw pointers are good for this call, since output_ and
  // state_ are released only after it.
  Res res = events_.NextChunk(
      *output->utterance, synthesizer->SamplingRate(), state,
      [synthesizer, output, state](short* samples, unsigned int capacity) {
        return synthesizer->UnitsToWaveStreamed(output, samples, capacity, state);
      },
      &event, &finished);
  if (!res.ok()) return mirel::Cancelled() ? Res(mirel::STREAM_CANCELED) : res;
  SynthesisEvents::Emit(std::move(event), out);
  if (finished) {
    // The state was made from the output, so it is released first. Clearing it is also what sends
    // the next Read back to the source.
    state_.reset();
    output_.reset();
  }
  return Res(0);
}

// Registration lets a pipeline definition create the stage by giving this name as its classname.
REGISTER_CLASS(Sonel1HybridSynthesizerStream);

}  // namespace tts
}  // namespace speech
