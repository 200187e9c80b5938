#include "speech/tts/engine/pipeline/hmm/japanese_full_context_label_stream.h"

#include <memory>
#include <string>
#include <vector>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/hmm/japanese_labels/japanese_labels.h"
#include "speech/tts/engine/pipeline/hmm/label_specifications.h"

namespace speech {
namespace tts {

Res JapaneseFullContextLabelStream::Init(const mirel::Params& /*params*/) { return Res(0); }

sonel::UtteranceP* JapaneseFullContextLabelStream::ModifyProto(
    const sonel::UtteranceP& in) const {
  std::vector<std::string> labels;
  std::vector<int> phonemes;
  std::string error;
  if (!sonel::hmm::MakeJapaneseFullContextLabels(in, &labels, &phonemes, &error)) {
    LOG(ERROR) << name() << ": cannot label the utterance: " << error;
    return nullptr;
  }
  // The pause names: "sil" at the ends, "pau" between.
  std::vector<std::string> pause_names(labels.size(), sonel::hmm::kJapanesePauseName);
  pause_names.front() = sonel::hmm::kJapaneseSilenceName;
  pause_names.back() = sonel::hmm::kJapaneseSilenceName;
  auto out = std::make_unique<sonel::UtteranceP>(in);
  SetLabelSpecifications(labels, phonemes, pause_names, true, out.get());
  return out.release();
}

REGISTER_CLASS(JapaneseFullContextLabelStream);

}  // namespace tts
}  // namespace speech
