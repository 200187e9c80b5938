// Test and benchmark helper: the converted English slt voice of the build
// (the full voice class, with its configuration) and the full-context
// labels of a sentence, for driving HybridSynthesizer's HMM road.
#ifndef SPEECH_SONEL_ENGINE_HYBRID_ENGLISH_HMM_FIXTURE_H_
#define SPEECH_SONEL_ENGINE_HYBRID_ENGLISH_HMM_FIXTURE_H_

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file/file.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/core/hmm_voice.h"
#include "speech/sonel/engine/hmm/english_labels/english_labels.h"
#include "speech/sonel/engine/hmm/english_labels/lexicon_utterance.h"
#include "speech/sonel/engine/hmm/synthesizer/label_utterance.h"
#include "speech/sonel/engine/hmm/synthesizer_common/abstract_voice_factory.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace testing_util {

// Twenty words.
constexpr char kTwentyWords[] =
    "the quick brown fox jumps over the lazy dog and it runs away to find a quiet place to rest";

struct EnglishHmmFixture {
  std::unique_ptr<tts::FileResource> file;
  std::unique_ptr<hmm::HmmVoice> voice;
  TreeMap config;
  std::vector<std::string> labels;

  // Loads the voice and configuration of <data_dir>/en-US/hmm and labels
  // `sentence`; the reason in *error when something is missing.
  bool Load(const std::string& data_dir, const std::string& sentence, std::string* error) {
    const std::string hmm_dir = data_dir + "/en-US/hmm/";
    std::unique_ptr<tts::SimpleFileResource> config_file(tts::SimpleFileResource::Open(
        hmm_dir + "slt.config", tts::FileResource::READ));
    file.reset(tts::SimpleFileResource::Open(hmm_dir + "slt.voice", tts::FileResource::READ));
    if (config_file == nullptr || !config.Load(config_file.get()) || file == nullptr) {
      *error = "the slt voice is not built";
      return false;
    }
    if (VoiceInfo().Load(file.get()) != voiceinfo::HMM) {
      *error = "slt.voice has no HMM voice header";
      return false;
    }
    voice.reset(hmm::ManufactureFullVoice(file.get()));
    if (voice == nullptr || !voice->Load(file.get(), nullptr)) {
      *error = "slt.voice does not load";
      return false;
    }
    std::string definitions;
    tts::Phonology phonology;
    if (!file::ReadFileToString(data_dir + "/en-US/phonology.textproto", &definitions) ||
        !phonology.Setup(definitions)) {
      *error = "no English phonology";
      return false;
    }
    std::unique_ptr<tts::Lexicon> lexicon(
        tts::Lexicon::Create(phonology, data_dir + "/en-US/lexicon.lex06"));
    std::vector<std::string> words;
    std::istringstream in(sentence);
    for (std::string word; in >> word;) words.push_back(word);
    UtteranceP utt;
    if (lexicon == nullptr || !hmm::UtteranceFromWords(*lexicon, words, &utt, error) ||
        !hmm::MakeEnglishFullContextLabels(utt, &labels, nullptr, error)) {
      if (error->empty()) *error = "no English lexicon";
      return false;
    }
    return true;
  }

  // A new linguistic utterance (owned by the caller) of the labels.
  LinguisticUtterance* NewUtterance() const {
    auto* utterance = new LinguisticUtterance;
    hmm::LabelsToUtterance(labels, utterance);
    return utterance;
  }
};

}  // namespace testing_util
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HYBRID_ENGLISH_HMM_FIXTURE_H_
