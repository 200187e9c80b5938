// Test data of the morphology stage and module: a small Russian pack made
// of whole forms with its models, and an attribute map (text format) over
// its attributes.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_FIXTURE_PACK_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_FIXTURE_PACK_H_

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "speech/tts/engine/learning/grad_boost/model_writer.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/morphology_pack.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/suffix_lexicon.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace speech {
namespace tts {
namespace morphology_testing {

// The first "feminine" gender mapping wins; an "animacy" case mapping sorts
// before "case"; a definiteness mapping.
inline constexpr char kAttributeMap[] = R"(
default_features: "__masc,nom"
gender_numbers { category: "gender" source: "masculine" dest: "masc" }
gender_numbers { category: "gender" source: "feminine" dest: "fem" }
gender_numbers { category: "number" source: "plural" dest: "plur" }
gender_numbers { category: "gender" source: "feminine" dest: "ignored" }
cases { category: "case" source: "nominative" dest: "nom" }
cases { category: "case" source: "genitive" dest: "gen" }
cases { category: "animacy" source: "animate" dest: "acc" }
definiteness { category: "definite" source: "yes" dest: "def" }
numbers { category: "number" source: "singular" dest: "sg" }
numbers { category: "number" source: "plural" dest: "pl" }
)";

// A multi-class model with bias ln p per label and the given weight rows.
inline grad_boost::ModelSpec Probabilities(
    const std::vector<std::pair<std::string, double>>& labels,
    const std::map<std::string, std::string>& up = {}) {
  grad_boost::ModelSpec spec;
  for (const auto& label : labels) {
    spec.labels.push_back(label.first);
    spec.bias.push_back(std::log(label.second));
  }
  for (const auto& feature : up) {
    std::vector<double> row(labels.size(), 0.0);
    for (size_t k = 0; k < labels.size(); ++k) {
      if (labels[k].first == feature.second) row[k] = 6.0;
    }
    spec.weights[feature.first] = row;
  }
  return spec;
}

// Whole forms: книг (genitive plural noun), дом (nominative singular
// masculine noun), мама (nominative feminine), пять (OTHER).
inline std::string PackBytes() {
  nlp::morphology::SuffixLexiconBuilder b("ru", true, 1);
  b.AddForm(
      "книг",
      {{{"POS", "NOUN"}, {"case", "genitive"}, {"number", "plural"}, {"edit", "0_а_0_0__0_"}}});
  b.AddForm("дом", {{{"POS", "NOUN"},
                     {"case", "nominative"},
                     {"gender", "masculine"},
                     {"number", "singular"},
                     {"edit", ""}}});
  b.AddForm("мама", {{{"POS", "NOUN"},
                      {"case", "nominative"},
                      {"gender", "feminine"},
                      {"number", "singular"},
                      {"edit", ""}}});
  b.AddForm("пять", {{{"POS", "OTHER"}, {"edit", ""}}});
  // A part of speech the configuration does not know: the analyzer fails.
  b.AddForm("синий", {{{"POS", "ADJ"}, {"edit", ""}}});
  nlp::morphology::SuffixLexicon lexicon;
  if (!b.Build(&lexicon)) return "";
  std::map<std::string, grad_boost::ModelSpec> m;
  m["POS"] = Probabilities({{"NOUN", 0.6}, {"OTHER", 0.2}, {"ADJ", 0.1}, {"UNK", 0.1}},
                           {{"Lex:пять:0", "OTHER"}, {"Lex:синий:0", "ADJ"}});
  m["case"] = Probabilities(
      {{"NONE", 0.2}, {"nominative", 0.4}, {"genitive", 0.4}},
      {{"Lex:книг:0", "genitive"}, {"Lex:дом:0", "nominative"}, {"Lex:мама:0", "nominative"}});
  m["gender"] = Probabilities({{"NONE", 0.4}, {"masculine", 0.3}, {"feminine", 0.3}},
                              {{"Lex:дом:0", "masculine"}, {"Lex:мама:0", "feminine"}});
  m["number"] = Probabilities(
      {{"NONE", 0.2}, {"singular", 0.4}, {"plural", 0.4}},
      {{"Lex:книг:0", "plural"}, {"Lex:дом:0", "singular"}, {"Lex:мама:0", "singular"}});
  std::string bytes;
  StringFileResource writer(&bytes);
  if (!nlp::morphology::WriteMorphologyPack(
          {"POS=NOUN\tattr=case,gender,number", "POS=OTHER", "POS=UNK",
           "attribute=case\tvalues=nominative,genitive"},
          lexicon, m, 1e-6, &writer)) {
    return "";
  }
  return bytes;
}

}  // namespace morphology_testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_ANALYZE_MORPHOLOGY_FIXTURE_PACK_H_
