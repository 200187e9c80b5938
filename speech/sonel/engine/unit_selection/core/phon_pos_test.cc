/*
 * Exercises the descriptor bytes from single parses up to full target features. Tables pair each
 * text with its expected fields and printed form, and a further test holds the parser against the
 * linguistic cost function. The last tests go through feature maps in both directions and check
 * that copies are independent.
 */
#include "speech/sonel/engine/unit_selection/core/phon_pos.h"

#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;

// Packs the four bytes into one comparable string: boundary 1, type 2, number 2, boundary 2
// becomes "12/2/2".
std::string Fields(const PhonPos& p) {
  return std::to_string(p.phone_boundary_before) + std::to_string(p.phone_type) + "/" +
         std::to_string(p.phone_pos_number) + "/" + std::to_string(p.phone_boundary_after);
}

TEST(PhonPosTest, ParseAndGenerate) {
  struct Case {
    const char* text;
    bool ok;
    const char* fields;  // before, type / number / after
    const char* printed;
  };
  const Case cases[] = {
      {"#i12*", true, "12/2/2", "#i12*"},
      {"~f**~", true, "03/0/0", "f**"},
      {"sil", true, "10/0/1", "#sil#"},
      {"*sil", true, "10/0/1", "#sil#"},
      {"v23", true, "01/0/0", "v"},
      {"#v#", true, "11/0/1", "#v#"},
      {"c44#", true, "04/10/1", "c44#"},
      {"f11", true, "03/1/0", "f11"},
      {"i15", false, "02/0/0", "i**"},  // type set, number not
      {"x12", true, "00/2/0", "sil"},   // the type stays what it was: 0
  };
  for (const Case& c : cases) {
    // A new log for each case keeps messages from leaking into the next one.
    ScopedSonelLog log;
    PhonPos p;
    EXPECT_EQ(p.Parse(c.text), c.ok) << c.text;
    EXPECT_EQ(Fields(p), c.fields) << c.text;
    EXPECT_EQ(p.Generate(), c.printed) << c.text;
    // "i15" is the only failing row, which is why the message can name '15' outright.
    if (!c.ok) {
      EXPECT_TRUE(log.Has("Invalid phone pos data '15'")) << log.Text();
    }
  }
  // An unknown letter keeps the type of an earlier parse.
  PhonPos p;
  ASSERT_TRUE(p.Parse("f12"));
  // The parse succeeds because "11" is a known position: the number moves from 2 to 1 while type 3
  // from "f12" remains.
  ASSERT_TRUE(p.Parse("x11"));
  EXPECT_EQ(p.phone_type, 3);
  EXPECT_EQ(p.phone_pos_number, 1);
}

// The compact descriptors and the phone-position costs of the linguistic
// attributes read a well-formed descriptor alike: equal descriptors cost
// nothing there, different ones something.
TEST(PhonPosTest, AgreesWithTheLinguisticCosts) {
  // The list mixes near misses with equals: "#i12*" and "i12" differ only in their boundaries,
  // while "sil" and "#sil#" parse to the same bytes and must cost nothing.
  const char* texts[] = {"#i12*", "i12", "f11#", "~f**~", "#v#", "v", "sil", "#sil#", "c23*"};
  for (const char* a : texts) {
    for (const char* b : texts) {
      PhonPos pa, pb;
      ASSERT_TRUE(pa.Parse(a));
      ASSERT_TRUE(pb.Parse(b));
      // Compared by hand, since Equals would log an error for each unequal pair. The loops cover
      // both orders of every pair.
      const bool same = pa.phone_boundary_before == pb.phone_boundary_before &&
                        pa.phone_type == pb.phone_type &&
                        pa.phone_pos_number == pb.phone_pos_number &&
                        pa.phone_boundary_after == pb.phone_boundary_after;
      EXPECT_EQ(LinguisticAttributes::PhonPosCost(a, b) == 0.0f, same) << a << " " << b;
    }
  }
}

