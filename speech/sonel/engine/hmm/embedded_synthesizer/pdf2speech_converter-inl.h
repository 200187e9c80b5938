// hmm::embedded::Pdf2SpeechConverter<Voice>: from the utterance's models to
// speech, frame by frame, for the embedded HMM voices (Voice is a
// SpecializedHmmVoiceBase).
//
// Initialise lays the state pdfs out frame by frame as (mean, precision)
// pairs: the cepstrum and, when the voice has mixed excitation and the
// excitation is not the plain pulse, the band aperiodicities for every
// frame, log F0 for the voiced frames; it sizes the three RLS streams of the
// context, stores the GV reference statistics of the static means and
// applies the F0 markup. Nothing is generated yet.
//
// GenerateBuffered then fills the caller's buffer: frame 0 primes the
// excitation and the filter, frames 1 .. N - 2 become N - 2 frame periods
// of samples, the last frame is not synthesized (so a state of two frames
// yields no samples; one of fewer than two finishes at once). A frame that
// does not fit is kept and delivered, never more than the buffer holds, by
// the following calls. The status goes to 1 while running, 3 with the call
// that returns the last samples, 2 on a failure (that call returns 0). With
// no_vocoder the state finishes at its first call without samples.
#ifndef SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_PDF2SPEECH_CONVERTER_INL_H_
#define SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_PDF2SPEECH_CONVERTER_INL_H_

#include <algorithm>
#include <cstring>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/core/model.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/embedded_hmm_synthesis_state.h"
#include "speech/sonel/engine/hmm/synthesizer/pdf2speech_converter-inl.h"
#include "speech/sonel/engine/hmm/voice_modification/hmm_voice_modification.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace embedded {
namespace pdf2speech_internal {

// The status word value with which the excitation step marks a frame that
// yields no samples.
constexpr int kSkipFrameStatus = 4;

// The per-frame (mean, precision) pairs of a state's Gaussians; the dynamic
// features get precision 0 when `no_dynamics`, and the means of window w
// are multiplied by slowing^w (HmmVoiceModification::DynamicsScale).
inline std::vector<OneDimPdf> FramePdf(const std::vector<OneDimPdf>& pdf, int static_size,
                                       bool no_dynamics, float slowing) {
  std::vector<OneDimPdf> out(pdf.size());
  float scale = 1.0f;
  for (size_t j = 0; j < pdf.size(); ++j) {
    if (j > 0 && static_cast<int>(j) % static_size == 0) scale *= slowing;
    out[j].mean = pdf[j].mean * scale;
    out[j].variance = no_dynamics && static_cast<int>(j) >= static_size
                          ? 0.0f
                          : hmm::pdf2speech::Precision(pdf[j].variance);
  }
  return out;
}

// Mean and variance over frames of each static dimension of `pdfs`,
// leaving out the frames marked in `pauses` (when not null: silences and
// pauses, which the voice's GV model has not seen; see the whole road).
// An utterance whose means vary less than kMinGvShare of the GV means over
// the GV dimensions (from `first_gv_dimension` on) is asked proportionally
// less, as on the whole road: the stream's GV means are lowered by that
// share. A single mora asked the full means took its spectra to full scale.
// Pdfs is a FramePdfs or a list of per-frame lists.
template <typename Pdfs>
void StoreReferenceStatistics(const Pdfs& pdfs, const std::vector<bool>* pauses,
                              int first_gv_dimension, RlsMlParameterStream* stream) {
  // The statistics have entries only in a stream with a GV model, so
  // gv_mean holds one for each of them.
  const int dims = static_cast<int>(stream->reference_statistics.size());
  // Frame by frame, each dimension summing its frames in order.
  std::vector<double> sums(dims, 0.0), squares(dims, 0.0);
  std::vector<size_t> counts(dims, 0);
  for (size_t t = 0; t < pdfs.size(); ++t) {
    if (pauses != nullptr && t < pauses->size() && (*pauses)[t]) continue;
    const std::vector<OneDimPdf>& frame = pdfs[t];
    const int present = std::min(dims, static_cast<int>(frame.size()));
    for (int d = 0; d < present; ++d) {
      sums[d] += frame[d].mean;
      squares[d] += static_cast<double>(frame[d].mean) * frame[d].mean;
      ++counts[d];
    }
  }
  double variances = 0, expected = 0;
  for (int d = 0; d < dims; ++d) {
    const size_t n = counts[d];
    const double mean = n == 0 ? 0.0 : sums[d] / n;
    const double variance = n == 0 ? 0.0 : std::max(squares[d] / n - mean * mean, 0.0);
    stream->reference_statistics[d].mean = static_cast<float>(mean);
    stream->reference_statistics[d].variance = static_cast<float>(variance);
    if (d >= first_gv_dimension && n > 0 && stream->gv.gv_mean[d] > 0) {
      variances += variance;
      expected += stream->gv.gv_mean[d];
    }
  }
  const float share = static_cast<float>(GvTargetShare(variances, expected));
  for (int d = first_gv_dimension; d < dims; ++d) stream->gv.gv_mean[d] *= share;
}

// Sets the stream's window and sizes it; false after an ERROR line when the
// voice has no window for it or the dimension does not fit the windows.
inline bool SetUpStream(const DynamicWindow* window, int vector_size, int static_size,
                        const SynthParams& params, const gv::Model* gv_model, float gv_weight,
                        const char* name, RlsMlParameterStream* stream) {
  if (window == nullptr || window->num_windows() <= 0) {
    SONEL_ERROR("No dynamic windows for the %s stream", name);
    return false;
  }
  if (static_size <= 0) static_size = vector_size / window->num_windows();
  if (static_size <= 0 || static_size * window->num_windows() != vector_size) {
    SONEL_ERROR("The %s dimension %d does not fit %d windows", name, vector_size,
                window->num_windows());
    return false;
  }
  stream->windows = window;
  if (!stream->Initialize(vector_size, static_size, params.num_rls_delay_frame, gv_model)) {
    return false;
  }
  stream->gv.gv_weight = gv_weight;
  stream->gv.max_steps = static_cast<unsigned>(std::max(params.gv_max_steps, 0));
  return true;
}

}  // namespace pdf2speech_internal

