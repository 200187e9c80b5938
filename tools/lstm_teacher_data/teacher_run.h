// One worker of the teacher pairs: the English front end of a pipeline
// definition run twice per sentence (once to the HMM labels, once to the
// specifications of the LSTM feature set), the HMM teacher on the labels,
// and the pairs of the two (teacher_pairs.h).
#ifndef TOOLS_LSTM_TEACHER_DATA_TEACHER_RUN_H_
#define TOOLS_LSTM_TEACHER_DATA_TEACHER_RUN_H_

#include <memory>
#include <string>
#include <vector>

#include "speech/mirel3/pipeline/pipeline.pb.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/tts/engine/controller/tts_controller.h"
#include "tools/lstm_teacher_data/teacher_pairs.h"

namespace lstm_teacher_data {

// The two definitions made from `definition` (its streams up to and
// including "labels", or up to "to_engine_core" followed by the
// specification stage over `feature_set`, each ending in a pronunciation
// event); false (with `error`) when it lacks those streams.
bool TeacherDefinitions(const mirel::PipelineDef& definition, const std::string& feature_set,
                        mirel::PipelineDef* labels, mirel::PipelineDef* specifications,
                        std::string* error);

// The front end both runs share: the label and the specification
// controllers, used by every worker at once (requests on a controller are
// independent).
class TeacherFrontEnd {
 public:
  bool Init(const mirel::PipelineDef& labels, const mirel::PipelineDef& specifications,
            const std::string& search_path, std::string* error);
  const speech::tts::TtsController& labels() const { return labels_; }
  const speech::tts::TtsController& specifications() const { return specifications_; }

 private:
  speech::tts::TtsController labels_, specifications_;
};

// One worker: its own voice and configuration.
class TeacherRun {
 public:
  // Loads the voice `<voice>.voice` with its configuration `<voice>.config`.
  bool Init(const TeacherFrontEnd* front_end, const std::string& voice, std::string* error);
  // The pairs of one sentence; false (with `error`) when the sentence fails
  // or its phone sequences do not match (`mismatch` then true).
  bool Run(const std::string& sentence, int coarse_coding_length, SentencePairs* pairs,
           TeacherUtterance* teacher, bool* mismatch, std::string* error);

 private:
  const TeacherFrontEnd* front_end_ = nullptr;
  speech::sonel::hmm::StandardHmmVoice voice_;
  speech::sonel::TreeMap config_;
  EnvelopeRefit refit_;
};

}  // namespace lstm_teacher_data

#endif  // TOOLS_LSTM_TEACHER_DATA_TEACHER_RUN_H_
