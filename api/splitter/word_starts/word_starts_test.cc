// The word starts of the build's Japanese front end in the splitter: a long
// text without any mark, full of compounds that hold particles and kana
// (天の川, 我が国) and of long marks (すごーい), cut at every position of a
// bound, gives the words of the same text sent whole as one request.
#include "api/splitter/word_starts/word_starts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "speech/mirel3/util/proto_file_util.h"
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"
#include "api/splitter/sentence_splitter.h"

namespace speech {
namespace tts {
namespace {

std::string DataDir() { return std::string(std::getenv("ENGINE_BINARY_DIR")) + "/data/ja-JP"; }

class WordStartsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    definition_ = new mirel::PipelineDef;
    controller_ = new TtsController;
    ok_ = mirel::ReadProtoFromTextFile(DataDir() + "/ja_front_end_pipeline.pbtxt", definition_)
              .ok() &&
          controller_->Init(*definition_, DataDir());
  }
  static void TearDownTestSuite() {
    delete controller_;
    delete definition_;
  }

  // The words (spellings, silences left out) the front end makes of `text`
  // as one request, as tts_cli --print=words prints them.
  static std::string Words(const std::string& text) {
    Sentence sentence;
    sentence.add_say()->set_text(text);
    TtsControllerEvent event;
    if (!controller_->SyncRun(sentence, SessionParams(), &event) || !event.has_utterance()) {
      return "(failed: " + text + ")";
    }
    const std::unique_ptr<Utterance> utterance =
        ConvertFromSonel2Utterance(event.utterance(), Specification::NONE);
    std::string words;
    for (const Word& word : utterance->linguistic().words()) {
      if (word.id() == "sil") continue;
      if (!words.empty()) words += ' ';
      words += word.spelling().empty() ? word.id() : word.spelling();
    }
    return words;
  }

  static mirel::PipelineDef* definition_;
  static TtsController* controller_;
  static bool ok_;
};

mirel::PipelineDef* WordStartsTest::definition_ = nullptr;
TtsController* WordStartsTest::controller_ = nullptr;
bool WordStartsTest::ok_ = false;

TEST_F(WordStartsTest, PiecesHaveTheWordsOfTheWholeText) {
  ASSERT_TRUE(ok_);
  const WordStarts starts = JapaneseWordStarts(*controller_, *definition_);
  ASSERT_TRUE(starts);
  const std::string text =
      "夏の夜に冷や汗をかきながら天の川を見上げた私たちは我が国の山で日の出を待って"
      "木の実を拾いひと言も話さずにほんとーにすごーい景色だと思った冷や汗と天の川と日の出の"
      "話を我が国の子供たちはほんとーに喜んでひと言ずつ木の実の名前を言った";
  const std::string whole = Words(text);
  // Every bound from 90 to 180 bytes: the cut falls at every character of
  // the sentences' words.
  for (size_t bound = 90; bound <= 180; bound += 3) {
    const std::vector<std::string> pieces = SplitSentences(text, bound, starts);
    std::string words, joined;
    for (const std::string& piece : pieces) {
      EXPECT_LE(piece.size(), bound);
      words += (words.empty() ? "" : " ") + Words(piece);
      joined += (joined.empty() ? "" : "|") + piece;
    }
    EXPECT_GT(pieces.size(), 1u) << bound;
    EXPECT_EQ(words, whole) << "bound " << bound << ": " << joined;
  }
}

// Where the starts fall: between words, never inside a compound, before a
// long mark, or inside a number the grammar reads as one.
TEST_F(WordStartsTest, StartsFallBetweenWords) {
  ASSERT_TRUE(ok_);
  const WordStarts starts = JapaneseWordStarts(*controller_, *definition_);
  ASSERT_TRUE(starts);
  struct Case {
    const char* name;
    const char* text;
    const char* words;  // the text with '|' at every start
  };
  const Case cases[] = {
      {"compounds with a particle stay whole", "天の川と日の出と木の実と我が国",
       "天の川|と|日の出|と|木の実|と|我が国"},
      {"compounds with kana stay whole", "冷や汗とひと言", "冷や汗|と|ひと言"},
      {"a long mark stays with its kana", "ほんとーにすごーい", "ほん|とー|に|す|ごー|い"},
      {"a number keeps its counter", "猫が三匹いる", "猫|が|三匹|いる"},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    std::string marked;
    size_t from = 0;
    for (const size_t at : starts(text)) {
      marked += text.substr(from, at - from) + "|";
      from = at;
    }
    marked += text.substr(from);
    EXPECT_EQ(marked, c.words) << c.name;
  }
}

// Without a tokenizer stage there are no word starts (the splitter cuts at
// spaces).
TEST_F(WordStartsTest, NoneWithoutATokenizerStage) {
  ASSERT_TRUE(ok_);
  EXPECT_FALSE(JapaneseWordStarts(*controller_, mirel::PipelineDef()));
  EXPECT_FALSE(JapaneseWordStarts(TtsController(), *definition_));
}

}  // namespace
}  // namespace tts
}  // namespace speech
