// The phonology, lexicon, UTF-8 utility and homograph definition resources,
// built from resource entries the way the controller builds a definition's entries.
#include <android/host_log_sink.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/phonology/lexicon/binary_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"
#include "speech/tts/engine/pipeline/resources/language/homograph_definitions_resource.h"
#include "speech/tts/engine/pipeline/resources/language/lexicon_resource.h"
#include "speech/tts/engine/pipeline/resources/language/phonology_resource.h"
#include "speech/tts/engine/pipeline/resources/language/utf8_utils_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

using testing_util::BuildEntry;

// The language is quoted as "xx" because SetUp searches for exactly that text to derive a second
// phonology. Both vowels are listed for stress 0 and 1, which covers the "i1" in kLexicon.
const char kPhonology[] = R"(
  language: "xx" region: "YY" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "a"
  phoneme_def { name: "t" } phoneme_def { name: "n" }
  phoneme_def { name: "a" vowel: true } phoneme_def { name: "i" vowel: true }
  stress_def { stress: 0 vowels: "a i" } stress_def { stress: 1 vowels: "a i" }
)";

// Serves two purposes in SetUp: written out as it stands, it is the text lexicon that must be
// refused, and compiled, it becomes lexicon.lex06. Its phonemes t, i and n all have to be defined
// in kPhonology.
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "sil" p { id: "xx-YY.0" v: "sil" } c: "" syn: SILENCE }
w { id: "tin" p { id: "a" v: "t i1 n" } s { id: "xx.0" v: "tin" } c: "" }
)";

// Yields a resource entry in protobuf text format. The arguments are pasted between single quotes
// without escaping, so they must not contain a quote or a backslash. The file is a bare name,
// found through the search path that Build passes.
std::string PhonologyEntry(const std::string& name, const std::string& file) {
  return "name: '" + name + "' classname: 'Phonology' params { "
         "[speech.tts.DataSourceParams.id] { path: '" + file + "' } }";
}

// Unlike the phonology entry, the data source is nested here beside the reference. The entry named
// by `phonology` has to come earlier in the list given to Build, since Init fetches it from the
// manager.
std::string LexiconEntry(const std::string& name, const std::string& file,
                         const std::string& phonology) {
  return "name: '" + name + "' classname: 'LexiconResource' params { "
         "[speech.tts.LexiconResourceParams.id] { data_source { path: '" + file +
         "' type: MEMORY } phonology_ref: '" + phonology + "' } }";
}

// Names no file at all: the resource is derived entirely from the phonology already stored in the
// manager.
std::string Utf8Entry(const std::string& name, const std::string& phonology) {
  return "name: '" + name + "' classname: 'Utf8UtilsResource' params { "
         "[speech.tts.Utf8UtilsResourceParams.id] { phonology_ref: '" + phonology + "' } }";
}

// Gives each test a scratch directory filled with good and bad data files, and an empty manager to
// build into. gtest creates a new fixture object per test, so nothing stored by one test is seen
// by another.
class LanguageResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("phonology.textproto", kPhonology);
    std::string german = kPhonology;
    // Replaces four characters, the two quotes included, so only the quoted language value can
    // match. If kPhonology lost that text, find would return npos and replace would throw. The
    // rest, such as region "YY", stays the same.
    german.replace(german.find("\"xx\""), 4, "\"de\"");
    dir_.Write("other.textproto", german);
    // Ends in the middle of a field, so parsing itself fails; the next file gets past the parser
    // and fails only in Phonology setup.
    dir_.Write("unparsable.textproto", "phoneme_def { name: ");
    // Parses, but defines a phoneme twice.
    dir_.Write("rejected.textproto", std::string(kPhonology) + " phoneme_def { name: 't' }");
    dir_.Write("not_a_lexicon", "VELARTO_WORKS lexicon\nFormat 99\n");
    dir_.Write("text_lexicon.textproto", kLexicon);
    // Data for a resource that is stored successfully but is not a Phonology, which the type
    // mismatch cases need.
    dir_.Write("ranker.textproto", "weight: 1");
    // The default for "tin" is deliberately the second definition, so picking the first one by
    // mistake would show. "tan" has no default and must therefore be absent from the default map.
    dir_.Write("homographs.textproto",
               "definition { spelling: 'tin' wordid: 'tin_n' follow_word: 'a' }"
               "definition { spelling: 'tin' wordid: 'tin_v' is_default: true }"
               "definition { spelling: 'tan' wordid: 'tan' }");
    // Leaves out the word id, so this file already fails while being read, before any grouping
    // takes place.
    dir_.Write("homographs_without_wordid.textproto", "definition { spelling: 'tin' }");

    // Produces lexicon.lex06 from kLexicon: the text is parsed into a proto, loaded into a
    // FlexibleLexicon, compiled against the same phonology the tests build, and saved. The ASSERT
    // macros return from SetUp at the first step that fails.
    Phonology phonology;
    ASSERT_TRUE(phonology.Setup(std::string(kPhonology)));
    LexiconProto proto;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kLexicon, &proto));
    FlexibleLexicon text;
    text.set_legal_vowels(phonology.legal_vowels());
    ASSERT_TRUE(text.Load(proto));
    BinaryLexicon compiled(phonology);
    ASSERT_TRUE(compiled.Compile(text));
    // The writer is local, so it is destroyed when SetUp returns, before a test body opens the
    // file for reading.
    std::unique_ptr<FileResource> out(
        SimpleFileResource::Open(dir_.Path("lexicon.lex06"), FileResource::WRITE));
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(compiled.Save(out.get()));
  }

  // Builds each entry in order into `manager` (manager_ by default); the
  // status of the last one built.
  Res Build(const std::vector<std::string>& entries, mirel::ResourceManager* manager = nullptr) {
    if (manager == nullptr) manager = &manager_;
    Res res(0);
    // Stops at the first failure, so its status is not overwritten by a later entry. For a list of
    // three whose second entry fails, the third is not built and the second's status is returned.
    for (const std::string& entry : entries) {
      res = BuildEntry(entry, {dir_.path()}, manager);
      if (!res.ok()) break;
    }
    return res;
  }

  file::ScratchDir dir_;
  mirel::ResourceManager manager_;
};

