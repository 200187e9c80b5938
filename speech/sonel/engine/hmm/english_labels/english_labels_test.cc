/*
 * Checks the labels against strings worked out by hand, against a pattern for the whole layout,
 * and on utterances with broken links or no speech. MakeUtterance builds the linked utterance from
 * short pronunciation strings, and Labels runs the label maker and expects it to succeed. The
 * tests of layout, phrases and phoneme indexes go through both helpers; word classes are tested
 * directly.
 */
#include "speech/sonel/engine/hmm/english_labels/english_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "re2/re2.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// An utterance of words given as spelling and pronunciation, syllables
// separated by " . ", stress digits on the vowels ("hh ax0 . l ow1"); the
// spelling "sil" makes a pause word without syllables.
UtteranceP MakeUtterance(const std::vector<std::pair<std::string, std::string>>& words) {
  UtteranceP utt;
  for (const auto& [spelling, pronunciation] : words) {
    Word* word = utt.add_words();
    word->set_id(spelling);
    word->set_spelling(spelling);
    // Leaves the daughter links unset, so the word is a pause both by its name and by its lack of
    // syllables.
    if (spelling == "sil") continue;
    word->set_first_daughter(utt.syllables_size());
    Syllable* syllable = nullptr;
    // The added "." closes the last syllable through the same branch as the inner ones.
    std::string rest = pronunciation + " .";
    size_t start = 0;
    while (start < rest.size()) {
      size_t end = rest.find(' ', start);
      if (end == std::string::npos) end = rest.size();
      std::string piece = rest.substr(start, end - start);
      start = end + 1;
      if (piece == ".") {
        // Links include their last element, so the last daughter is the size minus 1. The null
        // check lets a "." with no open syllable pass without effect.
        if (syllable != nullptr) syllable->set_last_daughter(utt.phonemes_size() - 1);
        syllable = nullptr;
        continue;
      }
      if (syllable == nullptr) {
        syllable = utt.add_syllables();
        syllable->set_parent(utt.words_size() - 1);
        syllable->set_first_daughter(utt.phonemes_size());
        syllable->set_stress(0);
      }
      Phoneme* phoneme = utt.add_phonemes();
      phoneme->set_parent(utt.syllables_size() - 1);
      // The digit sets the stress of the syllable and the vowel flag, then is removed: "ow1"
      // becomes phoneme "ow" in a syllable of stress 1. Pieces must be separated by exactly one
      // space, since back() needs a piece that is not empty.
      if (isdigit(static_cast<unsigned char>(piece.back()))) {
        syllable->set_stress(piece.back() - '0');
        piece.pop_back();
        phoneme->set_vowel(true);
      }
      phoneme->set_name(piece);
    }
    word->set_last_daughter(utt.syllables_size() - 1);
  }
  return utt;
}

std::vector<std::string> Labels(const UtteranceP& utt, std::vector<int>* phonemes = nullptr) {
  std::vector<std::string> labels;
  std::string error;
  // EXPECT and not ASSERT, because googletest's fatal assertions can only be used in functions
  // that return void.
  EXPECT_TRUE(MakeEnglishFullContextLabels(utt, &labels, phonemes, &error)) << error;
  return labels;
}

