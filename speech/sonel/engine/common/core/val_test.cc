#include "speech/sonel/engine/common/core/val.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/tree_map.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;

TEST(ValTest, StringToValReadsEveryTextForm) {
  struct Case {
    const char* text;
    Val::Type type;
    const char* written;  // ToString of the result; null: not checked
    const char* logged;   // part of an error line; null: none
  };
  const Case kCases[] = {
      {"42", Val::INT, "42", nullptr},
      {"-7", Val::INT, "-7", nullptr},
      {"42.0", Val::FLOAT, "42.000000", nullptr},
      {"1e3", Val::FLOAT, "1000.000000", nullptr},
      {"0x10", Val::FLOAT, "16.000000", nullptr},  // the C library reads hex
      {"2147483647", Val::FLOAT, "2147483648.000000", nullptr},  // saturated: no integer
      {"TRUE", Val::BOOL, "true", nullptr},
      {"False", Val::BOOL, "false", nullptr},
      {"yes", Val::PARSE_ERROR, nullptr, nullptr},
      {"T", Val::PARSE_ERROR, nullptr, nullptr},
      {"tRUE", Val::PARSE_ERROR, nullptr, nullptr},
      {"", Val::UNSET, nullptr, nullptr},
      {"()", Val::FEATS, nullptr, nullptr},
      // A top-level string keeps its backslashes; QuoteString adds more.
      {"\"a\\\"b\"", Val::STRING, "\"a\\\\\\\"b\"", nullptr},
      {"{ 1 2 3 }", Val::INT_LIST, "{ 1 2 3 }", nullptr},
      {"{ 1 2.5 }", Val::VAL_LIST, "{ 1 2.500000 }", nullptr},
      {"{ 0.5 2 }", Val::VAL_LIST, "{ 0.500000 2 }", nullptr},
      {"{ 1.5 2.5 }", Val::FLOAT_LIST, "{ 1.500000 2.500000 }", nullptr},
      {"{ }", Val::STRING_LIST, "{ }", nullptr},
      {"{}", Val::STRING_LIST, "{ }", nullptr},
      // Inside a list the escapes are undone.
      {"{ \"a\\\"b\" \"c d\" }", Val::STRING_LIST, "{ \"a\\\"b\" \"c d\" }", nullptr},
      {"{ 1 } junk }", Val::INT_LIST, "{ 1 }", nullptr},
      {"{ 1 2}", Val::PARSE_ERROR, nullptr, "failed to find end of a token"},
      {"{ 1 x }", Val::PARSE_ERROR, nullptr, "unknown token type in list"},
      {"{ \"a }", Val::PARSE_ERROR, nullptr, "failed to find closing quote"},
      {"{ 1", Val::PARSE_ERROR, nullptr, nullptr},  // not a list text
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    ScopedSonelLog log;
    std::unique_ptr<Val> value(Val::StringToVal(c.text));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type(), c.type);
    if (c.written != nullptr) {
      EXPECT_EQ(value->ToString(), c.written);
    }
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.Has(c.logged)) << log.Text();
      EXPECT_TRUE(log.Has(std::string("Failed to parse a val \"") + c.text + "\"")) << log.Text();
    }
  }
}

TEST(ValTest, ListTextWithoutClosingBraceFails) {
  ScopedSonelLog log;
  std::unique_ptr<Val> value(Val::StringToValVector("{ 1 "));
  EXPECT_EQ(value->type(), Val::PARSE_ERROR);
  EXPECT_TRUE(log.Has("Failed to parse a val \"{ 1 \", failed to find closing }")) << log.Text();
}

TEST(ValTest, ToStringOfMadeValues) {
  Val empty_string{std::string()};
  EXPECT_EQ(empty_string.ToString(), "\"\"");
  Val half;
  half.SetFloat(0.5f);
  EXPECT_EQ(half.ToString(), "0.500000");
  Val yes;
  yes.SetBool(true);
  EXPECT_EQ(yes.ToString(), "true");
  Val floats(Val::FLOAT_LIST, new std::vector<float>{1, 2});
  EXPECT_EQ(floats.ToString(), "{ 1.000000 2.000000 }");
  Val words(std::vector<std::string>{"a", "b\"c"});
  EXPECT_EQ(words.ToString(), "{ \"a\" \"b\\\"c\" }");
  Val big;
  big.SetInt(-9000000000LL);
  EXPECT_EQ(big.ToString(), "-9000000000");
}

