// morphology_analyze --pack=P [--language=ru|pl] [--all] TEXT | -
//
// Splits the text (the argument, or standard input for "-") at spaces and
// punctuation, runs the sequence analyzer of the pack sentence by sentence
// and prints one analysis string per token ("token<TAB>analysis"). With
// --all, the lexicon candidates of each token follow, each with the score
// the models give it. The language defaults to "ru".
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "i18n/unicode/icu_normalizers.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "nlp/morphology/morphology_utilities.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/sequence_analyzer.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "tools/morphology_pack_builder/text_tokens.h"

namespace {

namespace sa = speech::tts::nlp::morphology;
using ::nlp::morphology::AttributeMap;
using ::nlp::morphology::MorphologyUtilities;

int Fail(const std::string& message) {
  std::fprintf(stderr, "morphology_analyze: %s\n", message.c_str());
  return 1;
}

class BytesResource
    : public speech::tts::MemoryFileResourceImpl<speech::tts::SimpleFileResource> {
 public:
  // The pack is loaded through this resource. main declares the string before the resource and the
  // pack, so it is destroyed after both.
  explicit BytesResource(const std::string& bytes) {
    SetData(bytes.data(), static_cast<int64_t>(bytes.size()), false);
  }
};

// The candidates of every token with the product of the probabilities the
// models give their values, as the analyzer's choice computes it.
void PrintCandidates(const sa::MorphologyPack& pack, const std::string& language,
                     const std::vector<std::string>& tokens) {
  std::unique_ptr<::nlp::morphology::FeatureAttributeCreator> creator;
  if (language == "ru") {
    creator.reset(new sa::RussianFeatureAttributeCreator(&pack.lexicon()));
  } else {
    creator.reset(new sa::PolishFeatureAttributeCreator(&pack.lexicon()));
  }
  std::unique_ptr<::nlp::morphology::FeaturesMaker> maker(creator->CreateFeaturesMaker());
  ::nlp::morphology::CandidateLists candidates(tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    // The flag marks the first token, so `tokens` must be exactly one sentence. All lists are
    // filled before GetFeatures, which takes the candidates of the whole sentence at once.
    creator->GetLexiconAttributes(i == 0, tokens[i], &candidates[i]);
  }
  ::nlp::morphology::FeatureSets features;
  maker->GetFeatures(candidates, tokens, nullptr, &features);
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::vector<speech::tts::grad_boost::Event> instance;
    for (const std::string& f : features[i]) {
      unsigned int id = 0;
      // A feature without an id in the pack's models is left out; the others enter the instance
      // with the value 1.
      if (pack.models().feature_ids().Lookup(f, &id)) {
        instance.push_back({static_cast<int32_t>(id), 1.0f});
      }
    }
    std::map<std::string, std::map<std::string, double>> predictions;
    for (const auto& model : pack.models().models()) {
      model.second->Predict(instance, &predictions[model.first]);
    }
    // As the choice does: only models on whose attribute the candidates
    // differ, and only when one of them gets a probability.
    const auto& c = candidates[i];
    // Scores start at 1 and are only multiplied, so a token whose candidates agree on every
    // modelled attribute prints 1 for each of them.
    std::vector<double> scores(c.size(), 1.0);
    for (const auto& p : predictions) {
      auto value = [&](const AttributeMap& a) {
        const auto v = a.find(p.first);
        // A candidate without the attribute counts as having the value "NONE", so it differs from
        // one that has a value.
        return v == a.end() ? std::string("NONE") : v->second;
      };
      bool differ = false;
      // Comparing with the first candidate is enough to find any difference. With no candidate or
      // just one the loop does not run, so c[0] is never read from an empty list.
      for (size_t j = 1; j < c.size(); ++j) differ = differ || value(c[j]) != value(c[0]);
      if (!differ) continue;
      std::vector<double> q(c.size());
      bool any = false;
      for (size_t j = 0; j < c.size(); ++j) {
        std::set<std::string> compatible;
        creator->GetCompatibleValues(p.first, value(c[j]), &compatible);
        q[j] = sa::SequenceAnalyzer::GetMax(p.second, compatible, nullptr);
        any = any || q[j] > 0.0;
      }
      // An attribute on which every candidate gets 0 would wipe out all the scores, so it is
      // skipped; a 0 beside a positive value does count. From scores 1 and 1, factors 0.6 and 0.3,
      // then 0 and 0.5, give 0 and 0.15, and a further 0 and 0 changes nothing.
      if (!any) continue;
      for (size_t j = 0; j < c.size(); ++j) scores[j] *= q[j];
    }
    std::printf("  %s\n", tokens[i].c_str());
    for (size_t j = 0; j < c.size(); ++j) {
      std::printf("    %.6g\t%s\n", scores[j], MorphologyUtilities::AttributesToString(c[j]).c_str());
    }
  }
}

