/*
 * Rebuilds an utterance's specifications from parallel per-label vectors and links them to
 * phonemes in one forward pass. The overload with a single flag expands it to one entry per label
 * and hands over to the other, which does the work. That one drops the old specifications and
 * links, marks which phonemes have labels, then appends one specification per label, with
 * previous, last_owner and pending carrying the linking state from label to label.
 */
#include "speech/tts/engine/pipeline/hmm/label_specifications.h"

namespace speech {
namespace tts {

void SetLabelSpecifications(const std::vector<std::string>& labels,
                            const std::vector<int>& phonemes,
                            const std::vector<std::string>& pause_names, bool attach_to_neighbours,
                            sonel::UtteranceP* out) {
  SetLabelSpecifications(labels, phonemes, pause_names,
                         std::vector<bool>(labels.size(), attach_to_neighbours), out);
}

void SetLabelSpecifications(const std::vector<std::string>& labels,
                            const std::vector<int>& phonemes,
                            const std::vector<std::string>& pause_names,
                            const std::vector<bool>& attach_to_neighbours, sonel::UtteranceP* out) {
  out->clear_specifications();
  // The old links index the specifications just cleared, so a phoneme that gets no new one must
  // not keep them.
  for (int p = 0; p < out->phonemes_size(); ++p) {
    out->mutable_phonemes(p)->clear_first_daughter();
    out->mutable_phonemes(p)->clear_last_daughter();
  }
  std::vector<bool> labelled(out->phonemes_size(), false);
  for (int phoneme : phonemes) {
    if (phoneme >= 0) labelled[phoneme] = true;
  }
  int previous = -1;
  int last_owner = -1;  // the phoneme of the latest linked specification
  int pending = -1;     // the first spec of pauses waiting for the next phoneme
  for (size_t i = 0; i < labels.size(); ++i) {
    sonel::Specification* spec = out->add_specifications();
    spec->set_model_name(labels[i]);
    const uint32_t index = static_cast<uint32_t>(out->specifications_size() - 1);
    int phoneme = phonemes[i];
    if (phoneme < 0) {
      spec->set_name(pause_names[i]);
      // The gap ends at the next labelled phoneme, or at the phoneme count when none follows. With
      // phonemes {0, -1, 3} the pause sees previous 0 and next 3, so without attaching it takes
      // phoneme 1.
      int next = out->phonemes_size();
      for (size_t j = i + 1; j < labels.size(); ++j) {
        if (phonemes[j] >= 0) {
          next = phonemes[j];
          break;
        }
      }
      const bool attach = attach_to_neighbours[i];
      const bool own = !attach && previous + 1 < next && !labelled[previous + 1];
      phoneme = own ? previous + 1 : -1;
      if (phoneme < 0) {
        if (!attach) continue;
        if (last_owner >= 0) {
          // A further daughter of the phoneme of the specification before.
          spec->set_parent(static_cast<uint32_t>(last_owner));
          out->mutable_phonemes(last_owner)->set_last_daughter(index);
        } else if (next < out->phonemes_size()) {
          spec->set_parent(static_cast<uint32_t>(next));
          // Only the first waiting pause is kept. With phonemes {-1, 0} and attaching, phoneme 0
          // ends up with first daughter 0 and last daughter 1.
          if (pending < 0) pending = static_cast<int>(index);
        }
        continue;
      }
    } else {
      previous = phoneme;
    }
    sonel::Phoneme* owner = out->mutable_phonemes(phoneme);
    if (phonemes[i] >= 0) spec->set_name(owner->name());
    spec->set_parent(static_cast<uint32_t>(phoneme));
    owner->set_first_daughter(pending >= 0 ? static_cast<uint32_t>(pending) : index);
    owner->set_last_daughter(index);
    last_owner = phoneme;
    pending = -1;
  }
}

}  // namespace tts
}  // namespace speech
