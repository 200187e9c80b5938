/*
 * Turns a pronounced utterance into a copy that carries full-context label specifications: Init
 * stores the pause name, and ModifyProto makes the labels, then attaches them to the copy. The
 * input is left unchanged.
 */
#include "speech/tts/engine/pipeline/hmm/english_full_context_label_stream.h"

#include <memory>
#include <vector>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/hmm/english_labels/english_labels.h"
#include "speech/tts/engine/pipeline/hmm/english_full_context_label_params.pb.h"
#include "speech/tts/engine/pipeline/hmm/label_specifications.h"

namespace speech {
namespace tts {

Res EnglishFullContextLabelStream::Init(const mirel::Params& params) {
  pause_name_ = params.GetExtension(EnglishFullContextLabelParams::id).pause_name();
  return Res(0);
}

sonel::UtteranceP* EnglishFullContextLabelStream::ModifyProto(
    const sonel::UtteranceP& in) const {
  std::vector<std::string> labels;
  std::vector<int> phonemes;
  std::string error;
  if (!sonel::hmm::MakeEnglishFullContextLabels(in, &labels, &phonemes, &error,
                                                pause_name_)) {
    LOG(ERROR) << name() << ": cannot label the utterance: " << error;
    return nullptr;
  }
  auto out = std::make_unique<sonel::UtteranceP>(in);
  // The pause name is repeated once per label, so four labels come with four copies of it, in step
  // with the label list.
  SetLabelSpecifications(labels, phonemes, std::vector<std::string>(labels.size(), pause_name_),
                         false, out.get());
  return out.release();
}

// Lets a pipeline definition name this class as a stage's classname.
REGISTER_CLASS(EnglishFullContextLabelStream);

}  // namespace tts
}  // namespace speech
