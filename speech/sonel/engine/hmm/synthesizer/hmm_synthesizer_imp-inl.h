// hmm::HmmSynthesizerImp<Voice>: the synthesis operations of the full HMM
// voices (Voice is a SpecializedHmmVoiceBase).
//
//  - Synthesize: the whole utterance of a SynthesisOutput at once into its
//    wave and F0 track (both made when absent), with the unit features
//    "uf" ("unit_name", "duration", F0 per state) written back.
//  - CreateSynthesisState, then GenerateBuffer until the state's status is
//    finished (3) or failed (2): the same samples piecewise, without the
//    two silent frames whole synthesis ends with.
//
// Each specification item of the utterance is one unit and carries its
// HTS model name as "hmm_label". The models' pdfs come from the voice's
// decision trees and pools (pdf ids from the trees count from 1), through
// the voice converter of the output's transform.
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_SYNTHESIZER_IMP_INL_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_SYNTHESIZER_IMP_INL_H_

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "speech/mirel3/core/cancel_flag.h"
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/core/model-inl.h"
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree.h"
#include "speech/sonel/engine/hmm/synthesizer/f0_generator.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_debugger.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_diags.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_synthesis_state.h"
#include "speech/sonel/engine/hmm/synthesizer/pdf2speech_converter-inl.h"
#include "speech/sonel/engine/hmm/voice_modification/hmm_voice_modification.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/sonel/engine/voice_conversion/voice_converter.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace synthesis {

// The item feature holding a unit's HTS model name.
constexpr char kHmmLabel[] = "hmm_label";
// The item feature holding a unit's features.
constexpr char kUnitFeatures[] = "uf";

inline size_t TreeCount(const RegularDecisionTreeSet& set) { return set.trees().size(); }
inline size_t TreeCount(const CompactDecisionTreeSet& set) { return set.size(); }

inline unsigned int PdfIdType(const RegularDecisionTreeSet&) { return 0; }
inline unsigned short PdfIdType(const CompactDecisionTreeSet&) { return 0; }

// The 0-based pdf index that the tree of `state` gives `name`.
template <typename Set, typename Registry>
bool FindPdf(const Set& set, const Registry& registry, const std::string& name, unsigned state,
             FastSpecQuery_by_Ulbrim* query, uint32_t* index) {
  if (state >= TreeCount(set)) return false;
  decltype(PdfIdType(set)) pdf = 0;
  if (!set.FindPdfId(registry, name, static_cast<unsigned short>(state), pdf, query) || pdf == 0) {
    return false;
  }
  *index = static_cast<uint32_t>(pdf) - 1;
  return true;
}

// The Gaussians of pdf `index` of `state` in a pool.
template <typename Pool>
void CopyPdf(const Pool& pool, uint32_t state, uint32_t index, std::vector<OneDimPdf>* out) {
  out->resize(pool.dimension());
  for (uint32_t d = 0; d < pool.dimension(); ++d) {
    (*out)[d] = internal::PoolGaussian(pool, state, index, d);
  }
}

inline bool ConfigFlag(const TreeMap& map, const char* key) {
  const Val* val = map.GetVal(key);
  return val->type() == Val::BOOL ? val->bool_value() : val->int_value() != 0;
}

// Gives each specification the "start" and "end" (and, for diphones, "mid")
// times in seconds of its model's frames, then the phone times they imply.
// Buffered synthesis of the full and the embedded voices shares this.
inline bool SetUnitTimes(const UtteranceHmm& models, const SynthParams& params,
                         LinguisticUtterance* utterance) {
  float t = 0;
  LinguisticItem* item = utterance->specifications()->head();
  for (size_t i = 0; i < models.models.size() && item != nullptr; ++i, item = item->next()) {
    const float end = t + static_cast<float>(models.models[i]->total_dur()) *
                              params.frame_period / params.sample_rate;
    item->set("start", t);
    item->set("end", end);
    if (!params.phone_units) item->set("mid", t + (end - t) * 0.5f);
    t = end;
  }
  return params.phone_units ? utterance->AddPhoneTimesFromPhoneSpec()
                            : utterance->AddPhoneTimesFromDiphones();
}

}  // namespace synthesis

template <typename Voice>
class HmmSynthesizerImp {
 public:
  explicit HmmSynthesizerImp(const Voice& voice) : voice_(voice) {}

