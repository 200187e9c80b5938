// The pipeline stage and the engine-core module on the Russian and Polish
// packs and attribute maps the build makes: a number before a noun, and the
// same analyses and features from both roads. Skipped when the packs are
// not built.
#include <android/host_log_sink.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "i18n/unicode/icu_normalizers.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "nlp/morphology/morphology_utilities.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/sonel2/modules/analyze_morphology/analyze_morphology_module.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/pipeline/resources/file_resource_factory.h"
#include "speech/tts/engine/textnorm/analyze_morphology/analyze_morphology.h"
#include "speech/tts/engine/textnorm/analyze_morphology/morphology_resources.h"

namespace speech {
namespace sonel {
namespace {

// The code sets the phonology language and the test name, the locale names the data directory. The
// test body relies on positions in words: index 1 must be the number and index 2 the noun.
struct Language {
  const char* code;
  const char* locale;
  // Words of a sentence: a preposition, a number (a cardinal token), the
  // noun it counts and a full stop.
  std::vector<std::string> words;
};

class RealPacksTest : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    tts::InstallIcuNormalizers();
    const char* binary_dir = getenv("ENGINE_BINARY_DIR");
    // With ENGINE_BINARY_DIR unset, the Russian case reads from "./data/ru-RU".
    const std::string data =
        std::string(binary_dir == nullptr ? "." : binary_dir) + "/data/" + GetParam().locale;
    std::string pack, map;
    if (!file::ReadFileToString(data + "/morphology.pack", &pack) ||
        !file::ReadFileToString(data + "/attribute_map.pb", &map)) {
      // Skipping in SetUp keeps the test body from running, but TearDown still runs; global_ is
      // then null, which delete accepts.
      GTEST_SKIP() << "no morphology pack or attribute map in " << data;
    }
    // Both roads read these copies from the scratch directory, so a difference in their results
    // cannot come from different data.
    dir_.Write("morphology.pack", pack);
    dir_.Write("attribute_map.pb", map);
    tts::PhonologyDefinitions definitions;
    // Apart from the language code the definitions are the same for each parameter, hence the
    // placeholder region.
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
        std::string("language: '") + GetParam().code +
            "' region: 'XX' wordid_definition: '.+' spelling_definition: '.+' legalizing_vowel: "
            "'a' "
            "spelling_stress_mark: \"'\"",
        &definitions));
    dir_.Write("phonology.bin", definitions.SerializeAsString());
  }
  void TearDown() override {
    // LoadResources sets this pointer and the fixture owns the result. TearDown runs after the
    // test body has returned, so the stage that uses the manager's analyzer and map is already
    // gone.
    delete global_;
    tts::SetUtf8Normalizers(nullptr, nullptr);
  }

  file::ScratchDir dir_;
  mirel::ResourceManager* global_ = nullptr;
  MmapFileResourceFactory mapped_;
};

// Token i of both roads: its analysis strings, then its features.
std::string Describe(const google::protobuf::RepeatedPtrField<std::string>& analyses,
                     const std::string& features) {
  // One analysis A with features F gives "A ; F"; a token with neither gives "; ". Joining them
  // lets one comparison cover both and print both on failure.
  std::string text;
  for (const std::string& a : analyses) text += a + " ";
  return text + "; " + features;
}

