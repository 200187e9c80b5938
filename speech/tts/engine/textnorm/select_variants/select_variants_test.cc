// The two forms of variant selection: the same choices, each form's lines
// through its own logger (the engine-core form's with its printf texts and
// levels, its scoring trace at debug level whatever the verbose flag).
#include "speech/tts/engine/textnorm/select_variants/select_variants.h"

#include <android/host_log_sink.h>

#include <string>
#include <utility>
#include <vector>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/pipeline/textnorm/testing/front_end_fixture.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce.h"
#include "speech/tts/engine/utterance/link_accessors.h"

namespace speech {
namespace tts {
namespace {

// Each entry serves a path: "hello" has one pronunciation and triggers the error line, "the" is a
// function word with two, and "tomato" goes between three syllables and one, so that syllables
// must be inserted or removed.
const char kLexicon[] = R"(
header: "CombinedLexicon"
w { id: "sil" p { id: "en-US.0" v: "sil" } c: "" syn: SILENCE }
w { id: "the" p { id: "en-US.0" v: "th i1" } p { id: "en-US.1" v: "th @0" }
    s { id: "en.0" v: "the" } c: "" syn: FUNCTION }
w { id: "hello" p { id: "en-US.0" v: "h @0 . l ou1" } s { id: "en.0" v: "hello" } c: "" }
w { id: "tomato" p { id: "en-US.0" v: "t @0 . m ei1 . t ou0" } p { id: "en-US.1" v: "t o1 m" }
    s { id: "en.0" v: "tomato" } c: "" }
)";

const AlgorithmForm kForms[] = {AlgorithmForm::kPipeline, AlgorithmForm::kEngineCore};

// The engine-core lines written while it lives, with their levels.
class CoreLog {
 public:
  // The list is shared by all instances, so it is emptied before the callback starts to fill it.
  // Use one instance at a time: the destructor of any of them removes the callback.
  CoreLog() {
    Lines().clear();
    sonel::Logger::SetCallback(&Record);
  }
  ~CoreLog() { sonel::Logger::SetCallback(nullptr); }
  CoreLog(const CoreLog&) = delete;
  CoreLog& operator=(const CoreLog&) = delete;

  // The level of the first line holding `part`, or -1.
  int LevelOf(const std::string& part) const {
    // Looks for a part of the line, so callers need not know the source position that precedes the
    // message.
    for (const auto& line : Lines()) {
      if (line.second.find(part) != std::string::npos) return line.first;
    }
    return -1;
  }
  std::string Text() const {
    std::string text;
    for (const auto& line : Lines()) text += std::to_string(line.first) + " " + line.second + "\n";
    return text;
  }

 private:
  // Static because the callback is a plain function pointer and has no object to write to.
  static std::vector<std::pair<int, std::string>>& Lines() {
    static std::vector<std::pair<int, std::string>> lines;
    return lines;
  }
  static void Record(sonel::LogLevel level, const char* /*tag*/, const char* text) {
    Lines().emplace_back(level, text);
  }
};

// Sets the engine-core threshold and the verbose flag; restores both.
class ScopedLevels {
 public:
  // The initializers read the old values before the body sets the new ones, so the destructor can
  // put them back.
  ScopedLevels(sonel::LogLevel core_level, int verbose)
      : core_level_(sonel::Logger::GetLevel()), verbose_(compat::FLAGS_v) {
    sonel::Logger::SetLevel(core_level);
    compat::FLAGS_v = verbose;
  }
  ~ScopedLevels() {
    sonel::Logger::SetLevel(core_level_);
    compat::FLAGS_v = verbose_;
  }