  bool Synthesize(TreeMap* config, bool copycat, SynthesisOutput* output) const;
  // With `copycat`, parameter generation takes the option map whole
  // synthesis builds with its copycat flag set (the units' F0); without it
  // no option map (the models' F0).
  SynthesisState* CreateSynthesisState(TreeMap* config, const SpeechMorphingTransform* transform,
                                       LinguisticUtterance* utterance, bool copycat = false) const;
  // The option map of parameter generation: "copycat", then the F0,
  // scaling and emphasis keys the configuration holds.
  static void ProsodyOptions(const TreeMap* config, bool copycat, TreeMap* options);
  int GenerateBuffer(int16_t* buffer, unsigned size, SynthesisState* state) const;

  // A new initialised state with checked parameters, or null after its
  // ERROR line.
  std::unique_ptr<HmmSynthesisState> InitializeState(const TreeMap* config,
                                                     const LinguisticUtterance& utterance) const;
  // One model per specification item into `models` (see the source).
  // With `defer_spectra` the models get their durations and log-F0 pdfs
  // only; SetupSpectra gives each its cepstrum and mixed-excitation pdfs
  // later (buffered synthesis looks them up window by window).
  bool SetupModels(SynthParams* params, const LinguisticUtterance& utterance,
                   UtteranceHmm* models, VoiceConverter* converter,
                   const std::vector<Hmm<MultiSpaceState>>* custom_models, bool copycat,
                   bool mixed_excitation, bool defer_spectra = false) const;
  // The cepstrum (and with `mixed_excitation` the mixed-excitation) pdfs
  // of every state of `model` from the trees, through `converter` (may be
  // null); `query` is initialised with the model's name. False after an
  // ERROR line.
  bool SetupSpectra(MultiSpaceModel* model, FastSpecQuery_by_Ulbrim* query,
                    VoiceConverter* converter, bool mixed_excitation) const;
  // "uf" of every unit: "unit_name", "duration" and the mean F0 of its
  // states; false after an ERROR line for models of neither 3 nor 5 states.
  static bool AddUnitFeatures(float seconds_per_frame, const UtteranceHmm& models,
                              const Track& f0, LinguisticUtterance* utterance);
  // Standard voices: the decision-tree paths of every unit's log-F0 and
  // cepstrum pdfs (null for the other voices).
  std::unique_ptr<HmmDiags> CollectDiagnostics(const LinguisticUtterance& utterance) const;
  // The state durations into the "hmm_state_durs" control of the utterance
  // (a serialized HmmDiagsProto) or, when "trace_durs_file" is named, into
  // that file; with verbose and "hmm_diag_file", the full report there.
  bool SaveDiagnostics(const TreeMap* config, const SynthParams& params,
                       const UtteranceHmm& models, const HmmDiags& diags,
                       LinguisticUtterance* utterance) const;

 private:
  const Voice& voice_;
};

template <typename Voice>
std::unique_ptr<HmmSynthesisState> HmmSynthesizerImp<Voice>::InitializeState(
    const TreeMap* config, const LinguisticUtterance& utterance) const {
  auto state = std::make_unique<HmmSynthesisState>(voice_, config, &utterance);
  if (!state->Initialize()) {
    SONEL_ERROR("Failed to initialize synthesis state");
    return nullptr;
  }
  if (!state->params.UpdateAndCheck(utterance)) {
    SONEL_ERROR("Failed to update and check synthesis parameters");
    return nullptr;
  }
  return state;
}

