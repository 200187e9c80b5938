#include "speech/tts/engine/utterance/link_accessors.h"

#include "gtest/gtest.h"
#include "speech/tts/engine/utterance/specification.pb.h"
#include "speech/tts/engine/utterance/word.pb.h"

namespace speech {
namespace tts {
namespace {

TEST(LinkAccessorsTest, AbsentAndPresentLinks) {
  Word no_links;
  EXPECT_EQ(GetOwnIndex(no_links), -1);
  EXPECT_EQ(GetParent(no_links), -1);
  EXPECT_EQ(GetFirstChild(no_links), -1);
  EXPECT_EQ(GetLastChild(no_links), -1);
  EXPECT_FALSE(HasParent(no_links));
  EXPECT_FALSE(HasLastChild(no_links));

  Word word;
  word.mutable_links()->set_own_index(3);
  word.mutable_links()->set_first_child(4);
  word.mutable_links()->set_last_child(-1);
  word.mutable_links()->set_parent(-1);
  EXPECT_EQ(GetOwnIndex(word), 3);
  EXPECT_EQ(GetFirstChild(word), 4);
  // A last child of -1 is present but does not count as a last child.
  EXPECT_EQ(GetLastChild(word), -1);
  EXPECT_FALSE(HasLastChild(word));
  // A parent of -1 is present: HasParent does not look at the value.
  EXPECT_TRUE(HasParent(word));
  EXPECT_EQ(GetParent(word), -1);
}

TEST(LinkAccessorsTest, ClearedLinkReadsAbsentAndStoresZero) {
  Specification spec;
  SetParent(&spec, 7);
  EXPECT_TRUE(spec.has_links());
  EXPECT_EQ(GetParent(spec), 7);
  spec.mutable_links()->clear_parent();
  EXPECT_EQ(GetParent(spec), -1);
  EXPECT_EQ(spec.links().parent(), 0);
}

}  // namespace
}  // namespace tts
}  // namespace speech
