// Pairs of one sentence from specification columns and a hand-made
// teacher: pauses without a specification are left out, durations add up
// to the acoustic frames, each frame gets its teacher frame and its extra
// inputs, and doctored phone sequences fail.
#include "tools/lstm_teacher_data/teacher_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace lstm_teacher_data {
namespace {

// pau a b pau c pau, lasting 3 2 4 2 3 1 frames; frame t's values are t
// and -t.
TeacherUtterance Teacher() {
  TeacherUtterance t;
  t.models = {"x^x-pau+a=b@x", "x^pau-a+b=pau@1", "pau^a-b+pau=c@1",
              "a^b-pau+c=pau@x", "b^pau-c+pau=x@1", "pau^c-pau+x=x@x"};
  t.frames_per_model = {3, 2, 4, 2, 3, 1};
  t.frames.resize(2, 15);
  for (int f = 0; f < 15; ++f) {
    t.frames(0, f) = static_cast<float>(f);
    t.frames(1, f) = -static_cast<float>(f);
  }
  return t;
}

TEST(TeacherPairsTest, CentrePhones) {
  EXPECT_EQ(CentrePhone("x^x-pau+dh=ax@x_x/A:0"), "pau");
  EXPECT_EQ(CentrePhone("pau^dh-ax+ow=l@2_1"), "ax");
  EXPECT_EQ(CentrePhone("aa"), "aa");
}

TEST(TeacherPairsTest, PausesWithoutSpecificationsAreLeftOut) {
  const TeacherUtterance teacher = Teacher();
  struct Case {
    const char* what;
    std::vector<std::string> phones;
    std::vector<int> first_frames;  // the teacher frame each specification starts at
    std::vector<int> lengths;
  } cases[] = {
      {"no pause specified", {"a", "b", "c"}, {3, 5, 11}, {2, 4, 3}},
      {"the leading pause specified as sil", {"sil", "a", "b", "c"}, {0, 3, 5, 11}, {3, 2, 4, 3}},
      {"every pause specified", {"pau", "a", "b", "pau", "c", "pau"}, {0, 3, 5, 9, 11, 14},
       {3, 2, 4, 2, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int specs = static_cast<int>(c.phones.size());
    Eigen::MatrixXf columns(2, specs);
    for (int s = 0; s < specs; ++s) columns.col(s) << 10.0f * s, 1.0f;
    SentencePairs pairs;
    std::string error;
    ASSERT_TRUE(MakePairs(columns, c.phones, teacher, 3, &pairs, &error)) << error;
    int frames = 0;
    for (int l : c.lengths) frames += l;
    ASSERT_EQ(pairs.acoustics.input.cols(), frames);
    ASSERT_EQ(pairs.acoustics.input.rows(), 2 + 4);  // the column, 3 code values, duration
    ASSERT_EQ(pairs.durations.input, columns);
    double seconds = 0;
    for (int s = 0; s < specs; ++s) seconds += pairs.durations.target(0, s);
    EXPECT_NEAR(seconds * 200, frames, 1e-4);
    int at = 0;
    for (int s = 0; s < specs; ++s) {
      EXPECT_FLOAT_EQ(pairs.durations.target(0, s), 0.005f * c.lengths[s]);
      for (int k = 0; k < c.lengths[s]; ++k, ++at) {
        EXPECT_EQ(pairs.acoustics.target(0, at), c.first_frames[s] + k);
        EXPECT_EQ(pairs.acoustics.target(1, at), -(c.first_frames[s] + k));
        EXPECT_EQ(pairs.acoustics.input(0, at), 10.0f * s);
        // The duration input: the logistic of the seconds.
        EXPECT_FLOAT_EQ(pairs.acoustics.input(5, at),
                        1.0f / (1.0f + std::exp(-0.005f * c.lengths[s])));
      }
    }
  }
}

TEST(TeacherPairsTest, DoctoredSequencesFail) {
  const TeacherUtterance teacher = Teacher();
  const std::vector<std::vector<std::string>> doctored = {
      {"a", "c", "b"},       // swapped
      {"a", "b"},            // the teacher's c has no specification
      {"a", "b", "c", "d"},  // a specification beyond the teacher's end
      {"a", "x", "c"},       // another phone
  };
  for (const auto& phones : doctored) {
    Eigen::MatrixXf columns = Eigen::MatrixXf::Zero(2, static_cast<int>(phones.size()));
    SentencePairs pairs;
    std::string error;
    EXPECT_FALSE(MakePairs(columns, phones, teacher, 3, &pairs, &error)) << phones.size();
    EXPECT_FALSE(error.empty());
  }
  // Columns of another count than the phones.
  SentencePairs pairs;
  std::string error;
  EXPECT_FALSE(MakePairs(Eigen::MatrixXf::Zero(2, 2), {"a", "b", "c"}, teacher, 3, &pairs, &error));
}

}  // namespace
}  // namespace lstm_teacher_data