template <typename Voice>
bool HmmSynthesizerImp<Voice>::SetupModels(SynthParams* params,
                                           const LinguisticUtterance& utterance,
                                           UtteranceHmm* models, VoiceConverter* converter,
                                           const std::vector<Hmm<MultiSpaceState>>* custom_models,
                                           bool copycat, bool mixed_excitation,
                                           bool defer_spectra) const {
  using synthesis::FindPdf;
  const LinguisticStream& specs = *utterance.specifications();
  const int num_specs = specs.size();
  if (custom_models != nullptr && static_cast<int>(custom_models->size()) != num_specs) {
    SONEL_ERROR("Invalid number of custom models, got %d, expected %d",
                static_cast<int>(custom_models->size()), num_specs);
    return false;
  }
  const auto& trees = voice_.trees();
  const auto& pools = voice_.pools();
  const uint32_t num_states = pools.num_states();
  const bool fixed_length = params->total_length_secs != 0.0f;
  float remainder = 0;
  double mean_sum = 0, variance_sum = 0;
  const auto* duration_trees = trees.Find(kModelDur);
  const auto* lf0_trees = trees.Find(kModelLf0);
  FastSpecQuery_by_Ulbrim query(trees.query_data());
  int index = 0;
  for (const LinguisticItem* item = specs.head(); item != nullptr; item = item->next(), ++index) {
    // The trees of a few dozen models take well under a millisecond.
    if (index % 32 == 31 && mirel::Cancelled()) return false;
    std::string name;
    if (!item->GetString(synthesis::kHmmLabel, &name)) {
      SONEL_ERROR("HTS model names not present in the utterance");
      return false;
    }
    auto model = std::make_unique<MultiSpaceModel>(num_states, params, converter);
    model->set_name(name);
    model->set_copycat_type(copycat ? static_cast<ProsodyControlType>(GetProsodyControlType(*item))
                                    : kProsodyControlNone);
    if (duration_trees == nullptr) {
      SONEL_ERROR("Duration trees not loaded");
      return false;
    }
    if (!query.Initialize(name)) {
      SONEL_ERROR("Error: !(query_engine.Initialize(model_name))");
      return false;
    }
    uint32_t duration_pdf = 0;
    if (!FindPdf(*duration_trees, trees, name, 0, &query, &duration_pdf)) {
      SONEL_ERROR("Could not find duration for model \"%s\"", name.c_str());
      return false;
    }
    const bool first_or_last = index == 0 || index + 1 == num_specs;
    const Val* uf_val =
        item->contains(synthesis::kUnitFeatures) ? item->GetVal(synthesis::kUnitFeatures) : nullptr;
    const TreeMap* uf = uf_val == nullptr ? nullptr : uf_val->feats();
    if (fixed_length) {
      for (uint32_t s = 0; s < num_states; ++s) {
        model->mutable_state(s)->duration_pdf = duration_pdf;
        const OneDimPdf g = internal::PoolGaussian(pools.duration(), s, duration_pdf, 0);
        mean_sum += g.mean;
        variance_sum += g.variance;
      }
    } else {
      if (!model->SetupDuration(pools, duration_pdf, uf, &remainder, first_or_last)) {
        SONEL_ERROR("Encountered invalid duration data. Voice may be corrupt");
        return false;
      }
      if (params->sils_duration > 0 && first_or_last) {
        const unsigned frames = static_cast<unsigned>(
            params->sils_duration * 0.001f *
            static_cast<float>(params->sample_rate / std::max(params->frame_period, 1)));
        if (!model->set_total_dur(frames, duration_pdf, uf, &remainder)) return false;
      }
      models->total_frames += model->total_dur();
    }
    if (custom_models != nullptr) {
      if (!model->CopyModelsFrom((*custom_models)[index])) {
        SONEL_ERROR("Failed to copy custom models");
        return false;
      }
    } else {
      if (lf0_trees == nullptr) {
        SONEL_ERROR("log(F0) trees not loaded");
        return false;
      }
      if (synthesis::TreeCount(*lf0_trees) != num_states) {
        SONEL_ERROR("Mismatching models and trees for LF0");
        return false;
      }
      for (uint32_t s = 0; s < num_states; ++s) {
        uint32_t pdf = 0;
        if (!FindPdf(*lf0_trees, trees, name, s, &query, &pdf)) {
          SONEL_ERROR("Could not find log F0 for model \"%s\"", name.c_str());
          return false;
        }
        if (!model->SetupF0(pools, pdf, s, name)) {
          SONEL_ERROR("Failed to initialize F0 PDF!");
          return false;
        }
      }
      if (!defer_spectra && !SetupSpectra(model.get(), &query, converter, mixed_excitation)) {
        return false;
      }
    }
    models->total_states += model->num_states();
    models->models.push_back(model.release());
  }
  if (fixed_length) {
    const float target = static_cast<float>(params->sample_rate) * params->total_length_secs /
                         static_cast<float>(params->frame_period);
    if (target < static_cast<float>(models->total_states)) {
      SONEL_ERROR("Specified utterance length is too short");
      models->clear();
      return false;
    }
    // A zero variance sum would make every duration infinite.
    if (!(variance_sum > 0)) {
      SONEL_ERROR("The duration variances of the utterance sum to %g", variance_sum);
      models->clear();
      return false;
    }
    params->dur_factor = static_cast<float>((target - mean_sum) / variance_sum);
    for (size_t i = 0; i < models->models.size(); ++i) {
      MultiSpaceModel* model = models->models[i];
      const bool first_or_last = i == 0 || i + 1 == models->models.size();
      if (!model->SetupDuration(pools, model->state(0).duration_pdf, nullptr, &remainder,
                                first_or_last)) {
        SONEL_ERROR("Failed to setup duration for model");
        return false;
      }
      models->total_frames += model->total_dur();
    }
  }
  // No utterance may outlast the bound every road shares: refused before
  // any frame is made.
  if (!models->WithinRequestBound(static_cast<double>(params->frame_period) /
                                  std::max(params->sample_rate, 1))) {
    models->clear();
    return false;
  }
  return true;
}

