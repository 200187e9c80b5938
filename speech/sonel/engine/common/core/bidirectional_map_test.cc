/*
 * Checks how ids are handed out and what lookups answer for absent strings and ids, with tables of
 * unsigned short, short and signed char ids. A ScopedSonelLog is opened just before the calls
 * whose messages are examined, so that a test can tell a logged refusal from a quiet one.
 */
#include "speech/sonel/engine/common/core/bidirectional_map.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace {

TEST(BidirectionalMapTest, NumbersStringsInOrderAndRefusesMissingIndices) {
  BidirectionalMap<unsigned short> map("patterns");
  EXPECT_EQ(map.Add("a"), 0);
  EXPECT_EQ(map.Add("b"), 1);
  EXPECT_EQ(map.Add("a"), 0);
  EXPECT_EQ(map.size(), 2u);
  unsigned short id = 9;
  EXPECT_TRUE(map.Find("b", &id));
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(map.Find("c", &id));
  EXPECT_EQ(map.GetName(1), "b");
  // The id 2 is the first one past the two held strings, and 0xffff is what -1 becomes as an
  // unsigned short.
  for (unsigned short missing : {2, 0xffff}) {
    testing_util::ScopedSonelLog log;
    EXPECT_EQ(map.GetName(missing), "");
    EXPECT_TRUE(log.Has("Request for missing index \"" + std::to_string(missing) +
                        "\" in bidirectional map \"patterns\""));
  }
  map.Set({"x", "y", "x"});
  EXPECT_EQ(map.names(), (std::vector<std::string>{"x", "y"}));
}

TEST(BidirectionalMapTest, ShortIdsAnswerMissingEntriesAndIdsWithMinusOneOrEmpty) {
  BidirectionalMap<short> map("stress");
  map.Set({"0", "1"});
  EXPECT_EQ(map.GetIndex("1"), 1);
  struct Case {
    const char* name;
    const char* message;  // null: no message
  } kCases[] = {
      {"7", "Request for missing entry '7' in bidirectional map \"stress\""},
      {"-1", nullptr},
  };
  for (const Case& c : kCases) {
    testing_util::ScopedSonelLog log;
    EXPECT_EQ(map.GetIndex(c.name), -1);
    EXPECT_EQ(log.Text().empty(), c.message == nullptr) << log.Text();
    if (c.message != nullptr) {
      EXPECT_TRUE(log.Has(c.message)) << log.Text();
    }
  }
  for (short missing : {-1, -5, 2}) {
    testing_util::ScopedSonelLog log;
    // Comparing addresses shows that the shared empty object itself comes back, not just some
    // string without characters.
    EXPECT_EQ(&map.GetName(missing), &BidirectionalMap<short>::empty);
    EXPECT_TRUE(log.Has("Request for missing index \"" + std::to_string(missing) + "\""));
  }
}

TEST(BidirectionalMapTest, AFullTableRefusesNewStringsButKeepsAnsweringHeldOnes) {
  BidirectionalMap<signed char> map("tiny");
  // The largest signed char is 127, so ids 0 to 126 fill the table and the next new string is
  // refused.
  for (int i = 0; i < 127; ++i) EXPECT_EQ(map.Add("v" + std::to_string(i)), i);
  testing_util::ScopedSonelLog log;
  EXPECT_EQ(map.Add("one more"), -1);
  EXPECT_TRUE(log.Has("Bidirectional map \"tiny\" is full"));
  // Add looks the string up before it tests for a full table, so a held string still gets its id.
  EXPECT_EQ(map.Add("v3"), 3);
  EXPECT_EQ(map.size(), 127u);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
