#include "speech/tts/engine/pipeline/hmm/japanese_full_context_label_stream.h"

#include <cstdint>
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

namespace {

// The token of the phoneme's word; tokens_size() when a link is missing.
int TokenOf(const sonel::UtteranceP& u, int phoneme) {
  const int none = u.tokens_size();
  if (phoneme < 0 || phoneme >= u.phonemes_size()) return none;
  const uint32_t s = u.phonemes(phoneme).parent();
  if (s >= static_cast<uint32_t>(u.syllables_size())) return none;
  const uint32_t w = u.syllables(s).parent();
  if (w >= static_cast<uint32_t>(u.words_size())) return none;
  const uint32_t t = u.words(w).parent();
  return t < static_cast<uint32_t>(u.tokens_size()) ? static_cast<int>(t) : none;
}

// Per label, whether a pause joins its neighbours (the voice's own pause):
// all but those that stand for a pause the request asked for (a token with
// a pause duration between the spoken words around it) and have a pause
// word's phoneme to carry it, which then lasts as the request says.
std::vector<bool> AttachToNeighbours(const sonel::UtteranceP& u,
                                     const std::vector<int>& phonemes) {
  std::vector<bool> attach(phonemes.size(), true);
  int previous = -1;
  for (size_t i = 0; i < phonemes.size(); ++i) {
    if (phonemes[i] >= 0) {
      previous = phonemes[i];
      continue;
    }
    int next = u.phonemes_size();
    for (size_t j = i + 1; j < phonemes.size(); ++j) {
      if (phonemes[j] >= 0) {
        next = phonemes[j];
        break;
      }
    }
    if (previous + 1 >= next) continue;
    const int first = TokenOf(u, previous + 1);
    const int end = next < u.phonemes_size() ? TokenOf(u, next) : u.tokens_size();
    for (int t = first; t < end; ++t) {
      if (u.tokens(t).pause_duration() > 0) attach[i] = false;
    }
  }
  return attach;
}

}  // namespace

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
  SetLabelSpecifications(labels, phonemes, pause_names, AttachToNeighbours(*out, phonemes),
                         out.get());
  return out.release();
}

REGISTER_CLASS(JapaneseFullContextLabelStream);

}  // namespace tts
}  // namespace speech