template <typename Voice>
bool HmmSynthesizerImp<Voice>::AddUnitFeatures(float seconds_per_frame,
                                               const UtteranceHmm& models, const Track& f0,
                                               LinguisticUtterance* utterance) {
  if (models.models.empty()) return true;
  static const char* const kThree[] = {"f0_first", "f0_leftmid", "f0_mid", "f0_rightmid",
                                       "f0_last"};
  const uint32_t states = models.models.front()->num_states();
  if (states != 3 && states != 5) {
    SONEL_ERROR("Invalid number of states, 5 or 3 are supported");
    return false;
  }
  int frame = 0;
  LinguisticItem* item = utterance->specifications()->head();
  for (const MultiSpaceModel* model : models.models) {
    if (item == nullptr) break;
    TreeMap* uf = item->features().add(synthesis::kUnitFeatures);
    if (uf == nullptr) return false;
    uf->set_val("unit_name", new Val(model->name()));
    Val* duration = new Val;
    duration->SetFloat(static_cast<float>(model->total_dur()) * seconds_per_frame);
    uf->set_val("duration", duration);
    for (uint32_t s = 0; s < model->num_states() && s < states; ++s) {
      const uint32_t n = model->state(s).duration;
      double sum = 0;
      for (uint32_t k = 0; k < n; ++k, ++frame) {
        if (frame < f0.num_frames()) sum += f0.value(frame, 0);
      }
      const float mean = n == 0 ? 0.0f : static_cast<float>(sum / n);
      std::vector<const char*> keys;
      if (states == 5) {
        keys = {kThree[s]};
      } else if (s == 0) {
        keys = {"f0_first", "f0_leftmid"};
      } else if (s == 1) {
        keys = {"f0_mid", "f0_rightmid"};
      } else {
        keys = {"f0_last"};
      }
      for (const char* key : keys) {
        Val* value = new Val;
        value->SetFloat(mean);
        uf->set_val(key, value);
      }
    }
    item = item->next();
  }
  return true;
}

template <typename Voice>
std::unique_ptr<HmmDiags> HmmSynthesizerImp<Voice>::CollectDiagnostics(
    const LinguisticUtterance& utterance) const {
  if constexpr (!std::is_same<typename Voice::Trees, RegularDecisionTreeRegistry>::value) {
    return nullptr;
  } else {
    auto diags = std::make_unique<HmmDiags>();
    const auto& trees = voice_.trees();
    const std::pair<const char*, ModelType> kStreams[] = {{HmmDiags::kTagF0, kModelLf0},
                                                          {HmmDiags::kTagMcp, kModelMcp}};
    for (const auto& stream : kStreams) {
      HmmDiag* diag = diags->Add(stream.first);
      const RegularDecisionTreeSet* set = trees.Find(stream.second);
      const unsigned count = set == nullptr ? 0 : static_cast<unsigned>(set->trees().size());
      for (const LinguisticItem* item = utterance.specifications()->head(); item != nullptr;
           item = item->next()) {
        std::string name;
        item->GetString(synthesis::kHmmLabel, &name);
        HmmDiagModel model(name, count);
        for (unsigned s = 0; s < count; ++s) {
          unsigned int pdf = 0;
          std::vector<std::string> questions;
          std::vector<bool> answers;
          set->FindPdfIdAndTrace(trees, name, static_cast<unsigned short>(s), &pdf, &questions,
                                 &answers);
          model.push_back(questions, answers);
        }
        diag->models.push_back(model);
      }
    }
    return diags;
  }
}

