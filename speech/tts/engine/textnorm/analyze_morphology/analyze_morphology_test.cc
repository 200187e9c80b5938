// The attribute map, the three morphology builders and the stage in a
// pipeline over a small Russian pack written by the test.
#include <android/host_log_sink.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "crfpp_tts/crfpp_test_util.h"
#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "i18n/unicode/icu_normalizers.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"
#include "speech/tts/engine/textnorm/analyze_morphology/analyze_morphology_stream.h"
#include "speech/tts/engine/textnorm/analyze_morphology/fixture_pack.h"
#include "speech/tts/engine/textnorm/analyze_morphology/morphology_resources.h"

namespace speech {
namespace tts {

// Test-only source stage: one token per Say of the utterance's sentence, its
// text the name (no text: no name); a Say with a cardinal makes a
// SEMIOTIC_CLASS token carrying that cardinal, any other a WORD.
class TokensFromTextTestStream : public UtteranceUpdatingStream {
 public:
  // Succeeds without reading the references, so kStages can give this stage empty
  // ResourceReferenceParams.
  Res InitFromResources(const ResourceReferenceParams& /*references*/) override { return Res(0); }
  bool ModifyUtterance(Utterance* utterance) const override {
    for (const Say& say : utterance->sentence().say()) {
      Token* token = utterance->mutable_linguistic()->add_tokens();
      // Keeps "no text" apart from "empty text". With text '' the name is set but empty, and the
      // morphology stage treats the token as named, with no words; without text has_name() stays
      // false and a class token gets the default features.
      if (say.has_text()) token->set_name(say.text());
      // The whole cardinal is copied, including any morphosyntactic_features, which is how a test
      // sentence supplies a token's current features.
      if (say.has_cardinal()) {
        token->set_type(Token::SEMIOTIC_CLASS);
        *token->mutable_cardinal() = say.cardinal();
      } else {
        token->set_type(Token::WORD);
      }
    }
    return true;
  }
};
// kStages names this class as a string, so it has to be registered like the stage under test.
REGISTER_CLASS(TokensFromTextTestStream);

namespace {

using morphology_testing::PackBytes;

using morphology_testing::kAttributeMap;

// Uses EXPECT_TRUE because the ASSERT macros need a function that returns void. A parse failure
// therefore marks the test as failed but still returns the proto.
AttributeMapProto MapProto() {
  AttributeMapProto proto;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(kAttributeMap, &proto));
  return proto;
}

TEST(AttributeMapTest, ComposesFeatures) {
  AttributeMap map;
  ASSERT_TRUE(map.Init(MapProto()));
  EXPECT_EQ(map.default_features(), "__masc,nom");
  // In "all three" the pair number=plural is mapped twice: to "plur" in the gender-and-number slot
  // and to "pl" in the number slot, hence "__pl,plur,gen". number=singular fills the number slot
  // alone, so by itself it gives an empty result, and with a genitive it gives "__sg,gen".
  const struct {
    const char* what;
    std::map<std::string, std::string> analysis;
    std::vector<std::string> current;
    const char* expected;
  } cases[] = {
      {"no mapping: empty", {{"POS", "VERB"}, {"tense", "past"}}, {}, ""},
      {"all three", {{"case", "genitive"}, {"number", "plural"}}, {}, "__pl,plur,gen"},
      {"gender and case", {{"case", "nominative"}, {"gender", "feminine"}}, {}, "__fem,nom"},
      {"the first mapping of a pair wins", {{"gender", "feminine"}}, {}, "__fem"},
      {"a current case is kept",
       {{"case", "nominative"}, {"gender", "masculine"}},
       {"gen"},
       "__masc,gen"},
      {"a number alone: empty", {{"number", "singular"}}, {}, ""},
      {"number and gender", {{"gender", "masculine"}, {"number", "singular"}}, {}, "__sg,masc"},
      {"number and case", {{"case", "genitive"}, {"number", "singular"}}, {}, "__sg,gen"},
      {"the first-sorting case attribute wins",
       {{"animacy", "animate"}, {"case", "genitive"}},
       {},
       "__acc"},
      {"definiteness never shows", {{"definite", "yes"}, {"case", "genitive"}}, {}, "__gen"},
      {"current values fill slots without an analysis", {}, {"sg", "fem", "nom"}, "__sg,fem,nom"},
      {"a later current value replaces an earlier one", {}, {"nom", "gen"}, "__gen"},
      {"an unknown current value is dropped", {{"case", "nominative"}}, {"xyz"}, "__nom"},
      {"a current number alone: empty", {}, {"pl"}, ""},
  };
  for (const auto& c : cases) {
    // Starts with old content to prove that ComposeFeatures clears the string, also in the cases
    // that expect an empty result.
    std::string features = "stale";
    EXPECT_TRUE(map.ComposeFeatures(c.analysis, c.current, &features));
    EXPECT_EQ(features, c.expected) << c.what;
  }
}

// Load takes the binary form alone. The pipeline tests below do build the 'AttributeMap' resource
// from a text-format file, so text is turned down here by Load and not by the resource builder.
TEST(AttributeMapTest, LoadsBinaryRecordsOnly) {
  AttributeMapProto proto = MapProto();
  // All failing inputs can be read and must fail in parsing, since the same parse message is
  // expected for each. "cut" keeps the first 20 bytes of the serialized map.
  const struct {
    const char* what;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"binary", proto.SerializeAsString(), true},
      {"text format", kAttributeMap, false},
      {"empty: no default features", "", false},
      {"cut", proto.SerializeAsString().substr(0, 20), false},
  };
  for (const auto& c : cases) {
    crfpp_tts::testing_util::BytesResource resource(c.bytes);
    AttributeMap map;
    // Created anew for each case, so the text checked below comes from this one Load.
    android_host::ScopedLogCapture log;
    EXPECT_EQ(map.Load(&resource), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(map.default_features(), "__masc,nom");
    } else {
      EXPECT_NE(log.Text().find("Failed to parse attribute map!"), std::string::npos) << c.what;
    }
  }
}

TEST(AnalyzeMorphologyTest, FeatureValuesAndWords) {
  EXPECT_EQ(CurrentFeatureValues("__sg,,gen"), (std::vector<std::string>{"sg", "gen"}));
  EXPECT_EQ(CurrentFeatureValues(""), std::vector<std::string>{});
  // The name has 7 bytes. Starts 0, 1 and 4 find a space at once and add nothing, start 2 gives
  // "a" and start 5 gives "b". Start 7 equals the size and adds nothing, and the next start, 8,
  // ends the loop.
  EXPECT_EQ(TokenNameWords("  a  b ", "'"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(TokenNameWords("   ", "'"), std::vector<std::string>{});
}

// The stress mark set here is what the stage strips from names, so "до'м" is analysed as "дом".
const char kPhonologyRu[] =
    "language: 'ru' region: 'RU' wordid_definition: '.+' spelling_definition: '.+' "
    "legalizing_vowel: 'a' spelling_stress_mark: \"'\"";
// Serves only to clash with the Russian pack: the analyzer resource must refuse to initialize with
// it.
const char kPhonologyDe[] =
    "language: 'de' region: 'DE' wordid_definition: '.+' spelling_definition: '.+' "
    "legalizing_vowel: 'a'";

// The paths in these definitions are bare file names, looked up in the scratch directory that Load
// hands to LoadResources.
const char kPack[] = R"(
resource { name: 'pack' classname: 'MorphologyPack' params {
  [speech.tts.DataSourceParams.id] { path: 'ru.pack' type: MEMORY } } })";
const char kMap[] = R"(
resource { name: 'map' classname: 'AttributeMap' params {
  [speech.tts.DataSourceParams.id] { path: 'map.textproto' } } })";
// Refers to the other three resources by name, and they must stand earlier in the text: with the
// pack placed after the analyzer, loading fails with "Resource 'pack' not defined". Tests that
// join these strings depend on that order.
const char kAnalyzer[] = R"(
resource { name: 'analyzer' classname: 'PortableSequenceAnalyzerResource' params {
  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology' morph_pack_ref: 'pack'
    morph_attribute_map_ref: 'map' } } })";

