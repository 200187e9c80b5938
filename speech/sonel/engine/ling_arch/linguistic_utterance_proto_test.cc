/*
 * Checks the conversion between utterances or feature maps and their protobuf messages, in both
 * directions and with input that has to fail. Utterances come from UtteranceBuilder or from
 * text-format messages read by the Parse helpers; results are checked on the message, on the
 * rebuilt items or in the log captured by ScopedSonelLog. Whole messages are compared through
 * Canonical, since map entries are written in no fixed order. Several tests run a table of cases
 * and print the case's label when a check fails.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"

#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::Names;
using testing_util::ScopedSonelLog;
using testing_util::UtteranceBuilder;

// Declared ahead because SortVals and SortInside call each other.
void SortVals(google::protobuf::RepeatedPtrField<ling_utt::Val>* vals);

// Sorts the maps inside one value; the elements of a vector keep their order.
void SortInside(ling_utt::Val* val) {
  SortVals(val->mutable_tmval());
  for (ling_utt::Val& element : *val->mutable_vvval()) SortInside(&element);
}

// Sorts the entries of a map message by name, so that messages written from
// hash maps compare.
void SortVals(google::protobuf::RepeatedPtrField<ling_utt::Val>* vals) {
  for (ling_utt::Val& val : *vals) SortInside(&val);
  // Sorting through the pointer iterators reorders the pointers to the messages, so no message is
  // copied.
  std::sort(vals->pointer_begin(), vals->pointer_end(),
            [](const ling_utt::Val* a, const ling_utt::Val* b) { return a->name() < b->name(); });
}

// The message is taken by value, so sorting leaves the caller's message as it was. Streams and
// items keep their order, because their positions carry the links and a wrong order has to show up
// as a difference.
std::string Canonical(ling_utt::Utterance message) {
  for (ling_utt::Stream& stream : *message.mutable_streams()) {
    for (ling_utt::Item& item : *stream.mutable_items()) SortVals(item.mutable_val());
  }
  std::string text;
  google::protobuf::TextFormat::PrintToString(message, &text);
  return text;
}

// Text-format messages; missing required names are allowed, as a peer may
// send them.
template <typename Message>
Message ParseMessage(const std::string& text) {
  Message message;
  google::protobuf::TextFormat::Parser parser;
  parser.AllowPartialMessage(true);
  // EXPECT is used because the fatal ASSERT macros need a function returning void. After a parse
  // error the test goes on with whatever was read.
  EXPECT_TRUE(parser.ParseFromString(text, &message)) << text;
  return message;
}
ling_utt::Utterance Parse(const std::string& text) {
  return ParseMessage<ling_utt::Utterance>(text);
}
ling_utt::Val ParseVal(const std::string& text) { return ParseMessage<ling_utt::Val>(text); }

// A null item gives null, so a caller can assert on the result instead of crashing here.
const Val* Feature(const LinguisticItem* item, const std::string& key) {
  return item == nullptr ? nullptr : item->features().GetVal(key);
}

// Two words, "ab" and "c", with specifications, and features of every kind.
void BuildRichUtterance(LinguisticUtterance* u) {
  UtteranceBuilder b(u);
  // The last argument asks for specifications, one for each of the phonemes a, b and c. The
  // features below all go on the first one, which belongs to a.
  b.Simple("p", {"ab", "c"}, true);
  u->set_name("rich");
  // The id needs more than 32 bits, so a narrower field on the way would change it.
  u->set_runtime_id(int64_t{1} << 40);
  LinguisticItem* spec = u->specifications()->head();
  // This value is past the 32-bit range and travels in lval, while -7 below travels in ival.
  // Together they cover both integer fields.
  spec->set("big", int64_t{1} << 33);
  spec->set("negative", int64_t{-7});
  // The floats used here (0.25, 0.5, 1.5, -2) have exact binary forms, so the round trip can be
  // compared for equality.
  spec->set("f", 0.25f);
  spec->set("on", true);
  spec->set_val("strings", new Val(std::vector<std::string>{"x", "y"}));
  spec->set_val("floats", new Val(Val::FLOAT_LIST, new std::vector<float>{1.5f, -2.0f}));
  spec->set_val("ints", new Val(Val::INT_LIST, new std::vector<int32_t>{3, 4}));
  // The map returned by add is filled in place and gets a second map inside it, so the text "deep"
  // is reached by the path uf.inner.name.
  TreeMap* uf = spec->features().add("uf");
  Val* half = new Val;
  half->SetFloat(0.5f);
  uf->set_val("val_duration", half);
  TreeMap* inner = uf->add("inner");
  inner->set_val("name", new Val(std::string("deep")));
  spec->features().add("morph");  // an empty nested map
  // A vector of values holding a number, a text and a nested map.
  // (Built in place: an assigned map value would only share the map.)
  auto* mixed = new std::vector<Val>;
  // Room for the three elements added below, so that the vector does not relocate them as it
  // grows.
  mixed->reserve(3);
  mixed->emplace_back();
  mixed->back().SetInt(9);
  mixed->emplace_back(std::string("t"));
  auto* element_map = new TreeMap;
  Val* one = new Val;
  one->SetInt(1);
  element_map->set_val("k", one);
  mixed->emplace_back(Val::FEATS, element_map);
  spec->set_val("mixed", new Val(Val::VAL_LIST, mixed));
}

// A level without items is still written, in top-down order. This lets other tests address a
// stream by number, such as 2 for words and 4 for phonemes.
TEST(LinguisticUtteranceProtoTest, EmptyUtteranceWritesSixStreams) {
  LinguisticUtterance u;
  u.set_name("empty");
  ling_utt::Utterance message;
  ASSERT_TRUE(u.ToProto(&message));
  EXPECT_EQ(message.name(), "empty");
  ASSERT_EQ(message.streams_size(), 6);
  const char* names[] = {"phrase", "token", "word", "syllable", "phoneme", "specification"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(message.streams(i).name(), names[i]);
    EXPECT_EQ(message.streams(i).items_size(), 0);
  }
}

TEST(LinguisticUtteranceProtoTest, ItemIndicesAndValues) {
  LinguisticUtterance u;
  UtteranceBuilder b(&u);
  b.Phrase("p");
  b.Token("t");
  b.Word("w");
  b.Syllable("0");
  b.Syllable("1");
  b.Syllable("2");
  // The phoneme goes under the syllable made last, the third, so its parent index is 2. It has no
  // specification, which makes both of its daughter indices -1.
  LinguisticItem* phoneme = b.Phoneme("a");
  phoneme->set("end", 0.5f);
  ling_utt::Utterance message;
  ASSERT_TRUE(u.ToProto(&message));
  const ling_utt::Item& item = message.streams(4).items(0);
  EXPECT_EQ(item.parent(), 2);
  EXPECT_EQ(item.first_daughter(), -1);
  EXPECT_EQ(item.last_daughter(), -1);
  EXPECT_EQ(item.stream_name(), "phoneme");
  ASSERT_EQ(item.val_size(), 2);
  // The entries come in the map's own order, so the loop tells them apart by name and not by
  // position.
  for (const ling_utt::Val& val : item.val()) {
    if (val.name() == "name") {
      EXPECT_EQ(val.sval(), "a");
    } else {
      EXPECT_EQ(val.name(), "end");
      EXPECT_EQ(val.fval(), 0.5f);
    }
  }
  // The word spans the three syllables made above, positions 0 to 2. The phrase below is at the
  // top level and has no parent.
  const ling_utt::Item& word = message.streams(2).items(0);
  EXPECT_EQ(word.first_daughter(), 0);
  EXPECT_EQ(word.last_daughter(), 2);
  EXPECT_EQ(message.streams(0).items(0).parent(), -1);
}

// Walks the edges of the 32-bit range: 2147483647 still fits ival and 2147483648 does not. The
// value 4294967301, which is 2^32 + 5, would turn into 5 if it were cut to 32 bits, so a lost
// upper half cannot pass unnoticed. Each value is read back as well, and both fields must give
// Val::INT.
TEST(LinguisticUtteranceProtoTest, IntegersKeepAllTheirBits) {
  struct Case {
    int64_t value;
    bool in_ival;
  } cases[] = {
      {5, true},
      {(int64_t{1} << 32) + 5, false},
      {INT32_MAX, true},
      {INT32_MIN, true},
      {int64_t{INT32_MAX} + 1, false},
      {INT64_MIN, false},
  };
  for (const Case& c : cases) {
    Val value;
    value.SetInt(c.value);
    ling_utt::Val message;
    ASSERT_TRUE(LinguisticUtterance::ToVal(&message, "n", value));
    EXPECT_EQ(message.has_ival(), c.in_ival) << c.value;
    EXPECT_EQ(message.has_lval(), !c.in_ival) << c.value;
    TreeMap map;
    const Val* read = LinguisticUtterance::FromVal(message, &map);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->type(), Val::INT);
    EXPECT_EQ(read->int_value(), c.value);
  }
  // A negative 32-bit integer from a peer is sign-extended.
  TreeMap map;
  const Val* read = LinguisticUtterance::FromVal(ParseVal("name: 'n' ival: -3"), &map);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->int_value(), -3);
}

// Each row holds a value that ToVal refuses: the four list types when empty, and a Val that was
// never set, whose type prints as 0. The "v: " in the expected text is the key the value is stored
// under.
TEST(LinguisticUtteranceProtoTest, ValuesThatCannotBeWritten) {
  struct Case {
    const char* what;
    Val* value;
    const char* error;
  } cases[] = {
      {"empty value vector", new Val(Val::VAL_LIST, new std::vector<Val>),
       "v: empty value vector."},
      {"empty string vector", new Val(std::vector<std::string>{}), "v: empty string vector."},
      {"empty float vector", new Val(Val::FLOAT_LIST, new std::vector<float>),
       "v: empty float vector."},
      {"empty integer vector", new Val(Val::INT_LIST, new std::vector<int32_t>),
       "v: empty integer vector."},
      {"unset value", new Val, "Invalid Value type: 0"},
  };
  for (const Case& c : cases) {
    LinguisticUtterance u;
    UtteranceBuilder b(&u);
    b.Simple("p", {"a"}, false);
    // The bad value sits on a word, so the phrase and token streams are complete and the word
    // stream has been started when writing fails. That explains the error for words and the three
    // streams expected below.
    u.words()->head()->set_val("v", c.value);
    const ScopedSonelLog log;
    ling_utt::Utterance message;
    EXPECT_FALSE(u.ToProto(&message)) << c.what;
    EXPECT_TRUE(log.Has(c.error)) << c.what << ": " << log.Text();
    EXPECT_TRUE(log.Has("Error converting words to proto")) << c.what;
    // What was written before the failure stays.
    EXPECT_EQ(message.streams_size(), 3) << c.what;
    // A copy fails and leaves the target alone.
    LinguisticUtterance copy;
    UtteranceBuilder(&copy).Simple("q", {"zz"}, false);
    // CopyFrom gives up when ToProto fails, before FromProto could clear the target, so the word
    // put there beforehand survives.
    EXPECT_FALSE(copy.CopyFrom(u)) << c.what;
    EXPECT_EQ(Names(*copy.words()), "zz");
  }
}

// Writes, reads and writes again; equal texts show that reading kept what the first message held.
// Something already lost in the first write would be missing from both texts, so single values are
// also compared with what BuildRichUtterance put in.
TEST(LinguisticUtteranceProtoTest, RoundTripKeepsNamesIndicesAndValues) {
  LinguisticUtterance u;
  BuildRichUtterance(&u);
  ling_utt::Utterance first;
  ASSERT_TRUE(u.ToProto(&first));
  LinguisticUtterance rebuilt;
  ASSERT_TRUE(rebuilt.FromProto(first));
  EXPECT_TRUE(rebuilt.Validate());
  ling_utt::Utterance second;
  ASSERT_TRUE(rebuilt.ToProto(&second));
  EXPECT_EQ(Canonical(first), Canonical(second));

  EXPECT_EQ(rebuilt.name(), "rich");
  EXPECT_EQ(rebuilt.runtime_id(), int64_t{1} << 40);
  EXPECT_EQ(Names(*rebuilt.phonemes()), "a b c");
  LinguisticItem* spec = rebuilt.specifications()->head();
  // The parent was rebuilt from an index: specification 0 points to phoneme 0.
  EXPECT_EQ(spec->parent(), rebuilt.phonemes()->head());
  EXPECT_EQ(Feature(spec, "big")->int_value(), int64_t{1} << 33);
  EXPECT_EQ(Feature(spec, "negative")->int_value(), -7);
  EXPECT_TRUE(Feature(spec, "on")->bool_value());
  ASSERT_NE(spec->features().dot_val("uf.inner.name"), nullptr);
  EXPECT_EQ(*spec->features().dot_val("uf.inner.name")->string_value(), "deep");
  ASSERT_NE(Feature(spec, "morph")->feats(), nullptr);
  // The empty map was written as a name without a value, and has to come back as an empty map
  // instead of disappearing.
  EXPECT_EQ(Feature(spec, "morph")->feats()->size(), 0);
  // The nested map inside the vector keeps its entries.
  const std::vector<Val>* mixed = Feature(spec, "mixed")->val_list();
  ASSERT_NE(mixed, nullptr);
  ASSERT_EQ(mixed->size(), 3u);
  EXPECT_EQ((*mixed)[0].int_value(), 9);
  EXPECT_EQ(*(*mixed)[1].string_value(), "t");
  ASSERT_NE((*mixed)[2].feats(), nullptr);
  ASSERT_TRUE((*mixed)[2].feats()->contains("k"));
  EXPECT_EQ((*mixed)[2].feats()->GetVal("k")->int_value(), 1);
  EXPECT_EQ(*Feature(spec, "floats")->float_list(), (std::vector<float>{1.5f, -2.0f}));
  EXPECT_EQ(*Feature(spec, "ints")->int_list(), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(*Feature(spec, "strings")->string_list(), (std::vector<std::string>{"x", "y"}));
}

TEST(LinguisticUtteranceProtoTest, CopyFromDropsLabelLinesAndKeepsOwnControls) {
  LinguisticUtterance u;
  BuildRichUtterance(&u);
  // Loading label lines renames the utterance but keeps its streams, as the three specifications
  // found in the copy show. The source now has label lines and a control of its own, neither of
  // which is written to the message.
  ASSERT_TRUE(u.LoadFromString("\"x\"\nline one\n.\n", "labelled"));
  ASSERT_FALSE(u.no_label_lines());
  Val* on = new Val;
  on->SetBool(true);
  u.mutable_sentence_controls()->set_val("source", on);

  LinguisticUtterance copy;
  Val* mine = new Val;
  mine->SetBool(false);
  copy.mutable_sentence_controls()->set_val("target", mine);
  ASSERT_TRUE(copy.CopyFrom(u));
  EXPECT_EQ(copy.name(), "labelled");
  // Reading clears the target's label lines and the message brings none. The target's controls are
  // not cleared, so "target" stays, and "source" does not arrive.
  EXPECT_TRUE(copy.label_lines()->empty());
  EXPECT_TRUE(copy.no_label_lines());
  EXPECT_TRUE(copy.sentence_controls().contains("target"));
  EXPECT_FALSE(copy.sentence_controls().contains("source"));
  EXPECT_EQ(copy.specifications()->size(), 3);
  EXPECT_TRUE(copy.Validate());
  // Copying onto itself keeps the content.
  ASSERT_TRUE(copy.CopyFrom(copy));
  EXPECT_EQ(Names(*copy.words()), "ab c");
}

TEST(LinguisticUtteranceProtoTest, AbsentIndicesLinkNothing) {
  LinguisticUtterance u;
  ASSERT_TRUE(u.FromProto(Parse(R"(
    name: "u"
    streams { name: "token" items { val { name: "name" sval: "t" } } }
    streams { name: "word"
              items { val { name: "name" sval: "w0" } }
              items { parent: 0 val { name: "name" sval: "w1" } } }
  )")));
  // The token names no daughters, and a word's parent index does not fill them in: links are set
  // only in the direction the message gives.
  EXPECT_EQ(u.tokens()->head()->first_daughter(), nullptr);
  // The first word has no parent index and the second has an explicit 0. Only the second may be
  // linked, so an absent index must not be taken for position 0.
  EXPECT_EQ(u.words()->head()->parent(), nullptr);
  EXPECT_EQ(u.words()->tail()->parent(), u.tokens()->head());
}

TEST(LinguisticUtteranceProtoTest, BadValueFailsTheReadAndLinksOnlyReadItems) {
  const ling_utt::Utterance message = Parse(R"(
    name: "u"
    streams { name: "token"
              items { first_daughter: 0 last_daughter: 0 val { name: "name" sval: "t0" } }
              items { first_daughter: 1 last_daughter: 1
                      val { name: "name" sval: "t1" }
                      val { name: "both" sval: "x" ival: 1 } } }
    streams { name: "word"
              items { parent: 0 val { name: "name" sval: "w0" } }
              items { parent: 1 val { name: "name" sval: "w1" } } }
  )");
  const ScopedSonelLog log;
  LinguisticUtterance u;
  // The second token has a value with both sval and ival set, which fails the read. The word
  // stream is still read and the links are still made before false is returned.
  EXPECT_FALSE(u.FromProto(message));
  EXPECT_TRUE(log.Has("Error creating Value."));
  EXPECT_TRUE(log.Has("Error creating Linguistic Item."));
  // The failing item keeps the values read before the bad one.
  ASSERT_EQ(u.tokens()->size(), 2);
  EXPECT_EQ(Names(*u.tokens()), "t0 t1");
  EXPECT_FALSE(u.tokens()->tail()->contains("both"));
  // Word 1 names the failing token, which is still in the stream, so the link resolves.
  EXPECT_EQ(u.words()->tail()->parent(), u.tokens()->tail());
  EXPECT_EQ(u.words()->head()->parent(), u.tokens()->head());

  // The failing item is the last read: the word that names a later token
  // is not linked.
  const ling_utt::Utterance later = Parse(R"(
    name: "u"
    streams { name: "token"
              items { val { name: "" sval: "no name" } }
              items { val { name: "name" sval: "t1" } } }
    streams { name: "word" items { parent: 1 val { name: "name" sval: "w" } } }
  )");
  const ScopedSonelLog log2;
  // The same utterance is read into again, which also shows that the first content is replaced.
  EXPECT_FALSE(u.FromProto(later));
  EXPECT_TRUE(log2.Has("Error reading name of value."));
  // The nameless value stops the token stream at item 0, so t1 is not read. The word's parent
  // index 1 is then past the end and links nothing.
  EXPECT_EQ(u.tokens()->size(), 1);
  EXPECT_EQ(u.words()->head()->parent(), nullptr);
}

// The three rows fail at different points of FromProto: the unknown stream when parents are
// assigned, the repeated one while streams are filled, and the reversed daughters when item 0 of
// the token stream gets its last daughter (position 0) after its first (position 1).
TEST(LinguisticUtteranceProtoTest, UnknownOrRepeatedStreamFails) {
  struct Case {
    const char* what;
    const char* text;
    const char* error;
  } cases[] = {
      {"unknown stream",
       R"(name: "u" streams { name: "word" items { val { name: "name" sval: "w" } } }
          streams { name: "frame" items { } })",
       "Invalid stream!"},
      {"repeated stream",
       R"(name: "u" streams { name: "word" items { } } streams { name: "word" items { } })",
       "Stream 'word' appears twice"},
      {"daughters out of order",
       R"(name: "u" streams { name: "token" items { first_daughter: 1 last_daughter: 0 } }
          streams { name: "word" items { } items { } })",
       "Invalid daughters of item 0 of the token stream"},
  };
  for (const Case& c : cases) {
    const ScopedSonelLog log;
    LinguisticUtterance u;
    EXPECT_FALSE(u.FromProto(Parse(c.text))) << c.what;
    EXPECT_TRUE(log.Has(c.error)) << c.what << ": " << log.Text();
  }
  // The known streams are read before the unknown one fails the call.
  LinguisticUtterance u;
  const ScopedSonelLog log;
  // The result was already checked in the loop; here it matters that the word stream was filled
  // although the call fails.
  u.FromProto(Parse(cases[0].text));
  EXPECT_EQ(Names(*u.words()), "w");
}

TEST(LinguisticUtteranceProtoTest, ValMessagesWithOtherThanOneValue) {
  TreeMap map;
  const ScopedSonelLog log;
  // Two scalar fields here and two list fields in the next check both count as 2, which is refused
  // whatever the kinds are.
  EXPECT_EQ(LinguisticUtterance::FromVal(ParseVal("name: 'n' sval: 'a' fval: 1"), &map), nullptr);
  EXPECT_EQ(LinguisticUtterance::FromVal(ParseVal("name: 'n' svval: 'a' fvval: 1"), &map),
            nullptr);
  // This is the message without a name, and so the source of the error text expected next.
  EXPECT_EQ(LinguisticUtterance::FromVal(ParseVal("sval: 'a'"), &map), nullptr);
  EXPECT_TRUE(log.Has("Error reading name of value."));
  // None of the refused messages left an entry behind, since a value is built completely before it
  // is stored.
  EXPECT_EQ(map.size(), 0);
  // A name alone is an empty nested map, as an empty map is written.
  const Val* empty = LinguisticUtterance::FromVal(ParseVal("name: 'm'"), &map);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(empty->feats(), nullptr);
  EXPECT_EQ(empty->feats()->size(), 0);
  // A bad entry inside a nested map.
  EXPECT_EQ(LinguisticUtterance::FromVal(
                ParseVal("name: 'm' tmval { name: 'a' sval: 'x' } tmval { sval: 'y' }"), &map),
            nullptr);
  // The first entry of the nested map is good and the second has no name; the one bad entry makes
  // the whole nested map fail.
  EXPECT_TRUE(log.Has("Error creating Value in Treemap val."));
}

TEST(LinguisticUtteranceProtoTest, FeatureMapMessages) {
  TreeMap params;
  params.set_val("rate", new Val(std::string("fast")));
  TreeMap* voice = params.add("voice");
  Val* pitch = new Val;
  pitch->SetFloat(1.5f);
  voice->set_val("pitch", pitch);
  ling_utt::TreeMap message;
  ASSERT_TRUE(LinguisticUtterance::ToTreeMapProto(&params, &message));
  // Two top-level entries, "rate" and "voice"; "pitch" is inside the message for "voice" and does
  // not add to the count.
  EXPECT_EQ(message.val_size(), 2);
  TreeMap read;
  ASSERT_TRUE(LinguisticUtterance::FromTreeMapProto(message, &read));
  EXPECT_TRUE(read.Compare(params));
  ASSERT_NE(read.dot_val("voice.pitch"), nullptr);
  EXPECT_EQ(read.dot_val("voice.pitch")->float_value(), 1.5f);

  // Three entries: a good bool, a name alone, which reads as an empty map, and one with two
  // values, which fails. The first two are in the map by then and stay there.
  ling_utt::TreeMap bad;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "val { name: 'a' bval: true } val { name: 'b' }  val { name: 'c' bval: true ival: 2 }",
      &bad));
  const ScopedSonelLog log;
  TreeMap partial;
  EXPECT_FALSE(LinguisticUtterance::FromTreeMapProto(bad, &partial));
  EXPECT_TRUE(log.Has("Error creating Value."));
  EXPECT_TRUE(partial.contains("a"));
  EXPECT_TRUE(partial.contains("b"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
