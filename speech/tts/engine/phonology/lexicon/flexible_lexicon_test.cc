/*
 * Checks the editable lexicon through its public calls: loading, reloading, replacing, removing,
 * filtering and merging words, with the log text compared where a call fails or skips an entry.
 * The cases share the three words of kRead, parsed by Proto, which puts the header and the legal
 * vowels in front. Word makes single words for AddWord, bound to the vowels of the lexicon under
 * test, and Ids reduces a spelling's list to word ids so that order and repeats can be compared.
 */
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"

#include <android/host_log_sink.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <memory>

#include "file/testing/scratch_dir.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

LexiconProto Proto(const std::string& text) {
  LexiconProto proto;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "header: \"CombinedLexicon\" legal_vowels: \"e1 i1 a0\" " + text, &proto));
  return proto;
}

// The word is bound to the address of the lexicon's vowel list, so the lexicon has to outlive it.
LexicalWord Word(const FlexibleLexicon& lexicon, const std::string& text) {
  LexicalWord word(&lexicon.legal_vowels());
  EXPECT_TRUE(word.FromString(text));
  return word;
}

std::vector<std::string> Ids(const FlexibleLexicon& lexicon, const std::string& spelling) {
  std::vector<std::string> ids;
  const auto* list = lexicon.GetWordsFromSpelling(spelling);
  if (list != nullptr) {
    for (const LexicalWord* word : *list) ids.push_back(word->wordid());
  }
  return ids;
}

// "read" is a homograph from the start, while "lead" has one word. In id order the words are lead,
// read_past, read_pres, which the order checks rely on.
const char kRead[] =
    "w { id: \"read_past\" p { id: \"a\" v: \"r e1 d\" } s { id: \"en.0\" v: \"read\" } c: \"\" } "
    "w { id: \"read_pres\" p { id: \"a\" v: \"r i1 d\" } s { id: \"en.0\" v: \"read\" } c: \"\" } "
    "w { id: \"lead\" p { id: \"a\" v: \"l i1 d\" } s { id: \"en.0\" v: \"lead\" } c: \"\" } ";

TEST(FlexibleLexiconTest, LoadKeepsFirstOfRepeatedIds) {
  FlexibleLexicon lexicon;
  android_host::ScopedLogCapture capture;
  // The second "lead" has a spelling of its own, "lede", so keeping it by mistake would show in
  // the spelling index; four entries give three words.
  ASSERT_TRUE(lexicon.Load(Proto(std::string(kRead) +
                                 "w { id: \"lead\" p { id: \"a\" v: \"l e1 d\" } "
                                 "s { id: \"en.0\" v: \"lede\" } c: \"\" }")));
  EXPECT_EQ(lexicon.Size(), 3);
  EXPECT_NE(capture.Text().find("WARNING: Word lead already in the lexicon!"), std::string::npos);
  EXPECT_FALSE(lexicon.ContainsSpelling("lede"));
  EXPECT_EQ(lexicon.FindHomographs(), std::vector<std::string>{"read"});
  EXPECT_EQ(Ids(lexicon, "read"), (std::vector<std::string>{"read_past", "read_pres"}));

  // Starts with two words so that the check below proves a failed lookup empties the vector.
  std::vector<LexicalWord> words(2);
  EXPECT_FALSE(lexicon.GetWordsFromSpelling("unknown", &words));
  EXPECT_TRUE(words.empty());
  LexicalWord word;
  ASSERT_TRUE(lexicon.GetWord("read_pres", &word));
  EXPECT_EQ(static_cast<const LexicalWord&>(word).p("a").ToString(), "r i1 d");
}
// A second load adds its words without listing the earlier ones twice: the
// old words stay single under their spellings and no homographs appear.
TEST(FlexibleLexiconTest, SecondLoadExtendsTheSpellingIndex) {
  FlexibleLexicon lexicon;
  ASSERT_TRUE(lexicon.Load(Proto(kRead)));
  // Two new ids on top of the three loaded give five. "lead_metal" makes "lead" a true homograph,
  // while "reed" stays single.
  ASSERT_TRUE(lexicon.Load(Proto(
      "w { id: \"lead_metal\" p { id: \"a\" v: \"l e1 d\" } s { id: \"en.0\" v: \"lead\" } "
      "c: \"\" } "
      "w { id: \"reed\" p { id: \"a\" v: \"r i1 d\" } s { id: \"en.0\" v: \"reed\" } c: \"\" }")));
  EXPECT_EQ(lexicon.Size(), 5);
  EXPECT_EQ(Ids(lexicon, "read"), (std::vector<std::string>{"read_past", "read_pres"}));
  EXPECT_EQ(Ids(lexicon, "lead"), (std::vector<std::string>{"lead", "lead_metal"}));
  EXPECT_EQ(Ids(lexicon, "reed"), std::vector<std::string>{"reed"});
  EXPECT_EQ(lexicon.FindHomographs(), (std::vector<std::string>{"lead", "read"}));
}


TEST(FlexibleLexiconTest, LoadFailures) {
  android_host::ScopedLogCapture capture;
  FlexibleLexicon no_vowels;
  LexiconProto proto = Proto(kRead);
  // With the field cleared, Load falls back on the lexicon's own vowel list. That list is empty at
  // first, so the load fails before adding a word; once set_legal_vowels has filled it, the same
  // proto loads.
  proto.clear_legal_vowels();
  EXPECT_FALSE(no_vowels.Load(proto));
  EXPECT_EQ(no_vowels.Size(), 0);
  EXPECT_NE(capture.Text().find(
                "Flexible Lexicon must have 'legal_vowels' defined in lexicon proto"),
            std::string::npos);
  no_vowels.set_legal_vowels({"e1", "i1"});
  EXPECT_TRUE(no_vowels.Load(proto));

  FlexibleLexicon bad;
  // The pronunciation "k" has none of the three legal vowels, and the entry is expected not to
  // parse.
  EXPECT_FALSE(bad.Load(Proto("w { id: \"x\" p { id: \"a\" v: \"k\" } s { id: \"a\" v: \"x\" } "
                              "c: \"\" }")));
  EXPECT_NE(capture.Text().find("Error in reading word x from lexicon"), std::string::npos);
  // An existing path would fail too, since Load by path returns false without looking at the file.
  EXPECT_FALSE(bad.MergeLexicon("/nonexistent"));
  EXPECT_NE(capture.Text().find("Failed to load lexicon from /nonexistent"), std::string::npos);
}

