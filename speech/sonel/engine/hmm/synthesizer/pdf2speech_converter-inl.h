// hmm::Pdf2SpeechConverter<Voice>: from the utterance's models to speech for
// the full HMM voices (Voice is a SpecializedHmmVoiceBase).
//
// Initialise decides the voicing of every frame, lays the state pdfs out
// frame by frame into the cepstrum, log-F0 and mixed-excitation streams of
// the state's context, generates the trajectories (maximum likelihood with
// dynamic windows, optional global variance), applies the F0 markup, turns
// log F0 into per-frame F0 with prosody control and computes the
// pole-scaling values when a scale-factor file is named.
//
// InitialiseWindowed does the same window by window, so that buffered
// synthesis can start the vocoder after the first window (unless
// LMGE, a pole-scaling file, an f0 range of the markup or an F0 that copycat
// prosody takes from the whole sentence's means needs the sentence whole
// (copycat targets alone go window by window: F0NeedsWholeSentence), or the
// sentence is shorter than two windows): each window of parameter_window
// frames is laid out from the models and solved (ML and GV) over itself
// and parameter_window_context frames on either side (its GV scaling
// taking in the ML values of the frames before it, the GV steps of log F0
// their final values), and cross-faded
// into the last window over the context after that one's end. The spectra
// (cepstrum, mixed excitation) and the log F0 go by windows of their own:
// the first spectral window is parameter_first_window frames, so that the
// vocoder can start sooner (the F0, whose GV a short window would bend
// most, keeps windows of parameter_window frames; one F0 window costs a
// fraction of a spectral one). The cepstrum and mixed-excitation pdfs of a
// model are looked up when a window first reaches it
// (HmmSynthesisState::setup_spectra). The
// trajectories then differ from those of the whole sentence by what a GV
// that cannot see ahead changes (within 1 dB of log-spectral distance and
// an F0 correlation above 0.98 on the shipped voices:
// hmm_synthesizer_test). Whole synthesis goes window by window too, so
// that both modes give the same samples. parameter_window 0 keeps
// whole-sentence generation. Without the vocoder (a hybrid's prosody pass)
// only the durations and log F0 are laid out and solved (SpectraUnused).
//
// SynthesizeWhole then drives the vocoder over frames 1 .. N-2 into a wave
// of N frame periods (the last two stay silent) and fills the optional
// F0, cepstrum and mixed-excitation tracks. Buffered generation reads the
// same context (hmm_synthesizer_imp-inl.h).
//
// Every failure logs its ERROR line and returns false; the utterance is
// then abandoned by the caller. A cancelled request (mirel::Cancelled) is
// seen before each window, each dimension of a window's generation and
// every kFramesBetweenCancelChecks frames of the vocoder: the step then
// returns false without an ERROR line.
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_PDF2SPEECH_CONVERTER_INL_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_PDF2SPEECH_CONVERTER_INL_H_

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/wave_data.h"
#include "speech/sonel/engine/hmm/core/model.h"
#include "speech/sonel/engine/hmm/parameter_generator/ml_parameter_generator.h"
#include "speech/sonel/engine/hmm/synthesizer/f0_generator.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_synthesis_state.h"
#include "speech/sonel/engine/hmm/synthesizer/lmge.h"
#include "speech/sonel/engine/hmm/synthesizer/pole_scaling_mcep_postfilter.h"
#include "speech/sonel/engine/hmm/voice_modification/hmm_voice_modification.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/sonel/engine/ling_arch/wave.h"

