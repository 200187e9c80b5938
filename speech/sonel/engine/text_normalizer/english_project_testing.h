// Test and benchmark helper: an engine-core text-normalization project over
// the build's English data (ENGINE_BINARY_DIR/data/en-US: compiled
// engine-core lexicon, grammar archive, transducer, phonology, engine
// configuration and homograph definitions) and the English lexicon parameters of the source tree
// (ENGINE_SOURCE_DIR).
#ifndef SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_ENGLISH_PROJECT_TESTING_H_
#define SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_ENGLISH_PROJECT_TESTING_H_

#include <cstdlib>
#include <string>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/tts/engine/config/engine_config.pb.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/textnorm/select_variants/variant_model.pb.h"
#include "speech/tts/engine/textnorm/homograph_resolution/homograph_definitions.pb.h"

namespace speech {
namespace sonel {
namespace english_testing {

class EnglishProject {
 public:
  // False when the data is missing (no English dictionary at build time).
  bool Prepare() {
    const char* source = std::getenv("ENGINE_SOURCE_DIR");
    const char* binary = std::getenv("ENGINE_BINARY_DIR");
    source_ = source == nullptr ? "." : source;
    data_ = std::string(binary == nullptr ? "." : binary) + "/data/en-US/";
    tts::PhonologyDefinitions phonology;
    tts::EngineConfig config;
    tts::HomographDefinitions homographs;
    if (!google::protobuf::TextFormat::ParseFromString(
            file::ReadFile(data_ + "phonology.textproto"), &phonology) ||
        !phonology.IsInitialized() ||
        !google::protobuf::TextFormat::ParseFromString(
            file::ReadFile(data_ + "engine_config.textproto"), &config) ||
        !google::protobuf::TextFormat::ParseFromString(
            file::ReadFile(data_ + "homographs.textproto"), &homographs)) {
      return false;
    }
    // The module system reads binary messages.
    dir_.Write("phonology.bin", phonology.SerializeAsString());
    dir_.Write("engine_config.bin", config.SerializeAsString());
    dir_.Write("homographs.bin", homographs.SerializeAsString());
    return true;
  }

  // The project text with `modules` and `extra` definitions.
  std::string Definitions(const std::string& modules, const std::string& extra = "") const {
    return "X_File Version 01\nActiveLexicon \"@" + data_ + "engine_core.lex05\";\n" +
           ParamsDefinition() + "phonology \"phonology.bin\";\n" +
           "engine_config \"engine_config.bin\";\n" +
           "resolve_homographs_simple \"homographs.bin\";\n" + "tokenize_and_classify \"@" + data_ +
           "textnorm.far\";\n" + "verbalize \"@" + data_ + "textnorm.far\";\n" + "g2p_fst \"@" +
           data_ + "g2p.fst\";\n" + "modules \"" + modules + "\";\n" + extra;
  }
  std::string ParamsDefinition() const {
    return "DataParamsFile \"@" + source_ +
           "/speech/sonel/engine/phonology/data/en-US/lexicon_params.txt\";\n";
  }
  std::string LexiconDefinition() const {
    return "ActiveLexicon \"@" + data_ + "engine_core.lex05\";\n";
  }
  // The id the compiled engine-core lexicon gives the word of `spelling`
  // (its "lex.wordid.<spelling> <id> ;" line), or empty.
  std::string CompiledWordId(const std::string& spelling) const {
    const std::string mapping = file::ReadFile(data_ + "engine_core.wordids");
    const std::string key = "lex.wordid." + spelling + " ";
    size_t at = mapping.compare(0, key.size(), key) == 0 ? 0 : mapping.find("\n" + key);
    if (at == std::string::npos) return "";
    at = mapping.find(' ', at + 1) + 1;
    return mapping.substr(at, mapping.find(' ', at) - at);
  }
  // Writes the variant model (text format) as a binary file and returns
  // its "variant_selection_model" definition; empty when the text does
  // not parse.
  std::string VariantModelDefinition(const std::string& model_text) const {
    tts::ClassificationModel model;
    if (!google::protobuf::TextFormat::ParseFromString(model_text, &model)) return "";
    dir_.Write("variants.bin", model.SerializeAsString());
    return "variant_selection_model \"variants.bin\";\n";
  }

  // The directory that holds the converted files: the project's prefix.
  const file::ScratchDir& dir() const { return dir_; }

 private:
  std::string source_;
  std::string data_;
  file::ScratchDir dir_;
};

// "spelling:phonemes" of each word of a linguistic utterance but the
// silences, separated by " | "; phonemes without stress or boundaries.
inline std::string Readings(const LinguisticUtterance& utterance) {
  std::string readings;
  for (int i = 0; i < utterance.words()->size(); ++i) {
    const LinguisticItem* word = utterance.words()->GetNth(i);
    std::string name, spelling, pron;
    word->GetString("name", &name);
    if (name == "sil") continue;
    if (word->parent() != nullptr) word->parent()->GetString("spelling", &spelling);
    word->GetString("pron", &pron);
    std::string phonemes;
    for (char c : pron) {
      if (c == '.' || (c >= '0' && c <= '9')) continue;
      if (c == ' ' && (phonemes.empty() || phonemes.back() == ' ')) continue;
      phonemes += c;
    }
    while (!phonemes.empty() && phonemes.back() == ' ') phonemes.pop_back();
    if (!readings.empty()) readings += " | ";
    readings += spelling + ":" + phonemes;
  }
  return readings;
}

}  // namespace english_testing
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_ENGLISH_PROJECT_TESTING_H_