TEST(FlexibleLexiconTest, EditingKeepsTheSpellingIndex) {
  FlexibleLexicon lexicon;
  ASSERT_TRUE(lexicon.Load(Proto(kRead)));
  // Replacing a word: spellings only the old word had find nothing.
  lexicon.AddWord(Word(lexicon, "id: \"lead\" p { id: \"a\" v: \"l e1 d\" } "
                                "s { id: \"en.0\" v: \"led\" } c: \"\""));
  EXPECT_FALSE(lexicon.ContainsSpelling("lead"));
  EXPECT_EQ(Ids(lexicon, "led"), std::vector<std::string>{"lead"});
  // Replacing a homograph puts the new word last.
  lexicon.AddWord(Word(lexicon, "id: \"read_past\" p { id: \"a\" v: \"r e1 d\" } "
                                "s { id: \"en.0\" v: \"read\" } c: \"new\""));
  EXPECT_EQ(Ids(lexicon, "read"), (std::vector<std::string>{"read_pres", "read_past"}));
  // A word with the same spelling twice is listed twice and removed fully.
  lexicon.AddWord(Word(lexicon, "id: \"twice\" p { id: \"a\" v: \"t i1\" } "
                                "s { id: \"en.0\" v: \"tt\" } s { id: \"en.1\" v: \"tt\" } c: \"\""));
  EXPECT_EQ(Ids(lexicon, "tt").size(), 2u);
  lexicon.RemoveWord("twice");
  EXPECT_FALSE(lexicon.ContainsSpelling("tt"));
  EXPECT_FALSE(lexicon.ContainsWordId("twice"));

  // The id "x_exl" contains "_exl" but does not begin with it, so this pins the match as a
  // substring one. The other words have only the pronunciation id "a" and are dropped, which
  // leaves a size of 1.
  lexicon.AddWord(Word(lexicon, "id: \"exl\" p { id: \"x_exl\" v: \"t i1\" } "
                                "s { id: \"en.0\" v: \"ex\" } c: \"\""));
  lexicon.KeepPronunciationWithPrefix("_exl");
  EXPECT_EQ(lexicon.Size(), 1);
  EXPECT_TRUE(lexicon.ContainsSpelling("ex"));
  EXPECT_FALSE(lexicon.ContainsSpelling("read"));
}

TEST(FlexibleLexiconTest, MergeStopsAtSharedId) {
  FlexibleLexicon target, other;
  ASSERT_TRUE(target.Load(Proto("w { id: \"m\" p { id: \"a\" v: \"m i1\" } "
                                "s { id: \"en.0\" v: \"m\" } c: \"\" }")));
  // This lexicon has words that sort on both sides of the shared "m", so the checks can tell a
  // merge that stops there from one that adds nothing or carries on.
  ASSERT_TRUE(other.Load(Proto(std::string(kRead) +
                               "w { id: \"m\" p { id: \"a\" v: \"m e1\" } "
                               "s { id: \"en.0\" v: \"m\" } c: \"\" }")));
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(target.MergeLexicon(other));
  EXPECT_NE(capture.Text().find("Word m already exists in lexicon."), std::string::npos);
  // "lead" sorts before "m" and was merged; "read_*" sort after it.
  EXPECT_TRUE(target.ContainsWordId("lead"));
  EXPECT_FALSE(target.ContainsWordId("read_pres"));
}

TEST(FlexibleLexiconTest, LoadFromFileAndHelper) {
  file::ScratchDir dir;
  const std::string path =
      dir.Write("lexicon.textproto", "header: \"CombinedLexicon\" legal_vowels: \"e1 i1\"\n" +
                                         std::string(kRead));
  std::unique_ptr<FileResource> file(SimpleFileResource::Open(path, FileResource::READ));
  FlexibleLexicon lexicon;
  ASSERT_TRUE(lexicon.Load(file.get()));
  EXPECT_EQ(lexicon.Size(), 3);

  // The brace of the entry is left open, so the text parse itself fails and the error names the
  // file.
  const std::string broken = dir.Write("broken.textproto", "header: \"CombinedLexicon\" w {");
  std::unique_ptr<FileResource> bad(SimpleFileResource::Open(broken, FileResource::READ));
  android_host::ScopedLogCapture capture;
  FlexibleLexicon other;
  EXPECT_FALSE(other.Load(bad.get()));
  EXPECT_NE(capture.Text().find("Error in reading lexicon " + broken), std::string::npos);

  // Request lexicons are not sorted: the helper finds ids in any order.
  LexiconProto proto = Proto(kRead);
  EXPECT_TRUE(LexiconHelper::ContainsWordId(proto.w(), "lead"));
  EXPECT_TRUE(LexiconHelper::ContainsWordId(proto.w(), "read_past"));
  EXPECT_FALSE(LexiconHelper::ContainsWordId(proto.w(), "reed"));
  EXPECT_FALSE(LexiconHelper::ContainsWordId(LexiconProto().w(), "lead"));
}

}  // namespace
}  // namespace tts
}  // namespace speech