 private:
  sonel::LogLevel core_level_;
  int verbose_;
};

const char* FormName(AlgorithmForm form) {
  return form == AlgorithmForm::kPipeline ? "pipeline" : "engine core";
}

class SelectVariantsFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(phonology_.Setup(std::string(textnorm_testing::kPhonology)));
    LexiconProto proto;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kLexicon, &proto));
    // Set before Load, the same order that the benchmark's fixture uses.
    lexicon_.set_legal_vowels(phonology_.legal_vowels());
    ASSERT_TRUE(lexicon_.Load(proto));
    ASSERT_TRUE(pronounce_.InitPronounce(&phonology_, &lexicon_));
  }

  // The words "id" or "id/variant", pronounced.
  Utterance Pronounced(const std::vector<std::string>& words) {
    Utterance utterance;
    for (size_t i = 0; i < words.size(); ++i) {
      Word* word = utterance.mutable_linguistic()->add_words();
      const size_t slash = words[i].find('/');
      // Without a slash, find gives npos and substr takes the whole text. "tomato/en-US.1" becomes
      // the id "tomato" and the variant "en-US.1".
      word->set_id(words[i].substr(0, slash));
      if (slash != std::string::npos) word->set_variant(words[i].substr(slash + 1));
      word->mutable_links()->set_own_index(i);
    }
    // Gives the words the syllables and phonemes that selection later reads and edits.
    EXPECT_TRUE(pronounce_.Run(&utterance, false));
    return utterance;
  }

  // A selector of `form` over the lexicon and the model (text format).
  void Init(AlgorithmForm form, const std::string& model_text, SelectVariants* select) {
    ClassificationModel model;
    // A failed assertion leaves this helper alone; the calling test goes on with a selector that
    // was not set up.
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(model_text, &model));
    select->set_form(form);
    ASSERT_TRUE(select->Init(&lexicon_, model));
  }

  Phonology phonology_;
  // Lent to pronounce_ and to the selectors. pronounce_ is declared later and the selectors are
  // locals of the tests, so both are gone before the lexicon is.
  FlexibleLexicon lexicon_;
  Pronounce pronounce_;
};

// Each word as id/variant: phonemes, "." between syllables.
std::string Pronunciations(const Utterance& utterance) {
  const LinguisticStructure& structure = utterance.linguistic();
  std::string text;
  for (const Word& word : structure.words()) {
    if (!text.empty()) text += " | ";
    text += word.id() + "/" + word.variant() + ":";
    // The test for s >= 0 skips a word without syllables, whose first link is negative; the
    // phoneme loop does the same for an empty syllable.
    for (int s = GetFirstChild(word); s >= 0 && s <= GetLastChild(word); ++s) {
      if (s != GetFirstChild(word)) text += " .";
      const Syllable& syllable = structure.syllables(s);
      for (int p = GetFirstChild(syllable); p >= 0 && p <= GetLastChild(syllable); ++p) {
        text += " " + structure.phonemes(p).name();
      }
    }
  }
  return text;
}

TEST_F(SelectVariantsFormsTest, BothFormsChooseAlike) {
  // The first row shrinks tomato from three syllables to one, whose "t @" has to gain a phoneme to
  // become "t o m". The second row goes the other way and must insert two syllables. "hello" is
  // not covered, so its variant stays empty in the expected text.
  const struct {
    const char* model;
    std::vector<std::string> words;
    const char* expected;
  } cases[] = {
      {"feature { name: 'wordid:tomato' weight: [0, 1] }",
       {"sil", "hello", "tomato", "hello", "sil"},
       "sil/: sil | hello/: h @ . l ou | tomato/en-US.1: t o m | hello/: h @ . l ou | sil/: sil"},
      {"feature { name: 'wordid:tomato' weight: [1, 0] }",
       {"sil", "hello", "tomato/en-US.1", "hello", "sil"},
       "sil/: sil | hello/: h @ . l ou | tomato/en-US.0: t @ . m ei . t ou | hello/: h @ . l ou | "
       "sil/: sil"},
      // Three words: the function word is unreduced whatever the model says.
      {"feature { name: 'wordid:the' weight: [0, 5] }",
       {"sil", "the/en-US.1", "sil"},
       "sil/: sil | the/en-US.0: th i | sil/: sil"},
  };
  for (AlgorithmForm form : kForms) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(FormName(form)) + ": " + c.model);
      SelectVariants select;
      Init(form, c.model, &select);
      EXPECT_EQ(select.form(), form);
      // Pronounced again for each form and row, since Run edits the utterance.
      Utterance utterance = Pronounced(c.words);
      ASSERT_TRUE(select.Run(&utterance));
      EXPECT_EQ(Pronunciations(utterance), c.expected);
    }
  }
}

