// The pronunciation modules through the module runner: "pronounce",
// "compound_pronounce" and "pronounce_grm" set up from a fixture project
// pronounce words with the module-system utterance's user lexicon; their
// set-up failures; and over the build's English data through the engine
// core's text normalizer.
#include <android/host_log_sink.h>

#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/text_normalizer/english_project_testing.h"
#include "speech/sonel/engine/text_normalizer/text_normalizer.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/sonel2/modules/tarvel/pronounce_testing.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"

namespace speech {
namespace sonel {
namespace {

using pronounce_testing::Entry;
using english_testing::Readings;
using testing_util::OpenText;
using testing_util::ScopedSonelLog;

// Gives each test its own scratch directory, phonology and lexicon. Every case builds a TTSSystem
// on the stack from a project file in dir_ and passes it pointers to factory_ and lexicon_, so
// these members have to outlive the system.
class PronounceModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The compound stress position is appended as one more field of the same text-format message,
    // so one phonology file serves every module, compound_pronounce included.
    const std::string phonology =
        std::string(pronounce_testing::kPhonology) + pronounce_testing::kCompoundStress;
    tts::PhonologyDefinitions definitions;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(phonology, &definitions));
    // The phonology is used twice: as a binary file that a project names, and below as phonology_,
    // from which LoadLexicon takes the legal vowels. So phonology_ must be set up before the
    // lexicon is loaded.
    dir_.Write("phonology.bin", definitions.SerializeAsString());
    ASSERT_TRUE(phonology_.Setup(phonology));
    ASSERT_TRUE(pronounce_testing::LoadLexicon(pronounce_testing::kLexicon, phonology_, &lexicon_));
    pronounce_testing::WriteG2p(dir_);
    dir_.Write("pronounce.far", pronounce_testing::GrammarFar());
    // A file that exists but is no archive fails while loading, whereas absent.far fails at
    // opening; the set-up failure test expects a different message for each.
    dir_.Write("broken.far", "not an archive");
  }

  // A system over the fixture lexicon set up from a project of
  // `definitions` (the phonology and transducer are always named).
  bool Setup(TTSSystem* system, const std::string& definitions) {
    return system->Setup(dir_.Write("project.txt", "X_File Version 01\n"
                                                   "phonology \"phonology.bin\";\n"
                                                   "g2p_fst \"g2p.fst\";\n" +
                                                       definitions),
                         dir_.path());
  }

  // Runs the modules over words of these ids (each spelled as its id) with
  // one user-lexicon entry, zorp "t o1 r p"; what was pronounced.
  std::string Pronounce(const TTSSystem& system, const std::vector<std::string>& ids) {
    Utterance utterance;
    tts::Sentence input;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(
        "entry { " + Entry("zorp", "zorp", "t o1 r p") + " }", &input));
    utterance.SetInput(input);
    for (const std::string& id : ids) {
      Word* word = utterance.AppendWord();
      word->set_id(id);
      // With the spelling equal to the id, Pronunciations prints no bracketed spelling, which
      // keeps the expected strings short.
      word->set_spelling(id);
    }
    ScopedSonelLog log;
    android_host::ScopedLogCapture capture;
    // A failed run comes back as text with both logs, so the caller's string comparison fails and
    // shows the cause.
    if (!system.Run(&utterance)) return "failed: " + log.Text() + capture.Text();
    tts::Utterance pipeline_form;
    EXPECT_TRUE(tts::ConvertFromSonel2Utterance(utterance.utterance_proto(), &pipeline_form,
                                                tts::Specification::NONE));
    return pronounce_testing::Pronunciations(pipeline_form);
  }

  file::ScratchDir dir_;
  PlainFileResourceFactory factory_;
  // SetUp alone uses this, to load the lexicon; a system under test reads phonology.bin instead.
  tts::Phonology phonology_;
  tts::FlexibleLexicon lexicon_;
};

