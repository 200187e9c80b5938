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
  EXPECT_EQ(map.Name(1), "b");
  for (unsigned short missing : {2, 0xffff}) {
    testing_util::ScopedSonelLog log;
    EXPECT_EQ(map.Name(missing), "");
    EXPECT_TRUE(log.Has("Request for missing index \"" + std::to_string(missing) +
                        "\" in bidirectional map \"patterns\""));
  }
  map.Replace({"x", "y", "x"});
  EXPECT_EQ(map.names(), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