TEST(EnglishLabelsTest, HelloWorldByHand) {
  std::vector<int> phonemes;
  const std::vector<std::string> labels = Labels(
      MakeUtterance({{"sil", ""}, {"hello", "hh ax0 . l ow1"}, {"world", "w er1 l d"}, {"sil", ""}}),
      &phonemes);
  // Eight phonemes and the two outer pauses. The "sil" words add nothing of their own, as the
  // outer pauses are always made.
  ASSERT_EQ(labels.size(), 10u);
  EXPECT_EQ(labels[0],
            "x^x-pau+hh=ax@x_x/A:0_0_0/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:0+0+2/"
            "D:0_0/E:x+x@x+x&x+x#x+x/F:content_2/G:0_0/H:x=x@x=x|x/I:3=2/J:3+2-1");
  // The "ow" of "hello": second phone of the second syllable, with one stressed syllable after it
  // at distance 1, hence "#1-2" and "!0-1".
  EXPECT_EQ(labels[4],
            "ax^l-ow+w=er@2_1/A:0_0_2/B:1-1-2@2-1&2-2#1-2$1-2!0-1;0-1|ow/C:1+1+4/"
            "D:0_0/E:content+2@1+2&1+1#0+1/F:content_1/G:0_0/H:3=2@1=1|L-L%/I:0=0/"
            "J:3+2-1");
  // One phone later the word changes, so "hello" moves into the D field and its second syllable
  // into the A field.
  EXPECT_EQ(labels[5],
            "l^ow-w+er=l@1_4/A:1_1_2/B:1-1-4@1-1&3-1#2-1$2-1!1-0;1-0|er/C:0+0+0/"
            "D:content_2/E:content+1@2+1&2+0#1+0/F:0_0/G:0_0/H:3=2@1=1|L-L%/I:0=0/"
            "J:3+2-1");
  EXPECT_EQ(labels[9],
            "l^d-pau+x=x@x_x/A:1_1_4/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:0+0+0/"
            "D:content_1/E:x+x@x+x&x+x#x+x/F:0_0/G:3_2/H:x=x@x=x|x/I:0=0/J:3+2-1");
  EXPECT_EQ(phonemes, (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, -1}));
}

TEST(EnglishLabelsTest, PausesSplitPhrases) {
  // Leading and trailing pauses are added; inner runs of pauses become one.
  const std::vector<std::string> labels = Labels(MakeUtterance(
      {{"yes", "y eh1 s"}, {"sil", ""}, {"sil", ""}, {"the", "dh ax0"}, {"end", "eh1 n d"}}));
  // In order: "yes", the single inner pause, "the", "end", and the two outer pauses, 11 in all.
  ASSERT_EQ(labels.size(), 3u + 1 + 2 + 3 + 2);
  // The inner pause sees the first phrase before it and the second after.
  EXPECT_NE(labels[4].find("eh^s-pau+dh=ax@x_x"), std::string::npos);
  EXPECT_NE(labels[4].find("/D:content_1/E:x+x@x+x&x+x#x+x/F:det_1/G:1_1/H:x=x@x=x|x/I:2=2/"),
            std::string::npos)
      << labels[4];
  // "yes" ends the first of two phrases with a rising tone.
  EXPECT_NE(labels[2].find("/H:1=1@1=2|L-H%/I:2=2/J:3+3-2"), std::string::npos) << labels[2];
  // "the" is a determiner before a content word.
  EXPECT_NE(labels[5].find("/E:det+1@1+2&1+1#0+1/"), std::string::npos) << labels[5];
  EXPECT_NE(labels[5].find("/H:2=2@2=1|L-L%"), std::string::npos) << labels[5];
}

