/*
 * Writes what was decided for one synthesized utterance, either as compact per-state durations or
 * as a long report. Both TraceDurs forms walk the same models and states and need no diagnostics,
 * while Trace prints the parameters first and then pairs the models with the f0 and mcp records by
 * position. The utterance, the parameters and the diagnostics are only read, through references
 * and a pointer, so they must outlive the debugger.
 */
#include "speech/sonel/engine/hmm/synthesizer/hmm_debugger.h"

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {

bool HmmDebugger::TraceDurs(tts::FileResource* file) const {
  // The flag is combined with &=, which does not short-circuit, so later writes are still
  // attempted after one fails, and a single negative result makes the method return false.
  bool ok = true;
  for (const MultiSpaceModel* model : models_.models) {
    ok &= file->fprintf("%s %d", model->name().c_str(), static_cast<int>(model->num_states())) >= 0;
    for (const MultiSpaceState& state : model->states()) {
      ok &= file->fprintf(" %3d", static_cast<int>(state.duration)) >= 0;
      ok &= file->fprintf(" %d", state.lf0_pdf.voiced ? 1 : 0) >= 0;
    }
    ok &= file->fprintf("\n") >= 0;
  }
  return ok;
}

// Appends without clearing the message, so a second call on the same proto adds the models again
// behind the first ones.
bool HmmDebugger::TraceDurs(HmmDiagsProto* proto) const {
  for (const MultiSpaceModel* model : models_.models) {
    HmmDiagsProto::HmmModel* entry = proto->add_model();
    entry->set_name(model->name());
    for (const MultiSpaceState& state : model->states()) {
      HmmDiagsProto::HmmModel::State* out = entry->add_state();
      out->set_num_frames(static_cast<int32_t>(state.duration));
      out->set_voiced(state.lf0_pdf.voiced);
    }
  }
  return true;
}

bool HmmDebugger::Trace(tts::FileResource* file) const {
  file->fprintf("sampling frequency                   -> %d(Hz)\n", params_.sample_rate);
  // The 1000.0 forces floating-point arithmetic: 80 samples at 16000 Hz give 80000.0 / 16000 =
  // 5.00 msec.
  file->fprintf("frame period                           -> %d(point) %.2f(msec)\n",
                params_.frame_period, params_.frame_period * 1000.0 / params_.sample_rate);
  file->fprintf("use state alignment for duration     -> %d\n", params_.use_state_align ? 1 : 0);
  file->fprintf("use phoneme alignment for duration   -> %d\n", params_.use_phone_align ? 1 : 0);
  file->fprintf("all-pass constant                    -> %f\n", params_.alpha);
  file->fprintf("postfiltering coefficient            -> %f\n", params_.postfilter_coef);
  file->fprintf("using global variance                -> %d\n", params_.use_gv ? 1 : 0);
  file->fprintf("GV max number of steps               -> %d\n", params_.gv_max_steps);
  file->fprintf("GV step size                         -> %f\n", params_.gv_step_size);
  file->fprintf("GV mcep weigth                       -> %f\n", params_.mcep_gvweight);
  file->fprintf("GV lf0 weigth                        -> %f\n", params_.lf0_gvweight);
  file->fprintf("GV me weigth                         -> %f\n", params_.me_gvweight);
  file->fprintf("control duration parameter           -> %f\n", params_.dur_factor);
  file->fprintf("multilply f0                         -> %f\n", params_.multiply_f0);
  file->fprintf("add f0                               -> %f\n", params_.add_f0);
  file->fprintf("voiced/unvoiced threshold            -> %f\n", params_.uv_threshold);
  file->fprintf("start and end silences duration      -> %f\n", params_.sils_duration);
  file->fprintf("use vocoding                         -> %d\n", params_.no_vocoder ? 0 : 1);
  file->fprintf("specified utterance length           -> %f(sec.)\n\n", params_.total_length_secs);
  file->fprintf("number of HMMs        -> %zu\n", models_.models.size());
  // Printed as handed to the constructor, not recounted from the models.
  file->fprintf("number of HMM states  -> %d\n", num_states_);
  file->fprintf("length of this speech -> %1.3lf sec. (%d frames)\n\n",
                static_cast<double>(models_.total_frames) * params_.frame_period /
                    params_.sample_rate,
                static_cast<int>(models_.total_frames));

  const HmmDiag* f0 = diags_ == nullptr ? nullptr : diags_->Find(HmmDiags::kTagF0);
  const HmmDiag* mcp = diags_ == nullptr ? nullptr : diags_->Find(HmmDiags::kTagMcp);
  // Models and records are paired by index below, so the counts must agree before anything is
  // indexed. A null diags_ ends here too. The parameter part has been written by then.
  if (f0 == nullptr || mcp == nullptr || f0->models.size() != models_.models.size() ||
      mcp->models.size() != models_.models.size()) {
    SONEL_ERROR("HMM Diagnostics: incorrect number of models!");
    return false;
  }
  const double seconds_per_frame =
      static_cast<double>(params_.frame_period) / static_cast<double>(params_.sample_rate);
  // Runs on over all models without a reset, so state times count from the start of the utterance.
  // At 0.005 s per frame, a 2-frame state after 12 earlier frames prints 0.060--0.070.
  uint32_t frame = 0;
  for (size_t e = 0; e < models_.models.size(); ++e) {
    const MultiSpaceModel& model = *models_.models[e];
    file->fprintf("%d: %s \n", static_cast<int>(e) + 1, model.name().c_str());
    file->fprintf("            duration -> %-3d\n", static_cast<int>(model.total_dur()));
    const std::vector<Branches>& f0_paths = f0->models[e].branches();
    const std::vector<Branches>& mcp_paths = mcp->models[e].branches();
    for (uint32_t i = 0; i < model.num_states(); ++i) {
      const MultiSpaceState& state = model.state(i);
      const uint32_t d = state.duration;
      file->fprintf(" %2d-state : spectrum -> %-3d   f0 -> %-3d   ", static_cast<int>(i),
                    state.mcep_pdf_id, state.lf0_pdf_id);
      file->fprintf(" %1.3lf--%1.3lf(sec)", frame * seconds_per_frame,
                    (frame + d) * seconds_per_frame);
      file->fprintf(" %3d(frame)", static_cast<int>(d));
      file->fprintf("   %s\n", state.lf0_pdf.voiced ? "voiced" : "unvoiced");
      // A record may hold fewer paths than the model has states; the heading then stands over
      // empty text. The temporary string lives until fprintf returns, so its c_str() stays valid.
      file->fprintf("  F0\n%s\n", i < f0_paths.size() ? f0_paths[i].ToString().c_str() : "");
      file->fprintf("  MCP\n%s\n", i < mcp_paths.size() ? mcp_paths[i].ToString().c_str() : "");
      frame += d;
    }
  }
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