template <typename Voice>
class Pdf2SpeechConverter {
 public:
  // The pdf lists and streams of the state's context (see above); true at
  // once when they are set up already. `options` is not used.
  static bool Initialise(EmbeddedHmmSynthesisState* state, const Voice& voice,
                         const TreeMap* options, const HmmVoiceModification& modification);

  // Up to `size` samples into `buffer` (see above); the samples written.
  static int GenerateBuffered(EmbeddedHmmSynthesisState* state, int16_t* buffer, unsigned size);
};

template <typename Voice>
bool Pdf2SpeechConverter<Voice>::Initialise(EmbeddedHmmSynthesisState* state, const Voice& voice,
                                            const TreeMap* /*options*/,
                                            const HmmVoiceModification& modification) {
  using namespace pdf2speech_internal;  // NOLINT
  if (state->context == nullptr || state->utterance_hmm == nullptr) {
    SONEL_ERROR("Synthesis state is not initialized");
    return false;
  }
  Pdf2SpeechContext& c = *state->context;
  if (c.initialised) return true;
  const SynthParams& params = state->params;
  const UtteranceHmm& models = *state->utterance_hmm;
  const auto& pools = voice.pools();
  const bool with_me = state->use_mixed_excitation && params.excitation_type != kExcitationPulse;
  const bool use_gv = params.use_gv;

  // Voicing of every frame.
  uint32_t frames = 0;
  for (const MultiSpaceModel* model : models.models) {
    for (const MultiSpaceState& s : model->states()) frames += s.duration;
  }
  c.voiced.resize(frames, false);
  const bool standard = voice.compression_type() == kCompressionStandard;
  {
    uint32_t t = 0;
    for (const MultiSpaceModel* model : models.models) {
      for (const MultiSpaceState& s : model->states()) {
        const bool voiced =
            standard ? s.lf0_pdf.voiced_weight > params.uv_threshold : s.lf0_pdf.voiced;
        for (uint32_t k = 0; k < s.duration; ++k, ++t) {
          if (voiced) c.voiced.set(t);
        }
      }
    }
  }

  c.Initialize(static_cast<unsigned>(std::max(params.frame_period, 1)));
  if (!SetUpStream(voice.dynamic_window(kModelMcp), static_cast<int>(pools.cepstral_dimension()),
                   0, params, use_gv ? voice.gv_model(kModelMcp) : nullptr, params.mcep_gvweight,
                   "mcp", &c.mcep_stream) ||
      !SetUpStream(voice.dynamic_window(kModelLf0), static_cast<int>(pools.f0_dimension()), 1,
                   params, use_gv ? voice.gv_model(kModelLf0) : nullptr, params.lf0_gvweight,
                   "lf0", &c.lf0_stream)) {
    return false;
  }
  if (with_me &&
      !SetUpStream(voice.dynamic_window(kModelMe),
                   static_cast<int>(pools.mixed_excitation_dimension()), 0, params,
                   use_gv ? voice.gv_model(kModelMe) : nullptr, params.me_gvweight, "me",
                   &c.me_stream)) {
    return false;
  }

  // The per-frame pdfs.
  const DynamicWindow& lf0_windows = *c.lf0_stream.windows;
  const int total = static_cast<int>(frames);
  auto window_voiced = [&](int t, int d) {
    for (int p = t + lf0_windows.left_offset(d); p <= t + lf0_windows.right_offset(d); ++p) {
      if (p <= 0 || p >= total || !c.voiced.test(static_cast<uint32_t>(p))) return false;
    }
    return true;
  };
  c.mcep_pdfs.clear();
  c.lf0_pdfs.clear();
  c.me_pdfs.clear();
  c.mcep_pdfs.reserve(frames);
  if (with_me) c.me_pdfs.reserve(frames);
  std::vector<bool> pause_frames;  // per frame: a pause or silence model
  pause_frames.reserve(frames);
  int t = 0;
  for (size_t i = 0; i < models.models.size(); ++i) {
    const MultiSpaceModel& model = *models.models[i];
    const bool pause_model = hmm::pdf2speech::IsPauseModel(model.name());
    const float slowing = modification.DynamicsScale(i, 1);
    for (uint32_t s = 0; s < model.num_states(); ++s) {
      const MultiSpaceState& st = model.state(s);
      const bool edge = (i == 0 && s == 0) ||
                        (i + 1 == models.models.size() && s + 1 == model.num_states());
      if (st.mcep_pdf.size() != static_cast<size_t>(c.mcep_stream.vector_size) ||
          (with_me && st.me_pdf.size() != static_cast<size_t>(c.me_stream.vector_size)) ||
          st.lf0_pdf.dimensions.size() < static_cast<size_t>(c.lf0_stream.vector_size)) {
        SONEL_ERROR("State %u of model \"%s\" has no pdfs of the stream sizes", s,
                    model.name().c_str());
        return false;
      }
      // One list per state, read by all its frames.
      c.mcep_pdfs.Append(FramePdf(st.mcep_pdf, c.mcep_stream.static_size, edge, slowing),
                         st.duration);
      if (with_me) {
        c.me_pdfs.Append(FramePdf(st.me_pdf, c.me_stream.static_size, edge, slowing),
                         st.duration);
      }
      pause_frames.insert(pause_frames.end(), st.duration, pause_model);
      for (uint32_t k = 0; k < st.duration; ++k, ++t) {
        if (!c.voiced.test(static_cast<uint32_t>(t))) continue;
        const std::vector<OneDimPdf>& lf0 = st.lf0_pdf.dimensions;
        std::vector<OneDimPdf> pdf(c.lf0_stream.vector_size);
        for (int d = 0; d < c.lf0_stream.vector_size; ++d) {
          pdf[d].mean = d == 0 ? lf0[d].mean
                               : lf0[d].mean * params.varscale_f0 * modification.DynamicsScale(i, d);
          pdf[d].variance =
              d == 0 || window_voiced(t, d) ? hmm::pdf2speech::Precision(lf0[d].variance) : 0.0f;
        }
        c.lf0_pdfs.push_back(pdf);
      }
    }
  }

  if (use_gv) {
    // The cepstrum's first dimension (the level) takes no GV.
    StoreReferenceStatistics(c.mcep_pdfs, &pause_frames, 1, &c.mcep_stream);
    StoreReferenceStatistics(c.lf0_pdfs, nullptr, 0, &c.lf0_stream);
    if (with_me) StoreReferenceStatistics(c.me_pdfs, &pause_frames, 0, &c.me_stream);
  }
  if (!c.lf0_pdfs.empty() && !modification.ModifyF0(c.voiced, &c.lf0_pdfs)) {
    SONEL_ERROR("Failed to perform F0 modification.");
    return false;
  }
  if (!c.lf0_pdfs.empty() && !modification.ScaleF0Range(c.voiced, &c.lf0_pdfs)) return false;
  c.initialised = true;
  return true;
}

