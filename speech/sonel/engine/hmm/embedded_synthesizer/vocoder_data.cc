/*
 * Turns per-frame pdfs into 16-bit samples, one frame at a time: F0 first, then excitation, then
 * the filter, which reads the excitation back from the state's context. The F0, aperiodicity and
 * cepstral streams sit in that context and each trails its input by a fixed lag, so each is primed
 * once and then fed one entry per step. Positions are kept apart: F0 counts voiced frames, the
 * mixed excitations count their own frames, and the filter takes the caller's frame number. Frames
 * must therefore be requested in order, without gaps or repeats, or the streams drift apart.
 */
#include "speech/sonel/engine/hmm/embedded_synthesizer/vocoder_data.h"

#include <algorithm>
#include <cmath>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/core/hmm_voice.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/embedded_hmm_synthesis_state.h"
#include "speech/sonel/engine/hmm/parameter_generator/rls_parameter_generator.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace embedded {
namespace {

constexpr int kExcitationAperiodic = 0;
constexpr int kExcitationCosine = 1;
constexpr int kExcitationPlainPulse = 3;

// The same range is spelled out as case labels in the three switches on excitation_type_ below, so
// a change here has to be made there too.
bool IsCorvane(int type) { return type >= 5 && type <= 7; }

}  // namespace

// With a delay of 2 and windows reaching 1 frame ahead the lag is 3: the output for frame t
// appears once entry t + 3 has gone in.
int StreamLag(const RlsMlParameterStream& stream) {
  return stream.delay + stream.windows->max_offset();
}