const char kUsage[] = "usage: morphology_analyze --pack=P [--language=ru|pl] [--all] TEXT | -\n";

// Standard input, when it holds at most kMaxToolInputBytes, in *text.
bool ReadStandardInput(std::string* text) {
  char block[1 << 14];
  // The loop runs while the size is still within the limit, so input that is too long ends up over
  // it, by at most one block, and is refused below rather than cut short.
  while (text->size() <= file::kMaxToolInputBytes) {
    std::cin.read(block, sizeof(block));
    // The last read usually comes up short and sets the stream's fail state, so its bytes are
    // appended before the state is tested. Only bad() is an error afterwards, since the end of the
    // input also makes the stream false.
    text->append(block, static_cast<size_t>(std::cin.gcount()));
    if (!std::cin) break;
  }
  return !std::cin.bad() && text->size() <= file::kMaxToolInputBytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (base::HelpRequested(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  speech::tts::InstallIcuNormalizers();
  std::string pack_path, language = "ru", text;
  bool all = false, have_text = false, from_input = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.compare(0, 7, "--pack=") == 0) {
      pack_path = arg.substr(7);
    } else if (arg.compare(0, 11, "--language=") == 0) {
      language = arg.substr(11);
    } else if (arg == "--all") {
      all = true;
    } else if (arg == "-" && !have_text) {
      from_input = true;
      have_text = true;
    } else if (arg.compare(0, 2, "--") == 0 || have_text) {
      // Reached by unknown options and by a second text, including a "-" after the first. Text
      // that starts with "--" can therefore be given only through standard input, while "-x" is
      // taken as text.
      return Fail("unknown argument " + arg);
    } else {
      text = arg;
      have_text = true;
    }
  }
  // An empty TEXT argument counts as given, because have_text is tested and not the text; an empty
  // --pack= counts as missing.
  if (pack_path.empty() || !have_text) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  std::string bytes;
  if (std::string why; !file::ReadToolInput(pack_path, &bytes, &why)) return Fail("cannot read " + why);
  BytesResource resource(bytes);
  sa::MorphologyPack pack;
  if (!pack.Load(&resource)) return Fail("cannot load the pack " + pack_path);
  sa::PortableSequenceAnalyzer analyzer;
  if (!analyzer.Init(language, &pack)) return Fail("cannot set up the analyzer for " + language);
  // Standard input is read only once the pack and the analyzer are ready, so a wrong path or
  // language is reported without waiting for text.
  if (from_input && !ReadStandardInput(&text)) {
    // The shift by 20 divides by 1048576, the bytes in a MiB.
    return Fail("cannot read standard input (at most " +
                std::to_string(file::kMaxToolInputBytes >> 20) + " MiB)");
  }
  for (const auto& sentence : morphology_tools::Sentences(text)) {
    std::vector<AttributeMap> analyses;
    // Sentences are printed as they are analysed, so a failure here leaves the output of the
    // earlier ones in place and ends with status 1.
    if (!analyzer.Analyze(sentence, &analyses, nullptr)) return Fail("analysis failed");
    for (size_t i = 0; i < sentence.size(); ++i) {
      // Token and analysis are paired by index, so this relies on Analyze giving at least one
      // entry per token of the sentence, in the same order.
      std::printf("%s\t%s\n", sentence[i].c_str(),
                  MorphologyUtilities::AttributesToString(analyses[i]).c_str());
    }
    if (all) PrintCandidates(pack, language, sentence);
  }
  return 0;
}
