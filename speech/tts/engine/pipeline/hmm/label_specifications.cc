#include "speech/tts/engine/pipeline/hmm/label_specifications.h"

namespace speech {
namespace tts {

void SetLabelSpecifications(const std::vector<std::string>& labels,
                            const std::vector<int>& phonemes,
                            const std::vector<std::string>& pause_names, sonel::UtteranceP* out) {
  out->clear_specifications();
  for (int p = 0; p < out->phonemes_size(); ++p) {
    out->mutable_phonemes(p)->clear_first_daughter();
    out->mutable_phonemes(p)->clear_last_daughter();
  }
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
      spec->set_name(pause_names[i]);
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
}

}  // namespace tts
}  // namespace speech
