// The sequence analyzer over fixture packs written in the test: the pack's
// sections, the language switch, the sentence loop, disambiguation and the
// Russian post-processing.
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/sequence_analyzer.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "android/host_log_sink.h"
#include "crfpp_tts/crfpp_test_util.h"
#include "gtest/gtest.h"
#include "i18n/unicode/icu_normalizers.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "speech/sonel/engine/common/core/laid_out_blocks.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace speech {
namespace tts {
namespace nlp {
namespace morphology {
namespace {

using crfpp_tts::testing_util::BytesResource;
using grad_boost::ModelSpec;
using ::nlp::morphology::MorphologyUtilities;

// A multi-class model with bias ln p per label (so its probabilities are
// the given ones when no feature fires) and the given weight rows.
ModelSpec Probabilities(const std::vector<std::pair<std::string, double>>& labels,
                        const std::map<std::string, std::map<std::string, double>>& weights = {}) {
  // The probabilities given must be above zero, since their logarithm is taken, and should add up
  // to 1: the model normalises over its labels, so other sums would come out scaled.
  ModelSpec spec;
  for (const auto& label : labels) {
    spec.labels.push_back(label.first);
    spec.bias.push_back(std::log(label.second));
  }
  for (const auto& feature : weights) {
    // A row holds one weight per label, in the order of `labels`, with 0 where none is given. A
    // weight for a label that is not in the list is dropped without notice.
    std::vector<double> row(labels.size(), 0.0);
    for (size_t k = 0; k < labels.size(); ++k) {
      const auto it = feature.second.find(labels[k].first);
      if (it != feature.second.end()) row[k] = it->second;
    }
    spec.weights[feature.first] = row;
  }
  return spec;
}

// A weight of 6 multiplies the label's share by e^6, about 403, enough to beat every bias used
// here. For "мыла" the VERB share grows from 0.1 to about 40.3 against 0.9 for the other labels
// together, a probability of about 0.98.
std::map<std::string, double> Up(const char* label) { return {{label, 6.0}}; }

// verb_present_future lists no tense and UNK no attributes at all. A tense on "есть" or a case on
// "5" in the expected results therefore comes from the Russian post-processing, not from the
// models.
const std::vector<std::string> kRussianConfig = {
    "POS=NOUN\tlong_name=noun\tattr=animacy,case,gender,number",
    "POS=VERB\tattr=number,tense",
    "POS=verb_present_future\tattr=number",
    "POS=PNCT",
    "POS=UNK",
    "attribute=case\tvalues=nominative,genitive,dative,accusative,instrumental",
};

// The Russian lexicon: whole forms only.
void BuildRussianLexicon(SuffixLexicon* lexicon) {
  SuffixLexiconBuilder b("ru", true, 1);
  const AttributeMap fem = {{"POS", "NOUN"}, {"gender", "feminine"}, {"number", "singular"}};
  // Takes the map by value, so adding a case or an edit leaves the shared `fem` entry unchanged.
  auto with = [](AttributeMap a, std::initializer_list<std::pair<const std::string, std::string>>
                                      more) {
    for (const auto& m : more) a[m.first] = m.second;
    return a;
  };
  b.AddForm("мама", {with(fem, {{"case", "nominative"}, {"edit", ""}})});
  // The one form here with two candidates, so the one where the models must choose. The edit turns
  // the form into its lemma: "2_ть_0_0__0_" cuts two letters of "мыла" and adds "ть", giving
  // "мыть"; the noun's edit gives "мыло".
  b.AddForm("мыла", {{{"POS", "VERB"}, {"number", "singular"}, {"tense", "past"},
                      {"edit", "2_ть_0_0__0_"}},
                     {{"POS", "NOUN"}, {"case", "genitive"}, {"gender", "neuter"},
                      {"number", "singular"}, {"edit", "1_о_0_0__0_"}}});
  b.AddForm("раму", {with(fem, {{"case", "accusative"}, {"edit", "1_а_0_0__0_"}})});
  b.AddForm(".", {{{"POS", "PNCT"}, {"edit", ""}}});
  b.AddForm("--", {{{"POS", "PNCT"}, {"edit", ""}}});
  // An edit without underscores is the lemma itself, which serves forms that share too little with
  // it, such as "есть" and "быть" or "людей" and "человек".
  b.AddForm("есть", {{{"POS", "verb_present_future"}, {"number", "singular"}, {"edit", "быть"}}});
  b.AddForm("будет", {{{"POS", "verb_present_future"}, {"number", "singular"}, {"edit", "быть"}}});
  b.AddForm("людей", {{{"POS", "NOUN"}, {"animacy", "animate"}, {"case", "genitive"},
                       {"gender", "masculine"}, {"number", "plural"}, {"edit", "человек"}}});
  b.AddForm("человека", {{{"POS", "NOUN"}, {"animacy", "animate"}, {"case", "genitive"},
                          {"gender", "masculine"}, {"number", "singular"},
                          {"edit", "1__0_0__0_"}}});
  // Stored as accusative, and the case model agrees; the genitive expected for "кота" in the
  // sentence test is the work of the post-processing for animate masculines.
  b.AddForm("кота", {{{"POS", "NOUN"}, {"animacy", "animate"}, {"case", "accusative"},
                      {"gender", "masculine"}, {"number", "singular"}, {"edit", "1__0_0__0_"}}});
  b.AddForm("корпус", {{{"POS", "NOUN"}, {"animacy", "inanimate"}, {"case", "nominative"},
                        {"gender", "masculine"}, {"number", "singular"}, {"edit", ""}}});
  b.AddForm("книгами", {{{"POS", "NOUN"}, {"animacy", "inanimate"}, {"case", "instrumental"},
                         {"gender", "feminine"}, {"number", "plural"}, {"edit", "3_а_0_0__0_"}}});
  b.AddForm("книг", {{{"POS", "NOUN"}, {"animacy", "inanimate"}, {"case", "genitive"},
                      {"gender", "feminine"}, {"number", "plural"}, {"edit", "0_а_0_0__0_"}}});
  // Carries no prefix attribute although the PRE_1 model predicts "по" for this word. That
  // disagreement is what sends it down the out of vocabulary path. It also lacks number and tense,
  // so those values come from the models.
  b.AddForm("поспать", {{{"POS", "VERB"}, {"edit", ""}}});
  // ASSERT_TRUE returns from this helper only and needs a void function, hence the output
  // parameter. A caller goes on after a failure here, though the test is already marked as failed.
  ASSERT_TRUE(b.Build(lexicon));
}

// The biases describe a default word: a feminine singular inanimate noun in the nominative,
// without prefixes. Words that should come out otherwise need a "Lex:<word>:0" weight. A word new
// to the tests gets the default until one is added.
std::map<std::string, ModelSpec> RussianModels() {
  std::map<std::string, ModelSpec> m;
  m["POS"] = Probabilities(
      {{"NOUN", 0.6}, {"VERB", 0.1}, {"verb_present_future", 0.1}, {"PNCT", 0.1}, {"UNK", 0.1}},
      {{"Lex:мыла:0", Up("VERB")}, {"Lex:поспать:0", Up("VERB")}, {"Lex:.:0", Up("PNCT")},
       {"Lex:--:0", Up("PNCT")}, {"Lex:5:0", Up("UNK")}, {"Lex:3:0", Up("UNK")},
       {"Lex:есть:0", Up("verb_present_future")}, {"Lex:будет:0", Up("verb_present_future")}});
  m["case"] = Probabilities({{"NONE", 0.1}, {"nominative", 0.5}, {"genitive", 0.1},
                             {"accusative", 0.1}, {"instrumental", 0.1}, {"dative", 0.1}},
                            {{"Lex:раму:0", Up("accusative")}, {"Lex:кота:0", Up("accusative")},
                             {"Lex:книгами:0", Up("instrumental")}, {"Lex:книг:0", Up("genitive")},
                             {"Lex:людей:0", Up("genitive")}, {"Lex:человека:0", Up("genitive")}});
  m["gender"] = Probabilities({{"NONE", 0.2}, {"feminine", 0.4}, {"masculine", 0.2},
                               {"neuter", 0.2}},
                              {{"Lex:кота:0", Up("masculine")}, {"Lex:корпус:0", Up("masculine")},
                               {"Lex:людей:0", Up("masculine")},
                               {"Lex:человека:0", Up("masculine")}});
  m["number"] = Probabilities({{"NONE", 0.2}, {"singular", 0.6}, {"plural", 0.2}},
                              {{"Lex:книгами:0", Up("plural")}, {"Lex:книг:0", Up("plural")},
                               {"Lex:людей:0", Up("plural")}});
  // "Мама" is listed with its capital and "мама" is not, so the first comes out animate and the
  // second inanimate. The lexicon gives neither an animacy, so the sentence test also shows that
  // the feature keeps the token's case.
  m["animacy"] = Probabilities({{"NONE", 0.2}, {"inanimate", 0.6}, {"animate", 0.2}},
                               {{"Lex:кота:0", Up("animate")}, {"Lex:людей:0", Up("animate")},
                                {"Lex:человека:0", Up("animate")}, {"Lex:Мама:0", Up("animate")}});
  m["tense"] = Probabilities({{"NONE", 0.2}, {"past", 0.6}, {"present", 0.2}});
  // Prefix models: "по" on поспать, "пере" and "по" on перевоз, "по" on по.
  m["PRE_1"] = Probabilities({{"NONE", 0.8}, {"по", 0.1}, {"пере", 0.1}},
                             {{"Lex:поспать:0", Up("по")}, {"Lex:перевоз:0", Up("пере")},
                              {"Lex:по:0", Up("по")}});
  // For "перевоз" the two prefix models contradict the word: once "пере" is cut, the rest "воз"
  // does not begin with "по". The sentence test uses this to reach the case where all prefixes are
  // dropped.
  m["PRE_2"] = Probabilities({{"NONE", 0.8}, {"по", 0.1}, {"за", 0.1}},
                             {{"Lex:перевоз:0", Up("по")}});
  // Models only ResolveWithPrediction reads.
  m["degree"] = Probabilities({{"NONE", 0.1}, {"a", 0.3}, {"b", 0.5}, {"c", 0.1}});
  // An exact tie between "x" and "y", so that a test can show the lexicon value winning from
  // either side.
  m["level"] = Probabilities({{"NONE", 0.2}, {"x", 0.4}, {"y", 0.4}});
  // "NONE" is the most probable class, so the result must come from the best of the rest, "p" with
  // 0.2.
  m["mood"] = Probabilities({{"NONE", 0.7}, {"p", 0.2}, {"q", 0.1}});
  return m;
}

// A pack image and the pack loaded from it (mapped in place).
struct Fixture {
  // Members are initialised in the order of their declaration, so `bytes` must stay ahead of
  // `resource`, and both ahead of `pack`, which stays mapped onto the image. The resource is built
  // from the member, not from `image`, which has been moved from by then.
  explicit Fixture(std::string image) : bytes(std::move(image)), resource(bytes) {
    ok = pack.Load(&resource);
  }
  std::string bytes;
  BytesResource resource;
  MorphologyPack pack;
  bool ok = false;
};

std::string RussianPackBytes() {
  SuffixLexicon lexicon;
  BuildRussianLexicon(&lexicon);
  std::string bytes;
  StringFileResource writer(&bytes);
  // EXPECT_TRUE, because a fatal assertion cannot be used in a function that returns a value.
  // After a failed write the caller gets whatever was written so far.
  EXPECT_TRUE(WriteMorphologyPack(kRussianConfig, lexicon, RussianModels(), 1e-6, &writer));
  return bytes;
}

// A much smaller pack than the Russian one: one known form, "dom", and models without feature
// weights, so each prediction is the same for every word. The tests that use it look at lemmas
// only.
std::string PolishPackBytes() {
  SuffixLexiconBuilder b("pl", true, 1);
  b.AddForm("dom", {{{"POS", "subst"}, {"case", "nom"}, {"edit", ""}}});
  SuffixLexicon lexicon;
  EXPECT_TRUE(b.Build(&lexicon));
  std::map<std::string, ModelSpec> m;
  m["POS"] = Probabilities({{"subst", 0.6}, {"interp", 0.2}, {"UNKN", 0.2}});
  m["case"] = Probabilities({{"NONE", 0.2}, {"nom", 0.6}, {"gen", 0.2}});
  std::string bytes;
  StringFileResource writer(&bytes);
  EXPECT_TRUE(WriteMorphologyPack({"POS=subst\tattr=case", "POS=interp", "POS=UNKN"}, lexicon, m,
                                  1e-6, &writer));
  return bytes;
}

class SequenceAnalyzerTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallIcuNormalizers(); }
  // The normalizers are process-wide; taking them out again keeps one test's set-up from leaking
  // into tests that do not use this fixture, such as those of PeelPrefixes and GetMax below.
  void TearDown() override { SetUtf8Normalizers(nullptr, nullptr); }

