// Template expansion and the feature lists of a sentence.
#include "crfpp_tts/feature_index.h"

#include <memory>
#include <string>

#include "crfpp_tts/crfpp_test_util.h"
#include "crfpp_tts/model.h"
#include "crfpp_tts/tagger.h"
#include "gtest/gtest.h"

namespace crfpp_tts {
namespace {

using testing_util::HandModel;
using testing_util::LoadModel;
using testing_util::WriteHandModel;

// Loads a small hand-made model and a three-token tagger for the tests below. Tags X and Y are 0
// and 1. A unigram feature has one weight per tag; "B" has four, one per tag pair with the left
// tag first, so its second weight, 0.25, belongs to X -> Y.
class FeatureIndexTest : public testing::Test {
 protected:
  void SetUp() override {
    HandModel hand;
    hand.tags = {"X", "Y"};
    hand.templates = {"U0:%x[0,0]", "U1:%x[0,1]", "Ubias", "B"};
    hand.xsize = 2;
    hand.weights = {{"U0:w0", {1.0, 0.0}}, {"U1:p2", {0.0, 0.5}}, {"B", {0.0, 0.25, 0.0, 0.0}}};
    ASSERT_TRUE(WriteHandModel(hand, &bytes_));
    model_ = LoadModel(bytes_);
    ASSERT_NE(model_, nullptr);
    // feature_index() is declared on ModelImpl, hence the cast; the model keeps ownership of the
    // index.
    index_ = static_cast<ModelImpl*>(model_.get())->feature_index();
    tagger_.reset(static_cast<TaggerImpl*>(model_->createTagger()));
    for (const char* row : {"w0 p0", "w1 p1", "w2 p2"}) ASSERT_TRUE(tagger_->add(row));
  }

