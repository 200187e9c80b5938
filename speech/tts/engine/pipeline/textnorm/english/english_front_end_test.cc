// The English front end end to end through the controller: tokens, words,
// syllables and phonemes of "hello world", a word pronounced by the
// grapheme-to-phoneme model, the readings of the English grammar archive
// through the real stages, and English homographs.
#include "speech/tts/engine/pipeline/textnorm/english/english_front_end.h"

#include <android/host_log_sink.h>

#include <cctype>
#include <string>

#include "gtest/gtest.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/pipeline/textnorm/testing/english_textnorm_testing.h"

namespace speech {
namespace tts {
namespace {

using english_testing::EnglishFrontEnd;
using english_testing::SpokenWords;

class EnglishFrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    android_host::ScopedLogCapture capture;
    ASSERT_TRUE(front_end_.Load()) << capture.Text();
  }

  Utterance Run(const std::string& text) {
    Utterance utterance;
    android_host::ScopedLogCapture capture;
    EXPECT_TRUE(front_end_.Run(text, &utterance)) << text << "\n" << capture.Text();
    return utterance;
  }

  EnglishFrontEnd front_end_;
};

TEST_F(EnglishFrontEndTest, HelloWorld) {
  const Utterance utterance = Run("hello world");
  const LinguisticStructure& structure = utterance.linguistic();
  ASSERT_EQ(structure.tokens_size(), 4);
  EXPECT_TRUE(structure.tokens(0).phrase_break());
  EXPECT_EQ(structure.tokens(1).name(), "hello");
  EXPECT_EQ(structure.tokens(1).type(), Token::WORD);
  EXPECT_EQ(structure.tokens(2).name(), "world");
  EXPECT_TRUE(structure.tokens(3).phrase_break());
  ASSERT_EQ(structure.words_size(), 4);
  const char* ids[] = {"sil", "hello", "world", "sil"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(structure.words(i).id(), ids[i]);
  // Every word has syllables, every syllable phonemes, linked both ways;
  // the words' syllables are consecutive and cover all of them.
  int next_syllable = 0;
  int next_phoneme = 0;
  for (int w = 0; w < structure.words_size(); ++w) {
    const Word& word = structure.words(w);
    ASSERT_EQ(GetFirstChild(word), next_syllable) << w;
    ASSERT_GE(GetLastChild(word), GetFirstChild(word)) << w;
    for (int s = GetFirstChild(word); s <= GetLastChild(word); ++s) {
      const Syllable& syllable = structure.syllables(s);
      EXPECT_EQ(syllable.links().parent(), w);
      EXPECT_EQ(GetFirstChild(syllable), next_phoneme);
      ASSERT_GE(GetLastChild(syllable), GetFirstChild(syllable));
      for (int p = GetFirstChild(syllable); p <= GetLastChild(syllable); ++p) {
        EXPECT_EQ(structure.phonemes(p).links().parent(), s);
      }
      next_phoneme = GetLastChild(syllable) + 1;
    }
    next_syllable = GetLastChild(word) + 1;
  }
  EXPECT_EQ(next_syllable, structure.syllables_size());
  EXPECT_EQ(next_phoneme, structure.phonemes_size());
  // "hello": two syllables, the second stressed; "world": one.
  const Word& hello = structure.words(1);
  ASSERT_EQ(GetLastChild(hello) - GetFirstChild(hello), 1);
  EXPECT_EQ(structure.syllables(GetFirstChild(hello)).stress(), UNSTRESSED);
  EXPECT_EQ(structure.syllables(GetLastChild(hello)).stress(), PRIMARY);
  EXPECT_EQ(GetFirstChild(structure.words(2)), GetLastChild(structure.words(2)));
  EXPECT_EQ(structure.syllables(0).stress(), UNSPECIFIED_STRESS);
}

TEST_F(EnglishFrontEndTest, WordsNoLexiconKnowsArePronouncedByTheG2p) {
  const Utterance utterance = Run("hello blorfington");
  const LinguisticStructure& structure = utterance.linguistic();
  ASSERT_EQ(structure.words_size(), 4);
  const Word& word = structure.words(2);
  EXPECT_EQ(word.id(), "blorfington");  // the spelling: the lexicon has no such id
  ASSERT_GE(GetLastChild(word) - GetFirstChild(word), 2);
  std::string phonemes;
  for (int s = GetFirstChild(word); s <= GetLastChild(word); ++s) {
    const Syllable& syllable = structure.syllables(s);
    for (int p = GetFirstChild(syllable); p <= GetLastChild(syllable); ++p) {
      phonemes += (phonemes.empty() ? "" : " ") + structure.phonemes(p).name();
    }
  }
  EXPECT_EQ(phonemes.compare(0, 4, "b l "), 0) << phonemes;
  EXPECT_NE(phonemes.find("ng"), std::string::npos) << phonemes;
}

// The word ids and phonemes of the words spelled `spelling`, one
// "id:phonemes" entry each, separated by " | ".
std::string Readings(const Utterance& utterance, const std::string& spelling) {
  const LinguisticStructure& structure = utterance.linguistic();
  std::string readings;
  for (const Word& word : structure.words()) {
    if (word.spelling() != spelling) continue;
    if (!readings.empty()) readings += " | ";
    readings += word.id() + ":";
    for (int s = GetFirstChild(word); s >= 0 && s <= GetLastChild(word); ++s) {
      const Syllable& syllable = structure.syllables(s);
      for (int p = GetFirstChild(syllable); p >= 0 && p <= GetLastChild(syllable); ++p) {
        readings += " " + structure.phonemes(p).name();
      }
    }
  }
  return readings;
}

TEST_F(EnglishFrontEndTest, Homographs) {
  struct Case {
    const char* text;
    const char* spelling;
    const char* readings;
  } cases[] = {
      {"Dr. Smith lives at 12 Elm St.", "lives", "lives_v: l ih v z"},
      {"He saved nine lives.", "lives", "lives_n: l ay v z"},
      {"I want a record.", "a", "a_dt: ax"},
      {"I want to record a record.", "record",
       "record_v: r ax k ao r d | record_n: r eh k er d"},
      {"Where does it lead?", "does", "does_v: d ah z"},
      {"Where does it lead?", "lead", "lead_n: l eh d"},
  };
  for (const Case& c : cases) {
    const Utterance utterance = Run(c.text);
    EXPECT_EQ(Readings(utterance, c.spelling), c.readings) << c.text;
    // Every homograph has its reading before it is pronounced.
    for (const Word& word : utterance.linguistic().words()) {
      EXPECT_TRUE(word.type() != Word::HOMOGRAPH || word.id().find('_') != std::string::npos)
          << c.text << ": " << word.spelling() << " " << word.id();
    }
  }
}

// The phonemes of the words spelled `spelling`, without the id.
std::string Phonemes(const Utterance& utterance, const std::string& spelling) {
  const std::string readings = Readings(utterance, spelling);
  const size_t colon = readings.find(": ");
  return colon == std::string::npos ? "" : readings.substr(colon + 2);
}

// A possessive or plural the lexicon lacks is its stem (from the lexicon or
// the G2P model) with the regular ending, never a failure.
TEST_F(EnglishFrontEndTest, PossessivesAndPluralsOfUnknownWords) {
  const struct {
    const char* word;
    const char* stem;
    const char* ending;
  } cases[] = {
      {"Kafka's", "kafka", " z"},             // a vowel: /z/
      {"Marx's", "marx", " ih z"},            // a sibilant: /ih z/
      {"Bach's", "bach", " s"},               // a voiceless consonant: /s/
      {"tweets", "tweet", " s"},              // a plural of a lexicon word
      {"Blorfington's", "blorfington", " z"},  // a stem from the G2P model
  };
  for (const auto& c : cases) {
    std::string spelling = c.word;
    for (char& ch : spelling) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string stem = Phonemes(Run(std::string("the ") + c.stem + " here"), c.stem);
    ASSERT_FALSE(stem.empty()) << c.stem;
    EXPECT_EQ(Phonemes(Run(std::string("the ") + c.word + " here"), spelling), stem + c.ending)
        << c.word;
  }
}

// A contraction the lexicon lacks is its stem with the clitic, a negation
// first as the dictionary spells it without the apostrophe; any other
// apostrophe is not pronounced. None is silent.
TEST_F(EnglishFrontEndTest, ContractionsAndApostrophes) {
  const struct {
    const char* text;
    const char* spelling;
    const char* phonemes;
  } cases[] = {
      {"I don't know.", "don't", "d ow n t"},  // the dictionary's "dont"
      {"We can't stay.", "can't", "k ae n t"},
      {"It won't rain.", "won't", "w ow n t"},
      {"She didn't go.", "didn't", "d ih d ax n t"},  // after a consonant: /ax n t/
      {"They'll come.", "they'll", "dh ey l"},        // after a vowel: the consonant
      {"It'll rain.", "it'll", "ih t ax l"},
      {"I'm here.", "i'm", "ay m"},
      {"We've won.", "we've", "w iy v"},
      {"You're late.", "you're", "y uw r"},
      {"I'd go.", "i'd", "ay d"},  // read, not spelled
      {"It'd rain.", "it'd", "ih t ax d"},
      {"Come at five o'clock.", "o'clock", "ax k l aa k"},  // the dictionary's "oclock"
      // The typographic apostrophes U+2019 and U+02BC read as "'".
      {"I don\xe2\x80\x99t know.", "don't", "d ow n t"},
      {"I\xe2\x80\x99m here.", "i'm", "ay m"},
      {"Kafka\xe2\x80\x99s book.", "kafka's", "k aa f k ax z"},
      {"They\xe2\x80\x99ll come at five o\xe2\x80\x99" "clock.", "they'll", "dh ey l"},
      {"We\xca\xbcve won.", "we've", "w iy v"},
      {"I don\xca\xbct know.", "don't", "d ow n t"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Phonemes(Run(c.text), c.spelling), c.phonemes) << c.text;
  }
}

// A word with accented letters the lexicon lacks is read as the lexicon
// spells it without the diacritics, from the lexicon or else the G2P
// model: as that spelling alone reads. None loses a letter.
TEST_F(EnglishFrontEndTest, AccentedLettersAsTheLexiconSpellsThem) {
  const struct {
    const char* text;
    const char* spelling;
    const char* as_read;
  } cases[] = {
      {"A caf\xc3\xa9 here.", "caf\xc3\xa9", "cafe"},  // the lexicon's k ax f ey
      {"CAF\xc3\x89 AU LAIT", "caf\xc3\xa9", "cafe"},
      {"A cafe\xcc\x81 here.", "cafe\xcc\x81", "cafe"},  // a combining accent
      {"How na\xc3\xafve.", "na\xc3\xafve", "naive"},
      {"My r\xc3\xa9sum\xc3\xa9.", "r\xc3\xa9sum\xc3\xa9", "resume"},
      {"Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e.", "cr\xc3\xa8me", "creme"},
      {"Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e.", "br\xc3\xbbl\xc3\xa9" "e", "brulee"},  // G2P
      {"A jalape\xc3\xb1o.", "jalape\xc3\xb1o", "jalapenyo"},  // ñ: /n y/
      {"The caf\xc3\xa9\xe2\x80\x99s menu.", "caf\xc3\xa9's", "cafe's"},
  };
  for (const auto& c : cases) {
    const std::string expected = Phonemes(Run(std::string("the ") + c.as_read + " here"), c.as_read);
    ASSERT_FALSE(expected.empty()) << c.as_read;
    EXPECT_EQ(Phonemes(Run(c.text), c.spelling), expected) << c.text;
  }
  EXPECT_EQ(Phonemes(Run("A caf\xc3\xa9 here."), "caf\xc3\xa9"), "k ax f ey");
  EXPECT_NE(Phonemes(Run("A jalape\xc3\xb1o."), "jalape\xc3\xb1o").find("n y"), std::string::npos);
}

// The tokens' spans count the characters of the text as written, whatever
// the grammars read in place of them.
TEST_F(EnglishFrontEndTest, TokenSpansReferToTheTextAsWritten) {
  const std::string text = "I don\xe2\x80\x99t eat 1\xc2\xbd cups.";
  // Positions as the token parser counts them: the bytes below 0xC0.
  const auto positions = [](const std::string& piece) {
    int count = 0;
    for (char c : piece) count += static_cast<unsigned char>(c) < 0xC0;
    return count;
  };
  const struct {
    const char* name;
    const char* written;
  } tokens[] = {
      {"I", "I"}, {"don't", "don\xe2\x80\x99t"}, {"eat", "eat"}, {nullptr, "1\xc2\xbd"},
      {"cups", "cups"}, {".", "."},
  };
  const Utterance utterance = Run(text);
  const auto& parsed = utterance.linguistic().tokens();
  ASSERT_EQ(parsed.size(), 8);  // with the two phrase tokens
  for (int i = 0; i < 6; ++i) {
    const Token& token = parsed.Get(i + 1);
    if (tokens[i].name != nullptr) EXPECT_EQ(token.name(), tokens[i].name);
    const size_t at = text.find(tokens[i].written);
    const int start = positions(text.substr(0, at));
    EXPECT_EQ(token.start_index(), start) << tokens[i].written;
    EXPECT_EQ(token.end_index(), start + positions(tokens[i].written) - 1) << tokens[i].written;
  }
  EXPECT_TRUE(parsed.Get(4).has_fraction());
}

TEST_F(EnglishFrontEndTest, ReadingsThroughTheStages) {
  for (const auto& reading : english_testing::kReadings) {
    EXPECT_EQ(SpokenWords(Run(reading.text)), reading.words) << "[" << reading.text << "]";
  }
  for (const auto& reading : english_testing::kFrontEndReadings) {
    EXPECT_EQ(SpokenWords(Run(reading.text)), reading.words) << "[" << reading.text << "]";
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