TEST(EnglishLabelsTest, EveryLabelHasTheLayout) {
  // The numbers allow no minus sign, so a negative position or distance would fail to match. The
  // stress and accent flags in A, B and C must be a single digit.
  const RE2 layout(
      R"([a-z]+\^[a-z]+-[a-z]+\+[a-z]+=[a-z]+@(\d+|x)_(\d+|x)/A:\d_\d_\d+)"
      R"(/B:(\d|x)-(\d|x)-(\d+|x)@(\d+|x)-(\d+|x)&(\d+|x)-(\d+|x)#(\d+|x)-(\d+|x))"
      R"(\$(\d+|x)-(\d+|x)!(\d+|x)-(\d+|x);(\d+|x)-(\d+|x)\|[a-z]+)"
      R"(/C:\d\+\d\+\d+/D:[a-z0]+_\d+/E:([a-z]+|x)\+(\d+|x)@(\d+|x)\+(\d+|x)&(\d+|x)\+(\d+|x))"
      R"(#(\d+|x)\+(\d+|x)/F:[a-z0]+_\d+/G:\d+_\d+/H:(\d+|x)=(\d+|x)@(\d+|x)=(\d+|x)\|(L-L%|L-H%|x))"
      R"(/I:\d+=\d+/J:\d+\+\d+-\d+)");
  ASSERT_TRUE(layout.ok());
  // Mixes function and content words, words of one to four syllables and an inner pause, so that
  // fields take both numbers and "x".
  const std::vector<std::string> labels = Labels(MakeUtterance(
      {{"the", "dh ax0"},        {"quick", "k w ih1 k"},  {"brown", "b r aw1 n"},
       {"fox", "f aa1 k s"},     {"sil", ""},             {"jumps", "jh ah1 m p s"},
       {"over", "ow1 . v er0"},  {"the", "dh ax0"},       {"lazy", "l ey1 . z iy0"},
       {"dog", "d ao1 g"},       {"and", "ax0 n d"},      {"it", "ih1 t"},
       {"was", "w aa1 z"},       {"remarkably", "r ih0 . m aa1 r . k ax0 . b l iy0"},
       {"unbothered", "ax0 n . b aa1 . dh er0 d"}}));
  ASSERT_FALSE(labels.empty());
  for (const std::string& label : labels) {
    // FullMatch must consume the whole label, so a missing, extra or misplaced field fails.
    EXPECT_TRUE(RE2::FullMatch(label, layout)) << label;
  }
}

TEST(EnglishLabelsTest, WordClasses) {
  const struct {
    const char* word;
    const char* word_class;
  } kCases[] = {
      {"the", "det"},   {"The", "det"},  {"of", "in"},     {"that", "in"},
      {"to", "to"},     {"will", "md"},  {"and", "cc"},    {"who", "wp"},
      {"their", "pps"}, {"is", "aux"},   {"lives", "content"},
      {"that_dt", "in"}, {"_", "content"}, {"", "content"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(EnglishWordClass(c.word), c.word_class) << c.word;
  }
}

TEST(EnglishLabelsTest, BadLinksAreRefused) {
  UtteranceP utt = MakeUtterance({{"hello", "hh ax0 . l ow1"}});
  // Each case damages one link range of a fresh copy. "hello" has syllables 0 and 1 and phonemes 0
  // to 3, so 9 and 40 lie outside. The reversed range, 1 to 0, stays within bounds and is caught
  // only by the order check.
  const struct {
    const char* what;
    void (*damage)(UtteranceP*);
  } kCases[] = {
      {"word past the syllables", [](UtteranceP* u) { u->mutable_words(0)->set_last_daughter(9); }},
      {"reversed word range", [](UtteranceP* u) { u->mutable_words(0)->set_first_daughter(1);
                                                  u->mutable_words(0)->set_last_daughter(0); }},
      {"syllable past the phonemes",
       [](UtteranceP* u) { u->mutable_syllables(1)->set_last_daughter(40); }},
      {"syllable without phonemes",
       [](UtteranceP* u) { u->mutable_syllables(0)->clear_first_daughter(); }},
  };
  for (const auto& c : kCases) {
    UtteranceP damaged = utt;
    c.damage(&damaged);
    std::vector<std::string> labels;
    std::string error;
    EXPECT_FALSE(MakeEnglishFullContextLabels(damaged, &labels, nullptr, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(EnglishLabelsTest, OnlyPausesGiveOnePausePair) {
  const std::vector<std::string> labels = Labels(MakeUtterance({{"sil", ""}, {"sil", ""}}));
  // Neither "sil" opens a phrase, so just the leading and trailing pauses remain, and each appears
  // as the other's neighbour.
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].substr(0, 16), "x^x-pau+pau=x@x_");
  EXPECT_NE(labels[1].find("/J:0+0-0"), std::string::npos);
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
