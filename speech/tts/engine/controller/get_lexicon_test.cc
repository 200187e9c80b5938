/*
 * Runs GetLexicon against real controllers that load their resources from a scratch directory. The
 * fixture compiles a one-word text lexicon to the binary form and saves it there; each test then
 * joins the stream definition with a resource entry of its choice and initialises a controller on
 * that directory. The failure cases compare the whole captured log, so an extra line fails them
 * too.
 */
#include "speech/tts/engine/controller/get_lexicon.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/phonology/lexicon/binary_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

const char kPhonology[] = R"(
  language: "xx" region: "YY" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "a"
  phoneme_def { name: "t" } phoneme_def { name: "n" } phoneme_def { name: "i" vowel: true }
  stress_def { stress: 0 vowels: "i" } stress_def { stress: 1 vowels: "i" }
)";

// The pronunciation uses just the phonemes and the stress 1 that kPhonology defines.
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "tin" p { id: "a" v: "t i1 n" } s { id: "xx.0" v: "tin" } c: "" }
)";

constexpr char kStreams[] =
    "stream { name: 'input' classname: 'CopyStream' }\n"
    "stream { name: 'controller_events' classname: 'Sonel2UtteranceToEventStream' }\n"
    "connect { from: 'input' to: 'controller_events' }\n"
    "resource { name: 'phonology' classname: 'Phonology' params { "
    "  [speech.tts.DataSourceParams.id] { path: 'phonology.textproto' } } }\n";

// The entry's phonology_ref names the resource that kStreams declares, so the two strings have to
// be used together. Only the resource name varies, which lets a test place a valid lexicon under a
// name that GetLexicon does not ask for.
std::string LexiconEntry(const std::string& name) {
  return "resource { name: '" + name + "' classname: 'LexiconResource' params { "
         "[speech.tts.LexiconResourceParams.id] { data_source { path: 'lexicon.lex06' } "
         "phonology_ref: 'phonology' } } }\n";
}

class GetLexiconTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("phonology.textproto", kPhonology);
    Phonology phonology;
    ASSERT_TRUE(phonology.Setup(std::string(kPhonology)));
    LexiconProto proto;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kLexicon, &proto));
    FlexibleLexicon text;
    // The legal vowels are set before Load so that they are in place while the entries are read.
    text.set_legal_vowels(phonology.legal_vowels());
    ASSERT_TRUE(text.Load(proto));
    BinaryLexicon compiled(phonology);
    ASSERT_TRUE(compiled.Compile(text));
    // The file is released when SetUp returns, before a test's Init opens it for reading.
    std::unique_ptr<FileResource> out(
        SimpleFileResource::Open(dir_.Path("lexicon.lex06"), FileResource::WRITE));
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(compiled.Save(out.get()));
  }

  bool Init(const std::string& definition, TtsController* controller) {
    mirel::PipelineDef def;
    // EXPECT and not ASSERT, because ASSERT macros return without a value and so do not compile in
    // a function returning bool.
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(definition, &def)) << definition;
    return controller->Init(def, dir_.path());
  }

  file::ScratchDir dir_;
};

TEST_F(GetLexiconTest, TheCombinedLexiconOfTheGlobalResources) {
  TtsController controller;
  ASSERT_TRUE(Init(std::string(kStreams) + LexiconEntry("combined_lexicon"), &controller));
  const Lexicon* lexicon = GetLexicon(controller);
  ASSERT_NE(lexicon, nullptr);
  EXPECT_TRUE(lexicon->ContainsWordId("tin"));
}

TEST_F(GetLexiconTest, Failures) {
  {
    SCOPED_TRACE("before Init");
    TtsController controller;
    android_host::ScopedLogCapture log;
    EXPECT_EQ(GetLexicon(controller), nullptr);
    EXPECT_EQ(log.Text(), "ERROR: Failed to find resource manager!");
  }
  {
    SCOPED_TRACE("a lexicon under another name");
    TtsController controller;
    ASSERT_TRUE(Init(std::string(kStreams) + LexiconEntry("lexicon"), &controller));
    // Capturing starts after Init, so that lines logged during set-up stay out of the exact
    // comparison below.
    android_host::ScopedLogCapture log;
    EXPECT_EQ(GetLexicon(controller), nullptr);
    EXPECT_EQ(log.Text(), "ERROR: No lexicon found!");
  }
  {
    SCOPED_TRACE("a resource of another type under the name");
    TtsController controller;
    // The entry loads the same phonology file as kStreams does, so Init succeeds and only the type
    // requested by GetLexicon is wrong.
    ASSERT_TRUE(Init(std::string(kStreams) +
                         "resource { name: 'combined_lexicon' classname: 'Phonology' params { "
                         "[speech.tts.DataSourceParams.id] { path: 'phonology.textproto' } } }",
                     &controller));
    android_host::ScopedLogCapture log;
    EXPECT_EQ(GetLexicon(controller), nullptr);
    EXPECT_EQ(log.Text(), "ERROR: No lexicon found!");
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