TEST_P(RealPacksTest, BothRoadsGiveTheNumberItsFeatures) {
  // The pipeline road: the three builders, then the stage's algorithm.
  mirel::PipelineDef def;
  // The analyzer resource refers to the other three by their names here, so a renamed resource
  // needs its reference changed too. The pack is requested as MEMORY, while the engine-core road
  // below uses the memory-mapping factory.
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(R"(
resource { name: 'phonology' classname: 'Phonology' params {
  [speech.tts.DataSourceParams.id] { path: 'phonology.bin' } } }
resource { name: 'pack' classname: 'MorphologyPack' params {
  [speech.tts.DataSourceParams.id] { path: 'morphology.pack' type: MEMORY } } }
resource { name: 'map' classname: 'AttributeMap' params {
  [speech.tts.DataSourceParams.id] { path: 'attribute_map.pb' } } }
resource { name: 'analyzer' classname: 'PortableSequenceAnalyzerResource' params {
  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology' morph_pack_ref: 'pack'
    morph_attribute_map_ref: 'map' } } })",
                                                            &def));
  {
    // The capture lives only in this block, so it covers the loading and nothing after it.
    android_host::ScopedLogCapture capture;
    const Res res = mirel::PipelineBuilder::LoadResources(def, {dir_.path()}, &global_);
    ASSERT_TRUE(res.ok()) << res.message();
  }
  const tts::PortableSequenceAnalyzerResource* resource = nullptr;
  ASSERT_TRUE(global_->Get<tts::PortableSequenceAnalyzerResource>("analyzer", &resource).ok());
  tts::AnalyzeMorphology stage;
  // The stress mark must equal the one written into the phonology in SetUp, since the module takes
  // its mark from there; otherwise the two roads would work with different settings.
  stage.Init(*resource->analyzer(), *resource->attribute_map(), "'");
  tts::Utterance pipeline_form;
  for (size_t i = 0; i < GetParam().words.size(); ++i) {
    tts::Token* token = pipeline_form.mutable_linguistic()->add_tokens();
    token->set_name(GetParam().words[i]);
    // Index 1 becomes a cardinal with its digits both as name and as integer. The other entries,
    // the full stop included, are plain words.
    token->set_type(i == 1 ? tts::Token::SEMIOTIC_CLASS : tts::Token::WORD);
    if (i == 1) token->mutable_cardinal()->set_integer(GetParam().words[i]);
  }
  ASSERT_TRUE(stage.Run(&pipeline_form));

  // The engine-core road.
  TTSSystem system(&mapped_, &mapped_);
  testing_util::ScopedSonelLog log;
  ASSERT_TRUE(system.Setup(dir_.Write("project.txt",
                                      "X_File Version 01\nphonology \"phonology.bin\";\n"
                                      "modules \"analyze_morphology\";\n"
                                      "morph_analyzer_pack \"morphology.pack\";\n"
                                      "morph_analyzer_attribute_map \"attribute_map.pb\";\n"),
                           dir_.path()))
      << log.Text();
  // These tokens must mirror the pipeline tokens above field by field, or the comparison below
  // would measure the input and not the two algorithms.
  Utterance module_form;
  for (size_t i = 0; i < GetParam().words.size(); ++i) {
    Token* token = module_form.AppendToken();
    token->set_name(GetParam().words[i]);
    token->set_type(i == 1 ? Token::SEMIOTIC_CLASS : Token::WORD);
    if (i == 1) token->mutable_cardinal()->set_integer(GetParam().words[i]);
  }
  ASSERT_TRUE(system.Run(&module_form));

  for (size_t i = 0; i < GetParam().words.size(); ++i) {
    const tts::Token& a = pipeline_form.linguistic().tokens(i);
    const Token& b = *module_form.Token(i);
    // Words have no cardinal, so their features read as the empty default on both sides and the
    // analyses alone decide.
    EXPECT_EQ(
        Describe(a.syntax().ondrima_analyzer_features(), a.cardinal().morphosyntactic_features()),
        Describe(b.syntax().ondrima_analyzer_features(), b.cardinal().morphosyntactic_features()))
        << GetParam().words[i];
  }

  // The number's features are what the map composes from its analysis.
  const tts::Token& number = pipeline_form.linguistic().tokens(1);
  // ASSERT, because element 0 is read just below.
  ASSERT_EQ(number.syntax().ondrima_analyzer_features_size(), 1);
  ::nlp::morphology::AttributeMap number_analysis, noun_analysis;
  ::nlp::morphology::MorphologyUtilities::AttributesFromAnalyzedToken(
      number.syntax().ondrima_analyzer_features(0), &number_analysis);
  ::nlp::morphology::MorphologyUtilities::AttributesFromAnalyzedToken(
      pipeline_form.linguistic().tokens(2).syntax().ondrima_analyzer_features(0), &noun_analysis);
  const std::string& features = number.cardinal().morphosyntactic_features();
  // Composed features start with two underscores, as in "__pl,fem,gen".
  EXPECT_EQ(features.substr(0, 2), "__") << features;
  tts::AttributeMapProto map;
  std::string bytes;
  ASSERT_TRUE(file::ReadFileToString(dir_.Path("attribute_map.pb"), &bytes));
  ASSERT_TRUE(map.ParseFromString(bytes));
  // The case value of the number: the map's value for its analysed case.
  std::string number_case;
  // The first matching entry wins. For example, an entry with category "case", source "genitive"
  // and dest "gen" turns an analysis holding case=genitive into "gen". The count comes before the
  // subscript because subscripting a missing key would insert an empty value.
  for (const auto& m : map.cases()) {
    if (number_analysis.count(m.category()) > 0 && number_analysis[m.category()] == m.source()) {
      number_case = m.dest();
      break;
    }
  }
  // Empty means that no entry of the map fits the number's analysis. That is tolerated here, and
  // the Russian branch below demands a value.
  if (!number_case.empty()) {
    EXPECT_NE(tts::CurrentFeatureValues(features).back(), "") << features;
    // The case is compared with the last of the feature values, as "gen" stands last in
    // "__pl,fem,gen".
    EXPECT_EQ(tts::CurrentFeatureValues(features).back(), number_case) << features;
  }
  if (std::string(GetParam().code) == "ru") {
    // Russian: a number in digits takes the oblique case of the noun after
    // it, and the map writes that case.
    ASSERT_GT(noun_analysis.count("case"), 0u)
        << Describe(pipeline_form.linguistic().tokens(2).syntax().ondrima_analyzer_features(), "");
    // In the Russian sentence the noun is instrumental, so the number 5 must be instrumental too.
    // If the number had no case, the subscript would yield an empty string and the comparison
    // would fail.
    EXPECT_EQ(number_analysis["case"], noun_analysis["case"]);
    EXPECT_FALSE(number_case.empty()) << features;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, RealPacksTest,
                         ::testing::Values(Language{"ru", "ru-RU", {"с", "5", "книгами", "."}},
                                           Language{"pl", "pl-PL", {"z", "5", "książkami", "."}}),
                         [](const ::testing::TestParamInfo<Language>& info) {
                           // Test names allow no hyphen, so the code serves as the suffix and not
                           // the locale.
                           return std::string(info.param.code);
                         });

}  // namespace
}  // namespace sonel
}  // namespace speech