template <typename Voice>
bool HmmSynthesizerImp<Voice>::SaveDiagnostics(const TreeMap* config, const SynthParams& params,
                                               const UtteranceHmm& models,
                                               const HmmDiags& diags,
                                               LinguisticUtterance* utterance) const {
  const HmmDebugger debugger(models, params, static_cast<int>(voice_.pools().num_states()),
                             &diags);
  auto path_of = [config](const char* key) {
    const Val* val = config == nullptr || !config->contains(key) ? nullptr : config->GetVal(key);
    return val == nullptr || val->string_value() == nullptr ? std::string()
                                                            : *val->string_value();
  };
  const std::string durations_file = path_of("trace_durs_file");
  if (durations_file.empty()) {
    HmmDiagsProto proto;
    if (!debugger.TraceDurs(&proto)) {
      SONEL_ERROR("Error tracing durations");
      return false;
    }
    std::string bytes;
    if (!proto.SerializeToString(&bytes)) {
      SONEL_ERROR("Failed to serialize to string");
      return false;
    }
    utterance->mutable_sentence_controls()->set_val("hmm_state_durs", new Val(bytes));
  } else {
    SONEL_INFO("Saving HMM diagnostics file");
    std::unique_ptr<tts::SimpleFileResource> file(
        tts::SimpleFileResource::Open(durations_file, tts::FileResource::WRITE));
    if (file == nullptr) {
      SONEL_ERROR("Cannot open %s for writing", durations_file.c_str());
      return false;
    }
    if (!debugger.TraceDurs(file.get()) || !file->flush()) {
      SONEL_ERROR("Error tracing durations");
      return false;
    }
  }
  const std::string report_file = path_of("hmm_diag_file");
  if (params.verbose && !report_file.empty()) {
    std::unique_ptr<tts::SimpleFileResource> file(
        tts::SimpleFileResource::Open(report_file, tts::FileResource::WRITE));
    if (file == nullptr || !debugger.Trace(file.get()) || !file->flush()) {
      SONEL_ERROR("Cannot write %s", report_file.c_str());
      return false;
    }
  }
  return true;
}

