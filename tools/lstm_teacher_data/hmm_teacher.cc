/*
 * Turns one utterance's model labels into student frames by having the HMM voice generate its
 * parameters and reading them out of the synthesis state. The state's contents are checked first,
 * then the state durations are summed per model and compared with the frame count, and only after
 * that is the frame matrix filled. A failed duration check therefore leaves the model names and
 * lengths in the output already replaced, while its matrix is untouched.
 */
#include "tools/lstm_teacher_data/hmm_teacher.h"

#include <cmath>
#include <memory>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_synthesis_state.h"
#include "speech/sonel/engine/hmm/synthesizer/label_utterance.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace lstm_teacher_data {

bool RunTeacher(speech::sonel::hmm::HmmVoice* voice, speech::sonel::TreeMap* config,
                const std::vector<std::string>& labels, const EnvelopeRefit& refit,
                TeacherUtterance* out, std::string* error) {
  using speech::sonel::HmmSynthesisState;
  speech::sonel::LinguisticUtterance utterance;
  speech::sonel::hmm::LabelsToUtterance(labels, &utterance);
  // Setting up the buffered state generates every parameter stream of the
  // whole sentence (not window by window, as speech that streams does); the
  // state is read and dropped before anything is vocoded.
  if (!speech::sonel::TreeMap::StringToTreeMap("hmms.parameter_window 0;", config, nullptr)) {
    *error = "the teacher cannot ask for whole-sentence generation";
    return false;
  }
  // The window setting has to be in the config before this call, which builds the state from it.
  // The state must live until the last frame is converted, since everything below is read through
  // it.
  std::unique_ptr<speech::sonel::SynthesisState> base(
      voice->CreateSynthesisState(config, nullptr, &utterance));
  const HmmSynthesisState* state = dynamic_cast<const HmmSynthesisState*>(base.get());
  // The cast gives null both for a failed creation and for a state of another type, so one test
  // covers the two.
  if (state == nullptr || state->context == nullptr || !state->parameters_ready ||
      state->utterance_hmm == nullptr) {
    *error = "the HMM voice generated no parameters";
    return false;
  }
  const speech::sonel::hmm::Pdf2SpeechContext& c = *state->context;
  const int frames = c.mcep.num_frames;
  if (c.mcep.static_size != kTeacherMcep) {
    *error = "the teacher has " + std::to_string(c.mcep.static_size) + " mel-cepstra, not " +
             std::to_string(kTeacherMcep);
    return false;
  }
  if (static_cast<int>(c.f0.size()) != frames || static_cast<int>(c.voiced.size()) != frames) {
    *error = "the teacher's F0 track does not cover its frames";
    return false;
  }
  out->models.clear();
  out->frames_per_model.clear();
  int total = 0;
  for (const auto* model : state->utterance_hmm->models) {
    int length = 0;
    for (const auto& s : model->states()) length += static_cast<int>(s.duration);
    out->models.push_back(model->name());
    out->frames_per_model.push_back(length);
    total += length;
  }
  // Equal counts tie each length to its label by position; the names themselves are not compared.
  if (total != frames || out->models.size() != labels.size()) {
    *error = "the teacher's " + std::to_string(out->models.size()) + " models last " +
             std::to_string(total) + " frames of its " + std::to_string(frames);
    return false;
  }
  std::vector<float> log_f0(frames, 0.0f);
  std::vector<bool> voiced(frames, false);
  for (int t = 0; t < frames; ++t) {
    // The logarithm is taken only of positive values. Other frames keep 0 and are told apart by
    // their flag, as 0 is also the log of a real 1 Hz.
    voiced[t] = c.voiced.test(static_cast<uint32_t>(t)) && c.f0[t] > 0;
    if (voiced[t]) log_f0[t] = std::log(c.f0[t]);
  }
  const std::vector<float> interpolated = InterpolateLogF0(log_f0, voiced, kFallbackLogF0);
  out->frames.resize(kFrameSize, frames);
  std::vector<float> mcep(kMcep);
  for (int t = 0; t < frames; ++t) {
    // Frames lie one stride apart: with a stride of 120, frame 2 starts at value 240. The index is
    // widened before multiplying so that long utterances cannot overflow an int.
    refit.Refit(c.mcep.parameters + static_cast<size_t>(t) * c.mcep.parameter_stride,
                mcep.data());
    // Eigen stores this matrix by columns, so a column's pointer addresses kFrameSize consecutive
    // floats.
    StudentFrame(mcep.data(), interpolated[t], voiced[t], out->frames.col(t).data());
  }
  return true;
}

}  // namespace lstm_teacher_data
