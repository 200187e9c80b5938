// The training pairs of one sentence, from the specifications' input
// columns and the teacher's frames:
//
//  - the specifications' phones are matched with the teacher's models'
//    centre phones in order; a teacher pause ("pau" or "sil") that no
//    specification takes is left out with its frames; anything else that
//    does not match fails the sentence (the caller skips and counts it);
//  - durations: one frame per specification, its column as input (coarse
//    code length 0) and its teacher duration in seconds as target;
//  - acoustics: one frame per teacher frame of each specification, its
//    column followed by the frame's extra inputs (NeuralNetworkUtils: the
//    coarse code of its position in the specification and the duration) as
//    input and the teacher's student frame as target.
#ifndef TOOLS_LSTM_TEACHER_DATA_TEACHER_PAIRS_H_
#define TOOLS_LSTM_TEACHER_DATA_TEACHER_PAIRS_H_

#include <string>
#include <vector>

#include "Eigen/Core"
#include "tools/lstm_teacher_data/hmm_teacher.h"
#include "tools/lstm_trainer/training_data.h"

namespace lstm_teacher_data {

constexpr float kFrameShiftSeconds = 0.005f;

// The centre phone of an HTS full-context label ("pau" of
// "x^x-pau+dh=ax@..."); the whole label when it has no such part.
std::string CentrePhone(const std::string& label);

struct SentencePairs {
  lstm_trainer::Sequence durations;
  lstm_trainer::Sequence acoustics;
};

// `columns`: one input column per specification (inputs x specifications);
// `phones`: each specification's phone. False (with `error`) when the
// sequences do not match or the sizes disagree.
bool MakePairs(const Eigen::MatrixXf& columns, const std::vector<std::string>& phones,
               const TeacherUtterance& teacher, int coarse_coding_length, SentencePairs* pairs,
               std::string* error);

}  // namespace lstm_teacher_data

#endif  // TOOLS_LSTM_TEACHER_DATA_TEACHER_PAIRS_H_
