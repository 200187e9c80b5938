#include "speech/tts/engine/pipeline/hmm/english_full_context_label_stream.h"

#include <memory>
#include <vector>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/hmm/english_labels/english_labels.h"
#include "speech/tts/engine/pipeline/hmm/english_full_context_label_params.pb.h"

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
  out->clear_specifications();
  for (int p = 0; p < out->phonemes_size(); ++p) {
    out->mutable_phonemes(p)->clear_first_daughter();
    out->mutable_phonemes(p)->clear_last_daughter();
  }
  // A pause is linked to the first phoneme of its pause words (the phonemes
  // between its labelled neighbours), when they have one, so that readers
  // that walk the phonemes' daughters keep it in place.
  std::vector<bool> labelled(out->phonemes_size(), false);
  for (int phoneme : phonemes) {
    if (phoneme >= 0) labelled[phoneme] = true;
  }
  int previous = -1;
  for (size_t i = 0; i < labels.size(); ++i) {
    sonel::Specification* spec = out->add_specifications();
    spec->set_model_name(labels[i]);
    int phoneme = phonemes[i];
    if (phoneme < 0) {
      spec->set_name(pause_name_);
      int next = out->phonemes_size();
      for (size_t j = i + 1; j < labels.size(); ++j) {
        if (phonemes[j] >= 0) {
          next = phonemes[j];
          break;
        }
      }
      phoneme = previous + 1 < next && !labelled[previous + 1] ? previous + 1 : -1;
      if (phoneme < 0) continue;
    } else {
      previous = phoneme;
    }
    sonel::Phoneme* owner = out->mutable_phonemes(phoneme);
    if (phonemes[i] >= 0) spec->set_name(owner->name());
    spec->set_parent(static_cast<uint32_t>(phoneme));
    const uint32_t index = static_cast<uint32_t>(out->specifications_size() - 1);
    owner->set_first_daughter(index);
    owner->set_last_daughter(index);
  }
  return out.release();
}

REGISTER_CLASS(EnglishFullContextLabelStream);

}  // namespace tts
}  // namespace speech
