// The HMM teacher: the full HMM voice generates the parameters of an
// utterance's model labels (buffered synthesis state, parameters generated,
// nothing vocoded), and they become the student's frames (teacher_frames.h)
// with each label's duration in frames (the sum of its states').
#ifndef TOOLS_LSTM_TEACHER_DATA_HMM_TEACHER_H_
#define TOOLS_LSTM_TEACHER_DATA_HMM_TEACHER_H_

#include <string>
#include <vector>

#include "Eigen/Core"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/core/hmm_voice.h"
#include "tools/lstm_teacher_data/teacher_frames.h"

namespace lstm_teacher_data {

// The log F0 of an utterance without voiced frames (100 Hz).
constexpr float kFallbackLogF0 = 4.6051702f;

struct TeacherUtterance {
  // One entry per label, in order: the model's name and its frames.
  std::vector<std::string> models;
  std::vector<int> frames_per_model;
  // kFrameSize x frames, one student frame per teacher frame.
  Eigen::MatrixXf frames;
};

// Generates the parameters of `labels` with `voice` and `config` (the
// voice's own configuration, as the default definition loads it) and
// converts them. False (with `error`) when the voice fails, its spectral
// stream is not kTeacherMcep coefficients, or the models' durations do not
// add up to the generated frames.
bool RunTeacher(speech::sonel::hmm::HmmVoice* voice, speech::sonel::TreeMap* config,
                const std::vector<std::string>& labels, const EnvelopeRefit& refit,
                TeacherUtterance* out, std::string* error);

}  // namespace lstm_teacher_data

#endif  // TOOLS_LSTM_TEACHER_DATA_HMM_TEACHER_H_