TEST(ValTest, TagsAreWrittenWithAWarningAndInvalidTypesWriteNothing) {
  struct Case {
    Val::Type type;
    const char* written;
    const char* logged;
  };
  const Case kCases[] = {
      {Val::UNSET, "[UNSET] ", "Val wrote an UNSET, this can result in data loss"},
      {Val::VOID, "[VOID] ", "Val wrote a VOID, this can result in data loss"},
      {Val::FEATS, "[FEATS] ", "Val wrote a FEATS, this can result in data loss"},
      {Val::PARSE_ERROR, "", "Invalid Val type in ToString"},
      {Val::RESERVED, "", "Invalid Val type in ToString"},
  };
  int opaque = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    ScopedSonelLog log;
    void* object = c.type == Val::FEATS ? static_cast<void*>(new TreeMap)
                                        : c.type == Val::VOID ? &opaque : nullptr;
    Val value(c.type, object);
    EXPECT_EQ(value.ToString(), c.written);
    EXPECT_TRUE(log.Has(c.logged)) << log.Text();
  }
}

TEST(ValTest, CopiesOwnTheirObjects) {
  std::unique_ptr<Val> list(Val::StringToVal("{ \"x\" 1 }"));
  Val copy(*list);
  list.reset();  // the copy must not point into the freed list
  EXPECT_EQ(copy.type(), Val::VAL_LIST);
  EXPECT_TRUE(copy.owned());
  EXPECT_EQ(copy.ToString(), "{ \"x\" 1 }");

  Val text(std::string("abc"));
  Val assigned;
  assigned = text;
  text = Val(std::string("changed"));
  EXPECT_EQ(*assigned.string_value(), "abc");
  assigned = assigned;  // self-assignment changes nothing
  EXPECT_EQ(*assigned.string_value(), "abc");
}

TEST(ValTest, CopiedMapIsDeepAndAssignedMapIsShared) {
  auto* map = new TreeMap;
  map->IOParsePath("x", Val::StringToVal("1"));
  Val original(Val::FEATS, map);

  Val copy(original);
  ASSERT_NE(copy.feats(), nullptr);
  EXPECT_NE(copy.feats(), map);
  EXPECT_TRUE(copy.owned());
  copy.feats()->IOParsePath("y", Val::StringToVal("2"));
  EXPECT_FALSE(map->contains("y"));
  EXPECT_TRUE(copy.feats()->contains("x"));

  Val shared;
  shared = original;
  EXPECT_EQ(shared.feats(), map);
  EXPECT_FALSE(shared.owned());
}

TEST(ValTest, IndexingLooksIntoTheMapAndFailsSoftly) {
  Val value(Val::FEATS, new TreeMap);
  value.feats()->IOParsePath("k", Val::StringToVal("5"));
  ASSERT_NE(value["k"], nullptr);
  EXPECT_EQ(value["k"]->int_value(), 5);
  ScopedSonelLog log;
  EXPECT_EQ(value["absent"], nullptr);
  EXPECT_TRUE(log.Has("Feature 'absent' not defined!")) << log.Text();
  Val number;
  number.SetInt(1);
  EXPECT_EQ(number["k"], nullptr);
}

TEST(ValTest, AccessorsOfAnotherTypeGiveNothing) {
  std::unique_ptr<Val> number(Val::StringToVal("3"));
  EXPECT_EQ(number->string_value(), nullptr);
  EXPECT_EQ(number->feats(), nullptr);
  EXPECT_EQ(number->float_value(), 0.0f);
  EXPECT_FALSE(number->bool_value());
  EXPECT_EQ(number->int_value(), 3);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