template <typename Voice>
bool HmmSynthesizerImp<Voice>::Synthesize(TreeMap* config, bool copycat,
                                          SynthesisOutput* output) const {
  if (output == nullptr || output->utterance == nullptr) {
    SONEL_ERROR("No utterance to synthesize");
    return false;
  }
  if (output->wave == nullptr) output->wave = new Wave;
  if (output->track == nullptr) output->track = new Track;
  LinguisticUtterance* utterance = output->utterance;
  std::unique_ptr<HmmSynthesisState> state = InitializeState(config, *utterance);
  if (state == nullptr) return false;
  SynthParams* params = &state->params;
  // The caller keeps the durations and F0 alone: no waveform is made.
  if (output->prosody_only) params->no_vocoder = true;
  state->converter = std::make_unique<VoiceConverter>(params, output->transform,
                                                      &voice_.regression_class_mapping());
  if (!state->converter->Initialize()) {
    SONEL_ERROR("Error: !(voice_converter.Initialize())");
    return false;
  }
  // A pass that reads no spectra looks none up either (Tavrin's LMGE reads
  // them).
  if (!SetupModels(params, *utterance, state->utterance_hmm, state->converter.get(), nullptr,
                   copycat, state->use_mixed_excitation,
                   pdf2speech::SpectraUnused(*params) && !params->tavrin_hybrid)) {
    if (!mirel::Cancelled()) SONEL_ERROR("Failed to setup models");
    return false;
  }
  HmmVoiceModification modification(*utterance, *params, state->utterance_hmm);
  if (!modification.Init()) {
    SONEL_WARN("Failed to initialize HMM voice modification.");
  } else if (!modification.ModifyDurations()) {
    SONEL_ERROR("Failed to modify the durations of the models");
    return false;
  }
  // The specifications' times, as buffered synthesis gives them, so that
  // the whole utterance's event carries its timing too.
  if (!synthesis::SetUnitTimes(*state->utterance_hmm, *params, utterance)) {
    SONEL_WARN("The units' times could not be set; the utterance carries no timing");
  }

  std::unique_ptr<HmmDiags> diags;
  if (params->verbose) diags = CollectDiagnostics(*utterance);

  TreeMap options;
  ProsodyOptions(config, copycat, &options);

  if (diags != nullptr &&
      !SaveDiagnostics(config, *params, *state->utterance_hmm, *diags, utterance)) {
    SONEL_ERROR("Error building HMM diagnostics");
    return false;
  }
  diags.reset();

  const bool mixed = state->use_mixed_excitation;
  // The spectral tracks are kept only to be stored; a prosody-only pass
  // makes no samples either.
  std::unique_ptr<Track> mcep_track, me_track;
  if (params->save_gen_params) mcep_track = std::make_unique<Track>();
  if (params->save_gen_params && mixed) me_track = std::make_unique<Track>();
  LmgeDiags lmge_diags;
  Wave* wave = output->prosody_only ? nullptr : output->wave;
  if (!Pdf2SpeechConverter<Voice>::SynthesizeWhole(state.get(), voice_, &options, modification,
                                                   wave, mcep_track.get(),
                                                   me_track.get(), output->track, &lmge_diags)) {
    if (!mirel::Cancelled()) SONEL_ERROR("Failed to convert PDFs to speech");
    return false;
  }
  const Val* lmge_file = config == nullptr || !config->contains("lmge_diag_file")
                             ? nullptr
                             : config->GetVal("lmge_diag_file");
  if (lmge_file != nullptr) {
    SONEL_INFO("Saving LMGE diagnostics file");
    std::unique_ptr<tts::SimpleFileResource> file;
    if (lmge_file->string_value() != nullptr) {
      file.reset(tts::SimpleFileResource::Open(*lmge_file->string_value(),
                                               tts::FileResource::WRITE));
    }
    if (file == nullptr) {
      SONEL_ERROR("Error building LMGE diagnostics");
      return false;
    }
    for (unsigned k = 0; k < lmge_diags.frames.size(); ++k) {
      const std::string line =
          "(k = " + std::to_string(k) + ") " + lmge_diags.ToString(k) + "\n";
      if (file->fputs(line.c_str()) != 1) {
        SONEL_ERROR("Error building LMGE diagnostics");
        return false;
      }
    }
    if (!file->flush()) {
      SONEL_ERROR("Error building LMGE diagnostics");
      return false;
    }
  }
  if (!AddUnitFeatures(static_cast<float>(params->frame_period) / params->sample_rate,
                       *state->utterance_hmm, *output->track, utterance)) {
    return false;
  }
  if (params->save_gen_params) {
    // The tracks are stored in their text form, which the map owns.
    auto store = [utterance](const char* key, const Track& track) {
      std::string text;
      track.Serialize(&text);
      utterance->mutable_sentence_controls()->set_val(key, new Val(text));
    };
    store("p_mcp", *mcep_track);
    if (mixed) store("p_me", *me_track);
    store("p_f0", *output->track);
  }
  return true;
}

template <typename Voice>
void HmmSynthesizerImp<Voice>::ProsodyOptions(const TreeMap* config, bool copycat,
                                              TreeMap* options) {
  Val* copycat_val = new Val;
  copycat_val->SetBool(copycat);
  options->set_val("copycat", copycat_val);
  if (config == nullptr) return;
  for (const char* key :
       {"f0_alpha_e", "f0_alpha_m", "param_state_align_dump_file", "param_scale_factors_file",
        "no_gv_for_excitation_and_f0", "mcep_do_deemphasis", "apply_mcep_hp_filter",
        "param_scale_over_emphasis"}) {
    if (config->contains(key)) options->set_val(key, new Val(*config->GetVal(key)));
  }
}