// Checks that the name leads to the finished Phonology rather than to the message it was read
// from: asking for PhonologyDefinitions under the same name is a type mismatch, not an unknown
// name.
TEST_F(LanguageResourcesTest, PhonologyIsStoredSetUp) {
  ASSERT_TRUE(Build({PhonologyEntry("phonology", "phonology.textproto")}).ok());
  const Phonology* phonology = nullptr;
  ASSERT_TRUE(manager_.Get<Phonology>("phonology", &phonology).ok());
  EXPECT_EQ(phonology->language(), "xx");
  EXPECT_TRUE(phonology->legal_phoneme("t"));
  const PhonologyDefinitions* definitions = nullptr;
  EXPECT_EQ(manager_.Get<PhonologyDefinitions>("phonology", &definitions).code(),
            mirel::RESOURCE_TYPE_MISMATCH);
}

TEST_F(LanguageResourcesTest, LexiconAndCaseConverterOverThePhonology) {
  // Both phonologies precede the entries that refer to them, because references are resolved while
  // each entry is being built.
  ASSERT_TRUE(Build({PhonologyEntry("phonology", "phonology.textproto"),
                     PhonologyEntry("german", "other.textproto"),
                     LexiconEntry("combined_lexicon", "lexicon.lex06", "phonology"),
                     Utf8Entry("utf8", "phonology"), Utf8Entry("utf8_de", "german")})
                  .ok());
  const LexiconResource* lexicon = nullptr;
  ASSERT_TRUE(manager_.Get<LexiconResource>("combined_lexicon", &lexicon).ok());
  ASSERT_NE(lexicon->lexicon(), nullptr);
  LexicalWord word;
  EXPECT_TRUE(lexicon->lexicon()->GetWord("tin", &word));
  EXPECT_TRUE(lexicon->lexicon()->ContainsSpelling("tin"));
  // "tan" occurs in the homograph data but not in kLexicon, so this shows that the lookup can also
  // miss.
  EXPECT_FALSE(lexicon->lexicon()->ContainsWordId("tan"));

  // Two converters, each with the language of its own phonology.
  const Utf8UtilsResource* utf8 = nullptr;
  const Utf8UtilsResource* utf8_de = nullptr;
  ASSERT_TRUE(manager_.Get<Utf8UtilsResource>("utf8", &utf8).ok());
  ASSERT_TRUE(manager_.Get<Utf8UtilsResource>("utf8_de", &utf8_de).ok());
  EXPECT_EQ(utf8->case_converter()->language_code(), "xx");
  EXPECT_EQ(utf8_de->case_converter()->language_code(), "de");
  EXPECT_EQ(utf8->case_converter()->ToUpper("tin"), "TIN");
}

std::string HomographsEntry(const std::string& name, const std::string& file) {
  return "name: '" + name + "' classname: 'HomographDefinitionsResource' params { "
         "[speech.tts.DataSourceParams.id] { path: '" + file + "' } }";
}

// Follows three definitions through grouping: they share two spellings, so the map has two keys,
// and "tin" holds two definitions in file order.
TEST_F(LanguageResourcesTest, HomographIndex) {
  ASSERT_TRUE(Build({HomographsEntry("homographs", "homographs.textproto")}).ok());
  const HomographDefinitionsResource* homographs = nullptr;
  ASSERT_TRUE(manager_.Get<HomographDefinitionsResource>("homographs", &homographs).ok());
  // The stored index keeps the maps, not the message.
  EXPECT_EQ(homographs->message(), nullptr);
  ASSERT_EQ(homographs->homographs().size(), 2u);
  const auto& tin = homographs->homographs().at("tin");
  ASSERT_EQ(tin.size(), 2u);
  EXPECT_EQ(tin[0].wordid(), "tin_n");
  EXPECT_EQ(tin[1].wordid(), "tin_v");
  // One pair only: "tan" is grouped above but has no definition marked as default.
  const std::map<std::string, std::string> defaults = {{"tin", "tin_v"}};
  EXPECT_EQ(homographs->default_word_ids(), defaults);
}

