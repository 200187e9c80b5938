/*
 * Checks lookups, traces, pdf numbering and node order on small trees loaded from text. The
 * fixture loads the same two-state stream before each test, and tests that need another shape load
 * their own text through the same helper. Lookups are run with and without a query object and with
 * a trace, and all three must agree.
 */
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/decision_trees/fast_spec_query.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree_registry.h"
#include "speech/sonel/engine/hmm/decision_trees/tree_test_util.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using sonel::testing_util::ScopedSonelLog;

// State 0 asks two questions; state 1 is a single leaf.
constexpr char kStream[] =
    "QS C-a { \"*-a+*\" }\n"
    "QS R-b { \"*+b=*\",\"*+bb=*\" }\n"
    "{*}[2]\n{\n"
    "   0 C-a   -1   \"mcp_s2_3\"\n"
    "  -1 R-b   \"mcp_s2_1\"   \"mcp_s2_2\"\n"
    "}\n"
    "{*}[3]\n \"mcp_s3_7\"\n";

// A failed load stops a test in SetUp, so the bodies can use set_ without a null check. registry_
// is never loaded; it only serves as an argument of the lookups.
class RegularDecisionTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_ = files_.Load(kStream);
    ASSERT_NE(set_, nullptr);
  }

  testing_util::TextFiles files_;
  std::unique_ptr<RegularDecisionTreeSet> set_;
  RegularDecisionTreeRegistry registry_;
};

// The first child of a row is for no, the second for yes. For "x^y-o+bb=" C-a answers no and leads
// to node -1, where R-b answers yes through its second pattern, "*+bb=*", giving "mcp_s2_2" and
// pdf 2.
TEST_F(RegularDecisionTreeTest, FindPdfIdAndTrace) {
  struct Case {
    const char* name;
    unsigned short state;
    bool found;
    unsigned int pdf;
    std::vector<std::string> names;
    std::vector<bool> answers;
  } cases[] = {
      {"x^y-a+c=", 0, true, 3, {"C-a"}, {true}},
      {"x^y-o+bb=", 0, true, 2, {"C-a", "R-b"}, {false, true}},
      {"x^y-o+c=", 0, true, 1, {"C-a", "R-b"}, {false, false}},
      {"x^y-o+c=", 1, true, 7, {}, {}},
      {"x^y-o+c=", 2, false, 99, {}, {}},  // a state beyond the trees
  };
  // One matcher for every case: the answers it keeps belong to one name.
  FastSpecQuery_by_Ulbrim query(registry_.query_data());
  for (const Case& c : cases) {
    // 99 is no pdf of these trees, so the last case shows that a failed lookup leaves the output
    // as it was.
    unsigned int pdf = 99;
    EXPECT_EQ(set_->FindPdfId(registry_, c.name, c.state, pdf, nullptr), c.found) << c.name;
    EXPECT_EQ(pdf, c.pdf) << c.name;
    pdf = 99;
    EXPECT_EQ(set_->FindPdfId(registry_, c.name, c.state, pdf, &query), c.found) << c.name;
    EXPECT_EQ(pdf, c.pdf) << c.name;
    pdf = 99;
    // Old contents show that a successful trace replaces the vectors instead of appending; for the
    // single leaf both must end up empty.
    std::vector<std::string> names = {"stale"};
    std::vector<bool> answers = {true};
    EXPECT_EQ(set_->FindPdfIdAndTrace(registry_, c.name, c.state, &pdf, &names, &answers),
              c.found);
    EXPECT_EQ(pdf, c.pdf);
    if (c.found) {
      EXPECT_EQ(names, c.names) << c.name;
      EXPECT_EQ(answers, c.answers) << c.name;
    }
  }
}

// Leaves count as nodes: 2 questions and 3 leaves make 5.
TEST_F(RegularDecisionTreeTest, TreeShape) {
  const RegularDecisionTree& tree = *set_->trees()[0];
  EXPECT_EQ(tree.state_number(), 2);
  EXPECT_EQ(tree.num_nodes(), 5);
  EXPECT_EQ(tree.num_leafs(), 3);
  EXPECT_EQ(tree.tree_name(), "mcp");
  EXPECT_TRUE(tree.streams().empty());
  EXPECT_EQ(set_->trees()[1]->root_node()->leaf_name(), "mcp_s3_7");
}