// The references name resources that Load has built, not ones defined here. Run uses the stream
// names 'tokens' and 'morphology' as strings to attach the input and to find the output, so a
// renamed stream has to be changed there too.
const char kStages[] = R"(
stream { name: 'tokens' classname: 'TokensFromTextTestStream' params {
  [speech.tts.ResourceReferenceParams.id] {} } }
stream { name: 'morphology' classname: 'AnalyzeMorphologyStream' params {
  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology'
    morph_portable_sequence_analyzer_ref: 'analyzer' } } }
connect { from: 'tokens' to: 'morphology' }
)";

// A test calls Load to build the resources into global_, then Run as often as it likes to send
// sentences through a pipeline over them. The fixture owns global_ and frees it when Load is
// called again or the test ends.
class MorphologyPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The normalizers are process-wide state, so TearDown clears them again after each test.
    InstallIcuNormalizers();
    dir_.Write("ru.pack", PackBytes());
    dir_.Write("map.textproto", kAttributeMap);
    dir_.Write("ru.textproto", kPhonologyRu);
    dir_.Write("de.textproto", kPhonologyDe);
  }
  void TearDown() override {
    // The resources are deleted before the normalizers are cleared, so none of them is alive
    // without the normalizers. After a failed Load the pointer may be null, and deleting null does
    // nothing.
    delete global_;
    SetUtf8Normalizers(nullptr, nullptr);
  }

  // The resource is named 'phonology' whatever the file, so the references in kAnalyzer and
  // kStages fit both the Russian and the German one.
  static std::string Phonology(const char* file) {
    return std::string(
               "resource { name: 'phonology' classname: 'Phonology' params { "
               "[speech.tts.DataSourceParams.id] { path: '") +
           file + "' } } }";
  }

  Res Load(const std::string& resources) {
    // The text is parsed before the old manager is dropped, so a definition that does not parse
    // returns -1 and leaves the earlier resources in place.
    mirel::PipelineDef def;
    if (!google::protobuf::TextFormat::ParseFromString(resources, &def)) return Res(-1, "bad");
    delete global_;
    // Without this, a LoadResources that fails and leaves the pointer alone would make TearDown
    // delete the same manager twice.
    global_ = nullptr;
    android_host::ScopedLogCapture capture;
    return mirel::PipelineBuilder::LoadResources(def, {dir_.path()}, &global_);
  }

  // Runs the two stages on the sentence (text format).
  Res Run(const std::string& sentence, Utterance* out) {
    // Each call builds a new pipeline, so runs share the resources in global_ and nothing else.
    mirel::PipelineDef def;
    Utterance in;
    if (!google::protobuf::TextFormat::ParseFromString(kStages, &def) ||
        !google::protobuf::TextFormat::ParseFromString(sentence, in.mutable_sentence())) {
      return Res(-1, "bad stages or sentence");
    }
    mirel::Pipeline pipeline;
    Res res = mirel::PipelineBuilder::BuildPipeline(&pipeline, def, mirel::Params(), global_,
                                                    std::make_shared<mirel::Logger>());
    if (!res.ok()) return res;
    res =
        pipeline.ConnectInput(std::make_shared<SingleMessageInputStream<Utterance>>(in), "tokens");
    if (!res.ok()) return res;
    std::shared_ptr<mirel::InputStream> stage;
    res = pipeline.GetInputStream("morphology", &stage);
    if (!res.ok()) return res;
    std::shared_ptr<const mirel::Object> object;
    // One Read is enough, because the input stream was given a single utterance.
    res = stage->Read(&object);
    if (!res.ok()) return res;
    const auto* message = dynamic_cast<const mirel::MessageObject<Utterance>*>(object.get());
    // The cast gives null when the stage yields another message type. The message is copied to out
    // because the pipeline and the object it came from are gone once Run returns.
    if (message == nullptr) return Res(-1, "not an utterance");
    *out = message->message();
    return Res(0);
  }

  file::ScratchDir dir_;
  mirel::ResourceManager* global_ = nullptr;
};