namespace speech {
namespace sonel {
namespace hmm {

namespace pdf2speech {

// 1 / variance, with huge variances giving 0 and tiny ones a huge
// precision of their sign.
inline float Precision(float variance) {
  if (std::fabs(variance) >= 1e19f) return 0.0f;
  if (variance >= 0.0f && variance <= 1e-19f) return 1e37f;
  if (variance < 0.0f && variance >= -1e-19f) return -1e37f;
  return 1.0f / variance;
}

// Whether the model's centre phone (between the first "-" and the first
// "+") is `phone`.
inline bool CentrePhoneIs(const std::string& name, const char* phone) {
  const size_t dash = name.find('-');
  const size_t plus = name.find('+');
  if (dash == std::string::npos || plus == std::string::npos || plus < dash) return false;
  return name.compare(dash + 1, plus - dash - 1, phone) == 0;
}
inline bool IsSilenceModel(const std::string& name) { return CentrePhoneIs(name, "sil"); }
// A silence or a pause ("pau").
inline bool IsPauseModel(const std::string& name) {
  return CentrePhoneIs(name, "sil") || CentrePhoneIs(name, "pau");
}

// The vocoder looks at a cancel every this many frames (about a
// millisecond of work at 32 kHz).
constexpr int kFramesBetweenCancelChecks = 32;

// An ERROR line for a failed step, unless the request was cancelled (the
// step then stopped on purpose, see MlParameterGenerator::Run).
inline bool Failed(const char* what) {
  if (!mirel::Cancelled()) SONEL_ERROR("%s", what);
  return false;
}

// Without the vocoder and without the generated parameters kept, nothing
// reads the spectra (the prosody pass of a hybrid voice, which keeps the
// durations and F0 alone): the cepstrum and mixed-excitation streams are
// neither laid out nor solved.
inline bool SpectraUnused(const SynthParams& params) {
  return params.no_vocoder && !params.save_gen_params;
}

inline bool OptionFlag(const TreeMap* options, const char* key) {
  if (options == nullptr || !options->contains(key)) return false;
  const Val* val = options->GetVal(key);
  return val->type() == Val::BOOL ? val->bool_value() : val->int_value() != 0;
}

// Sizes one stream of `frames` frames from its window and pool dimension;
// false after an ERROR line when the voice has no window for it or the
// dimension does not divide into the windows.
inline bool SizeStream(const DynamicWindow* window, int vector_size, int static_size,
                       int frames, const char* name, MlParameterStream* stream) {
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
  stream->vector_size = vector_size;
  stream->static_size = static_size;
  stream->num_frames = frames;
  return true;
}

// Row `row` of a stream from the Gaussians of a state; the dynamic
// features get precision 0 when `no_dynamics`, and the means of window w
// are multiplied by slowing^w (HmmVoiceModification::DynamicsScale).
inline void FillRow(const std::vector<OneDimPdf>& pdf, bool no_dynamics, float slowing, int row,
                    MlParameterStream* stream) {
  float* mean = stream->matrices.means + static_cast<size_t>(row) * stream->matrices.mean_stride;
  float* precision =
      stream->matrices.precisions + static_cast<size_t>(row) * stream->matrices.precision_stride;
  float scale = 1.0f;
  for (int j = 0; j < stream->vector_size; ++j) {
    if (j > 0 && j % stream->static_size == 0) scale *= slowing;
    mean[j] = pdf[j].mean * scale;
    precision[j] = no_dynamics && j >= stream->static_size ? 0.0f : Precision(pdf[j].variance);
  }
}

}  // namespace pdf2speech

template <typename Voice>
class Pdf2SpeechConverter {
 public:
  // The parameters of the state's models into its context (see above).
  // `options` may be null (buffered synthesis); `diags` may be null (the
  // LMGE refinement of the "tavrin" hybrid then writes into a private
  // object).
  static bool Initialise(HmmSynthesisState* state, const Voice& voice, const TreeMap* options,
                         const HmmVoiceModification& modification, LmgeDiags* diags);

  // Initialise for buffered synthesis, which reads the frames in order:
  // when the state's parameter_window is set, the sentence is at least two
  // windows long, and neither the prosody map's copycat F0
  // (F0NeedsWholeSentence), an f0 range of the markup (scaled around the
  // sentence's mean), a
  // "param_scale_factors_file" nor LMGE needs the whole sentence, only the
  // first window is generated here and ReadyFrames generates the others as
  // they are needed; otherwise as Initialise.
  static bool InitialiseWindowed(HmmSynthesisState* state, const Voice& voice,
                                 const TreeMap* options,
                                 const HmmVoiceModification& modification, LmgeDiags* diags);

  // Generates windows until frame `frame` (or the last) has its final
  // parameters and F0; the number of frames that have them. 0 after an
  // ERROR line when a window fails.
  static int ReadyFrames(HmmSynthesisState* state, int frame);

  // InitialiseWindowed and every window (the parameters of buffered
  // synthesis, so that both give the same samples), then the wave and the
  // optional tracks (may be null; the
  // mixed-excitation track is used only with the cepstrum track). A null
  // `wave` asks for the tracks alone: nothing is vocoded and no samples are
  // held (with no_vocoder and a wave, the wave is the frames' silence).
  static bool SynthesizeWhole(HmmSynthesisState* state, const Voice& voice,
                              const TreeMap* options, const HmmVoiceModification& modification,
                              Wave* wave, Track* mcep_track, Track* me_track, Track* f0_track,
                              LmgeDiags* diags);