// Runs a table of entry lists whose last entry must fail, and checks the code, a part of the
// message, and that nothing was stored.
TEST_F(LanguageResourcesTest, Failures) {
  struct Case {
    const char* what;
    std::vector<std::string> entries;  // the last one fails
    int code;
    const char* message;
  };
  // Entries that must succeed as the first step of a case. If one failed, Build would stop there
  // and the case would report the wrong status.
  const std::string phonology = PhonologyEntry("phonology", "phonology.textproto");
  const std::string ranker =
      "name: 'ranker' classname: 'CompactRankerModel' params { "
      "[speech.tts.DataSourceParams.id] { path: 'ranker.textproto' } }";
  // The failing entries are named p, l, u or h, and the lookups at the end of the loop rely on
  // these names. A new case has to reuse the one for its type, or its check for a leftover value
  // proves nothing.
  const Case kCases[] = {
      {"phonology: missing file", {PhonologyEntry("p", "absent.textproto")},
       TTS_INITIALIZATION_ERROR, "Failed to open proto data source"},
      {"phonology: unparsable file", {PhonologyEntry("p", "unparsable.textproto")},
       TTS_INITIALIZATION_ERROR, "Failed to process \""},
      {"phonology: parses but is rejected", {PhonologyEntry("p", "rejected.textproto")},
       TTS_INITIALIZATION_ERROR, "Failed to initialize phonology"},
      {"phonology: no data source", {"name: 'p' classname: 'Phonology'"},
       TTS_INITIALIZATION_ERROR, "Invalid params: expected DataSourceParams"},
      {"lexicon: missing file", {phonology, LexiconEntry("l", "absent.lex06", "phonology")},
       TTS_INITIALIZATION_ERROR, "Failed to open lexicon data source"},
      {"lexicon: no data source",
       {phonology, "name: 'l' classname: 'LexiconResource' params { "
                   "[speech.tts.LexiconResourceParams.id] { phonology_ref: 'phonology' } }"},
       TTS_INITIALIZATION_ERROR, "Failed to open lexicon data source"},
      {"lexicon: a file of no known lexicon type",
       {phonology, LexiconEntry("l", "not_a_lexicon", "phonology")}, TTS_INITIALIZATION_ERROR,
       "Failed to load lexicon"},
      {"lexicon: a text lexicon is refused",
       {phonology, LexiconEntry("l", "text_lexicon.textproto", "phonology")},
       TTS_INITIALIZATION_ERROR, "Failed to load lexicon"},
      {"lexicon: phonology of another type (before any file is opened)",
       {ranker, LexiconEntry("l", "absent.lex06", "ranker")}, mirel::RESOURCE_TYPE_MISMATCH, ""},
      {"lexicon: unknown phonology", {LexiconEntry("l", "lexicon.lex06", "nothing")},
       mirel::RESOURCE_NOT_DEFINED, ""},
      {"lexicon: no parameters", {"name: 'l' classname: 'LexiconResource'"},
       TTS_INITIALIZATION_ERROR, "Invalid resource params!"},
      {"utf8: phonology of another type", {ranker, Utf8Entry("u", "ranker")},
       mirel::RESOURCE_TYPE_MISMATCH, ""},
      {"homographs: a definition without word id",
       {HomographsEntry("h", "homographs_without_wordid.textproto")}, TTS_INITIALIZATION_ERROR,
       "Failed to process \""},
      {"homographs: missing file", {HomographsEntry("h", "absent.textproto")},
       TTS_INITIALIZATION_ERROR, "Failed to open proto data source"},
      {"utf8: unknown phonology", {Utf8Entry("u", "")}, mirel::RESOURCE_NOT_DEFINED, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new manager per case, because the cases reuse the same names and a phonology stored by one
    // could otherwise satisfy a reference in another.
    mirel::ResourceManager manager;
    android_host::ScopedLogCapture log;
    const Res res = Build(c.entries, &manager);
    EXPECT_EQ(res.code(), c.code) << res.message();
    // Searches for a substring, since some expected texts, such as the one ending in an opening
    // quote, are only the start of a longer message.
    EXPECT_NE(std::string(res.message()).find(c.message), std::string::npos) << res.message();
    // Nothing is stored under the failing entry's name.
    const Phonology* phonology = nullptr;
    const LexiconResource* lexicon = nullptr;
    const Utf8UtilsResource* utf8 = nullptr;
    // All four names are looked up in every case. The names a case does not use were never built
    // in its manager, so those lookups fail too.
    EXPECT_FALSE(manager.Get<Phonology>("p", &phonology).ok());
    EXPECT_FALSE(manager.Get<LexiconResource>("l", &lexicon).ok());
    EXPECT_FALSE(manager.Get<Utf8UtilsResource>("u", &utf8).ok());
    const HomographDefinitionsResource* homographs = nullptr;
    EXPECT_FALSE(manager.Get<HomographDefinitionsResource>("h", &homographs).ok());
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