TEST_F(MorphologyPipelineTest, BuildsTheResources) {
  // The cases about a bad map or pack define just the phonology and that resource, so their error
  // cannot come from the analyzer. 'absent.pack' is never written, so opening it fails;
  // 'map.textproto' exists but holds no pack, so it opens and then fails to load.
  const struct {
    const char* what;
    std::string resources;
    const char* error;  // empty: success
  } cases[] = {
      {"all three, text-format map, mapped pack",
       Phonology("ru.textproto") + kPack + kMap + kAnalyzer, ""},
      {"a pack defined after the analyzer", Phonology("ru.textproto") + kMap + kAnalyzer + kPack,
       "Resource 'pack' not defined"},
      {"a phonology of another language", Phonology("de.textproto") + kPack + kMap + kAnalyzer,
       "Failed to initialize analyzer!"},
      {"duplicate names", Phonology("ru.textproto") + kPack + kPack + kMap + kAnalyzer,
       "Duplicate definition for resource 'pack'"},
      {"an analyzer without ResourceReferenceParams",
       Phonology("ru.textproto") + kPack + kMap +
           "resource { name: 'analyzer' classname: 'PortableSequenceAnalyzerResource' params {} }",
       "Invalid resource params!"},
      {"a map without DataSourceParams",
       Phonology("ru.textproto") + "resource { name: 'map' classname: 'AttributeMap' params {} }",
       "Invalid params: expected DataSourceParams"},
      {"a pack without DataSourceParams",
       Phonology("ru.textproto") +
           "resource { name: 'pack' classname: 'MorphologyPack' params {} }",
       "Invalid params: expected DataSourceParams"},
      {"a pack that does not open",
       Phonology("ru.textproto") + "resource { name: 'pack' classname: 'MorphologyPack' params { "
                                   "[speech.tts.DataSourceParams.id] { path: 'absent.pack' } } }",
       "Failed to open morphology pack!"},
      {"a pack that does not load",
       Phonology("ru.textproto") + "resource { name: 'pack' classname: 'MorphologyPack' params { "
                                   "[speech.tts.DataSourceParams.id] { path: 'map.textproto' } } }",
       "Failed to load morphology pack!"},
  };
  for (const auto& c : cases) {
    const Res res = Load(c.resources);
    // An empty error string marks a case that must succeed.
    if (*c.error == '\0') {
      EXPECT_TRUE(res.ok()) << c.what << ": " << res.message();
    } else {
      EXPECT_FALSE(res.ok()) << c.what;
      // Matched as a substring, so the message may hold more than the expected text.
      EXPECT_NE(std::string(res.message()).find(c.error), std::string::npos)
          << c.what << ": " << res.message();
    }
  }
}