template <typename Voice>
bool HmmSynthesizerImp<Voice>::SetupSpectra(MultiSpaceModel* model,
                                            FastSpecQuery_by_Ulbrim* query,
                                            VoiceConverter* converter,
                                            bool mixed_excitation) const {
  using synthesis::FindPdf;
  const auto& trees = voice_.trees();
  const auto& pools = voice_.pools();
  const uint32_t num_states = pools.num_states();
  const std::string& name = model->name();
  for (const ModelType type : {kModelMcp, kModelMe}) {
    if (type == kModelMe && !mixed_excitation) continue;
    const bool mcp = type == kModelMcp;
    const auto* set = trees.Find(type);
    if (set == nullptr) {
      SONEL_ERROR("%s", mcp ? "MCP trees not loaded" : "ME trees not loaded");
      return false;
    }
    if (synthesis::TreeCount(*set) != num_states) {
      SONEL_ERROR("%s", mcp ? "Mismatching models and trees for MCP"
                            : "Mismatching models and trees for ME");
      return false;
    }
    for (uint32_t s = 0; s < num_states; ++s) {
      uint32_t pdf = 0;
      if (!FindPdf(*set, trees, name, s, query, &pdf)) {
        SONEL_ERROR("Could not find %s for model \"%s\"", mcp ? "cepstrum" : "mixed excitation",
                    name.c_str());
        return false;
      }
      MultiSpaceState* st = model->mutable_state(s);
      if (mcp) {
        st->mcep_pdf_id = static_cast<int>(pdf);
        synthesis::CopyPdf(pools.cepstra(), s, pdf, &st->mcep_pdf);
        if (converter != nullptr &&
            !converter->ConvertMcep(static_cast<int>(pdf), static_cast<int>(s), name,
                                    &st->mcep_pdf)) {
          SONEL_ERROR("Failed to initialize spectral PDF!");
          return false;
        }
      } else {
        st->me_pdf_id = static_cast<int>(pdf);
        synthesis::CopyPdf(pools.mixed_excitation(), s, pdf, &st->me_pdf);
        if (converter != nullptr &&
            !converter->ConvertAperiodicity(static_cast<int>(pdf), static_cast<int>(s), name,
                                            &st->me_pdf)) {
          SONEL_ERROR("Failed to initialize mixed excitation PDF!");
          return false;
        }
      }
    }
  }
  return true;
}

template <typename Voice>
SynthesisState* HmmSynthesizerImp<Voice>::CreateSynthesisState(
    TreeMap* config, const SpeechMorphingTransform* transform, LinguisticUtterance* utterance,
    bool copycat) const {
  if (utterance == nullptr) {
    SONEL_ERROR("Failed to initialize state");
    return nullptr;
  }
  std::unique_ptr<HmmSynthesisState> state = InitializeState(config, *utterance);
  if (state == nullptr) {
    SONEL_ERROR("Failed to initialize state");
    return nullptr;
  }
  SynthParams* params = &state->params;
  state->converter = std::make_unique<VoiceConverter>(params, transform,
                                                      &voice_.regression_class_mapping());
  if (!state->converter->Initialize()) {
    SONEL_ERROR("Error: !(voice_converter.Initialize())");
    return nullptr;
  }
  // The spectra of a model are looked up when a window first needs them:
  // the first window waits for its own models' only.
  if (!SetupModels(params, *utterance, state->utterance_hmm, state->converter.get(), nullptr,
                   true, state->use_mixed_excitation, true)) {
    if (!mirel::Cancelled()) SONEL_ERROR("Failed to setup models");
    return nullptr;
  }
  {
    const HmmSynthesizerImp synthesizer(voice_);
    auto query = std::make_shared<FastSpecQuery_by_Ulbrim>(voice_.trees().query_data());
    HmmSynthesisState* raw = state.get();
    state->setup_spectra = [synthesizer, query, raw](size_t model) {
      const UtteranceHmm& models = *raw->utterance_hmm;
      for (; raw->spectra_ready <= model && raw->spectra_ready < models.models.size();
           ++raw->spectra_ready) {
        MultiSpaceModel* m = models.models[raw->spectra_ready];
        if (!query->Initialize(m->name())) {
          SONEL_ERROR("Error: !(query_engine.Initialize(model_name))");
          return false;
        }
        if (!synthesizer.SetupSpectra(m, query.get(), raw->converter.get(),
                                      raw->use_mixed_excitation)) {
          return false;
        }
      }
      return true;
    };
  }
  state->modification =
      std::make_unique<HmmVoiceModification>(*utterance, *params, state->utterance_hmm);
  if (!state->modification->Init() || !state->modification->ModifyDurations()) {
    SONEL_ERROR("Failed to initialize HMM voice modification!");
    return nullptr;
  }
  if (!synthesis::SetUnitTimes(*state->utterance_hmm, *params, utterance)) return nullptr;
  // Whole synthesis with its copycat flag set gives the units' F0; the
  // buffered state of the same utterance must give the same samples.
  TreeMap options;
  if (copycat) ProsodyOptions(config, true, &options);
  if (!Pdf2SpeechConverter<Voice>::InitialiseWindowed(
          state.get(), voice_, copycat ? &options : nullptr, *state->modification, nullptr)) {
    if (!mirel::Cancelled()) SONEL_ERROR("Failed to initialize parameter generator");
    return nullptr;
  }
  state->set_status(SYNTHESIS_NOT_STARTED);
  return state.release();
}

