// The English LSTM feature set's function words (the HMM teacher's word
// classes of a lexicon's words) and its word-class questions.
#include "tools/lstm_teacher_data/feature_set.h"

#include <gtest/gtest.h>

#include "google/protobuf/text_format.h"

namespace lstm_teacher_data {
namespace {

TEST(FeatureSetTest, FunctionWordsByTheTeachersClassesOfTheSpelling) {
  speech::tts::LexiconProto lexicon;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(R"(
    header: "CombinedLexicon"
    w { id: "sil" c: "" }
    w { id: "dog" s { id: "en.0" v: "dog" } c: "" }
    w { id: "that_dt" s { id: "en.0" v: "that" } c: "" }
    w { id: "a_n" s { id: "en.0" v: "A" } c: "" }
    w { id: "will_v" s { id: "en.0" v: "will" } c: "" }
    w { id: "the" c: "" }
  )", &lexicon));
  const FunctionWords words = EnglishFunctionWords(lexicon);
  const FunctionWords expected = {
      {"in", {"that_dt"}}, {"det", {"a_n", "the"}}, {"md", {"will_v"}}};
  EXPECT_EQ(words, expected);

  // One question per class with ids and word position -1, 0, 1: an OR of
  // the ids at that position.
  speech::tts::PhonologyDefinitions phonology;
  const speech::tts::FeatureSet set = EnglishLstmFeatureSet(phonology, words);
  int classes = 0;
  for (const speech::tts::Question& q : set.question()) {
    if (q.q_size() == 0) continue;
    ++classes;
    EXPECT_EQ(q.conj(), speech::tts::Question::OR);
    for (const speech::tts::Question& sub : q.q()) {
      EXPECT_EQ(sub.nf().stream(), "word");
      EXPECT_EQ(sub.nf().feature(), "id");
      EXPECT_EQ(sub.nf().s_position(), q.q(0).nf().s_position());
    }
  }
  EXPECT_EQ(classes, 9);
  FunctionWords with_empty = words;
  with_empty["cc"];
  EXPECT_EQ(EnglishLstmFeatureSet(phonology, with_empty).question_size(), set.question_size());
}

}  // namespace
}  // namespace lstm_teacher_data