// Each token as name|type: analysis strings ; features ("-" for none).
std::string Tokens(const Utterance& utterance) {
  std::string text;
  for (const Token& token : utterance.linguistic().tokens()) {
    if (!text.empty()) text += " / ";
    text += (token.has_name() ? "[" + token.name() + "]" : "<none>") +
            (token.type() == Token::SEMIOTIC_CLASS ? "C:" : "W:");
    // One string per word of the name, in word order, so a name of three words shows three
    // analyses before the semicolon.
    for (const std::string& a : token.syntax().ondrima_analyzer_features()) text += " " + a;
    text += " ;";
    text += token.has_cardinal() && token.cardinal().has_morphosyntactic_features()
                ? " " + token.cardinal().morphosyntactic_features()
                : " -";
  }
  return text;
}

TEST_F(MorphologyPipelineTest, AnalysesTokens) {
  ASSERT_TRUE(Load(Phonology("ru.textproto") + kPack + kMap + kAnalyzer).ok());
  // Names that are empty or all spaces count as names but yield no words. They miss the default
  // given to nameless tokens and never reach the step that composes features, so their features
  // stay "-".
  const struct {
    const char* what;
    const char* sentence;
    const char* expected;
  } cases[] = {
      {"no tokens: an empty structure", "", ""},
      {"two words with two spaces, a space behind", "say { text: 'дом  мама ' }",
       "[дом  мама ]W: дом~~POS=NOUN~~case=nominative~~gender=masculine~~number=singular "
       "мама~~POS=NOUN~~case=nominative~~gender=feminine~~number=singular ; -"},
      {"the stress mark is removed", "say { text: \"до'м\" }",
       "[до'м]W: дом~~POS=NOUN~~case=nominative~~gender=masculine~~number=singular ; -"},
      {"a class token of only spaces: nothing", "say { text: '   ' cardinal { integer: '1' } }",
       "[   ]C: ; -"},
      {"a class token with an empty name: nothing", "say { text: '' cardinal { integer: '1' } }",
       "[]C: ; -"},
      {"a nameless class token gets the default", "say { cardinal { integer: '1' } }",
       "<none>C: ; __masc,nom"},
      {"a nameless class token keeps its features",
       "say { cardinal { integer: '1' morphosyntactic_features: '__x' } }", "<none>C: ; __x"},
      {"a class token of three words: features from the first",
       "say { text: 'книг дом мама' cardinal { integer: '1' } }",
       "[книг дом мама]C: книга~~POS=NOUN~~case=genitive~~gender=feminine~~number=plural "
       "дом~~POS=NOUN~~case=nominative~~gender=masculine~~number=singular "
       "мама~~POS=NOUN~~case=nominative~~gender=feminine~~number=singular ; __pl,fem,gen"},
      {"current values win; an unknown one is lost",
       "say { text: 'дом' cardinal { integer: '1' morphosyntactic_features: '__xyz,,gen' } }",
       "[дом]C: дом~~POS=NOUN~~case=nominative~~gender=masculine~~number=singular ; "
       "__sg,masc,gen"},
      {"nothing maps: the default, overwriting",
       "say { text: 'пять' cardinal { integer: '5' morphosyntactic_features: '__xyz' } }",
       "[пять]C: пять~~POS=OTHER ; __masc,nom"},
      {"a WORD token's features are never touched", "say { text: 'дом' }",
       "[дом]W: дом~~POS=NOUN~~case=nominative~~gender=masculine~~number=singular ; -"},
  };
  for (const auto& c : cases) {
    Utterance out;
    const Res res = Run(c.sentence, &out);
    // Stops the test when a run fails, since out would then be empty and the checks below would
    // say nothing useful.
    ASSERT_TRUE(res.ok()) << c.what << ": " << res.message();
    // Matters for the empty sentence: the source stage adds no token and so never creates the
    // structure, which then comes from the mutable_linguistic() call at the start of
    // AnalyzeMorphology::Run.
    EXPECT_TRUE(out.has_linguistic()) << c.what;
    // For "книг дом мама" the first word is feminine, genitive and plural. Attributes are visited
    // by name, so gender fills the gender-and-number slot with "fem" before number could offer
    // "plur", while the number slot takes "pl": "__pl,fem,gen". For "дом" with "__xyz,,gen", "xyz"
    // is unknown and dropped, and "gen" replaces the analysed "nom": "__sg,masc,gen".
    EXPECT_EQ(Tokens(out), c.expected) << c.what;
  }
}

