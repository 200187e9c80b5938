#include "crfpp_tts/tagger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "crfpp_tts/crfpp_test_util.h"
#include "gtest/gtest.h"

namespace crfpp_tts {
namespace {

using testing_util::ForEachSequence;
using testing_util::HandModel;
using testing_util::LoadModel;
using testing_util::OracleScore;
using testing_util::RandomHandModel;
using testing_util::WriteHandModel;

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  for (char c : text) words.push_back(std::string(1, c));
  return words;
}

void AddWords(Tagger* tagger, const std::vector<std::string>& words) {
  tagger->clear();
  for (const std::string& w : words) ASSERT_TRUE(tagger->add(w.c_str())) << tagger->what();
}

// The sentences of the search tests: every length from one to six, the
// words the model knows and one it does not ("d").
const char* const kSentences[] = {"a", "b", "ab", "ca", "abc", "cab", "aabb", "bcad", "abcab",
                                  "ddddd", "cbacba", "aaaaaa"};

struct Brute {
  double best = -1e300;
  double log_z = 0;
  std::vector<double> scores;  // every sequence's score
  std::vector<std::vector<double>> marginals;
};

Brute Enumerate(const HandModel& model, const std::vector<std::string>& words) {
  const size_t y = model.tags.size();
  Brute b;
  b.marginals.assign(words.size(), std::vector<double>(y, 0.0));
  std::vector<std::vector<size_t>> sequences;
  ForEachSequence(words.size(), y, [&](const std::vector<size_t>& tags) {
    const double s = OracleScore(model, words, tags);
    b.scores.push_back(s);
    sequences.push_back(tags);
    b.best = std::max(b.best, s);
  });
  double z = 0;
  for (double s : b.scores) z += std::exp(s - b.best);
  b.log_z = b.best + std::log(z);
  for (size_t k = 0; k < sequences.size(); ++k) {
    const double p = std::exp(b.scores[k] - b.log_z);
    for (size_t i = 0; i < words.size(); ++i) b.marginals[i][sequences[k][i]] += p;
  }
  return b;
}

class TaggerSearchTest : public testing::TestWithParam<size_t> {};

// Viterbi finds a sequence of the best score (with the search's own tie
// rule checked separately); z, the marginals and the n-best order agree
// with enumerating every tag sequence.
TEST_P(TaggerSearchTest, AgreesWithEnumeration) {
  const size_t y = GetParam();
  const HandModel hand = RandomHandModel(y, 17 + y);
  std::string bytes;
  ASSERT_TRUE(WriteHandModel(hand, &bytes));
  std::unique_ptr<Model> model = LoadModel(bytes);
  ASSERT_NE(model, nullptr);
  std::unique_ptr<Tagger> viterbi(model->createTagger());
  std::unique_ptr<Tagger> nbest(model->createTagger());
  nbest->set_nbest(1);
  for (const char* sentence : kSentences) {
    SCOPED_TRACE(sentence);
    const std::vector<std::string> words = Words(sentence);
    const Brute brute = Enumerate(hand, words);

    AddWords(viterbi.get(), words);
    ASSERT_TRUE(viterbi->parse()) << viterbi->what();
    ASSERT_EQ(viterbi->size(), words.size());
    std::vector<size_t> result;
    for (size_t i = 0; i < words.size(); ++i) result.push_back(viterbi->result(i));
    EXPECT_NEAR(OracleScore(hand, words, result), brute.best, 1e-9);

    AddWords(nbest.get(), words);
    ASSERT_TRUE(nbest->parse());
    EXPECT_NEAR(nbest->log_z(), brute.log_z, 1e-9);
    for (size_t i = 0; i < words.size(); ++i) {
      double sum = 0;
      for (size_t j = 0; j < y; ++j) {
        EXPECT_NEAR(nbest->marginal(i, j), brute.marginals[i][j], 1e-9);
        sum += nbest->marginal(i, j);
      }
      EXPECT_NEAR(sum, 1.0, 1e-9);
    }
    // n-best: the first is the Viterbi sequence; probabilities never rise;
    // the k-th score is the k-th best of all sequences.
    std::vector<double> sorted = brute.scores;
    std::sort(sorted.rbegin(), sorted.rend());
    const size_t count = std::min<size_t>(sorted.size(), 12);
    double last = 2.0;
    for (size_t k = 0; k < count; ++k) {
      ASSERT_TRUE(nbest->next()) << k;
      std::vector<size_t> tags;
      for (size_t i = 0; i < words.size(); ++i) tags.push_back(nbest->result(i));
      if (k == 0) {
        EXPECT_EQ(tags, result);
      }
      const double p = nbest->sequence_prob();
      EXPECT_LE(p, last + 1e-12);
      last = p;
      EXPECT_NEAR(OracleScore(hand, words, tags), sorted[k], 1e-9) << k;
      EXPECT_NEAR(p, std::exp(sorted[k] - brute.log_z), 1e-9);
    }
    if (count == sorted.size()) {
      EXPECT_FALSE(nbest->next());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TagCounts, TaggerSearchTest, testing::Values(2, 3));

// Taggers of one model decode at the same time, each as it would alone.
TEST(TaggerTest, TaggersShareAModelAcrossThreads) {
  const HandModel hand = RandomHandModel(3, 23);
  std::string bytes;
  ASSERT_TRUE(WriteHandModel(hand, &bytes));
  std::unique_ptr<Model> model = LoadModel(bytes);
  ASSERT_NE(model, nullptr);
  auto tag_all = [&](std::string* out) {
    std::unique_ptr<Tagger> tagger(model->createTagger());
    for (int round = 0; round < 20; ++round) {
      for (const char* sentence : kSentences) {
        tagger->clear();
        for (const char* c = sentence; *c; ++c) tagger->add(std::string(1, *c).c_str());
        if (!tagger->parse()) return;
        for (size_t i = 0; i < tagger->size(); ++i) out->push_back('0' + tagger->result(i));
      }
    }
  };
  std::string alone;
  tag_all(&alone);
  std::vector<std::string> outputs(4);
  std::vector<std::thread> threads;
  for (std::string& out : outputs) threads.emplace_back(tag_all, &out);
  for (std::thread& t : threads) t.join();
  for (const std::string& out : outputs) EXPECT_EQ(out, alone);
}

// A model where only the named features have weights: ties everywhere else.
std::unique_ptr<Model> TieModel(const std::map<std::string, std::vector<double>>& weights,
                                std::string* bytes) {
  HandModel hand;
  hand.tags = {"A", "B", "C"};
  hand.templates = {"U0:%x[0,0]", "B"};
  hand.weights = weights;
  EXPECT_TRUE(WriteHandModel(hand, bytes));
  return LoadModel(*bytes);
}

TEST(TaggerTest, TiesGoToTheLowestTag) {
  std::string bytes;
  // "a" ties B and C; "b" ties all three; transitions are flat.
  std::unique_ptr<Model> model =
      TieModel({{"U0:a", {0.0, 1.0, 1.0}}, {"U0:b", {0.5, 0.5, 0.5}}}, &bytes);
  ASSERT_NE(model, nullptr);
  std::unique_ptr<Tagger> tagger(model->createTagger());
  const struct {
    const char* words;
    const char* tags;
  } cases[] = {{"a", "B"}, {"b", "A"}, {"ab", "BA"}, {"ba", "AB"}, {"x", "A"}, {"xx", "AA"}};
  for (const auto& c : cases) {
    AddWords(tagger.get(), Words(c.words));
    ASSERT_TRUE(tagger->parse());
    std::string tags;
    for (size_t i = 0; i < tagger->size(); ++i) tags += tagger->tag_label(i);
    EXPECT_EQ(tags, c.tags) << c.words;
  }
  // One token: every node's best score is its own cost.
  AddWords(tagger.get(), Words("a"));
  ASSERT_TRUE(tagger->parse());
  for (size_t j = 0; j < 3; ++j) EXPECT_EQ(tagger->viterbi_score(0, j), tagger->node_cost(0, j));
}

TEST(TaggerTest, RowsSplitAtTabsAndSpaces) {
  HandModel hand;
  hand.tags = {"A", "B"};
  hand.templates = {"U0:%x[0,0]/%x[0,1]"};
  hand.xsize = 2;
  hand.weights = {{"U0:a/b", {0.0, 1.0}}};
  std::string bytes;
  ASSERT_TRUE(WriteHandModel(hand, &bytes));
  std::unique_ptr<Model> model = LoadModel(bytes);
  ASSERT_NE(model, nullptr);
  std::unique_ptr<Tagger> tagger(model->createTagger());
  EXPECT_EQ(tagger->xsize(), 2u);
  ASSERT_TRUE(tagger->add("a b\tc"));
  ASSERT_TRUE(tagger->add("a\t\tb"));
  EXPECT_EQ(std::string(tagger->column(0, 2)), "c");
  EXPECT_EQ(std::string(tagger->column(1, 1)), "b");
  // Too few columns: refused, the sentence unchanged.
  EXPECT_FALSE(tagger->add("lonely"));
  EXPECT_NE(std::string(tagger->what()).find("# x is small: size=1 xsize=2"), std::string::npos)
      << tagger->what();
  EXPECT_EQ(tagger->size(), 2u);
  // Rows and columns longer than a pool chunk are refused.
  const std::string long_word(9000, 'w');
  EXPECT_FALSE(tagger->add((long_word + "\tb").c_str()));
  EXPECT_NE(std::string(tagger->what()).find("row too long"), std::string::npos);
  const char* columns[] = {long_word.c_str(), "b"};
  EXPECT_FALSE(tagger->add(2, columns));
  EXPECT_NE(std::string(tagger->what()).find("column too long"), std::string::npos);
  const std::string edge(8191, 'w');
  const char* too_long[] = {edge.c_str(), "b"};
  EXPECT_FALSE(tagger->add(2, too_long));
  EXPECT_FALSE(tagger->add(edge.c_str()));
  const std::string fits(8190, 'w');
  const char* fitting[] = {fits.c_str(), "b"};
  EXPECT_TRUE(tagger->add(2, fitting));
  EXPECT_EQ(tagger->size(), 3u);
  ASSERT_TRUE(tagger->parse());
  EXPECT_STREQ(tagger->tag_label(0), "B");
  EXPECT_STREQ(tagger->tag_label(1), "B");
  EXPECT_STREQ(tagger->tag_label(2), "A");
}

TEST(TaggerTest, EmptySentencesCostFactorsAndPenalties) {
  const HandModel hand = RandomHandModel(2, 5);
  std::string bytes;
  ASSERT_TRUE(WriteHandModel(hand, &bytes));
  std::unique_ptr<Model> model = LoadModel(bytes);
  ASSERT_NE(model, nullptr);
  std::unique_ptr<Tagger> tagger(model->createTagger());
  EXPECT_TRUE(tagger->parse());
  EXPECT_EQ(tagger->size(), 0u);
  EXPECT_TRUE(tagger->empty());
  EXPECT_EQ(tagger->cost_factor(), 1.0f);
  tagger->set_cost_factor(0);
  tagger->set_cost_factor(-2);
  EXPECT_EQ(tagger->cost_factor(), 1.0f);
  TaggerImpl bare;
  EXPECT_EQ(bare.cost_factor(), 0.0f);
  EXPECT_FALSE(bare.add("a"));

  // A penalty set on a short sentence, then a longer sentence that sets
  // one beyond the first's length: both apply, nothing is read past the
  // table.
  AddWords(tagger.get(), Words("ab"));
  EXPECT_EQ(tagger->penalty(0, 0), 0.0);
  tagger->set_penalty(1, 0, 50.0);
  ASSERT_TRUE(tagger->parse());
  EXPECT_EQ(tagger->result(1), 0u);
  AddWords(tagger.get(), Words("abcab"));
  tagger->set_penalty(4, 1, 50.0);
  tagger->set_penalty(9, 1, 50.0);  // outside the sentence: ignored
  ASSERT_TRUE(tagger->parse());
  EXPECT_EQ(tagger->result(1), 0u);
  EXPECT_EQ(tagger->result(4), 1u);
  EXPECT_EQ(tagger->penalty(4, 1), 50.0);
  EXPECT_EQ(tagger->penalty(9, 1), 0.0);
  // Without penalties the node costs are the plain sums.
  const std::vector<std::string> words = Words("abcab");
  std::unique_ptr<Tagger> plain(model->createTagger());
  AddWords(plain.get(), words);
  ASSERT_TRUE(plain->parse());
  EXPECT_NEAR(tagger->node_cost(4, 1), plain->node_cost(4, 1) + 50.0, 1e-12);
}

TEST(TaggerTest, TextInterfaceFormatsSentences) {
  std::string bytes;
  std::unique_ptr<Model> model = TieModel({{"U0:a", {0.0, 1.0, 0.5}}}, &bytes);
  ASSERT_NE(model, nullptr);
  std::unique_ptr<Tagger> tagger(model->createTagger());
  const char* out = tagger->parse("a\nx\n");
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out, "a\tB\nx\tA\n\n");
  // A line starting with a tab ends the sentence.
  EXPECT_STREQ(tagger->parse("a\n\tb\nx\n"), "a\tB\n\n");
  // The buffer forms need one byte more than the text and its terminator.
  char buffer[16];
  const size_t text = std::strlen("a\tB\n\n");
  EXPECT_EQ(tagger->parse("a", 1, buffer, text + 1), nullptr);
  EXPECT_STREQ(tagger->parse("a", 1, buffer, text + 2), "a\tB\n\n");
  EXPECT_EQ(tagger->toString(buffer, text + 1), nullptr);
  EXPECT_STREQ(tagger->toString(buffer, text + 2), "a\tB\n\n");
  EXPECT_EQ(tagger->parse("", 0, buffer, sizeof(buffer)), nullptr);

  // Verbosity 1 and 2 print probabilities and marginals.
  tagger->set_vlevel(2);
  out = tagger->parse("a\n");
  ASSERT_NE(out, nullptr);
  const double e0 = std::exp(0.0), e1 = std::exp(1.0), e5 = std::exp(0.5);
  const double z = e0 + e1 + e5;
  char expected[256];
  snprintf(expected, sizeof(expected), "# %f\na\tB/%f\tA/%f\tB/%f\tC/%f\n\n", e1 / z, e1 / z,
           e0 / z, e1 / z, e5 / z);
  EXPECT_STREQ(out, expected);

  // n-best 4 over three sequences: three blocks, numbered from 0.
  tagger->set_vlevel(0);
  tagger->set_nbest(4);
  out = tagger->parse("a\n");
  ASSERT_NE(out, nullptr);
  snprintf(expected, sizeof(expected), "# 0 %f\na\tB\n\n# 1 %f\na\tC\n\n# 2 %f\na\tA\n\n",
           e1 / z, e5 / z, e0 / z);
  EXPECT_STREQ(out, expected);
}

// Learning mode: the gradient of the sentence's negative log-likelihood
// matches a numerical one, and the perceptron update is the difference of
// the reference's and the result's feature counts.
TEST(TaggerTest, GradientMatchesFiniteDifferences) {
  file::ScratchDir dir;
  EncoderFeatureIndex index;
  ASSERT_TRUE(index.open(dir.Write("t", "U0:%x[0,0]\nU1:%x[-1,0]\nB\n").c_str(),
                         dir.Write("d", "a A\nb B\nc C\n").c_str()))
      << index.what();
  Allocator allocator;
  TaggerImpl tagger;
  tagger.open(&index, &allocator);
  for (const char* row : {"a A", "b B", "c A", "a C"}) ASSERT_TRUE(tagger.add(row)) << tagger.what();
  ASSERT_TRUE(tagger.shrink());
  const size_t n = index.size();
  ASSERT_GT(n, 0u);
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> alpha(n);
  for (double& w : alpha) w = u(rng);
  index.set_alpha(alpha.data());
  std::vector<double> grad(n, 0.0);
  const double f = tagger.gradient(grad.data());
  const double h = 1e-6;
  for (size_t k = 0; k < n; ++k) {
    std::vector<double> scratch(n, 0.0);
    const double saved = alpha[k];
    alpha[k] = saved + h;
    const double up = tagger.gradient(scratch.data());
    alpha[k] = saved - h;
    const double down = tagger.gradient(scratch.data());
    alpha[k] = saved;
    EXPECT_NEAR(grad[k], (up - down) / (2 * h), 1e-6) << k;
  }
  EXPECT_GT(f, 0.0);

  // Perceptron: a zero model tags A everywhere (3 errors of 4 ... the
  // reference is A B A C).
  std::vector<double> zero(n, 0.0);
  index.set_alpha(zero.data());
  std::vector<double> update(n, 0.0);
  tagger.collins(update.data());
  EXPECT_EQ(tagger.eval(), 2u);
  double total = 0;
  for (double d : update) total += d;
  EXPECT_EQ(total, 0.0);  // as many +1 as -1
  index.set_alpha(update.data());
  std::vector<double> again(n, 0.0);
  tagger.collins(again.data());
  EXPECT_LT(tagger.eval(), 2u);
}

}  // namespace
}  // namespace crfpp_tts
