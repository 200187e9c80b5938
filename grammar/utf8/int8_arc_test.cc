/*
 * Pins down the weight's saturating product and the arc's four-byte layout, then checks that a
 * VectorFst over this arc starts its states as non-final.
 */
#include "grammar/utf8/int8_arc.h"

#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace {

TEST(Int8WeightTest, TimesSaturatesAndAbsorbsMinus128) {
  struct Case {
    int a, b, product;
  };
  const std::vector<Case> cases = {
      {0, 5, 5},       {0, -7, -7},      {100, 100, 127}, {-100, -100, -128},
      {-128, 5, -128}, {5, -128, -128},  {127, 0, 127},   {60, -20, 40},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Times(Int8Weight(c.a), Int8Weight(c.b)).Value(), c.product) << c.a << " * " << c.b;
  }
  // The counter is an int because an int8_t could not pass 127 to end the loop.
  for (int x = -128; x <= 127; ++x) {
    EXPECT_EQ(Times(Int8Weight::One(), Int8Weight(x)), Int8Weight(x));
  }
}

TEST(Int8ArcTest, TypeIsOneStringAndNewStatesAreNotFinal) {
  EXPECT_EQ(Int8Arc::Type(), "int8");
  // Compares addresses, not contents.
  EXPECT_EQ(&Int8Arc::Type(), &Int8Arc::Type());
  EXPECT_EQ(sizeof(Int8Arc), 4u);
  nlp_fst::VectorFst<Int8Arc> fst;
  const auto s = fst.AddState();
  // 127 is Zero, which marks a state as not final.
  EXPECT_EQ(fst.Final(s).Value(), 127);
  fst.SetFinal(s, Int8Weight::One());
  EXPECT_NE(fst.Final(s), Int8Weight::Zero());
  EXPECT_EQ(fst.Properties(nlp_fst::kUnweighted, true), nlp_fst::kUnweighted);
}

}  // namespace
}  // namespace speech
