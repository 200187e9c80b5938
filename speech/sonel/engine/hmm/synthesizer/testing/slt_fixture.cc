/*
 * Loads the English voice, its configuration, the phonology and the lexicon from a data directory
 * and turns words into full-context labels. The voice and the lexicon load independently, but
 * Labels needs the lexicon.
 */
#include "speech/sonel/engine/hmm/synthesizer/testing/slt_fixture.h"

#include <sstream>

#include "file/file.h"
#include "speech/sonel/engine/hmm/english_labels/english_labels.h"
#include "speech/sonel/engine/hmm/english_labels/lexicon_utterance.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {

bool SltFixture::LoadVoice(const std::string& data_dir, std::string* error) {
  const std::string base = data_dir + "/en-US/hmm/slt";
  // The cast reaches the base class's Load that takes a path; the two-argument override in the
  // derived class hides it from a direct call.
  if (!static_cast<HmmVoice&>(voice_).Load(base + ".voice")) {
    *error = "the slt voice is missing (build the data)";
    return false;
  }
  std::unique_ptr<tts::SimpleFileResource> file(
      tts::SimpleFileResource::Open(base + ".config", tts::FileResource::READ));
  if (file == nullptr || !config_.Load(file.get())) {
    *error = "the slt configuration is missing";
    return false;
  }
  return true;
}

bool SltFixture::LoadLexicon(const std::string& data_dir, std::string* error) {
  const std::string data = data_dir + "/en-US/";
  std::string definitions;
  if (!file::ReadFileToString(data + "phonology.textproto", &definitions) ||
      !phonology_.Setup(definitions)) {
    *error = "no English data (festlex-cmu missing)";
    return false;
  }
  // The lexicon is created from phonology_, so the definitions must be set up first.
  lexicon_.reset(tts::Lexicon::Create(phonology_, data + "lexicon.lex06"));
  if (lexicon_ == nullptr) {
    *error = "no English lexicon";
    return false;
  }
  return true;
}

bool SltFixture::Labels(const std::string& words, std::vector<std::string>* labels,
                        std::string* error) const {
  if (lexicon_ == nullptr) {
    *error = "no English lexicon";
    return false;
  }
  std::vector<std::string> split;
  std::istringstream in(words);
  // Extraction skips runs of white space, so repeated spaces give no empty words.
  for (std::string word; in >> word;) split.push_back(word);
  UtteranceP utt;
  // Labels are made only when the utterance was built; otherwise `error` keeps the first failure.
  return UtteranceFromWords(*lexicon_, split, &utt, error) &&
         MakeEnglishFullContextLabels(utt, labels, nullptr, error);
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