 private:
  // The voicing, the stream sizes, the state pdfs laid out frame by frame
  // and the F0 markup: all of Initialise but the generation. `lmge` gets
  // the refinement of a "tavrin" hybrid (else stays null).
  // With `windowed` (may be null: never), the streams are sized for the
  // largest window and left empty when the sentence can go window by
  // window, and *windowed says whether it does.
  static bool Prepare(HmmSynthesisState* state, const Voice& voice, const TreeMap* options,
                      const HmmVoiceModification& modification, std::unique_ptr<Lmge>* lmge,
                      bool* windowed);
  // The rows of frames [low, high) from the state pdfs, into rows 0 ..
  // of the streams (log F0: its rows of those frames): the cepstrum and
  // mixed-excitation rows with `spectra`, the log-F0 rows with `f0`;
  // `lmge` (may be null) records the frames' pdfs. False after an ERROR
  // line for a state without pdfs of the stream sizes.
  static bool FillRows(HmmSynthesisState* state, const HmmVoiceModification& modification,
                       int low, int high, Lmge* lmge, bool spectra = true, bool f0 = true);
  // The generation of the whole sentence after Prepare, with the f0 range
  // of the markup.
  static bool GenerateWhole(HmmSynthesisState* state, const TreeMap* options,
                            const HmmVoiceModification& modification, Lmge* lmge,
                            LmgeDiags* diags);
  // The next window of one lane after Prepare (the spectra: cepstrum and
  // mixed excitation; or the log F0 and the F0): frames [ready, ready +
  // parameter_window) of that lane (the first spectral window
  // parameter_first_window long; the rest of the sentence when less than a
  // window would be left), solved with the context on either side; rows
  // the last window also generated are kept before the window's start and
  // cross-faded over the context after it.
  static bool GenerateWindow(HmmSynthesisState* state, bool spectra);
  // The window of the lane that is behind (the spectra when both are).
  static bool GenerateNextWindow(HmmSynthesisState* state);
};

template <typename Voice>
bool Pdf2SpeechConverter<Voice>::Prepare(HmmSynthesisState* state, const Voice& voice,
                                         const TreeMap* options,
                                         const HmmVoiceModification& modification,
                                         std::unique_ptr<Lmge>* lmge_out, bool* windowed) {
  if (state->context == nullptr || state->utterance_hmm == nullptr ||
      state->utterance == nullptr) {
    SONEL_ERROR("Synthesis state is not initialized");
    return false;
  }
  const SynthParams& params = state->params;
  const UtteranceHmm& models = *state->utterance_hmm;
  Pdf2SpeechContext& c = *state->context;
  const bool mixed = state->use_mixed_excitation;
  const bool pulse_only = params.excitation_type == kExcitationPulse;
  std::unique_ptr<Lmge>& lmge = *lmge_out;
  if (params.tavrin_hybrid) {
    const TreeMap* config = state->config;
    if (config == nullptr || !config->contains("lmge")) {
      SONEL_ERROR("Feature 'lmge' not found");
      return false;
    }
    const Val* unit_type = config->contains("unit_type") ? config->GetVal("unit_type") : nullptr;
    const bool diphone = unit_type != nullptr && unit_type->string_value() != nullptr &&
                         *unit_type->string_value() == "diphone";
    lmge = std::make_unique<Lmge>(*config, *state->utterance, diphone);
  }

  // Voicing, frame by frame over the whole utterance.
  uint32_t walked = 0;
  for (const MultiSpaceModel* model : models.models) {
    for (const MultiSpaceState& s : model->states()) walked += s.duration;
  }
  if (walked != models.total_frames) {
    SONEL_ERROR("Number of frames differ: %d, %d", static_cast<int>(models.total_frames),
                static_cast<int>(walked));
    return false;
  }
  const int frames = static_cast<int>(walked);
  c.voiced.resize(walked, false);
  c.pauses.resize(walked, false);
  state->silence.resize(walked, false);
  const bool standard = voice.compression_type() == kCompressionStandard;
  int voiced_frames = 0;
  {
    uint32_t t = 0;
    for (const MultiSpaceModel* model : models.models) {
      const bool silence_model = pdf2speech::IsSilenceModel(model->name());
      const bool pause_model = pdf2speech::IsPauseModel(model->name());
      for (const MultiSpaceState& s : model->states()) {
        const bool voiced = standard ? s.lf0_pdf.voiced_weight > params.uv_threshold
                                     : s.lf0_pdf.voiced;
        for (uint32_t k = 0; k < s.duration; ++k, ++t) {
          if (pause_model) c.pauses.set(t);
          if (voiced) {
            c.voiced.set(t);
            ++voiced_frames;
          } else if (silence_model && params.process_silences) {
            state->silence.set(t);
          }
        }
      }
    }
  }

  // Window by window unless something needs the whole sentence.
  const bool by_windows =
      windowed != nullptr && lmge == nullptr && !modification.ScalesF0Range(c.voiced) &&
      params.parameter_window > 0 && frames >= 2 * params.parameter_window &&
      !F0NeedsWholeSentence(*state->utterance, models, options) &&
      !(options != nullptr && options->contains("param_scale_factors_file"));
  if (windowed != nullptr) *windowed = by_windows;
  // The rows of the largest window: a window, its context on either side,
  // or the last window (less than two windows) and the context before it.
  const int rows =
      by_windows
          ? std::min(frames, 2 * params.parameter_window + 2 * params.parameter_window_context)
          : frames;

  // Stream sizes, then the shared buffer.
  const auto& pools = voice.pools();
  const bool gtd = state->f0_gtd;
  if (!pdf2speech::SizeStream(voice.dynamic_window(kModelMcp),
                              static_cast<int>(pools.cepstral_dimension()), 0, rows, "mcp",
                              &c.mcep) ||
      !pdf2speech::SizeStream(voice.dynamic_window(kModelLf0),
                              gtd ? 3 : static_cast<int>(pools.f0_dimension()), 1,
                              gtd ? rows : std::min(rows, voiced_frames), "lf0", &c.lf0)) {
    return false;
  }
  if (mixed && !pulse_only &&
      !pdf2speech::SizeStream(voice.dynamic_window(kModelMe),
                              static_cast<int>(pools.mixed_excitation_dimension()), 0, rows,
                              "me", &c.me)) {
    return false;
  }
  const bool use_gv = params.use_gv;
  if (!c.init(static_cast<int>(params.frame_period), mixed, params.excitation_type,
              use_gv ? voice.gv_model(kModelMcp) : nullptr,
              use_gv ? voice.gv_model(kModelLf0) : nullptr,
              use_gv ? voice.gv_model(kModelMe) : nullptr, voice.voice_type() == 9)) {
    return false;
  }
  c.mcep.gv.gv_weight = params.mcep_gvweight;
  c.lf0.gv.gv_weight = params.lf0_gvweight;
  c.me.gv.gv_weight = params.me_gvweight;
  // Long pauses stay out of the utterance variance of the frame-by-frame
  // streams.
  c.mcep.gv.pauses = &c.pauses;
  c.me.gv.pauses = &c.pauses;
  for (MlParameterStream* stream : {&c.mcep, &c.lf0, &c.me}) {
    stream->gv.max_steps = static_cast<unsigned>(std::max(params.gv_max_steps, 0));
  }

  c.frames = frames;
  c.voiced_frames = voiced_frames;
  c.has_me = c.me.num_frames > 0;
  if (by_windows) return true;
  if (!FillRows(state, modification, 0, frames, lmge.get())) return false;
  if (voiced_frames > 0 && !modification.ModifyF0(c.voiced, &c.lf0)) {
    SONEL_ERROR("Failed to perform F0 modification.");
    return false;
  }
  return true;
}

template <typename Voice>
bool Pdf2SpeechConverter<Voice>::FillRows(HmmSynthesisState* state,
                                          const HmmVoiceModification& modification, int low,
                                          int high, Lmge* lmge, bool spectra, bool f0) {
  const SynthParams& params = state->params;
  const UtteranceHmm& models = *state->utterance_hmm;
  Pdf2SpeechContext& c = *state->context;
  const bool gtd = state->f0_gtd;
  // The state pdfs, frame by frame.
  const DynamicWindow& lf0_windows = *c.lf0.windows;
  auto window_voiced = [&](int t, int d) {
    for (int p = t + lf0_windows.left_offset(d); p <= t + lf0_windows.right_offset(d); ++p) {
      if (p <= 0 || p >= c.frames || !c.voiced.test(static_cast<uint32_t>(p))) return false;
    }
    return true;
  };
  int t = 0;
  int v = 0;
  const int first_row = c.windowed ? c.lf0_rows[low] : 0;
  // A prosody pass without a vocoder lays out no spectral rows.
  spectra = spectra && (lmge != nullptr || !pdf2speech::SpectraUnused(params));
  for (size_t i = 0; i < models.models.size() && t < high; ++i) {
    const MultiSpaceModel& model = *models.models[i];
    const float slowing = modification.DynamicsScale(i, 1);
    for (uint32_t s = 0; s < model.num_states() && t < high; ++s) {
      const MultiSpaceState& st = model.state(s);
      if (t + static_cast<int>(st.duration) <= low) {
        // A state before the frames: only its voiced frames are counted.
        for (uint32_t k = 0; k < st.duration; ++k, ++t) {
          if (gtd || c.voiced.test(static_cast<uint32_t>(t))) ++v;
        }
        continue;
      }
      if (spectra && state->setup_spectra && i >= state->spectra_ready &&
          !state->setup_spectra(i)) {
        return false;
      }
      const bool edge = (i == 0 && s == 0) ||
                        (i + 1 == models.models.size() && s + 1 == model.num_states());
      if ((spectra && (st.mcep_pdf.size() < static_cast<size_t>(c.mcep.vector_size) ||
                       (c.has_me && st.me_pdf.size() < static_cast<size_t>(c.me.vector_size)))) ||
          (f0 && st.lf0_pdf.dimensions.size() < static_cast<size_t>(c.lf0.vector_size))) {
        SONEL_ERROR("State %u of model \"%s\" has no pdfs of the stream sizes", s,
                    model.name().c_str());
        return false;
      }
      if (lmge != nullptr) {
        // One pdf record per frame for each refined stream.
        auto record = [&](const std::vector<OneDimPdf>& pdf, int id, int size, const char* key) {
          Lmge::Pdf entry;
          entry.state = static_cast<int>(s);
          entry.pdf = id;
          for (int j = 0; j < size; ++j) entry.mean.push_back(pdf[j].mean);
          entry.name = model.name();
          std::vector<Lmge::Pdf>& list = (*lmge->mutable_pdfs())[key];
          list.insert(list.end(), st.duration, entry);
        };
        record(st.mcep_pdf, st.mcep_pdf_id, c.mcep.vector_size, Lmge::Ids::kSpectrumId);
        if (c.has_me) {
          record(st.me_pdf, st.me_pdf_id, c.me.vector_size, Lmge::Ids::kMeId);
        }
      }
      for (uint32_t k = 0; k < st.duration && t < high; ++k, ++t) {
        if (t < low) {
          if (gtd || c.voiced.test(static_cast<uint32_t>(t))) ++v;
          continue;
        }
        if (spectra) {
          pdf2speech::FillRow(st.mcep_pdf, edge, slowing, t - low, &c.mcep);
          if (c.has_me) pdf2speech::FillRow(st.me_pdf, edge, slowing, t - low, &c.me);
        }
        if (!f0) continue;
        const std::vector<OneDimPdf>& lf0 = st.lf0_pdf.dimensions;
        if (gtd) {
          pdf2speech::FillRow(lf0, false, slowing, t - low, &c.lf0);
          ++v;
          continue;
        }
        if (!c.voiced.test(static_cast<uint32_t>(t))) continue;
        const size_t row = static_cast<size_t>(v - first_row);
        float* mean = c.lf0.matrices.means + row * c.lf0.matrices.mean_stride;
        float* precision = c.lf0.matrices.precisions + row * c.lf0.matrices.precision_stride;
        for (int d = 0; d < c.lf0.vector_size; ++d) {
          mean[d] = d == 0 ? lf0[d].mean
                           : lf0[d].mean * params.varscale_f0 * modification.DynamicsScale(i, d);
          precision[d] =
              d == 0 || window_voiced(t, d) ? pdf2speech::Precision(lf0[d].variance) : 0.0f;
        }
        ++v;
      }
    }
  }

  return true;
}

template <typename Voice>
bool Pdf2SpeechConverter<Voice>::GenerateWhole(HmmSynthesisState* state, const TreeMap* options,
                                               const HmmVoiceModification& modification,
                                               Lmge* lmge, LmgeDiags* diags) {
  const SynthParams& params = state->params;
  const UtteranceHmm& models = *state->utterance_hmm;
  Pdf2SpeechContext& c = *state->context;
  const bool gv = !pdf2speech::OptionFlag(options, "no_gv_for_excitation_and_f0");
  const bool gtd = state->f0_gtd;
  const int frames = c.mcep.num_frames;
  const int voiced_frames = c.voiced_frames;
  MlParameterGenerator generator(params);
  if (voiced_frames > 0) {
    if (!generator.Run(&c.lf0, gv, gv)) {
      return pdf2speech::Failed("Parameter generation for lf0 failed");
    }
    if (!modification.ScaleF0Range(c.voiced, &c.lf0)) return false;
  }
  c.f0.assign(frames, 0.0f);
  if (!GenerateF0WithProsody(params, *state->utterance, models, c.lf0, c.voiced, frames, options,
                             gtd, &c.f0)) {
    return false;
  }
  const bool spectra = lmge != nullptr || !pdf2speech::SpectraUnused(params);
  if (spectra && !generator.Run(&c.mcep, true, false, &c.voiced)) {
    return pdf2speech::Failed("Parameter generation for mcp failed");
  }
  if (options != nullptr && options->contains("param_scale_factors_file")) {
    const Val* path = options->GetVal("param_scale_factors_file");
    PoleScalingMcepPostfilterPreProcessor preprocessor;
    if (path->string_value() == nullptr || !preprocessor.Initialise(*path->string_value())) {
      return false;
    }
    std::vector<PoleScalingMcepPostfilterPreProcessor::Model> units;
    for (const MultiSpaceModel* model : models.models) {
      PoleScalingMcepPostfilterPreProcessor::Model unit;
      unit.name = model->name();
      for (const MultiSpaceState& s : model->states()) unit.state_durations.push_back(s.duration);
      units.push_back(unit);
    }
    preprocessor.Compute(units, &c.mcep.frame_factors);
  }
  if (spectra && c.me.num_frames > 0 && !generator.Run(&c.me, gv, gv)) {
    return pdf2speech::Failed("Parameter generation for me failed");
  }
  if (lmge != nullptr) {
    if (!lmge->Init(&c.mcep, c.me.num_frames > 0 ? &c.me : nullptr)) {
      SONEL_ERROR("Failed to initialize LMGE");
      return false;
    }
    LmgeDiags own_diags;
    if (!lmge->Update(c.voiced, state->utterance_hmm, generator,
                      diags != nullptr ? diags : &own_diags)) {
      SONEL_ERROR("Failed to apply LMGE algorithm");
      return false;
    }
  }
  c.windowed = false;
  c.ready = frames;
  c.mcep_parameters = c.mcep.parameters;
  c.me_parameters = c.has_me ? c.me.parameters : nullptr;
  state->parameters_ready = true;
  return true;
}

template <typename Voice>
bool Pdf2SpeechConverter<Voice>::Initialise(HmmSynthesisState* state, const Voice& voice,
                                            const TreeMap* options,
                                            const HmmVoiceModification& modification,
                                            LmgeDiags* diags) {
  if (state->context != nullptr && state->parameters_ready) return true;
  std::unique_ptr<Lmge> lmge;
  if (!Prepare(state, voice, options, modification, &lmge, nullptr)) return false;
  return GenerateWhole(state, options, modification, lmge.get(), diags);
}

template <typename Voice>
bool Pdf2SpeechConverter<Voice>::InitialiseWindowed(HmmSynthesisState* state, const Voice& voice,
                                                    const TreeMap* options,
                                                    const HmmVoiceModification& modification,
                                                    LmgeDiags* diags) {
  if (state->context != nullptr && state->parameters_ready) return true;
  std::unique_ptr<Lmge> lmge;
  bool windowed = false;
  if (!Prepare(state, voice, options, modification, &lmge, &windowed)) return false;
  if (!windowed) return GenerateWhole(state, options, modification, lmge.get(), diags);
  Pdf2SpeechContext& c = *state->context;
  const int frames = c.frames;
  c.lf0_rows.assign(static_cast<size_t>(frames) + 1, 0);
  for (int t = 0; t < frames; ++t) {
    c.lf0_rows[t + 1] =
        c.lf0_rows[t] + (state->f0_gtd || c.voiced.test(static_cast<uint32_t>(t)) ? 1 : 0);
  }
  // The sentence's parameters; the streams hold a window's rows.
  c.mcep_output.assign(static_cast<size_t>(frames) * c.mcep.static_size, 0.0f);
  c.lf0_output.assign(static_cast<size_t>(c.lf0_rows[frames]) * c.lf0.static_size, 0.0f);
  if (c.has_me) c.me_output.assign(static_cast<size_t>(frames) * c.me.static_size, 0.0f);
  c.mcep_parameters = c.mcep_output.data();
  c.me_parameters = c.has_me ? c.me_output.data() : nullptr;
  c.rows = c.mcep.num_frames;
  c.lf0_capacity = c.lf0.num_frames;
  c.modification = &modification;
  c.f0.assign(frames, 0.0f);
  c.excitation_gv = !pdf2speech::OptionFlag(options, "no_gv_for_excitation_and_f0");
  c.copycat_targets = CopycatTargetsNeeded(*state->utterance_hmm, options);
  c.copycat_edges = !c.copycat_targets && pdf2speech::OptionFlag(options, "copycat");
  c.windowed = true;
  c.ready = 0;
  c.spectra_ready = 0;
  c.f0_ready = 0;
  // Each window's GV takes in the frames before it as they came out, and
  // leaves out the dynamic features cut off at its ends.
  c.spectra_history_end = 0;
  c.f0_history_end = 0;
  c.mcep_history.Clear(c.mcep.static_size);
  c.lf0_history.Clear(c.lf0.static_size);
  c.me_history.Clear(c.me.static_size);
  c.mcep_ml_history.Clear(c.mcep.static_size);
  c.lf0_ml_history.Clear(c.lf0.static_size);
  c.me_ml_history.Clear(c.me.static_size);
  // The steps of log F0 take in the final values before the window too
  // (the F0 of a window follows the sentence's better); those of the
  // spectra do not: with the frames before fixed near their GV variance,
  // a little less variance there would be made up by the window's frames
  // alone, stretching a spectrum or two past what the filter renders.
  c.lf0.gv.history = &c.lf0_history;
  c.mcep.gv.ml_history = c.mcep.gv.ml_record = &c.mcep_ml_history;
  c.lf0.gv.ml_history = c.lf0.gv.ml_record = &c.lf0_ml_history;
  c.me.gv.ml_history = c.me.gv.ml_record = &c.me_ml_history;
  for (MlParameterStream* stream : {&c.mcep, &c.lf0, &c.me}) stream->only_whole_windows = true;
  while (c.ready == 0) {
    if (!GenerateNextWindow(state)) return false;
  }
  state->parameters_ready = true;
  return true;
}

template <typename Voice>
int Pdf2SpeechConverter<Voice>::ReadyFrames(HmmSynthesisState* state, int frame) {
  Pdf2SpeechContext& c = *state->context;
  while (c.windowed && c.ready <= frame && c.ready < c.frames) {
    if (mirel::Cancelled() || !GenerateNextWindow(state)) return 0;
  }
  return c.ready;
}

template <typename Voice>
bool Pdf2SpeechConverter<Voice>::GenerateNextWindow(HmmSynthesisState* state) {
  Pdf2SpeechContext& c = *state->context;
  if (!GenerateWindow(state, c.spectra_ready <= c.f0_ready)) return false;
  c.ready = std::min(c.spectra_ready, c.f0_ready);
  return true;
}

template <typename Voice>
bool Pdf2SpeechConverter<Voice>::GenerateWindow(HmmSynthesisState* state, bool spectra) {
  const SynthParams& params = state->params;
  Pdf2SpeechContext& c = *state->context;
  const int frames = c.frames;
  const int context = params.parameter_window_context;
  int& ready = spectra ? c.spectra_ready : c.f0_ready;
  int& history_end = spectra ? c.spectra_history_end : c.f0_history_end;
  const int begin = ready;
  const int length = begin == 0 && spectra
                         ? std::min(params.parameter_first_window, params.parameter_window)
                         : params.parameter_window;
  int end = std::min(frames, begin + length);
  // No window shorter than parameter_window: the last takes the rest. (The
  // GV of a short stretch would stretch the few frames the HMM holds
  // weakly, at the sentence's end.)
  if (frames - end < params.parameter_window) end = frames;
  const int low = std::max(0, begin - context);
  const int high = std::min(frames, end + context);
  // The last window generated [begin - context, begin + context).
  const int faded = std::min(frames, begin + context);
  const std::vector<int>& lf0_rows = c.lf0_rows;
  if (high - low > c.rows || lf0_rows[high] - lf0_rows[low] > c.lf0_capacity) {
    SONEL_FATAL("A window of %d frames exceeds the streams' %d rows", high - low, c.rows);
  }

  // The final frames before the window's rows into the histories its GV
  // takes in.
  auto remember = [&](const std::vector<float>& output, int statics, bool by_row,
                      GvHistory* history, const BitVector* pauses) {
    for (int t = history_end; t < low; ++t) {
      if (by_row && lf0_rows[t + 1] == lf0_rows[t]) continue;  // no row of its own
      if (pauses != nullptr && pauses->test(static_cast<uint32_t>(t))) continue;
      const int r = by_row ? lf0_rows[t] : t;
      for (int m = 0; m < statics; ++m) history->Add(m, output[r * statics + m]);
    }
  };
  if (spectra && c.mcep.gv.trajectory != nullptr) {
    remember(c.mcep_output, c.mcep.static_size, false, &c.mcep_history, &c.pauses);
  }
  if (!spectra && c.lf0.gv.trajectory != nullptr) {
    remember(c.lf0_output, c.lf0.static_size, true, &c.lf0_history, nullptr);
  }
  if (spectra && c.has_me && c.me.gv.trajectory != nullptr) {
    remember(c.me_output, c.me.static_size, false, &c.me_history, &c.pauses);
  }
  history_end = std::max(history_end, low);

  if (spectra) {
    c.mcep.num_frames = high - low;
    if (c.has_me) c.me.num_frames = high - low;
    c.mcep.gv.first_frame = low;
    c.me.gv.first_frame = low;
  } else {
    c.lf0.num_frames = lf0_rows[high] - lf0_rows[low];
  }
  if (!FillRows(state, *c.modification, low, high, nullptr, spectra, !spectra)) return false;
  if (!spectra && c.lf0.num_frames > 0 &&
      !c.modification->ModifyF0Rows(c.voiced, static_cast<size_t>(lf0_rows[low]), &c.lf0)) {
    SONEL_ERROR("Failed to perform F0 modification.");
    return false;
  }

  const MlParameterGenerator generator(params);
  // Solves the window's rows, then writes them into `output`: rows before
  // the window's start stay, rows of the last window's context after it
  // are cross-faded from the last window's values to these.
  auto run = [&](MlParameterStream* stream, std::vector<float>* output, bool by_row, bool use_gv,
                 bool gv_first, const BitVector* gv_frames) {
    auto row = [&](int t) { return by_row ? lf0_rows[t] : t; };
    const int first = row(low), start = row(begin), fade = row(faded), last = row(high);
    if (last == first) return true;
    // The ML values of the rows before the next window's into the history
    // its scaling takes in.
    stream->gv.ml_record_rows = row(end < frames ? end - context : high) - first;
    if (!generator.Run(stream, use_gv, gv_first, gv_frames)) return false;
    const int statics = stream->static_size;
    for (int r = start; r < last; ++r) {
      const float* value = stream->parameters + (r - first) * stream->parameter_stride;
      float* out = output->data() + static_cast<size_t>(r) * statics;
      if (begin > 0 && r < fade) {
        const float w = static_cast<float>(r - start + 1) / static_cast<float>(fade - start + 1);
        for (int m = 0; m < statics; ++m) out[m] += (value[m] - out[m]) * w;
      } else {
        std::copy(value, value + statics, out);
      }
    }
    return true;
  };
  const bool gv = c.excitation_gv;
  if (spectra) {
    // A prosody pass without a vocoder solves no spectra.
    if (!pdf2speech::SpectraUnused(params)) {
      if (!run(&c.mcep, &c.mcep_output, false, true, false, &c.voiced)) {
        return pdf2speech::Failed("Parameter generation for mcp failed");
      }
      if (c.has_me && !run(&c.me, &c.me_output, false, gv, gv, nullptr)) {
        return pdf2speech::Failed("Parameter generation for me failed");
      }
    }
    ready = end;
    return true;
  }
  if (c.voiced_frames > 0 && !run(&c.lf0, &c.lf0_output, true, gv, gv, nullptr)) {
    return pdf2speech::Failed("Parameter generation for lf0 failed");
  }
  MlParameterStream lf0;
  lf0.parameters = c.lf0_output.data();
  lf0.parameter_stride = c.lf0.static_size;
  if (c.copycat_targets) {
    // The rows of the frames after the window are this window's so far.
    CopycatTargetF0(params, *state->utterance, *state->utterance_hmm, lf0, c.voiced,
                    state->f0_gtd, frames, begin, end, high, &c.f0);
  } else {
    int row = lf0_rows[begin];
    ModelF0(params, lf0, c.voiced, state->f0_gtd, begin, end, &row, &c.f0);
    if (c.copycat_edges) CopycatEdges(params, frames, begin, end, &c.f0);
  }
  ready = end;
  return true;
}

template <typename Voice>
bool Pdf2SpeechConverter<Voice>::SynthesizeWhole(HmmSynthesisState* state, const Voice& voice,
                                                 const TreeMap* options,
                                                 const HmmVoiceModification& modification,
                                                 Wave* wave, Track* mcep_track, Track* me_track,
                                                 Track* f0_track, LmgeDiags* diags) {
  if (!InitialiseWindowed(state, voice, options, modification, diags)) return false;
  const SynthParams& params = state->params;
  const Pdf2SpeechContext& c = *state->context;
  const int frames = c.frames;
  if (frames > 0 && ReadyFrames(state, frames - 1) < frames) return false;
  const int period = params.frame_period;
  const size_t total = static_cast<size_t>(frames) * static_cast<size_t>(period);
  if (total == 0) {
    SONEL_ERROR("No frames found in spectral stream!");
    return false;
  }
  const bool vocode = wave != nullptr && !params.no_vocoder;
  WaveData data;
  data.set_sample_rate(params.sample_rate);
  if (wave != nullptr) data.samples().assign(total, 0);

  const bool with_me = me_track != nullptr && mcep_track != nullptr &&
                       state->use_mixed_excitation && c.me_parameters != nullptr;
  auto copy_rows = [&](int f) {
    if (mcep_track != nullptr) {
      for (int m = 0; m < c.mcep.static_size; ++m) {
        mcep_track->set_value(f, m, c.mcep_parameters[f * c.mcep.static_size + m]);
      }
    }
    if (with_me) {
      for (int m = 0; m < c.me.static_size; ++m) {
        me_track->set_value(f, m, c.me_parameters[f * c.me.static_size + m]);
      }
    }
  };
  if (f0_track != nullptr) f0_track->resize(frames, 1);
  if (mcep_track != nullptr) mcep_track->resize(frames, c.mcep.static_size);
  if (with_me) me_track->resize(frames, c.me.static_size);
  copy_rows(0);
  copy_rows(frames - 1);

  const dsp::VocoderInputs inputs = state->vocoder_inputs();
  float* excitation = state->excitation.data();
  bool ok = true;
  if (vocode) {
    if (options != nullptr && options->contains("param_scale_factors_file")) {
      const Val* scale = options->GetVal("param_scale_over_emphasis");
      ok = state->vocoder.SynthesisFilterPrepare(
          inputs, scale == nullptr ? 0.0f : scale->float_value(),
          pdf2speech::OptionFlag(options, "mcep_do_deemphasis"),
          pdf2speech::OptionFlag(options, "apply_mcep_hp_filter"));
    } else {
      ok = state->vocoder.SynthesisFilterPrepare(inputs);
    }
    ok = state->vocoder.ExcitationGenerateFirst(inputs, excitation, !state->silence.test(0)) && ok;
  }
  int16_t* out = data.samples().data();
  for (int i = 1; i + 1 < frames; ++i) {
    if (f0_track != nullptr) {
      float value = c.f0[i];
      if (!state->f0_is_frequency && value != 0.0f) value = params.sample_rate / value;
      f0_track->set_time(i, static_cast<float>(i) * period / params.sample_rate);
      f0_track->set_value(i, 0, value);
      f0_track->set_voiced(i, value != 0.0f);
    }
    copy_rows(i);
    if (!vocode) continue;
    if (i % pdf2speech::kFramesBetweenCancelChecks == 0 && mirel::Cancelled()) return false;
    const bool silent = state->silence.test(static_cast<uint32_t>(i));
    ok = state->vocoder.ExcitationGenerateNext(inputs, excitation, !silent) && ok;
    ok = state->vocoder.SynthesisFilterGenerateSamples(inputs, static_cast<unsigned>(i),
                                                       excitation, !silent, out) &&
         ok;
    out += period;
  }
  if (f0_track != nullptr) f0_track->set_voicing_enabled(true);
  if (wave != nullptr) wave->copy_data(data);
  if (!ok) {
    SONEL_ERROR("Failed to synthesize the waveform");
    return false;
  }
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_PDF2SPEECH_CONVERTER_INL_H_