  // Turns each analysis into one line, the lemma first and then the attributes joined by "~~", so
  // that a failed comparison shows the whole analysis and not just one differing attribute.
  static std::vector<std::string> Strings(const std::vector<AttributeMap>& analyses) {
    std::vector<std::string> out;
    for (const auto& a : analyses) out.push_back(MorphologyUtilities::AttributesToString(a));
    return out;
  }
};

TEST_F(SequenceAnalyzerTest, PackLoadsAndRefusesOtherLexiconTypes) {
  Fixture good(RussianPackBytes());
  ASSERT_TRUE(good.ok);
  // Five is the number of "POS=" lines; the "attribute=case" line does not count as a part of
  // speech.
  EXPECT_EQ(good.pack.config().GetNumPos(), 5);
  EXPECT_NE(good.pack.models().GetModel("POS"), nullptr);

  // The lexicon type follows the configuration's dictionary.
  std::string config_bytes;
  {
    // Saves the configuration on its own to learn its length. It is the first section of the pack,
    // so that length is also the offset of the lexicon type behind it.
    Config config;
    ASSERT_TRUE(config.SetLines(kRussianConfig));
    StringFileResource writer(&config_bytes);
    ASSERT_TRUE(config.Save(&writer));
  }
  std::string bad = good.bytes;
  const int32_t two = 2;
  // Overwrites the four bytes of the type in the machine's own byte order and leaves the length of
  // the image as it was, so only the type can be the reason for the refusal.
  bad.replace(config_bytes.size(), 4, reinterpret_cast<const char*>(&two), 4);
  android_host::ScopedLogCapture log;
  Fixture other(bad);
  EXPECT_FALSE(other.ok);
  EXPECT_NE(log.Text().find("Unknown lexicon type: 2"), std::string::npos) << log.Text();
  // The configuration read before stays.
  EXPECT_EQ(other.pack.config().GetNumPos(), 5);

  // Each length ends the image inside a different section, so the message tells how far loading
  // came. Two bytes past the configuration is half of the four-byte type; 40 bytes past it is the
  // type and 36 bytes of the lexicon; three bytes short of the end falls in the models.
  const struct {
    const char* name;
    size_t length;
    const char* message;
  } cuts[] = {
      {"empty file", 0, "Failed to load configuration!"},
      {"no lexicon type", config_bytes.size() + 2, "Failed to read lexicon type!"},
      {"cut lexicon", config_bytes.size() + 40, "Failed to load suffix lexicon!"},
      {"cut models", good.bytes.size() - 3, "Failed to load models!"},
  };
  for (const auto& c : cuts) {
    // The capture must exist before the Fixture, since the pack loads, and logs, in the Fixture's
    // constructor.
    android_host::ScopedLogCapture cut_log;
    Fixture cut(good.bytes.substr(0, c.length));
    EXPECT_FALSE(cut.ok) << c.name;
    EXPECT_NE(cut_log.Text().find(c.message), std::string::npos) << c.name << cut_log.Text();
  }
}

// A pack laid out section by section, without its builder: the
// configuration lines as a dictionary, the lexicon type 1, the suffix
// lexicon (language, digit parameters, case flag, whole forms and endings
// as reversed keys with 16-bit set ids, the set count, the attribute sets,
// the names and values) and a model suite.
TEST_F(SequenceAnalyzerTest, PacksLaidOutByHandLoad) {
  namespace blocks = speech::sonel::testing_util;
  // Neither line lists attributes, so "POS" is the only model this configuration needs and a suite
  // with one model is enough.
  auto lines = blocks::TrieOf({"POS=subst", "POS=interp"});
  auto names = blocks::TrieOf({"POS:", "edit:", "subst", "+++"});
  // An element of an attribute set is one 32-bit number, the id of the name in the upper half and
  // the id of the value in the lower. Ids 2 and 3 would give 0x00020003. Names and values share
  // one trie, so both ids come from `names`.
  auto pair = [&names](const char* name, const char* value) {
    return names->Lookup(name) << 16 | names->Lookup(value);
  };
  // One set: its index entry (the last set's element count), its elements.
  const std::vector<uint32_t> sets = {2, pair("POS:", "subst"), pair("edit:", "+++")};
  // The order of the parts is the format; moving one shifts all that follow. Keys are reversed so
  // that an ending becomes a beginning: "lom" reads "mol" backwards, which starts with the key
  // "mo". "dom" is found whole under "mod". Both keys lead to set 0, the only one.
  const std::string lexicon =
      blocks::CountedString("pl") + blocks::Int32(0) + blocks::Int32(0) + std::string(1, '\1') +
      blocks::KeyValueTrieBlock({{"mod", 0}}) + blocks::KeyValueTrieBlock({{"mo", 0}}) +
      blocks::Int32(1) + blocks::PackedArray(sets) + blocks::DictionaryBlock(names.get());
  auto features = blocks::TrieOf({"f0"});
  auto labels = blocks::TrieOf({"interp", "subst"});
  const std::string suite = blocks::DictionaryBlock(features.get()) + blocks::Int32(1) +
                            blocks::CountedString("POS") + blocks::Int32(1) + blocks::Int32(1) +
                            blocks::DictionaryBlock(labels.get()) + blocks::FixedPointArray({}) +
                            blocks::PackedArray({0}) + blocks::FixedPointArray({0.5});
  const std::string pack =
      blocks::DictionaryBlock(lines.get()) + blocks::Int32(1) + lexicon + suite;
  // The second image lacks its last byte, which belongs to the suite. Everything before it still
  // parses, so the failure has to be reported for the models and not for the lexicon.
  for (const std::string& bytes : {pack, pack.substr(0, pack.size() - 1)}) {
    android_host::ScopedLogCapture log;
    Fixture fixture(bytes);
    if (bytes.size() < pack.size()) {
      EXPECT_FALSE(fixture.ok);
      EXPECT_NE(log.Text().find("Failed to load models!"), std::string::npos);
      continue;
    }
    ASSERT_TRUE(fixture.ok) << log.Text();
    EXPECT_EQ(fixture.pack.config().GetNumPos(), 2);
    ASSERT_NE(fixture.pack.models().GetModel("POS"), nullptr);
    std::vector<AttributeMap> analyses;
    // A whole form ("dom" reversed) and a word found by its ending ("om").
    for (const char* word : {"dom", "lom"}) {
      // Both words lead to the same attribute set, yet each is expected back as its own BASE_FORM:
      // the edit "+++" leaves the word as it is.
      ASSERT_TRUE(fixture.pack.lexicon().Analyses(word, {}, &analyses)) << word;
      ASSERT_EQ(analyses.size(), 1u) << word;
      EXPECT_EQ(analyses[0].at("POS"), "subst");
      EXPECT_EQ(analyses[0].at("BASE_FORM"), word);
    }
  }
}

// Changed bytes inside a trie image of a pack, without a digest, are
// refused by the image's structure check when the pack loads; the trie
// library never walks them (it crashed or ran out of memory on such images).
TEST_F(SequenceAnalyzerTest, DamagedTrieImagesAreRefused) {
  const std::string good = RussianPackBytes();
  for (size_t at : {20u, 44u, 92u, 104u}) {
    std::string bad = good;
    // XOR with a value other than zero changes each of the four bytes whatever it held, so no
    // offset can leave the image intact by chance. The length stays the same, so this is damage,
    // not a cut file.
    for (size_t i = at; i < at + 4; ++i) bad[i] = static_cast<char>(bad[i] ^ 0x5A);
    android_host::ScopedLogCapture log;
    Fixture damaged(bad);
    EXPECT_FALSE(damaged.ok) << at;
    // The trie wrapper says what is damaged; the pack says what failed.
    EXPECT_NE(log.Text().find("Failed to load configuration!"), std::string::npos) << at;
  }
}

// Every model the configuration needs must be in the pack: "POS" and each
// listed attribute but the affixes. A pack without one fails to load, and
// an analyzer refuses a pack without it.
TEST_F(SequenceAnalyzerTest, PacksWithoutANeededModelAreRefused) {
  SuffixLexicon lexicon;
  BuildRussianLexicon(&lexicon);
  // "POS" is needed by any configuration; the other names are attributes listed for at least one
  // part of speech in kRussianConfig.
  for (const char* missing : {"POS", "case", "animacy", "tense"}) {
    std::map<std::string, ModelSpec> models = RussianModels();
    models.erase(missing);
    std::string bytes;
    StringFileResource writer(&bytes);
    // Writing succeeds without the model. The check belongs to loading, which is why the refusal
    // is expected from the Fixture below.
    ASSERT_TRUE(WriteMorphologyPack(kRussianConfig, lexicon, models, 1e-6, &writer));
    android_host::ScopedLogCapture log;
    Fixture fixture(bytes);
    EXPECT_FALSE(fixture.ok) << missing;
    const std::string message = std::string("The pack has no model for attribute ") + missing;
    EXPECT_NE(log.Text().find(message), std::string::npos) << log.Text();
    // The configuration was read; the models were not taken.
    EXPECT_EQ(fixture.pack.config().GetNumPos(), 5);
    EXPECT_TRUE(fixture.pack.models().models().empty());
    PortableSequenceAnalyzer analyzer;
    EXPECT_FALSE(analyzer.Init("ru", &fixture.pack)) << missing;
    // The message names "POS" whichever model was erased: the refused pack kept no models at all,
    // so the analyzer already misses the first one it needs.
    EXPECT_NE(log.Text().find("The pack has no model for attribute POS"), std::string::npos);
    std::vector<AttributeMap> analyses;
    // A failed Init leaves no analyzer behind in a new PortableSequenceAnalyzer, so Analyze fails
    // as it does before any Init.
    EXPECT_FALSE(analyzer.Analyze({"мама"}, &analyses, nullptr));
  }
  // Prefix models are the lexicon's affixes: a pack without them loads.
  std::map<std::string, ModelSpec> models = RussianModels();
  // No line of kRussianConfig mentions PRE_1 or PRE_2, so nothing in the configuration asks for
  // these models.
  models.erase("PRE_1");
  models.erase("PRE_2");
  std::string bytes;
  StringFileResource writer(&bytes);
  ASSERT_TRUE(WriteMorphologyPack(kRussianConfig, lexicon, models, 1e-6, &writer));
  EXPECT_TRUE(Fixture(bytes).ok);
}

TEST_F(SequenceAnalyzerTest, LanguageSwitch) {
  Fixture fixture(RussianPackBytes());
  ASSERT_TRUE(fixture.ok);
  PortableSequenceAnalyzer analyzer;
  std::vector<AttributeMap> analyses;
  EXPECT_FALSE(analyzer.Analyze({"мама"}, &analyses, nullptr));  // before Init
  ASSERT_TRUE(analyzer.Init("ru", &fixture.pack));
  {
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(analyzer.Init("de", &fixture.pack));
    EXPECT_NE(log.Text().find("Language de is currently unsupported"), std::string::npos);
  }
  // The Russian analyzer stays.
  ASSERT_TRUE(analyzer.Analyze({"есть"}, &analyses, nullptr));
  // The tense of "есть" tells which analyzer is at work: it is neither in the lexicon entry nor
  // configured for verb_present_future, so only the Russian post-processing can have set it.
  EXPECT_EQ(analyses[0]["tense"], "present");
  // The same Russian pack under the Polish analyzer: the word is still found, but without the
  // Russian rules it gets no tense. This shows that the language code replaces the analyzer even
  // when the pack stays.
  ASSERT_TRUE(analyzer.Init("pl", &fixture.pack));
  ASSERT_TRUE(analyzer.Analyze({"есть"}, &analyses, nullptr));
  EXPECT_EQ(analyses[0].count("tense"), 0u);
}

TEST_F(SequenceAnalyzerTest, RussianSentences) {
  Fixture fixture(RussianPackBytes());
  ASSERT_TRUE(fixture.ok);
  PortableSequenceAnalyzer analyzer;
  ASSERT_TRUE(analyzer.Init("ru", &fixture.pack));
  // Each expected line is the result of the whole path. For "поспать" the predicted "по" is
  // missing from the candidate, so the lemma is the word without it, "спать". For "по" cutting the
  // prefix would leave nothing, and for "перевоз" the second prefix does not fit, so both keep the
  // whole word as lemma and lose their PRE_ attributes. "—" has no weights, so it falls to the
  // default noun, while "--" is known punctuation.
  const struct {
    const char* name;
    std::vector<std::string> tokens;
    std::vector<std::string> expected;
  } cases[] = {
      {"empty sentence", {}, {}},
      {"мыла is the verb",
       {"Мама", "мыла", "раму", "."},
       {"Мама~~POS=NOUN~~animacy=animate~~case=nominative~~gender=feminine~~number=singular",
        "мыть~~POS=VERB~~number=singular~~tense=past",
        "рама~~POS=NOUN~~animacy=inanimate~~case=accusative~~gender=feminine~~number=singular",
        ".~~POS=PNCT"}},
      {"a hyphen reads as two", {"мама", "-", "мама"},
       {"мама~~POS=NOUN~~animacy=inanimate~~case=nominative~~gender=feminine~~number=singular",
        "--~~POS=PNCT",
        "мама~~POS=NOUN~~animacy=inanimate~~case=nominative~~gender=feminine~~number=singular"}},
      {"other dashes unchanged", {"—", "--"}, {"—~~POS=NOUN~~animacy=inanimate~~case=nominative"
                                               "~~gender=feminine~~number=singular",
                                               "--~~POS=PNCT"}},
      {"есть present, будет future", {"есть", "будет"},
       {"быть~~POS=verb_present_future~~number=singular~~tense=present",
        "быть~~POS=verb_present_future~~number=singular~~tense=future"}},
      {"suppletive plural", {"людей", "человека"},
       {"человек~~POS=NOUN~~animacy=animate~~case=genitive~~gender=masculine~~number=plural"
        "~~suppletive=true",
        "человек~~POS=NOUN~~animacy=animate~~case=genitive~~gender=masculine~~number=singular"
        "~~suppletive=false"}},
      {"a number takes the instrumental of its noun", {"5", "книгами"},
       {"5~~POS=UNK~~case=instrumental",
        "книга~~POS=NOUN~~animacy=inanimate~~case=instrumental~~gender=feminine~~number=plural"}},
      {"before a genitive the number keeps no case", {"5", "книг"},
       {"5~~POS=UNK",
        "книга~~POS=NOUN~~animacy=inanimate~~case=genitive~~gender=feminine~~number=plural"}},
      {"after корпус nominative", {"корпус", "3"},
       {"корпус~~POS=NOUN~~animacy=inanimate~~case=nominative~~gender=masculine~~number=singular",
        "3~~POS=UNK~~case=nominative"}},
      {"an animate masculine accusative reads as genitive", {"кота"},
       {"кот~~POS=NOUN~~animacy=animate~~case=genitive~~gender=masculine~~number=singular"}},
      {"a predicted prefix the lexicon lacks makes the word unknown", {"поспать"},
       {"спать~~POS=VERB~~PRE_1=по~~number=singular~~tense=past"}},
      {"a prefix that is the whole word is dropped", {"по"},
       {"по~~POS=NOUN~~animacy=inanimate~~case=nominative~~gender=feminine~~number=singular"}},
      {"an illegal set of prefixes drops them all", {"перевоз"},
       {"перевоз~~POS=NOUN~~animacy=inanimate~~case=nominative~~gender=feminine"
        "~~number=singular"}},
  };
  for (const auto& c : cases) {
    // Starts with a leftover entry to show that Analyze replaces the output. For the empty
    // sentence the vector must end up empty, not merely untouched.
    std::vector<AttributeMap> analyses = {{{"stale", "x"}}};
    ASSERT_TRUE(analyzer.Analyze(c.tokens, &analyses, nullptr)) << c.name;
    EXPECT_EQ(Strings(analyses), c.expected) << c.name;
  }
}

// A Russian creator that has no candidates for "ничто".
class HoleCreator : public RussianFeatureAttributeCreator {
 public:
  using RussianFeatureAttributeCreator::RussianFeatureAttributeCreator;
  // A real lexicon gap would not do: the Russian creator offers candidates even for words that
  // BuildRussianLexicon lacks, such as "перевоз". Only an override can produce the failure this
  // test needs.
  bool GetLexiconAttributes(bool initial, const std::string& word,
                            std::vector<AttributeMap>* analyses) const override {
    if (word == "ничто") {
      analyses->clear();
      return false;
    }
    return RussianFeatureAttributeCreator::GetLexiconAttributes(initial, word, analyses);
  }
};

TEST_F(SequenceAnalyzerTest, ATokenWithoutCandidatesStopsTheSentence) {
  Fixture fixture(RussianPackBytes());
  ASSERT_TRUE(fixture.ok);
  SequenceAnalyzer analyzer;
  // The analyzer takes ownership of the creator, so it is made with `new` and not deleted here.
  // The creator reads the fixture's lexicon, so the fixture is declared first and outlives both.
  ASSERT_TRUE(analyzer.Init(new HoleCreator(&fixture.pack.lexicon()), &fixture.pack));
  android_host::ScopedLogCapture log;
  std::vector<AttributeMap> analyses;
  EXPECT_FALSE(analyzer.Analyze({"мама", "ничто", "раму"}, &analyses));
  EXPECT_NE(log.Text().find("No analyses for word: ничто as part of sentence: мама ничто раму"),
            std::string::npos)
      << log.Text();
  // The output has one entry per token even after a failure. "мама" was finished before the stop;
  // "раму" has candidates but stays empty because the loop ends at the first token without any.
  ASSERT_EQ(analyses.size(), 3u);
  EXPECT_EQ(analyses[0]["BASE_FORM"], "мама");
  EXPECT_TRUE(analyses[1].empty());
  EXPECT_TRUE(analyses[2].empty());
}

TEST_F(SequenceAnalyzerTest, PolishSentenceInitialLemmas) {
  Fixture fixture(PolishPackBytes());
  ASSERT_TRUE(fixture.ok);
  PortableSequenceAnalyzer analyzer;
  ASSERT_TRUE(analyzer.Init("pl", &fixture.pack));
  // Using the same word in several positions isolates the effect of position: "Dom" is looked up
  // as "dom" only where it counts as the start of the sentence. The ASCII quotation mark keeps
  // that start open for the next token, "„" does not.
  const struct {
    const char* name;
    std::vector<std::string> tokens;
    std::vector<std::string> lemmas;
  } cases[] = {
      {"first token", {"Dom", "Dom"}, {"dom", "Dom"}},
      {"after an ASCII quotation mark", {"\"", "Dom", "Dom"}, {"\"", "dom", "Dom"}},
      {"after a non-ASCII quotation mark", {"„", "Dom"}, {"„", "Dom"}},
      {"after a word", {"dom", "Dom"}, {"dom", "Dom"}},
  };
  for (const auto& c : cases) {
    std::vector<AttributeMap> analyses;
    ASSERT_TRUE(analyzer.Analyze(c.tokens, &analyses, nullptr)) << c.name;
    // Must be fatal, since the loop below indexes `lemmas` by the position in `analyses`.
    ASSERT_EQ(analyses.size(), c.lemmas.size()) << c.name;
    for (size_t i = 0; i < analyses.size(); ++i) {
      EXPECT_EQ(analyses[i]["BASE_FORM"], c.lemmas[i]) << c.name << " " << i;
    }
  }
}

// Disambiguation steps on hand-made candidates.
class DisambiguationTest : public SequenceAnalyzerTest {
 protected:
  void SetUp() override {
    // The base set-up comes first so that the normalizers are in place before the pack is loaded
    // and the analyzer made.
    SequenceAnalyzerTest::SetUp();
    fixture_.reset(new Fixture(RussianPackBytes()));
    ASSERT_TRUE(fixture_->ok);
    ASSERT_TRUE(analyzer_.Init(&fixture_->pack));
  }
  // Passes the features by name, which lets a test fire chosen weights without building a sentence
  // around them.
  Instance InstanceOf(const std::set<std::string>& features) const {
    Instance instance;
    analyzer_.FeaturesToInstance(features, &instance);
    return instance;
  }
  // Declared ahead of `analyzer_`, so it is destroyed after it; the analyzer points into the
  // fixture's pack.
  std::unique_ptr<Fixture> fixture_;
  RussianSequenceAnalyzer analyzer_;
};

TEST_F(DisambiguationTest, ChoosingACandidate) {
  // A feature the pack has no id for is left out instead of failing, so words unseen by the models
  // simply add nothing.
  EXPECT_EQ(InstanceOf({"Lex:мыла:0", "unknown feature"}).size(), 1u);
  // With no features the biases decide. In the partitive case the case model favours neither
  // candidate, so gender does: feminine 0.4 beats neuter 0.2. In the last case "vocative" counts
  // as "nominative", 0.5 against 0.1 for "accusative". Where only the base forms differ, the
  // models see no difference and the first candidate stays, whatever the order of the lemmas.
  const struct {
    const char* name;
    std::set<std::string> features;
    std::vector<AttributeMap> candidates;
    int expected;
  } cases[] = {
      {"one candidate", {"Lex:мыла:0"}, {{{"POS", "NOUN"}, {"BASE_FORM", "мыло"}}}, 0},
      {"the verb by the POS model", {"Lex:мыла:0"},
       {{{"POS", "NOUN"}, {"BASE_FORM", "мыло"}}, {{"POS", "VERB"}, {"BASE_FORM", "мыть"}}}, 1},
      {"only the base forms differ", {"Lex:мыла:0"},
       {{{"POS", "VERB"}, {"BASE_FORM", "b"}}, {{"POS", "VERB"}, {"BASE_FORM", "a"}}}, 0},
      {"a case model giving 0 to every candidate changes nothing", {},
       {{{"POS", "NOUN"}, {"case", "partitive"}, {"gender", "neuter"}},
        {{"POS", "NOUN"}, {"case", "second_genitive"}, {"gender", "feminine"}}}, 1},
      {"locative agrees with a prepositional class", {},
       {{{"POS", "NOUN"}, {"case", "accusative"}}, {{"POS", "NOUN"}, {"case", "vocative"}}}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(analyzer_.ChooseBestAnalysis(c.candidates, InstanceOf(c.features)), c.expected)
        << c.name;
  }
}

TEST_F(DisambiguationTest, ResolvingAttributes) {
  // All run without features and with a ratio of 1.0, so the lexicon value survives only when it
  // is as probable as the top class. "a" with 0.3 gives way to "b" with 0.5, while "x" and "y" at
  // 0.4 each both stay. "vocative" is not a class of the case model; it comes back as the class it
  // agrees with.
  const struct {
    const char* name;
    const char* attribute;
    const char* lexicon;
    const char* expected;
  } cases[] = {
      {"0.3 against 0.5 is replaced", "degree", "a", "b"},
      {"the top value stays", "degree", "b", "b"},
      {"no lexicon value: the top real value", "degree", "NONE", "b"},
      {"a value the model lacks is replaced", "degree", "z", "b"},
      {"equal probabilities keep the lexicon value", "level", "y", "y"},
      {"equal probabilities keep the other one too", "level", "x", "x"},
      {"NONE most probable: the best real value", "mood", "NONE", "p"},
      {"vocative agrees with nominative", "case", "vocative", "nominative"},
  };
  for (const auto& c : cases) {
    // Preset so that a call which returns true without writing the value is noticed.
    std::string value = "stale";
    ASSERT_TRUE(analyzer_.ResolveWithPrediction(c.attribute, {}, 1.0, c.lexicon, &value))
        << c.name;
    EXPECT_EQ(value, c.expected) << c.name;
  }
  std::string value;
  android_host::ScopedLogCapture log;
  EXPECT_FALSE(analyzer_.ResolveWithPrediction("no such model", {}, 1.0, "x", &value));
}

TEST_F(DisambiguationTest, BadCandidatesFailSoftly) {
  AttributeMap out;
  android_host::ScopedLogCapture log;
  // The first candidate lacks "POS", the second "BASE_FORM". ConvertAnalysis needs both and
  // reports the gap by returning false, so a faulty lexicon entry cannot bring the process down.
  EXPECT_FALSE(analyzer_.ConvertAnalysis({{"BASE_FORM", "x"}}, {}, &out));
  EXPECT_FALSE(analyzer_.ConvertAnalysis({{"POS", "NOUN"}}, {}, &out));
  bool oov = false;
  EXPECT_FALSE(analyzer_.ShouldAssumeOOV({{{"BASE_FORM", "x"}}}, {}, 0, &oov));
  EXPECT_NE(log.Text().find("Candidate without POS"), std::string::npos);
}

TEST_F(DisambiguationTest, OutOfVocabulary) {
  // Starts as true so that the false expected next must have been written by the call.
  bool oov = true;
  ASSERT_TRUE(analyzer_.ShouldAssumeOOV({{{"POS", "NOUN"}, {"BASE_FORM", "x"}}}, {}, 0, &oov));
  EXPECT_FALSE(oov);
  // With no features the POS model answers NOUN with 0.6. Agreement with any candidate would do,
  // but neither VERB nor PNCT matches.
  ASSERT_TRUE(analyzer_.ShouldAssumeOOV({{{"POS", "VERB"}, {"BASE_FORM", "x"}},
                                         {{"POS", "PNCT"}, {"BASE_FORM", "x"}}},
                                        {}, 0, &oov));
  EXPECT_TRUE(oov);  // the model says NOUN
  ASSERT_TRUE(analyzer_.ShouldAssumeOOV({{{"POS", "VERB"}, {"BASE_FORM", "поспать"}}},
                                        InstanceOf({"Lex:поспать:0"}), 0, &oov));
  EXPECT_TRUE(oov);  // the POS agrees, the prefix does not
  // The prediction is the same as before, VERB with the prefix "по"; only the candidate changed.
  // With the prefix in its analysis both checks pass, so the lexicon's own lemma can be used.
  ASSERT_TRUE(analyzer_.ShouldAssumeOOV(
      {{{"POS", "VERB"}, {"BASE_FORM", "спать"}, {"PRE_1", "по"}}},
      InstanceOf({"Lex:поспать:0"}), 0, &oov));
  EXPECT_FALSE(oov);
}

TEST(PeelPrefixesTest, Cases) {
  // The order of cutting matters for "перевоз": taking "пе" first would leave "ревоз" and "пере"
  // could no longer match. Longest first gives "воз", and `ok` is false because "пе" does not fit
  // the rest. The whole word may be cut away with `ok` true, so a caller has to deal with an empty
  // result itself.
  const struct {
    const char* name;
    const char* word;
    AttributeMap analysis;
    const char* expected;
    bool ok;
  } cases[] = {
      {"no prefixes", "перевоз", {{"POS", "NOUN"}}, "перевоз", true},
      {"one prefix", "поспать", {{"PRE_1", "по"}}, "спать", true},
      {"two in turn", "недоспать", {{"PRE_1", "не"}, {"PRE_2", "до"}}, "спать", true},
      {"peeling the last listed one ends the peeling", "недоспать",
       {{"PRE_1", "до"}, {"PRE_2", "не"}}, "доспать", true},
      {"the longest first", "перевоз", {{"PRE_1", "пере"}, {"PRE_2", "пе"}}, "воз", false},
      {"the rest lacks the shorter", "перевоз", {{"PRE_1", "пере"}, {"PRE_2", "по"}}, "воз",
       false},
      {"the whole word", "по", {{"PRE_1", "по"}}, "", true},
      {"an empty prefix always matches", "дом", {{"PRE_1", ""}}, "дом", true},
      {"a prefix that does not match", "дом", {{"PRE_1", "по"}}, "дом", false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so a call that does not write `ok` fails the
    // check.
    bool ok = !c.ok;
    EXPECT_EQ(SequenceAnalyzer::PeelPrefixes(c.word, c.analysis, &ok), c.expected) << c.name;
    EXPECT_EQ(ok, c.ok) << c.name;
  }
}

TEST(GetMaxTest, Cases) {
  // "b" and "c" tie on purpose. The names are passed in a std::set, which is walked in sorted
  // order, so "b" is met first and kept.
  const std::map<std::string, double> p = {{"a", 0.2}, {"b", 0.5}, {"c", 0.5}, {"z", 0.0}};
  std::string best;
  EXPECT_EQ(SequenceAnalyzer::GetMax(p, {"a", "b", "c"}, &best), 0.5);
  EXPECT_EQ(best, "b");
  // "z" has probability 0.0 and "q" is not in the map; neither counts as a best value, and the "b"
  // left from the call before must be cleared.
  EXPECT_EQ(SequenceAnalyzer::GetMax(p, {"z", "q"}, &best), 0.0);
  EXPECT_EQ(best, "");
  // Without an output pointer only the maximum is returned, and an empty set of values gives 0.0.
  EXPECT_EQ(SequenceAnalyzer::GetMax(p, {}, nullptr), 0.0);
}

}  // namespace
}  // namespace morphology
}  // namespace nlp
}  // namespace tts
}  // namespace speech