TEST(PhonPosTest, EqualsNamesTheFirstDifference) {
  struct Case {
    const char* a;
    const char* b;
    const char* message;
  };
  // Each row differs in exactly one field, so the message shows which comparison fired. In the
  // last row the closing boundary is 1 against 2.
  const Case cases[] = {{"#i12", "i12", "Different phone_boundary_before"},
                        {"i12", "f12", "Different phone_type"},
                        {"i12", "i22", "Different phone_pos_number"},
                        {"i12#", "i12*", "Different phone_boundary_after"}};
  for (const Case& c : cases) {
    ScopedSonelLog log;
    PhonPos a, b;
    a.Parse(c.a);
    b.Parse(c.b);
    EXPECT_FALSE(a.Equals(b));
    EXPECT_TRUE(log.Has(c.message)) << c.a << " " << c.b;
    EXPECT_TRUE(a.Equals(a));
  }
}

TEST(PhonPosPairTest, FeaturesBothWays) {
  ScopedSonelLog log;
  TreeMap features;
  features.set_val(kPhonPosFeature, new Val(std::string("#i12-v#")));
  PhonPosPair pair;
  pair.FillFromFeatures(true, features);
  EXPECT_EQ(pair.left.Generate(), "#i12");
  EXPECT_EQ(pair.right.Generate(), "v#");
  TreeMap out;
  pair.FillFeaturesFrom(true, &out);
  EXPECT_EQ(*out.GetVal(kPhonPosFeature)->string_value(), "#i12-v#");
  PhonPosPair phone;
  // Parsing fails on the position, but the category "i" was stored before that, so the type is 2.
  phone.FillFromFeatures(false, features);  // the whole text: "-v#" is no position
  EXPECT_EQ(phone.left.phone_type, 2);
  PhonPosPair other = pair;
  // "v#" had boundary 1 here. The change must be reported twice, once for the field and once for
  // the side.
  other.right.phone_boundary_after = 2;
  EXPECT_FALSE(pair.Equals(other));
  EXPECT_TRUE(log.Has("Different phone_boundary_after"));
  EXPECT_TRUE(log.Has("Different right phone pos"));
  // Without the key nothing changes.
  PhonPosPair untouched = pair;
  untouched.FillFromFeatures(true, TreeMap());
  EXPECT_TRUE(untouched.Equals(pair));
}

TEST(ManhattanTargetFeaturesFlexibleTest, RoundTripAndDeepCopies) {
  ScopedSonelLog log;
  TreeMap features;
  features.set_val("name", new Val(std::string("a-b")));
  features.set_val(kPhonPosFeature, new Val(std::string("f11#-#i12")));
  // A nested map, so that the copy check below reaches beneath the top level.
  features.add("uf")->set_val("x", new Val(std::string("1")));
  ManhattanTargetFeaturesFlexible target;
  ASSERT_TRUE(target.FillFromFeatures(nullptr, features));
  EXPECT_EQ(target.name, "a-b");
  EXPECT_EQ(target.pair.right.Generate(), "#i12");
  ManhattanTargetFeaturesFlexible copy = target;
  // Emptying the original after the copy shows that the two share no map.
  target.detail.mutable_features()->Clear();
  EXPECT_TRUE(copy.detail.features().dot_contains("uf.x"));
  TreeMap out;
  ASSERT_TRUE(copy.FillFeaturesFrom(nullptr, &out));
  // The round trip is exact because both halves are already in the form Generate prints; a plain
  // "sil" would come back as "#sil#".
  EXPECT_TRUE(out.Compare(features)) << out.ToString() << " vs " << features.ToString();
  ManhattanTargetFeaturesFlexible nameless;
  EXPECT_FALSE(nameless.FillFromFeatures(nullptr, TreeMap()));
  // The earlier failed fill left the name empty, so the reverse direction refuses too.
  EXPECT_FALSE(nameless.FillFeaturesFrom(nullptr, &out));
  EXPECT_TRUE(log.Has("Model features do not contain a name"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