// Sets the two kinds of failure side by side: a failing analyzer is logged and the run still
// succeeds, while a name that is not valid UTF-8 fails the run.
TEST_F(MorphologyPipelineTest, FailuresOfTheAnalyzerAndOfTheText) {
  ASSERT_TRUE(Load(Phonology("ru.textproto") + kPack + kMap + kAnalyzer).ok());
  {
    // The analyzer fails at "синий", once logged; the class tokens after it
    // compose from empty analyses: the current values, or the default.
    android_host::ScopedLogCapture log;
    Utterance out;
    const Res res =
        Run("say { text: 'синий' } say { text: 'дом' cardinal { integer: '1' "
            "morphosyntactic_features: '__gen' } } say { text: 'книг' cardinal { "
            "integer: '2' } }",
            &out);
    ASSERT_TRUE(res.ok()) << res.message();
    const std::string text = log.Text();
    const size_t first = text.find("Morphological analysis failed!");
    EXPECT_NE(first, std::string::npos) << text;
    // Searches on from one character past the first hit, so a second log of the same message would
    // be found.
    EXPECT_EQ(text.find("Morphological analysis failed!", first + 1), std::string::npos) << text;
    ASSERT_EQ(out.linguistic().tokens_size(), 3);
    // Token 1 has an empty analysis, but its current "gen" fills the case slot by itself. Token 2
    // has neither, so its result is empty and becomes the default.
    EXPECT_EQ(out.linguistic().tokens(1).cardinal().morphosyntactic_features(), "__gen");
    EXPECT_EQ(out.linguistic().tokens(2).cardinal().morphosyntactic_features(), "__masc,nom");
  }
  {
    android_host::ScopedLogCapture log;
    Utterance out;
    // The doubled backslash leaves the escape to the text-format parser, which turns it into the
    // single byte 0xFF, a byte that never occurs in valid UTF-8. The first token is valid, so it
    // is the second that fails the run.
    const Res res = Run("say { text: 'дом' } say { text: '\\xff' }", &out);
    EXPECT_FALSE(res.ok());
    EXPECT_NE(log.Text().find("Token name is not valid UTF8: [\xff]."), std::string::npos)
        << log.Text();
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
