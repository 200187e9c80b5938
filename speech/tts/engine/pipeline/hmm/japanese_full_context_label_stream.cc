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
  // A text without a spoken word has one silence label and no phoneme to
  // carry it: its first word (a pause; one of its own when there is none)
  // gets a syllable and a silence phoneme, so that the voice, which reaches
  // the specifications through the words, speaks the silence.
  if (labels.size() == 1 && phonemes.front() < 0) {
    if (out->words_size() == 0) {
      sonel::Token* token = out->add_tokens();
      token->set_first_daughter(0);
      token->set_last_daughter(0);
      out->add_words()->set_parent(static_cast<uint32_t>(out->tokens_size() - 1));
    }
    const uint32_t syllable = static_cast<uint32_t>(out->syllables_size());
    const uint32_t phoneme = static_cast<uint32_t>(out->phonemes_size());
    out->mutable_words(0)->set_first_daughter(syllable);
    out->mutable_words(0)->set_last_daughter(syllable);
    sonel::Syllable* silence = out->add_syllables();
    silence->set_parent(0);
    silence->set_first_daughter(phoneme);
    silence->set_last_daughter(phoneme);
    sonel::Phoneme* sil = out->add_phonemes();
    sil->set_parent(syllable);
    sil->set_name(sonel::hmm::kJapaneseSilenceName);
    phonemes.front() = static_cast<int>(phoneme);
  }
  SetLabelSpecifications(labels, phonemes, pause_names, true, out.get());
  return out.release();
}

REGISTER_CLASS(JapaneseFullContextLabelStream);

}  // namespace tts
}  // namespace speech