TEST_F(SelectVariantsFormsTest, ErrorLinesGoToTheLoggerOfTheForm) {
  // Index 3 is the last of the four words in `edge`, so it has no next word to read features from.
  const char* const kLines[] = {"Bad word_index [3] in ExtractFeatures.",
                                "Word hello in model has only one variant"};
  for (AlgorithmForm form : kForms) {
    SCOPED_TRACE(FormName(form));
    SelectVariants select;
    Init(form, "feature { name: 'wordid:hello' weight: 1 }", &select);
    Utterance edge = Pronounced({"sil", "the", "tomato", "hello"});
    // Five words keep Run off the three-word path, where a word with a single pronunciation passes
    // silently. Here both hellos reach Select, which writes the error before any scoring.
    Utterance single = Pronounced({"sil", "hello", "hello", "sil", "sil"});
    // Both logs are open during the calls, so a line sent to the wrong logger shows up. They start
    // after the utterances are built, which keeps lines from pronouncing out of them.
    android_host::ScopedLogCapture pipeline_log;
    CoreLog core_log;
    EXPECT_TRUE(select.ExtractFeatures(LinguisticStructureHelper(edge.linguistic()), 3).empty());
    ASSERT_TRUE(select.Run(&single));
    for (const char* line : kLines) {
      if (form == AlgorithmForm::kPipeline) {
        EXPECT_NE(pipeline_log.Text().find(std::string("ERROR: ") + line), std::string::npos)
            << pipeline_log.Text();
      } else {
        EXPECT_EQ(core_log.LevelOf(line), sonel::LOG_LEVEL_ERROR) << core_log.Text();
      }
    }
    if (form == AlgorithmForm::kPipeline) {
      EXPECT_EQ(core_log.Text(), "");
    } else {
      EXPECT_EQ(pipeline_log.Text(), "");
      // The engine-core lines carry their source position.
      EXPECT_NE(core_log.LevelOf("[select_variants.cc:"), -1) << core_log.Text();
    }
  }
}

TEST_F(SelectVariantsFormsTest, ScoringTraceFollowsTheForm) {
  // The model has one feature, so its weights are also the final sums, and every other feature is
  // reported as missing. "ou" is the last phoneme of the hello before tomato. Whole floats print
  // without decimals, hence [0,1].
  const char* const kTrace[] = {
      "Selecting tomato",
      "Feature wordid:tomato scores [0,1]",
      "Feature phrase_initial:0 (from tomato) does not exist in variant model",
      "Feature prev_phoneme:ou (from tomato) does not exist in variant model",
      "Final scores for tomato: [0,1]",
  };
  enum Where { kNowhere, kPipelineLog, kCoreLog };
  // Each form appears once with its trace on and once with it off. The pipeline rows keep the core
  // level at debug, so its silence with v=0 must come from the verbose flag.
  const struct {
    AlgorithmForm form;
    int verbose;
    sonel::LogLevel core_level;
    Where where;
  } cases[] = {
      {AlgorithmForm::kPipeline, 0, sonel::LOG_LEVEL_DEBUG, kNowhere},
      {AlgorithmForm::kPipeline, 1, sonel::LOG_LEVEL_DEBUG, kPipelineLog},
      // The engine core traces at debug level without the verbose flag,
      {AlgorithmForm::kEngineCore, 0, sonel::LOG_LEVEL_DEBUG, kCoreLog},
      // and only above its threshold, whatever the flag.
      {AlgorithmForm::kEngineCore, 1, sonel::LOG_LEVEL_INFO, kNowhere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FormName(c.form)) + " v=" + std::to_string(c.verbose) +
                 " level=" + std::to_string(c.core_level));
    SelectVariants select;
    Init(c.form, "feature { name: 'wordid:tomato' weight: [0, 1] }", &select);
    Utterance utterance = Pronounced({"sil", "hello", "tomato", "hello", "sil"});
    // Set after the set-up and the pronouncing, so the levels apply to the traced Run. They are
    // restored at the end of each row.
    ScopedLevels levels(c.core_level, c.verbose);
    android_host::ScopedLogCapture pipeline_log;
    CoreLog core_log;
    ASSERT_TRUE(select.Run(&utterance));
    // The choice must be the same in every row, whether the trace is written or not.
    EXPECT_EQ(utterance.linguistic().words(2).variant(), "en-US.1");
    for (const char* line : kTrace) {
      const bool in_pipeline = pipeline_log.Text().find(std::string("INFO: ") + line) !=
                               std::string::npos;
      EXPECT_EQ(in_pipeline, c.where == kPipelineLog) << line << "\n" << pipeline_log.Text();
      const int level = core_log.LevelOf(line);
      // LevelOf gives -1 for an absent line, so this one comparison checks both that the line is
      // there and that it has the debug level.
      EXPECT_EQ(level, c.where == kCoreLog ? sonel::LOG_LEVEL_DEBUG : -1)
          << line << "\n" << core_log.Text();
    }
    // The loop above looks for known lines only; an empty log also rules out other output in the
    // wrong place.
    if (c.where != kPipelineLog) {
      EXPECT_EQ(pipeline_log.Text(), "");
    }
    if (c.where != kCoreLog) {
      EXPECT_EQ(core_log.Text(), "");
    }
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