template <typename Voice>
int HmmSynthesizerImp<Voice>::GenerateBuffer(int16_t* buffer, unsigned size,
                                             SynthesisState* base) const {
  HmmSynthesisState* state = dynamic_cast<HmmSynthesisState*>(base);
  if (state == nullptr || buffer == nullptr) {
    SONEL_ERROR("GenerateBuffer needs a state of this synthesizer and a buffer");
    return 0;
  }
  if (state->failed() || state->finished()) return 0;
  // Without the vocoder there are no samples: the utterance ends at once
  // (the buffered caller reads until the state finishes or fails).
  if (state->params.no_vocoder) {
    state->set_status(SYNTHESIS_FINISHED);
    return 0;
  }
  if (!state->parameters_ready) {
    SONEL_ERROR("Synthesis state is not initialized");
    state->set_status(SYNTHESIS_FAILED);
    return 0;
  }
  const int frames = state->num_frames();
  const int period = state->params.frame_period;
  // Without two frames there is nothing to filter.
  if (frames < 2 || period <= 0) {
    state->set_status(SYNTHESIS_FINISHED);
    return 0;
  }
  const dsp::VocoderInputs inputs = state->vocoder_inputs();
  float* excitation = state->excitation.data();
  bool ok = true;
  if (state->next_frame == 0) {
    state->set_status(SYNTHESIS_RUNNING);
    ok = state->vocoder.SynthesisFilterPrepare(inputs);
    ok = state->vocoder.ExcitationGenerateFirst(inputs, excitation, !state->silence.test(0)) && ok;
    state->next_frame = 1;
  }
  const unsigned n = size;
  unsigned k = 0;
  if (state->delivered > 0) {
    // The rest of the frame begun in the last call, as much as fits.
    const unsigned rest = static_cast<unsigned>(period - state->delivered);
    const unsigned take = std::min(rest, n);
    std::memcpy(buffer, state->frame_samples.data() + state->delivered, take * sizeof(int16_t));
    k = take;
    state->delivered = take == rest ? 0 : state->delivered + static_cast<int>(take);
  }
  int i = state->next_frame;
  // Windowed generation: the parameters of a frame, and of the frames its
  // excitation may look ahead to (a pitch period), are generated before it
  // is filtered.
  constexpr int kFramesAhead = 8;
  const Pdf2SpeechContext& context = *state->context;
  while (k < n && i < frames - 1) {
    if (i + kFramesAhead >= context.ready && context.ready < frames &&
        Pdf2SpeechConverter<Voice>::ReadyFrames(state, i + kFramesAhead) == 0) {
      state->set_status(SYNTHESIS_FAILED);
      return static_cast<int>(k);
    }
    const bool silent = state->silence.test(static_cast<uint32_t>(i));
    ok = state->vocoder.ExcitationGenerateNext(inputs, excitation, !silent) && ok;
    if (k + static_cast<unsigned>(period) > n) {
      ok = state->vocoder.SynthesisFilterGenerateSamples(inputs, static_cast<unsigned>(i),
                                                         excitation, !silent,
                                                         state->frame_samples.data()) &&
           ok;
      const unsigned take = n - k;
      std::memcpy(buffer + k, state->frame_samples.data(), take * sizeof(int16_t));
      state->delivered = static_cast<int>(take);
      k = n;
    } else {
      ok = state->vocoder.SynthesisFilterGenerateSamples(inputs, static_cast<unsigned>(i),
                                                         excitation, !silent, buffer + k) &&
           ok;
      k += static_cast<unsigned>(period);
    }
    ++i;
  }
  state->next_frame = i;
  if (!ok) {
    SONEL_ERROR("Failed to synthesize the waveform");
    state->set_status(SYNTHESIS_FAILED);
    return static_cast<int>(k);
  }
  if (i >= frames - 1 && state->delivered == 0) state->set_status(SYNTHESIS_FINISHED);
  return static_cast<int>(k);
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_SYNTHESIZER_IMP_INL_H_
