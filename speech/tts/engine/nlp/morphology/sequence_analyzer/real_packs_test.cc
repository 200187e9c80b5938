// The Russian and Polish packs the build makes from Debian's dictionaries
// and texts: lemmas of sampled dictionary forms, and the share of the
// hand-checked sentences' tokens whose chosen part of speech and case are
// the annotated ones, beside the first lexicon analysis. Skipped when the
// packs are not built.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crfpp_tts/crfpp_test_util.h"
#include "file/file.h"
#include "gtest/gtest.h"
#include "i18n/unicode/icu_normalizers.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/sequence_analyzer.h"

namespace speech {
namespace tts {
namespace nlp {
namespace morphology {
namespace {

using crfpp_tts::testing_util::BytesResource;

// Loads one locale's pack in the constructor and records how far it got. Without the environment
// variable bytes stays empty, which the tests take as "not built" and skip; bytes without loaded
// means a pack that is there but does not load, which fails them.
struct RealPack {
  explicit RealPack(const std::string& locale) {
    const char* binary_dir = getenv("ENGINE_BINARY_DIR");
    if (binary_dir == nullptr) return;
    dir = std::string(binary_dir) + "/data/" + locale;
    if (!file::ReadFileToString(dir + "/morphology.pack", &bytes)) return;
    resource.reset(new BytesResource(bytes));
    loaded = pack.Load(resource.get());
  }
  // Members are destroyed in reverse order, so pack goes before the resource and the bytes it was
  // read from. Keep pack declared after them.
  std::string dir, bytes;
  std::unique_ptr<BytesResource> resource;
  MorphologyPack pack;
  bool loaded = false;
};

class RealPacksTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The normalizers are shared by the whole process: they are installed before the test body loads
  // its pack and cleared again afterwards.
  void SetUp() override { InstallIcuNormalizers(); }
  void TearDown() override { SetUtf8Normalizers(nullptr, nullptr); }
  static std::string Language() { return std::string(GetParam()).substr(0, 2); }
};

// A missing attribute and an empty one both read as "-", so either matches an annotation of "-".
std::string Get(const AttributeMap& a, const char* key) {
  const auto it = a.find(key);
  return it == a.end() || it->second.empty() ? "-" : it->second;
}

// Every form of the sampled lemmas has its lemma among the candidates; the
// analyzer, which sees the form alone, chooses that lemma for most.
TEST_P(RealPacksTest, SampledFormsHaveTheirLemmas) {
  RealPack real(GetParam());
  if (real.bytes.empty()) GTEST_SKIP() << "the morphology packs are not built";
  ASSERT_TRUE(real.loaded);
  std::string sample;
  ASSERT_TRUE(file::ReadFileToString(real.dir + "/morphology_sample.tsv", &sample));
  PortableSequenceAnalyzer analyzer;
  ASSERT_TRUE(analyzer.Init(Language(), &real.pack));
  std::istringstream in(sample);
  std::string line;
  size_t rows = 0, with_lemma = 0, chosen = 0;
  std::vector<std::string> misses;
  while (std::getline(in, line)) {
    // Takes the first two tab-separated columns. For "a\tb\tc", t1 is 1 and t2 is 3, so the lemma
    // is the one character from position 2. Without a second tab the length overflows to a huge
    // value and the lemma runs to the end of the line.
    const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
    const std::string form = line.substr(0, t1), lemma = line.substr(t1 + 1, t2 - t1 - 1);
    std::vector<AttributeMap> candidates;
    ASSERT_TRUE(real.pack.lexicon().Analyses(form, {}, &candidates)) << form;
    bool found = false;
    for (const auto& c : candidates) found = found || Get(c, "BASE_FORM") == lemma;
    ++rows;
    if (found) {
      ++with_lemma;
    } else if (misses.size() < 5) {
      misses.push_back(form + "/" + lemma);
    }
    // The form is analysed as a sentence of one token, so no neighbouring words help the choice.
    std::vector<AttributeMap> analyses;
    ASSERT_TRUE(analyzer.Analyze({form}, &analyses, nullptr)) << form;
    // Not bounded by with_lemma: a token treated as out of vocabulary gets its own text, less any
    // prefixes, as BASE_FORM, and that can equal the lemma even when no candidate has it.
    if (Get(analyses[0], "BASE_FORM") == lemma) ++chosen;
  }
  // Catches a truncated sample and keeps the divisions below from having a zero divisor.
  ASSERT_GT(rows, 1000u);
  std::printf("%s: %zu sampled rows, lemma among the candidates %.1f%%, chosen %.1f%%\n",
              GetParam(), rows, 100.0 * with_lemma / rows, 100.0 * chosen / rows);
  // Forms the lexicon holds whole always carry their lemmas; the others
  // fall back on endings, which lose some (irregular stems).
  EXPECT_GT(with_lemma, rows * 7 / 10);
  // The halves round down: with 1001 rows the limit is 500, so 501 must be right.
  EXPECT_GT(chosen, rows / 2);
}

TEST_P(RealPacksTest, HandCheckedSentences) {
  RealPack real(GetParam());
  if (real.bytes.empty()) GTEST_SKIP() << "the morphology packs are not built";
  ASSERT_TRUE(real.loaded);
  std::string text;
  ASSERT_TRUE(file::ReadFileToString("testdata/" + Language() + "_sentences.txt", &text));
  PortableSequenceAnalyzer analyzer;
  ASSERT_TRUE(analyzer.Init(Language(), &real.pack));
  // Supplies the baseline: the same kind of lexicon candidates the analyzer starts from, with the
  // first one taken and no model consulted.
  std::unique_ptr<::nlp::morphology::FeatureAttributeCreator> creator;
  if (Language() == "ru") {
    creator.reset(new RussianFeatureAttributeCreator(&real.pack.lexicon()));
  } else {
    creator.reset(new PolishFeatureAttributeCreator(&real.pack.lexicon()));
  }
  std::istringstream in(text);
  std::string line;
  size_t sentences = 0, tokens = 0, pos_right = 0, both_right = 0, base_pos = 0, base_both = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> words, pos, cases;
    std::istringstream fields(line);
    std::string token;
    while (fields >> token) {
      // Splits word|POS|case at the first and the last bar. In "a|NOUN|gen" these are at 1 and 6,
      // so the part of speech is the four characters from position 2.
      const size_t a = token.find('|'), b = token.rfind('|');
      words.push_back(token.substr(0, a));
      pos.push_back(token.substr(a + 1, b - a - 1));
      cases.push_back(token.substr(b + 1));
    }
    std::vector<AttributeMap> analyses;
    ASSERT_TRUE(analyzer.Analyze(words, &analyses, nullptr)) << line;
    ASSERT_EQ(analyses.size(), words.size());
    ++sentences;
    for (size_t i = 0; i < words.size(); ++i) {
      ++tokens;
      const bool p = Get(analyses[i], "POS") == pos[i];
      pos_right += p;
      // Case counts only when the part of speech is right too, so both_right cannot exceed
      // pos_right; the baseline below follows the same rule.
      both_right += p && Get(analyses[i], "case") == cases[i];
      std::vector<AttributeMap> candidates;
      creator->GetLexiconAttributes(i == 0, words[i], &candidates);
      const bool bp = !candidates.empty() && Get(candidates[0], "POS") == pos[i];
      base_pos += bp;
      base_both += bp && Get(candidates[0], "case") == cases[i];
    }
  }
  // Tied to the test data: adding or removing a sentence means changing this number.
  EXPECT_EQ(sentences, 40u);
  std::printf("%s: %zu tokens; POS right %.1f%% (first lexicon analysis %.1f%%), POS and case "
              "right %.1f%% (first lexicon analysis %.1f%%)\n",
              GetParam(), tokens, 100.0 * pos_right / tokens, 100.0 * base_pos / tokens,
              100.0 * both_right / tokens, 100.0 * base_both / tokens);
  // Only the part of speech has a required share; the figure for part of speech and case together
  // is just printed.
  EXPECT_GT(pos_right, tokens / 2);
}

// The locale names the data directory and its first two letters the language. Another language
// also needs its own branch where the creator is chosen, since everything but "ru" gets the Polish
// one.
INSTANTIATE_TEST_SUITE_P(Packs, RealPacksTest, ::testing::Values("ru-RU", "pl-PL"));

}  // namespace
}  // namespace morphology
}  // namespace nlp
}  // namespace tts
}  // namespace speech
