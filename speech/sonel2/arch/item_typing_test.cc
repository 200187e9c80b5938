/*
 * Runs the typing functions against a small in-memory lexicon with one ambiguous and one
 * unambiguous spelling. Ids are preset to "kept", so the tables show both when an id is written
 * and when it is left alone.
 */
#include "speech/sonel2/arch/item_typing.h"

#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"

namespace speech {
namespace sonel {
namespace {

// "read" has two words, "lead" one.
class ItemTypingTest : public testing::Test {
 protected:
  void SetUp() override {
    tts::LexiconProto proto;
    // Two entries share the spelling 'read' under different ids, which is what makes it a
    // homograph.
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
        "header: 'CombinedLexicon' legal_vowels: 'e1 i1' "
        "w { id: 'read_past' p { id: 'a' v: 'r e1 d' } s { id: 'en.0' v: 'read' } c: '' } "
        "w { id: 'read_pres' p { id: 'a' v: 'r i1 d' } s { id: 'en.0' v: 'read' } c: '' } "
        "w { id: 'lead' p { id: 'a' v: 'l i1 d' } s { id: 'en.0' v: 'lead' } c: '' }",
        &proto));
    ASSERT_TRUE(lexicon_.Load(proto));
  }

  tts::FlexibleLexicon lexicon_;
  // Used by the token cases; SetWordType takes no converter.
  tts::Utf8CaseConverter case_converter_{"en"};
};

TEST_F(ItemTypingTest, WordTypes) {
  // "Lead" comes out as EXL because SetWordType looks the spelling up as it stands, while the
  // lexicon has just "lead".
  const struct {
    const char* spelling;  // null: unset
    Word::Type type;
    const char* id;
  } cases[] = {
      {"lead", Word::WORD, "lead"},
      {"read", Word::HOMOGRAPH, "kept"},
      {"unknown", Word::EXL, "kept"},
      {"Lead", Word::EXL, "kept"},
      {nullptr, Word::EXL, "kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spelling == nullptr ? "(unset)" : c.spelling);
    Word word;
    // A marker that must survive in each row except the one with a unique match.
    word.set_id("kept");
    if (c.spelling != nullptr) word.set_spelling(c.spelling);
    SetWordType(lexicon_, &word);
    EXPECT_EQ(word.type(), c.type);
    EXPECT_EQ(word.id(), c.id);
  }

  // Typed again after its spelling changed.
  Word word;
  // The type has to follow the new spelling, going from HOMOGRAPH to WORD, and the id is filled in
  // on the second call.
  word.set_spelling("read");
  SetWordType(lexicon_, &word);
  EXPECT_EQ(word.type(), Word::HOMOGRAPH);
  word.set_spelling("lead");
  SetWordType(lexicon_, &word);
  EXPECT_EQ(word.type(), Word::WORD);
  EXPECT_EQ(word.id(), "lead");
}

TEST_F(ItemTypingTest, TokenTypesUseTheLowerCaseName) {
  // "LEAD" and "Read" match once lower-cased. The last row has a non-ASCII capital, which must be
  // lowered too even though the word is not in the lexicon.
  const struct {
    const char* name;
    const char* spelling;
    Token::Type type;
    const char* wordid;
  } cases[] = {
      {"LEAD", "lead", Token::WORD, "lead"},
      {"Read", "read", Token::HOMOGRAPH, "kept"},
      {"ÉCOLE", "école", Token::EXL, "kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Token token;
    token.set_name(c.name);
    token.set_wordid("kept");
    SetTokenType(lexicon_, case_converter_, &token);
    EXPECT_EQ(token.spelling(), c.spelling);
    EXPECT_EQ(token.type(), c.type);
    EXPECT_EQ(token.wordid(), c.wordid);
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
