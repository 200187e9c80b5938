#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_TESTING_SLT_FIXTURE_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_TESTING_SLT_FIXTURE_H_

#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"

namespace speech {
namespace sonel {
namespace hmm {

// The English data a build makes under `data_dir` (its data directory):
// the converted slt voice with its own configuration, and the English
// phonology and compiled lexicon for labels of lexicon words.
class SltFixture {
 public:
  // Loads `<data_dir>/en-US/hmm/slt.{voice,config}`; false, with `error`
  // naming what is missing, when the build has not made them.
  bool LoadVoice(const std::string& data_dir, std::string* error);
  // Loads `<data_dir>/en-US/{phonology.textproto,lexicon.lex06}`; false with
  // `error` when the English data is missing.
  bool LoadLexicon(const std::string& data_dir, std::string* error);
  // The English full-context labels of space-separated lexicon words (after
  // LoadLexicon); false with `error`.
  bool Labels(const std::string& words, std::vector<std::string>* labels,
              std::string* error) const;

  StandardHmmVoice& voice() { return voice_; }
  TreeMap& config() { return config_; }

 private:
  StandardHmmVoice voice_;
  TreeMap config_;
  tts::Phonology phonology_;
  std::unique_ptr<tts::Lexicon> lexicon_;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_TESTING_SLT_FIXTURE_H_
