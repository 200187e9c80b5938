/*
 * Checks the text forms, lookups and failure messages of the lexical types. Parsing tests share
 * one small vowel list and are mostly tables of input and expected result. Failures are checked
 * through the error output where a parser has one and through captured log text for LexicalWord,
 * which reports only by logging.
 */
#include "speech/tts/engine/phonology/base/lexical_word.h"

#include <android/host_log_sink.h>
#include <gtest/gtest.h>

namespace speech {
namespace tts {
namespace {

// Objects under test keep a pointer to this list, so it has to outlive them.
const std::vector<std::string> kLegalVowels = {"a1", "a0", "e1", "e0"};

TEST(LexicalSyllableTest, ParseAndPrint) {
  struct Case {
    const char* text;
    bool ok;
    // The printed form when ok is true, otherwise the error text.
    const char* printed_or_error;
  } cases[] = {
      {"k l a1 n", true, "k l a1 n"},
      {"  sil ", true, "sil"},
      {"a1", true, "a1"},
      {"k a t", false, "Syllable is missing a vowel: k a t"},
      {"k a1 t e1", false, "Second vowel found in syllable: k a1 t e1"},
      {"k . a1", false, "Extra syllable boundary marker '.' found in syllable"},
  };
  for (const Case& c : cases) {
    LexicalSyllable syllable(&kLegalVowels);
    std::string error;
    ASSERT_EQ(syllable.FromString(c.text, &error), c.ok) << c.text;
    EXPECT_EQ(c.ok ? syllable.ToString() : error, c.printed_or_error) << c.text;
  }
  LexicalSyllable sil(&kLegalVowels);
  ASSERT_TRUE(sil.FromString("sil"));
  EXPECT_EQ(sil.stress(), 0);
  // The stress 0 of silence shows up in phonemes(true), although ToString() leaves it out.
  LexicalPronunciation pron(&kLegalVowels);
  pron.add_syllable(sil);
  EXPECT_EQ(pron.phonemes(true), (std::vector<std::string>{"sil0"}));
  LexicalSyllable unknown;
  std::string error;
  EXPECT_FALSE(unknown.FromString("a1", &error));
  EXPECT_EQ(error, "Cannot call FromString() unless legal_vowels are defined");
  // Stress -1 prints without digits and gives "-1" in phonemes(true).
  LexicalPronunciation bare(&kLegalVowels);
  bare.add_syllable()->set_vowel("a");
  EXPECT_EQ(bare.ToString(), "a");
  EXPECT_EQ(bare.phonemes(true), (std::vector<std::string>{"a-1"}));
}

TEST(LexicalPronunciationTest, ParseAndPrint) {
  LexicalPronunciation pron(&kLegalVowels);
  ASSERT_TRUE(pron.FromString("h e1 . l a0 n"));
  EXPECT_EQ(pron.syllable_size(), 2);
  EXPECT_EQ(pron.ToString(), "h e1 . l a0 n");
  EXPECT_EQ(pron.phoneme_string(), "h e l a n");
  EXPECT_EQ(pron.stresses(), (std::vector<int>{1, 0}));
  // A '.' with nothing before it in four ways: only the one the parser adds, at the start,
  // doubled, and at the end. The same object is reused, as FromString() clears it first.
  for (const char* bad : {"", ". a1", "a1 . . e1", "a1 ."}) {
    std::string error;
    EXPECT_FALSE(pron.FromString(bad, &error)) << bad;
    EXPECT_EQ(error, std::string("Trailing syllable marker: ") + bad);
  }
}

TEST(LexicalWordTest, LookupsAndEditing) {
  LexicalWord word(&kLegalVowels);
  // The ids are given as b, then a_exl, so the checks below show that lookup of "default" and
  // printing follow sorted order.
  ASSERT_TRUE(word.FromString(
      "id: \"read_1\" p {id: \"b\" v: \"r e1 d\"} p {id: \"a_exl\" v: \"r a1 d\"} "
      "s {id: \"en.0\" v: \"read\"} c: \"past\" syn: NAME m { pos: VERB }"));
  const LexicalWord& const_word = word;
  EXPECT_EQ(const_word.p("default").ToString(), "r a1 d");
  EXPECT_EQ(const_word.p("zz").syllable_size(), 0);
  EXPECT_EQ(word.s("en.0"), "read");
  EXPECT_EQ(word.s("default"), "");
  EXPECT_EQ(word.ToString(),
            "w {id: \"read_1\" p {id: \"a_exl\" v: \"r a1 d\"} p {id: \"b\" v: \"r e1 d\"} "
            "s {id: \"en.0\" v: \"read\"} m { pos: VERB } syn: NAME c: \"past\"}");
  EXPECT_TRUE(word.IsContentWord());
  // Removes "b", whose id lacks the substring.
  word.KeepPronunciation("_exl");
  EXPECT_EQ(word.pronunciationids(), (std::vector<std::string>{"a_exl"}));
  LexicalPronunciation same(&kLegalVowels);
  ASSERT_TRUE(same.FromString("r a1 d"));
  // "a_exl" already holds an equal pronunciation, so "c" is not added and the size stays 1.
  word.SetUniquePronunciation("c", same);
  EXPECT_EQ(word.p_size(), 1);

  LexicalWord none(&kLegalVowels);
  const LexicalWord& const_none = none;
  EXPECT_EQ(const_none.p("default").syllable_size(), 0);
  EXPECT_EQ(none.p("default"), nullptr);
}

// Each case gets one stage further or fails at another: no spelling, no pronunciation, a
// pronunciation that does not parse, and an entry that protobuf rejects. The last has no c field,
// which is why the others carry an empty one.
TEST(LexicalWordTest, FromProtoFailures) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"id: \"x\" p {id: \"a\" v: \"a1\"} c: \"\"", "No valid spellings found in: "},
      {"id: \"x\" s {id: \"a\" v: \"x\"} c: \"\"", "No valid pronunciations found in: "},
      {"id: \"x\" s {id: \"a\" v: \"x\"} p {id: \"a\" v: \"k\"} c: \"\"",
       "Syllable is missing a vowel: k"},
      {"id: \"x\"", "Error in reading entry: "},
  };
  for (const Case& c : cases) {
    // Created inside the loop so that the text belongs to this case alone.
    android_host::ScopedLogCapture capture;
    LexicalWord word(&kLegalVowels);
    EXPECT_FALSE(word.FromString(c.text)) << c.text;
    EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
  }
  // Silence needs no spelling.
  LexicalWord sil(&kLegalVowels);
  EXPECT_TRUE(sil.FromString("id: \"sil\" p {id: \"a\" v: \"sil\"} c: \"\""));
}

TEST(LexicalWordTest, SyntaxClasses) {
  EXPECT_TRUE(IsContent(LexiconProto_Entry_Syntax_UNSPECIFIED));
  EXPECT_FALSE(IsContent(LexiconProto_Entry_Syntax_FUNCTION_AR));
  EXPECT_FALSE(IsContent(LexiconProto_Entry_Syntax_FOREIGN_LETTER));
  EXPECT_EQ(LexiconSyntaxToString(LexiconProto_Entry_Syntax_CONTENT), "CONTENT");
  // 99 stands for a number outside the enum.
  EXPECT_EQ(LexiconSyntaxToString(static_cast<LexiconProto_Entry_Syntax>(99)), "");
}

}  // namespace
}  // namespace tts
}  // namespace speech