template <typename Voice>
int Pdf2SpeechConverter<Voice>::GenerateBuffered(EmbeddedHmmSynthesisState* state,
                                                 int16_t* buffer, unsigned size) {
  // Without a vocoder there is nothing to deliver: finished at once, so that
  // a caller draining the state stops.
  if (state->params.no_vocoder) {
    state->set_status(SYNTHESIS_FINISHED);
    return 0;
  }
  if (state->context == nullptr || !state->context->initialised) {
    SONEL_ERROR("Synthesis state is not initialized");
    state->set_status(SYNTHESIS_FAILED);
    return 0;
  }
  Pdf2SpeechContext& c = *state->context;
  dsp::embedded::VocoderData& vocoder = state->vocoder;
  const unsigned frames = c.num_frames();
  const unsigned period = static_cast<unsigned>(std::max(state->params.frame_period, 0));
  // Frame 0 only primes and the last frame is not synthesized: fewer than
  // two frames have nothing to prime from.
  if (frames < 2 || period == 0) {
    state->set_status(SYNTHESIS_FINISHED);
    return 0;
  }
  auto fail = [state]() {
    state->set_status(SYNTHESIS_FAILED);
    return 0;
  };
  if (c.next_frame == 0) {
    state->set_status(SYNTHESIS_RUNNING);
    std::vector<float> f0s;
    if (!vocoder.GenerateFirstF0s(state, &f0s) ||
        !vocoder.ExcitationGenerateFirst(state, f0s, c.excitation.data()) ||
        !vocoder.SynthesisFilterPrepare(state)) {
      return fail();
    }
    c.next_frame = 1;
  }
  const unsigned last = frames - 1;
  unsigned k = 0;
  if (c.pending_offset != 0) {
    const unsigned rest = period - c.pending_offset;
    const unsigned take = std::min(rest, size);
    std::memcpy(buffer, c.pending_samples.data() + c.pending_offset, take * sizeof(int16_t));
    k = take;
    if (take < rest) {
      c.pending_offset += take;
      return static_cast<int>(k);
    }
    c.pending_offset = 0;
    if (c.next_frame == last) {
      state->set_status(SYNTHESIS_FINISHED);
      return static_cast<int>(k);
    }
  }
  unsigned i = c.next_frame;
  while (k < size && i < last) {
    state->set_status(SYNTHESIS_RUNNING);
    float f0 = 0;
    if (!vocoder.GenerateNextF0(state, i, &f0) ||
        !vocoder.ExcitationGenerateNext(state, f0, c.excitation.data())) {
      return fail();
    }
    if (static_cast<int>(state->status()) != pdf2speech_internal::kSkipFrameStatus) {
      if (k + period <= size) {
        if (!vocoder.SynthesisFilterGenerateSamples(state, i, buffer + k)) return fail();
        k += period;
      } else {
        if (!vocoder.SynthesisFilterGenerateSamples(state, i, c.pending_samples.data())) {
          return fail();
        }
        const unsigned take = size - k;
        std::memcpy(buffer + k, c.pending_samples.data(), take * sizeof(int16_t));
        c.pending_offset = take;
        k = size;
      }
    }
    ++i;
  }
  c.next_frame = i;
  if (i >= last && c.pending_offset == 0) state->set_status(SYNTHESIS_FINISHED);
  return static_cast<int>(k);
}

}  // namespace embedded
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_PDF2SPEECH_CONVERTER_INL_H_
