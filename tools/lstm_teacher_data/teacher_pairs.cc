/*
 * Turns one utterance's specification columns and the teacher's frames into two training
 * sequences: durations with a column per specification, acoustics with a column per frame. The
 * specifications are first aligned with the teacher's models by centre phone, passing over teacher
 * pauses that have no specification; any other mismatch fails with a message. The alignment then
 * picks the duration and the frames copied for each specification. The pairs are filled only after
 * these checks and are complete only when true is returned.
 */
#include "tools/lstm_teacher_data/teacher_pairs.h"

#include "speech/tts/engine/neural_network/neural_network_utils.h"

namespace lstm_teacher_data {
namespace {

bool IsPause(const std::string& phone) { return phone == "pau" || phone == "sil"; }

bool SamePhone(const std::string& a, const std::string& b) {
  return a == b || (IsPause(a) && IsPause(b));
}

}  // namespace

// Takes the text between the first '-' and the next '+', so "x-ax+k" gives "ax". A label without
// both marks in that order comes back whole, which lets plain phone names through.
std::string CentrePhone(const std::string& label) {
  const size_t minus = label.find('-');
  const size_t plus = minus == std::string::npos ? std::string::npos : label.find('+', minus);
  if (plus == std::string::npos) return label;
  return label.substr(minus + 1, plus - minus - 1);
}

bool MakePairs(const Eigen::MatrixXf& columns, const std::vector<std::string>& phones,
               const TeacherUtterance& teacher, int coarse_coding_length, SentencePairs* pairs,
               std::string* error) {
  const int specs = static_cast<int>(phones.size());
  if (columns.cols() != specs || teacher.models.size() != teacher.frames_per_model.size() ||
      specs == 0 || coarse_coding_length < 0) {
    *error = "the specifications' columns and phones disagree";
    return false;
  }
  // The teacher's model of each specification, and where its frames start.
  std::vector<int> model_of(specs), start_of_model(teacher.models.size() + 1, 0);
  // Running sums with one entry more than there are models: durations 3, 0, 4 give starts 0, 3, 3,
  // 7, and the last must equal the number of frames.
  for (size_t m = 0; m < teacher.models.size(); ++m) {
    start_of_model[m + 1] = start_of_model[m] + teacher.frames_per_model[m];
  }
  if (start_of_model.back() != teacher.frames.cols()) {
    *error = "the teacher's durations do not add up to its frames";
    return false;
  }
  size_t m = 0;
  for (int s = 0; s < specs; ++s, ++m) {
    // The match is tested before the pause, so a pause specification takes the first teacher pause
    // it meets. Phones dh, ax against models sil, dh, pau, ax map to models 1 and 3.
    while (m < teacher.models.size() && !SamePhone(phones[s], CentrePhone(teacher.models[m])) &&
           IsPause(CentrePhone(teacher.models[m]))) {
      ++m;  // a teacher pause without a specification
    }
    if (m == teacher.models.size() || !SamePhone(phones[s], CentrePhone(teacher.models[m]))) {
      *error = "specification " + std::to_string(s) + " (" + phones[s] +
               ") does not match the teacher's " +
               (m == teacher.models.size() ? std::string("end")
                                           : "\"" + CentrePhone(teacher.models[m]) + "\"");
      return false;
    }
    model_of[s] = static_cast<int>(m);
  }
  for (; m < teacher.models.size(); ++m) {
    if (!IsPause(CentrePhone(teacher.models[m]))) {
      *error = "the teacher's \"" + CentrePhone(teacher.models[m]) + "\" has no specification";
      return false;
    }
  }

  const speech::tts::NeuralNetworkUtils utils(coarse_coding_length);
  const int inputs = static_cast<int>(columns.rows());
  const int extra = utils.ExtraFeatureSize();
  int frames = 0;
  // Counts matched models only, so the frames of passed-over pauses take no columns.
  for (int s = 0; s < specs; ++s) frames += teacher.frames_per_model[model_of[s]];
  pairs->durations.input = columns;
  pairs->durations.target.resize(1, specs);
  pairs->acoustics.input.resize(inputs + extra, frames);
  pairs->acoustics.target.resize(teacher.frames.rows(), frames);
  std::vector<float> extra_features(extra);
  int at = 0;
  for (int s = 0; s < specs; ++s) {
    const int length = teacher.frames_per_model[model_of[s]];
    const float seconds = static_cast<float>(length) * kFrameShiftSeconds;
    pairs->durations.target(0, s) = seconds;
    // A model without frames keeps its duration target of 0 but adds no acoustic column.
    if (length == 0) continue;
    for (int k = 0; k < length; ++k, ++at) {
      if (!utils.SetExtraFeatures(seconds, length, k, &extra_features)) {
        *error = "no extra inputs for frame " + std::to_string(k) + " of specification " +
                 std::to_string(s);
        return false;
      }
      pairs->acoustics.input.col(at).head(inputs) = columns.col(s);
      for (int e = 0; e < extra; ++e) pairs->acoustics.input(inputs + e, at) = extra_features[e];
      // The two column indices drift apart once a pause is passed over: after a skipped one of 10
      // frames, output column 0 reads teacher column 10.
      pairs->acoustics.target.col(at) = teacher.frames.col(start_of_model[model_of[s]] + k);
    }
  }
  return true;
}

}  // namespace lstm_teacher_data
