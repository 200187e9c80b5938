// Fuzzes the morphology-pack reader and the analyzers over it: the input
// holds an int32 lexicon type, an int32 length the valid pack image is cut
// to, and then a text whose blank-separated pieces are analysed as one
// sentence by the Russian and the Polish analyzer whenever the pack loads.
//
// The configuration, lexicon and model sections hold trie images, which the
// trie library checks only for their sizes (the engine core's trie fuzzers
// and the suffix-lexicon harness cover the rest), so the image is kept
// valid apart from the lexicon type and the cut.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "i18n/unicode/icu_normalizers.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/morphology_pack.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/sequence_analyzer.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace {

using speech::tts::grad_boost::ModelSpec;
using speech::tts::nlp::morphology::AttributeMap;

struct Image {
  std::string bytes;
  size_t type_offset = 0;  // where the lexicon type is
};

const Image& ValidImage() {
  static const Image* image = [] {
    auto* im = new Image;
    const std::vector<std::string> config = {"POS=NOUN\tattr=case,number", "POS=VERB\tattr=number",
                                             "POS=PNCT", "POS=UNK", "POS=UNKN"};
    speech::tts::nlp::morphology::SuffixLexiconBuilder b("ru", true, 1);
    b.AddForm("мыла", {{{"POS", "VERB"}, {"number", "sg"}, {"edit", "2_ть_0_0__0_"}},
                       {{"POS", "NOUN"}, {"case", "gen"}, {"edit", "1_о_0_0__0_"}}});
    b.AddForm(".", {{{"POS", "PNCT"}, {"edit", ""}}});
    b.AddEnding("а", {{{"POS", "NOUN"}, {"case", "nom"}, {"number", "sg"}, {"edit", ""}}});
    b.AddEnding("у", {{{"POS", "NOUN"}, {"case", "acc"}, {"edit", "1_а_0_0__0_"}}});
    speech::tts::nlp::morphology::SuffixLexicon lexicon;
    std::map<std::string, ModelSpec> models;
    models["POS"] = {{"NOUN", "VERB", "PNCT", "UNK"}, {0.5, 0, 0, -1},
                     {{"Lex:мыла:0", {0, 3, 0, 0}}, {"Lex:.:0", {0, 0, 4, 0}}}};
    models["case"] = {{"NONE", "nom", "gen", "acc"}, {0, 1, 0, 0}, {{"Suffix-1:у:0", {0, 0, 0, 3}}}};
    models["number"] = {{"NONE", "sg", "pl"}, {0, 1, 0}, {}};
    models["PRE_1"] = {{"NONE", "по", "пере"}, {2, 0, 0}, {{"Lex:по:0", {0, 5, 0}}}};
    std::string config_only;
    speech::tts::nlp::morphology::Config c;
    speech::tts::StringFileResource config_writer(&config_only);
    speech::tts::StringFileResource writer(&im->bytes);
    if (!b.Build(&lexicon) || !c.SetLines(config) || !c.Save(&config_writer) ||
        !speech::tts::nlp::morphology::WriteMorphologyPack(config, lexicon, models, 1e-4,
                                                           &writer)) {
      im->bytes.clear();
    }
    im->type_offset = config_only.size();
    return im;
  }();
  return *image;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  speech::tts::InstallIcuNormalizers();
  ValidImage();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Image& image = ValidImage();
  std::string bytes = image.bytes;
  if (size >= 4 && image.type_offset + 4 <= bytes.size()) {
    bytes.replace(image.type_offset, 4, reinterpret_cast<const char*>(data), 4);
  }
  if (size >= 8) {
    uint32_t cut = 0;
    memcpy(&cut, data + 4, 4);
    if (cut < bytes.size()) bytes.resize(cut);
  }
  std::vector<std::string> tokens;
  if (size > 8) {
    const std::string text(reinterpret_cast<const char*>(data) + 8, size - 8);
    size_t at = 0;
    while (at <= text.size() && tokens.size() < 64) {
      size_t end = text.find(' ', at);
      if (end == std::string::npos) end = text.size();
      if (end > at) tokens.push_back(text.substr(at, end - at));
      at = end + 1;
    }
  }
  fuzzing::ForEachResource(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                           [&tokens](speech::tts::FileResource* file) {
    speech::tts::nlp::morphology::MorphologyPack pack;
    if (!pack.Load(file)) return;
    for (const char* language : {"ru", "pl"}) {
      speech::tts::nlp::morphology::PortableSequenceAnalyzer analyzer;
      if (!analyzer.Init(language, &pack)) continue;
      std::vector<AttributeMap> analyses;
      analyzer.Analyze(tokens, &analyses, nullptr);
    }
  });
  return 0;
}