  std::string bytes_;
  std::unique_ptr<Model> model_;
  FeatureIndex* index_ = nullptr;
  // Declared after model_ so that it is destroyed first: the tagger works with the index that the
  // model owns.
  std::unique_ptr<TaggerImpl> tagger_;
};

// Covers both sentence ends, several references in one template, text without any reference, and
// "-0", where the sign has no effect on row 0.
TEST_F(FeatureIndexTest, ReferencesExpandToColumnsAndBoundaryWords) {
  const struct {
    const char* templ;
    size_t pos;
    const char* expanded;
  } cases[] = {{"U:%x[0,0]", 1, "U:w1"},
               {"U:%x[-1,0]", 0, "U:_B-1"},
               {"U:%x[-8,1]", 0, "U:_B-8"},
               {"U:%x[2,0]", 2, "U:_B+2"},
               {"U:%x[1,1]", 2, "U:_B+1"},
               {"U:%x[8,0]", 2, "U:_B+8"},
               {"U:%x[-1,0]/%x[1,1]", 1, "U:w0/p2"},
               {"U%x[0,1]%x[0,0]", 0, "Up0w0"},
               {"bias", 1, "bias"},
               {"U:%x[-0,1]", 2, "U:p2"}};
  std::string out;
  for (const auto& c : cases) {
    ASSERT_TRUE(index_->applyRule(&out, c.templ, c.pos, *tagger_)) << c.templ;
    EXPECT_EQ(out, c.expanded) << c.templ;
  }
}

// The cases run at token 1 of a two-column sentence, so column 2 is already out of range. The long
// digit runs check that oversized numbers are refused and do not wrap round to a valid row or
// column.
TEST_F(FeatureIndexTest, MalformedTemplatesFail) {
  const char* const bad[] = {"U:%x[9,0]",   "U:%x[-9,0]", "U:%x[0,2]",  "U:%y[0,0]", "U:%x[0,0",
                             "U:%x[0;0]",   "U:%x0,0]",   "U:%x[,0]",   "U:%x[0,]",  "U:%",
                             "U:%x[99999999999999999999,0]", "U:%x[0,99999999999999999999]"};
  std::string out;
  for (const char* templ : bad) {
    EXPECT_FALSE(index_->applyRule(&out, templ, 1, *tagger_)) << templ;
  }
}

TEST_F(FeatureIndexTest, SentencesGetUnigramAndBigramLists) {
  ASSERT_TRUE(tagger_->parse());
  // Tag X at token 0 (U0:w0), Y at token 2 (U1:p2); the bias feature and
  // the other strings are unknown, so their lists hold what the model knows.
  EXPECT_EQ(tagger_->result(0), 0u);
  // The best total is 1.0 + 0.25 + 0.5 = 1.75, reached by both X X Y and X Y Y. Token 1 is a tie,
  // which is why only tokens 0 and 2 are checked.
  EXPECT_EQ(tagger_->result(2), 1u);
  EXPECT_DOUBLE_EQ(tagger_->node_cost(0, 0), 1.0);
  EXPECT_DOUBLE_EQ(tagger_->node_cost(1, 0), 0.0);
  EXPECT_DOUBLE_EQ(tagger_->node_cost(2, 1), 0.5);
  // Paths of token i > 0 carry the "B" feature: X -> Y is 0.25.
  EXPECT_DOUBLE_EQ(tagger_->left_path_cost(1, 1, 0), 0.25);
  // Y -> X is the third "B" weight, 0; together with the line above this tells the left tag from
  // the right one.
  EXPECT_DOUBLE_EQ(tagger_->left_path_cost(1, 0, 1), 0.0);
  size_t n = 0;
  // Of token 0's strings only "U0:w0" has weights; "U1:p0" and "Ubias" get no id.
  for (const int* f = tagger_->node_features(0, 0); *f != -1; ++f) ++n;
  EXPECT_EQ(n, 1u);
  EXPECT_NE(*tagger_->left_path_features(2, 0, 0), -1);
  // Left paths come in ascending left tag, right paths in ascending right
  // tag.
  std::unique_ptr<Tagger> other(model_->createTagger());
  ASSERT_TRUE(other->add("w0 p2"));
  ASSERT_TRUE(other->add("w0 p2"));
  ASSERT_TRUE(other->parse());
  // The same X -> Y transition is read from its left node here and from its right node on the next
  // line, so both must give 0.25.
  EXPECT_DOUBLE_EQ(other->right_path_cost(0, 0, 1), 0.25);
  EXPECT_DOUBLE_EQ(other->left_path_cost(1, 1, 0), 0.25);
}

// None of the rows contains "w0", and "B" has no weights, so every list is just the terminating
// -1. All costs are then 0, and the test fixes that such ties go to tag 0.
TEST(UnknownFeatureTest, UnknownFeaturesGiveEmptyListsAndTagZero) {
  HandModel hand;
  hand.tags = {"X", "Y"};
  hand.templates = {"U0:%x[0,0]", "U1:%x[0,1]", "B"};
  hand.xsize = 2;
  hand.weights = {{"U0:w0", {0.0, 1.0}}};
  std::string bytes;
  ASSERT_TRUE(WriteHandModel(hand, &bytes));
  std::unique_ptr<Model> model = LoadModel(bytes);
  ASSERT_NE(model, nullptr);
  std::unique_ptr<Tagger> tagger(model->createTagger());
  for (const char* row : {"q r", "s t", "u v"}) ASSERT_TRUE(tagger->add(row));
  ASSERT_TRUE(tagger->parse());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(tagger->result(i), 0u);
    EXPECT_EQ(*tagger->node_features(i, 1), -1);
    EXPECT_EQ(tagger->node_cost(i, 1), 0.0);
    // Token 0 has no left paths, so there is nothing to read for it.
    if (i > 0) {
      EXPECT_EQ(*tagger->left_path_features(i, 1, 0), -1);
      EXPECT_EQ(tagger->left_path_cost(i, 1, 0), 0.0);
    }
  }
}

// The "B" template is listed first but comes last in the text, and lines starting with neither "U"
// nor "B" are left out.
TEST(TemplateTextTest, UnigramsThenBigramsEachEndedByALineFeed) {
  HandModel hand;
  hand.tags = {"A", "B"};
  hand.templates = {"B", "U1", "# comment", "U2", "other"};
  hand.weights = {{"U1", {1.0, 0.0}}};
  std::string bytes;
  ASSERT_TRUE(WriteHandModel(hand, &bytes));
  std::unique_ptr<Model> model = LoadModel(bytes);
  ASSERT_NE(model, nullptr);
  EXPECT_STREQ(model->getTemplate(), "U1\nU2\nB\n");
  // A template that the model cannot expand fails the parse.
  HandModel broken;
  broken.tags = {"A", "B"};
  // Column 5 does not exist in this model. Loading still succeeds, because templates are expanded
  // only when a sentence is parsed.
  broken.templates = {"U:%x[0,5]"};
  broken.weights = {{"U:x", {1.0, 0.0}}};
  ASSERT_TRUE(WriteHandModel(broken, &bytes));
  model = LoadModel(bytes);
  ASSERT_NE(model, nullptr);
  std::unique_ptr<Tagger> tagger(model->createTagger());
  ASSERT_TRUE(tagger->add("x"));
  EXPECT_FALSE(tagger->parse());
  // Searched for as a substring, since CRF_CHECK puts the source position and the condition before
  // the message.
  EXPECT_NE(std::string(tagger->what()).find("format error: U:%x[0,5]"), std::string::npos)
      << tagger->what();
}

}  // namespace
}  // namespace crfpp_tts