TEST_F(PronounceModulesTest, ModulesPronounceWithTheUtterancesUserLexicon) {
  // Each expectation tells its source apart. The voice lexicon has hold. The t of zorp can come
  // only from the user entry, since the transducer skips z and would start at o. hid has no entry
  // and is read letter by letter. holddoor read by letters gives eight phonemes in three
  // syllables; as a compound it is hold plus door with the second stress lowered from 1 to 2;
  // through the grammar the joined form drops one d.
  const struct {
    const char* project;
    std::vector<std::string> ids;
    const char* pronounced;
  } kCases[] = {
      {"modules \"pronounce\";\n",
       {"hold", "zorp", "hid", "holddoor"},
       "hold: h o1 l d | zorp: t o1 r p | hid: h i1 d | holddoor: h o1 l d . d o0 . o0 r"},
      {"modules \"compound_pronounce\";\n",
       {"hold", "zorp", "hid", "holddoor"},
       "hold: h o1 l d | zorp: t o1 r p | hid: h i1 d | holddoor: h o1 l d . d o2 r"},
      // Lexical precedence: only words without an entry meet the parser.
      {"modules \"pronounce_grm\";\npronounce_exl \"pronounce.far\";\n",
       {"holddoor"},
       "holddoor: h o1 l . d o1 r"},
      {"modules \"pronounce_grm\";\npronounce_exl \"pronounce.far\";\n",
       {"zorp"},
       "zorp: t o1 r p"},
      // The whole utterance goes through the parser, which does not read
      // it: the transducer pronounces the word.
      {"modules \"pronounce_grm\";\npronounce \"pronounce.far\";\n",
       {"holddoor"},
       "holddoor: h o1 l d . d o0 . o0 r"},
      // Without a grammar the lexicon and the transducer.
      {"modules \"pronounce_grm\";\n", {"zorp", "hid"}, "zorp: t o1 r p | hid: h i1 d"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.project);
    ScopedSonelLog log;
    TTSSystem system(&factory_, &factory_, &lexicon_);
    ASSERT_TRUE(Setup(&system, c.project)) << log.Text();
    EXPECT_EQ(Pronounce(system, c.ids), c.pronounced);
  }
}

TEST_F(PronounceModulesTest, SetupFailuresLogTheirCause) {
  const struct {
    const char* project;
    const char* message;
  } kCases[] = {
      {"modules \"pronounce_grm\";\npronounce \"absent.far\";\n",
       "Couldn't open \"pronounce\" from \""},
      {"modules \"pronounce_grm\";\npronounce_exl \"broken.far\";\n",
       "Error loading \"pronounce_exl\" from \""},
      {"modules \"pronounce_grm\";\npronounce \"pronounce.far\";\nG2pFstFile \"absent.fst\";\n",
       "Couldn't open G2pFstFile ["},
      {"modules \"compound_pronounce\";\ng2p_fst \"absent.fst\";\n", "Couldn't open g2p_fst ["},
  };
  for (const auto& c : kCases) {
    ScopedSonelLog log;
    TTSSystem system(&factory_, &factory_, &lexicon_);
    // The Setup helper is not used here because it always names a working g2p_fst, and the last
    // case needs its own absent one.
    EXPECT_FALSE(system.Setup(dir_.Write("project.txt", std::string("X_File Version 01\n") +
                                                            "phonology \"phonology.bin\";\n" +
                                                            c.project),
                              dir_.path()))
        << c.project;
    EXPECT_TRUE(log.Has(c.message)) << c.project << "\n" << log.Text();
    // Matched up to the quote because the module name differs between cases.
    EXPECT_TRUE(log.Has("Failed to Setup module '")) << log.Text();
  }
}

TEST(EnglishPronounceModulesTest, EveryPronouncerReadsEnglishAsThePlainOne) {
  english_testing::EnglishProject english;
  if (!english.Prepare()) GTEST_SKIP() << "no English data (festlex-cmu missing)";
  PlainFileResourceFactory factory;
  MmapFileResourceFactory mmap_factory;
  // Declared outside the lambda, so all three loads share the holder and it outlives each
  // normalizer.
  ProjectResourceHolder holder;
  // The readings of each text by the chain ending in `pronouncer`.
  auto read = [&](const std::string& pronouncer, std::vector<std::string>* readings) {
    auto file = OpenText(english.dir(), "project.txt",
                         english.Definitions("tokenize_and_classify_tarvel verbalize_tarvel " +
                                             pronouncer));
    ASSERT_NE(file, nullptr);
    ProjectFile project;
    ASSERT_TRUE(project.Load(file.get()));
    project.set_prefix(english.dir().path());
    TextNormalizer normalizer;
    ScopedSonelLog log;
    ASSERT_TRUE(normalizer.Load(&project, &holder, &factory, &mmap_factory)) << log.Text();
    for (const char* text : {"hello world", "I read twelve books.", "hello blorfington"}) {
      tts::Sentence sentence;
      sentence.add_say()->set_text(text);
      android_host::ScopedLogCapture capture;
      std::unique_ptr<SynthesisOutput> output(normalizer.TextStringToWordIds(sentence));
      ASSERT_NE(output, nullptr) << pronouncer << ": " << text << "\n" << log.Text();
      readings->push_back(Readings(*output->utterance));
    }
  };
  std::vector<std::string> plain;
  read("pronounce", &plain);
  // Three texts give three readings; fewer means read() gave up early, and plain[2] below would be
  // out of range.
  ASSERT_EQ(plain.size(), 3u);
  // Shows that the made-up word reached the output, so the comparison below is not between
  // readings that both lack it.
  EXPECT_NE(plain[2].find("blorfington:"), std::string::npos) << plain[2];
  for (const char* pronouncer : {"compound_pronounce", "pronounce_grm"}) {
    SCOPED_TRACE(pronouncer);
    std::vector<std::string> readings;
    read(pronouncer, &readings);
    EXPECT_EQ(readings, plain);
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