// State 1 is a lone leaf, which CollectPdfs rejects, although the same tree is fine for lookups.
TEST_F(RegularDecisionTreeTest, CollectPdfsNeedsInternalNodesInEveryState) {
  ScopedSonelLog log;
  PdfMap pdfs;
  EXPECT_FALSE(set_->CollectPdfs(&pdfs));
  EXPECT_TRUE(log.Has("Failed to collect leafs for state 1"));
  EXPECT_EQ(pdfs.size(), 3u);  // state 0 stays collected
  EXPECT_EQ(pdfs[2], "mcp_s2_2");
}

TEST_F(RegularDecisionTreeTest, CollectPdfsNumbersTheStreamStateAfterState) {
  std::unique_ptr<RegularDecisionTreeSet> set = files_.Load(
      "QS q { \"*a*\" }\n"
      "{*}[2]\n 0 q \"s2_2\" \"s2_1\"\n"
      "{*}[3]\n 0 q \"s3_1\" \"s3_1b_1\"\n");  // equal indices: the first name stays
  ASSERT_NE(set, nullptr);
  PdfMap pdfs;
  ASSERT_TRUE(set->CollectPdfs(&pdfs));
  EXPECT_EQ(pdfs, (PdfMap{{1, "s2_1"}, {2, "s2_2"}, {2 + 1, "s3_1"}}));
}

// State 1 is shifted by 2, the number of leaves in state 0, not by its highest index, 3. So "s3_1"
// becomes 1 + 2 = 3 and meets "s2_3".
TEST_F(RegularDecisionTreeTest, CollectPdfsRefusesClashesBetweenStates) {
  std::unique_ptr<RegularDecisionTreeSet> set = files_.Load(
      "QS q { \"*a*\" }\n"
      "{*}[2]\n 0 q \"s2_3\" \"s2_2\"\n"
      "{*}[3]\n 0 q \"s3_1\" \"s3_5\"\n");
  ASSERT_NE(set, nullptr);
  ScopedSonelLog log;
  PdfMap pdfs;
  EXPECT_FALSE(set->CollectPdfs(&pdfs));
  EXPECT_TRUE(log.Has("PDF 3 already exits in the container!"));
}

// The root's first child is -3, so a plain depth-first walk would give 0, -3, -1, -2. The expected
// order runs from 0 downwards and holds no leaves.
TEST_F(RegularDecisionTreeTest, FlattenOrdersByNodeNumber) {
  std::unique_ptr<RegularDecisionTreeSet> set = files_.Load(
      "QS q { \"*a*\" }\n"
      "{*}[2]\n{\n"
      " 0 q -3 -1\n"
      "-1 q -2 \"s_1\"\n"
      "-3 q \"s_2\" \"s_3\"\n"
      "-2 q \"s_4\" \"s_5\"\n"
      "}\n");
  ASSERT_NE(set, nullptr);
  std::vector<RegularTreeNode*> nodes;
  FlattenTree(set->trees()[0]->root_node(), &nodes);
  std::vector<int> numbers;
  for (const RegularTreeNode* node : nodes) numbers.push_back(node->node_number());
  EXPECT_EQ(numbers, (std::vector<int>{0, -1, -2, -3}));
}

TEST(TreeStreamInfoTest, ListsStreams) {
  TreeStreamInfo info;
  // Commas without a number are a failure and leave the list empty.
  EXPECT_FALSE(info.MakeFromTree(",,"));
  EXPECT_TRUE(info.empty());
  ASSERT_TRUE(info.MakeFromTree("1,,2,,3"));
  EXPECT_EQ(info.ToString(), "1,2,3");
  EXPECT_TRUE(info.clusters_stream(2));
  EXPECT_FALSE(info.clusters_stream(4));
  // The range includes both ends and replaces the former list, so stream 1 is gone.
  ASSERT_TRUE(info.MakeFromEditor(2, 4));
  EXPECT_EQ(info.ToString(), "2,3,4");
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