namespace {

// Shared body of the two AdvanceStream overloads. Pdfs may be any container with size() and
// indexable entries that have empty() and that UpdateInput accepts.
template <typename Pdfs>
bool AdvanceStreamOf(const SynthParams& params, const Pdfs& pdfs, size_t index,
                     bool gv_on_first_dimension, const BitVector* voiced,
                     RlsMlParameterStream* stream) {
  if (index < pdfs.size() && !pdfs[index].empty()) {
    // A rejected entry returns before the generator runs, so no frame is generated for it.
    if (!stream->UpdateInput(pdfs[index])) return false;
  } else {
    // Zero precision gives the frame no weight as an observation. This lets the last frames of an
    // utterance, whose look-ahead lies past the final pdf, still be generated.
    std::fill(stream->input_means.begin(), stream->input_means.end(), 0.0f);
    std::fill(stream->input_precisions.begin(), stream->input_precisions.end(), 0.0f);
  }
  // The generator is a temporary, so what the recursion carries from frame to frame is held in the
  // stream.
  RlsMlParameterGenerator(params).GenerateOneFrame(stream, params.use_gv, gv_on_first_dimension,
                                                   voiced);
  return true;
}

template <typename Pdfs>
bool PrimeStreamOf(const SynthParams& params, const Pdfs& pdfs, bool gv_on_first_dimension,
                   const BitVector* voiced, RlsMlParameterStream* stream) {
  // The bound is inclusive: a lag of 3 takes entries 0 to 3, four rounds, and callers read only
  // the output left by the last. The next entry to feed is then lag + 1. An utterance with fewer
  // entries still primes, the missing ones counting as no observation.
  for (int i = 0; i <= StreamLag(*stream); ++i) {
    if (!AdvanceStreamOf(params, pdfs, static_cast<size_t>(i), gv_on_first_dimension, voiced,
                         stream)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool AdvanceStream(const SynthParams& params, const std::vector<std::vector<OneDimPdf>>& pdfs,
                   size_t index, bool gv_on_first_dimension, const BitVector* voiced,
                   RlsMlParameterStream* stream) {
  return AdvanceStreamOf(params, pdfs, index, gv_on_first_dimension, voiced, stream);
}

bool AdvanceStream(const SynthParams& params, const hmm::embedded::FramePdfs& pdfs, size_t index,
                   bool gv_on_first_dimension, const BitVector* voiced,
                   RlsMlParameterStream* stream) {
  return AdvanceStreamOf(params, pdfs, index, gv_on_first_dimension, voiced, stream);
}

bool PrimeStream(const SynthParams& params, const std::vector<std::vector<OneDimPdf>>& pdfs,
                 bool gv_on_first_dimension, const BitVector* voiced,
                 RlsMlParameterStream* stream) {
  return PrimeStreamOf(params, pdfs, gv_on_first_dimension, voiced, stream);
}

bool PrimeStream(const SynthParams& params, const hmm::embedded::FramePdfs& pdfs,
                 bool gv_on_first_dimension, const BitVector* voiced,
                 RlsMlParameterStream* stream) {
  return PrimeStreamOf(params, pdfs, gv_on_first_dimension, voiced, stream);
}

unsigned CosineF0LookAhead(unsigned frame_period) {
  // Guards the division below.
  if (frame_period == 0) return 2;
  const unsigned buffer = frame_period + sonel::dsp::me::MeEmbedded<
                                             sonel::dsp::me::CosineExcitationImplBuf>::kFilterDim;
  // Integer division rounded up. Were the filter length 100 and the period 80, the buffer would be
  // 180 samples, (180 + 79) / 80 gives 3 frames, and the result is 5.
  return (buffer + frame_period - 1) / frame_period + 2;
}

// ---- CosineEmbeddedMixedExcitation ----

bool CosineEmbeddedMixedExcitation::Initialise(const HmmVoice& voice) {
  // Zeroed here and not in GenerateFirst, so a new utterance needs a new Initialise; otherwise
  // GenerateNext would start from the old count and pick the wrong pdf.
  frame_count_ = 0;
  me_ = std::make_unique<sonel::dsp::me::MeEmbedded<sonel::dsp::me::CosineExcitationImplBuf>>(
      voice.frame_period(), static_cast<int>(voice.sample_rate()));
  if (!me_->Init()) {
    SONEL_ERROR("Failed to initialize mixed excitation");
    // Dropping the object makes a null me_ the mark of a failed setup, which both generate methods
    // test.
    me_.reset();
    return false;
  }
  return true;
}

bool CosineEmbeddedMixedExcitation::GenerateFirst(EmbeddedHmmSynthesisState* state,
                                                  const std::vector<float>& f0s,
                                                  float* excitation) {
  if (me_ == nullptr) {
    SONEL_ERROR("Failed to generate first frame of excitation");
    return false;
  }
  hmm::embedded::Pdf2SpeechContext& c = *state->context;
  me_->Reset();
  const unsigned frames = static_cast<unsigned>(c.me_pdfs.size());
  me_->impl()->NewUtterance(frames);
  me_->set_frame_counter(0);
  me_->set_utterance(frames);
  // Computed from the generator's own frame shift, whereas GenerateFirstF0s sizes f0s from
  // params.frame_period; the two must agree or the size check below fails.
  const unsigned look_ahead = CosineF0LookAhead(me_->frame_shift());
  if (f0s.size() != look_ahead + 1) {
    SONEL_ERROR("Invalid size of F0 excitation buffer: %d <-> %d",
                static_cast<int>(f0s.size()) - 1, static_cast<int>(look_ahead));
    return false;
  }
  // All look-ahead values are queued before the first frame is generated, since the generator
  // needs F0 from beyond the frame it is making.
  for (unsigned i = 0; i <= look_ahead; ++i) me_->impl()->push_f0(f0s[i]);
  me_->set_linear_ap(state->params.use_linear_ap);
  // Leaves the aperiodicities of frame 0 in me_stream.output, which GenerateFrame takes next.
  if (!PrimeStream(state->params, c.me_pdfs, true, &c.voiced, &c.me_stream)) return false;
  const bool ok = me_->GenerateFrame(c.me_stream.output.data(), excitation);
  me_->impl()->push_f0(f0s[look_ahead]);
  if (!ok) {
    SONEL_ERROR("Failed to generate first frame of excitation");
    return false;
  }
  ++frame_count_;
  return true;
}

bool CosineEmbeddedMixedExcitation::GenerateNext(EmbeddedHmmSynthesisState* state, float f0,
                                                 float* excitation) {
  // The conditions run in order: the stream must move on before GenerateFrame reads its output.
  // frame_count_ is 1 on the first call, so with a lag of 3 this feeds entry 4, just after the 0
  // to 3 used in priming.
  hmm::embedded::Pdf2SpeechContext& c = *state->context;
  if (me_ == nullptr ||
      !AdvanceStream(state->params, c.me_pdfs, StreamLag(c.me_stream) + frame_count_, true, &c.voiced,
               &c.me_stream) ||
      !me_->GenerateFrame(c.me_stream.output.data(), excitation)) {
    SONEL_ERROR("Failed to generate frame #%d of excitation", static_cast<int>(frame_count_));
    return false;
  }
  // Queued after the frame is made, so this F0 can affect later frames only.
  me_->impl()->push_f0(f0);
  ++frame_count_;
  return true;
}

// ---- AperiodicMixedExcitation ----

bool AperiodicMixedExcitation::Initialize(const HmmVoice& voice) {
  frame_count_ = 0;
  me_ = std::make_unique<sonel::dsp::me::MeApExcitation>(voice.sample_rate());
  if (!me_->Init(false)) {
    SONEL_ERROR("Failed to initialize mixed excitation");
    me_.reset();
    return false;
  }
  return true;
}

bool AperiodicMixedExcitation::GenerateFirst(EmbeddedHmmSynthesisState* state,
                                             const std::vector<float>& f0s, float* excitation,
                                             bool silent) {
  if (me_ == nullptr) {
    SONEL_ERROR("Failed to generate first frame of excitation");
    return false;
  }
  hmm::embedded::Pdf2SpeechContext& c = *state->context;
  me_->Reset();
  // Tells the generator whether the stream's band values are linear or in dB.
  me_->set_ap_type(state->params.use_linear_ap ? sonel::dsp::me::kApBandLinear
                                               : sonel::dsp::me::kApBandDb);
  if (!PrimeStream(state->params, c.me_pdfs, true, &c.voiced, &c.me_stream)) return false;
  const unsigned frames = static_cast<unsigned>(c.me_pdfs.size());
  const unsigned dimension = static_cast<unsigned>(c.me_stream.static_size);
  frame_count_ = 0;
  // Holds the whole utterance, one row per frame, zeroed; only row 0 is known so far and
  // GenerateNext fills the rest as it goes.
  ap_buffer_.assign(static_cast<size_t>(frames) * dimension, 0.0f);
  if (frames > 0) std::copy(c.me_stream.output.begin(), c.me_stream.output.end(), ap_buffer_.begin());
  // ap_ points into ap_buffer_ and does not own the data, so it is set only after assign, which
  // may move the storage. Any later resize would have to set it again.
  ap_.data = ap_buffer_.data();
  ap_.stride = dimension;
  ap_.rows = frames;
  f0_.assign(frames, 0.0f);
  // f0s may be shorter or longer than the utterance: the smaller size is copied and frames without
  // a value stay 0.
  std::copy_n(f0s.begin(), std::min<size_t>(f0s.size(), frames), f0_.begin());
  if (!me_->GenerateFirstFrame(f0_, ap_, state->params.frame_period, static_cast<int>(frames),
                               excitation, silent)) {
    SONEL_ERROR("Failed to generate first frame of excitation");
    return false;
  }
  ++frame_count_;
  return true;
}

bool AperiodicMixedExcitation::GenerateNext(EmbeddedHmmSynthesisState* state, float f0,
                                            float* excitation, bool silent) {
  hmm::embedded::Pdf2SpeechContext& c = *state->context;
  if (me_ == nullptr) {
    SONEL_ERROR("Failed to generate frame #%d of excitation", static_cast<int>(frame_count_));
    return false;
  }
  me_->set_ap_type(state->params.use_linear_ap ? sonel::dsp::me::kApBandLinear
                                               : sonel::dsp::me::kApBandDb);
  if (!AdvanceStream(state->params, c.me_pdfs, StreamLag(c.me_stream) + frame_count_, true, &c.voiced,
               &c.me_stream)) {
    return false;
  }
  const unsigned dimension = ap_.stride;
  // Writes the current frame and a provisional copy in the row after it, which the next call
  // overwrites. For frame 4, rows 4 and 5 are filled; the call for frame 5 then replaces row 5 and
  // fills row 6. The ap_.rows test stops the copy at the last frame.
  for (unsigned row = frame_count_; row <= frame_count_ + 1 && row < ap_.rows; ++row) {
    std::copy(c.me_stream.output.begin(), c.me_stream.output.end(),
              ap_buffer_.begin() + static_cast<size_t>(row) * dimension);
    f0_[row] = f0;
  }
  if (!me_->GenerateFrame(f0_, ap_, state->params.frame_period, static_cast<int>(ap_.rows),
                          frame_count_, excitation, silent)) {
    SONEL_ERROR("Failed to generate frame #%d of excitation", static_cast<int>(frame_count_));
    return false;
  }
  ++frame_count_;
  return true;
}

// ---- VocoderData ----

VocoderData::VocoderData() : mlsa_(std::make_unique<MlsaVocoder>()) {}

bool VocoderData::Initialise(const SynthParams& params, const HmmVoice& voice) {
  // Kept as a member, so the generator chosen here stays in force even if the state's params name
  // another type later.
  excitation_type_ = static_cast<int>(params.excitation_type);
  // A zero count makes the next voiced frame prime the log-F0 stream instead of advancing it.
  f0_frames_ = 0;
  mlsa_params_ = params.ToMlsaVocoderParams();
  const int type = voice.voice_type();
  // Voices of types 1, 4 and 7 run the vocoder with its MLSA option off.
  const bool use_mlsa = type != 1 && type != 4 && type != 7;
  mlsa_ = std::make_unique<MlsaVocoder>();
  if (!mlsa_->Initialize(mlsa_params_, voice.GetCepstralOrder(),
                         static_cast<int>(voice.sample_rate()),
                         static_cast<int>(voice.frame_period()), mlsa_params_.stage, use_mlsa)) {
    SONEL_ERROR("Failed to initialize vocoder");
    return false;
  }
  pulse_ = PulseExcitation(voice);
  switch (excitation_type_) {
    case kExcitationCosine:
      if (!cosine_.Initialise(voice)) {
        SONEL_ERROR("Failed to initialize embedded mixed excitation");
        return false;
      }
      return true;
    case kExcitationPlainPulse:
      return true;
    case 5:
    case 6:
    case 7: {
      // The steps run in turn and stop at the first failure, whose text is logged once below. The
      // equalizer is set up even when apply_low_shelf_equalizer is off; that flag is read only
      // when samples are made.
      const char* failed = nullptr;
      if (!corvane_.Initialize(voice, params, params.excitation_type)) {
        failed = "Error: !(corvane_synthesizer_.Initialize(voice, cfg, exc_type))";
      } else if (!equalizer_.Initialize(static_cast<float>(voice.sample_rate()))) {
        failed = "Error: !(equalizer_.Initialize(voice.GetSampleRate()))";
      } else if (!compression_.Initialize(params.dynamic_range_compression_type,
                                          params.output_gain,
                                          static_cast<float>(voice.sample_rate()))) {
        failed =
            "Error: !(compressor_.Initialize(cfg.dynamic_range_compression_type, cfg.output_gain, "
            "voice.GetSampleRate()))";
      }
      if (failed != nullptr) {
        compat::LogMessage("ERROR", false).stream() << failed;
        compat::BreakpointOnError();
        return false;
      }
      return true;
    }
    // Takes type 0 and every type without a case above. A type such as 2 passes here and is turned
    // down by ExcitationGenerateFirst.
    default:
      if (!aperiodic_.Initialize(voice)) {
        SONEL_ERROR("Failed to initialize server mixed excitation");
        return false;
      }
      return true;
  }
}

bool VocoderData::GenerateF0(EmbeddedHmmSynthesisState* state, unsigned frame, bool first,
                             float* f0) {
  hmm::embedded::Pdf2SpeechContext& c = *state->context;
  const SynthParams& params = state->params;
  // Frames past the end count as unvoiced, so the cosine look-ahead may run beyond a short
  // utterance and simply gets zeros.
  if (frame >= c.voiced.size() || !c.voiced.test(frame)) {
    *f0 = 0.0f;
    return true;
  }
  RlsMlParameterStream& stream = c.lf0_stream;
  // If frame 0 is unvoiced, GenerateFirstF0 returns above without touching the stream, so the
  // first voiced frame primes it here, even through GenerateNextF0.
  if (first || f0_frames_ == 0) {
    if (!PrimeStream(params, c.lf0_pdfs, true, &c.voiced, &stream)) return false;
  } else if (!AdvanceStream(params, c.lf0_pdfs,
                            static_cast<size_t>(StreamLag(stream)) + f0_frames_, true,
                      &c.voiced, &stream)) {
    return false;
  }
  // The stream holds natural logarithms: an output of 4.605 is about 100 Hz, and with multiply_f0
  // 1.2 and add_f0 5 it becomes about 125 Hz.
  float value = std::exp(stream.output[0]) * params.multiply_f0 + params.add_f0;
  // 9.5 becomes 0 while 10 stays. The frame still counts in f0_frames_, because the stream has
  // moved on.
  if (value > 0.0f && value < 10.0f) value = 0.0f;
  *f0 = value;
  ++f0_frames_;
  return true;
}

bool VocoderData::GenerateFirstF0(EmbeddedHmmSynthesisState* state, unsigned frame, float* f0) {
  return GenerateF0(state, frame, true, f0);
}

bool VocoderData::GenerateNextF0(EmbeddedHmmSynthesisState* state, unsigned frame, float* f0) {
  return GenerateF0(state, frame, false, f0);
}

bool VocoderData::GenerateFirstF0s(EmbeddedHmmSynthesisState* state, std::vector<float>* f0s) {
  // The clamp keeps a negative period from turning into a huge unsigned number; 0 then gives a
  // look-ahead of 2.
  const unsigned look_ahead = excitation_type_ == kExcitationCosine
                                  ? CosineF0LookAhead(static_cast<unsigned>(
                                        std::max(state->params.frame_period, 0)))
                                  : 0;
  f0s->assign(look_ahead + 1, 0.0f);
  if (!GenerateFirstF0(state, 0, &(*f0s)[0])) return false;
  // With a look-ahead of 5 this covers frames 1 to 5, so the caller's next GenerateNextF0 must ask
  // for frame 6.
  for (unsigned i = 1; i <= look_ahead; ++i) {
    if (!GenerateNextF0(state, i, &(*f0s)[i])) return false;
  }
  return true;
}

bool VocoderData::ExcitationGenerateFirst(EmbeddedHmmSynthesisState* state,
                                          const std::vector<float>& f0s, float* excitation) {
  switch (excitation_type_) {
    case kExcitationAperiodic:
      return aperiodic_.GenerateFirst(state, f0s, excitation, false);
    case kExcitationCosine:
      return cosine_.GenerateFirst(state, f0s, excitation);
    case kExcitationPlainPulse:
      // Plain pulses need no look-ahead, so exactly the one value that GenerateFirstF0s yields for
      // this type is accepted.
      if (f0s.size() != 1) {
        SONEL_ERROR("Wrong size of initial F0 container for embeded excitation");
        return false;
      }
      return pulse_.GenerateFirst(f0s[0], excitation);
    case 5:
    case 6:
    case 7:
      return corvane_.GenerateFirst(state, f0s, excitation);
    default:
      SONEL_ERROR("Unsupported excitation in embedded mode!");
      return false;
  }
}

bool VocoderData::ExcitationGenerateNext(EmbeddedHmmSynthesisState* state, float f0,
                                         float* excitation) {
  switch (excitation_type_) {
    case kExcitationAperiodic:
      return aperiodic_.GenerateNext(state, f0, excitation, false);
    case kExcitationCosine:
      return cosine_.GenerateNext(state, f0, excitation);
    case kExcitationPlainPulse:
      return pulse_.GenerateNext(f0, excitation);
    case 5:
    case 6:
    case 7:
      return corvane_.GenerateNext(state, f0, excitation);
    default:
      SONEL_ERROR("Unsupported excitation in embedded mode!");
      return false;
  }
}

bool VocoderData::SynthesisFilterPrepare(EmbeddedHmmSynthesisState* state) {
  // These types already deliver a waveform, so neither the cepstral stream nor the MLSA filter is
  // started.
  if (IsCorvane(excitation_type_)) return true;
  hmm::embedded::Pdf2SpeechContext& c = *state->context;
  // The cepstrum passes false for gv_on_first_dimension, unlike the F0 and aperiodicity streams.
  if (!PrimeStream(state->params, c.mcep_pdfs, false, &c.voiced, &c.mcep_stream)) return false;
  frame_ = c.mcep_stream.output;
  // The filter takes the cepstral order, which is one less than the number of coefficients: 25
  // values mean order 24.
  return mlsa_->FilterFirstFrame(mlsa_params_, frame_.data(), static_cast<int>(frame_.size()) - 1);
}

bool VocoderData::SynthesisFilterGenerateSamples(EmbeddedHmmSynthesisState* state,
                                                 unsigned frame, int16_t* samples) {
  if (IsCorvane(excitation_type_)) {
    // The excitation step left the finished waveform frame: scale and limit.
    const SynthParams& params = state->params;
    // Relies on ExcitationGenerateNext having written this frame into the context's excitation
    // buffer; frame itself is not used on this path.
    const float* wave = state->context->excitation.data();
    for (int i = 0; i < params.frame_period; ++i) {
      // Gain comes first, so the equalizer and the compressor both work on the scaled level.
      float x = wave[i] * params.output_gain;
      if (params.apply_low_shelf_equalizer) x = equalizer_.Process(x);
      // The casts only drop the fraction (1234.7 becomes 1234) and do not clamp, so keeping within
      // 16 bits rests on Compress.
      samples[i] = static_cast<int16_t>(static_cast<int>(compression_.Compress(x)));
    }
    return true;
  }
  hmm::embedded::Pdf2SpeechContext& c = *state->context;
  // The index comes from the caller's frame number, so calls must start at 1 after
  // SynthesisFilterPrepare and rise by one. With a lag of 3, frame 1 feeds entry 4.
  if (!AdvanceStream(state->params, c.mcep_pdfs, static_cast<size_t>(StreamLag(c.mcep_stream)) + frame,
               false, &c.voiced, &c.mcep_stream)) {
    return false;
  }
  frame_ = c.mcep_stream.output;
  // The size test comes first so that test() is never asked about a frame past the end, which
  // counts as unvoiced.
  const bool voiced = frame < c.voiced.size() && c.voiced.test(frame);
  return mlsa_->FilterNextFrame(mlsa_params_, frame_.data(), static_cast<int>(frame_.size()) - 1,
                                samples, c.excitation.data(), voiced, true);
}

}  // namespace embedded
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
