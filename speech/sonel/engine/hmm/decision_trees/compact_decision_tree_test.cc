/*
 * Compares compact decision trees with the regular trees they are compiled from, using small tree
 * texts written in the test. CompactRegistryTest compiles a registry of two streams, saves it and
 * reloads the bytes, intact or altered, so it covers the whole path from text to lookup.
 * CompactTreeTest skips the saving and compiles questions and a single tree directly, which lets
 * tests look at node values and at the questions asked. The remaining tests cover inputs that
 * compiling must refuse and the exact stored bytes of questions.
 */
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree_checker.h"
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree_registry.h"
#include "speech/sonel/engine/hmm/decision_trees/tree_test_util.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using sonel::testing_util::kAllKinds;
using sonel::testing_util::KindName;
using sonel::testing_util::ReadKind;
using sonel::testing_util::ScopedSonelLog;
using sonel::testing_util::StoredFile;

// Two streams whose questions test contained text; "shared" is defined the
// same way in both, "split" differently.
constexpr char kTrees[] =
    "<TREES>\n"
    "<mcp>\n"
    "QS C-a { \"*-a+*\",\"*-e+*\" }\n"
    "QS L-b { \"*^b-*\" }\n"
    "QS shared { \"*/J:1+*\" }\n"
    "QS split { \"*=x*\" }\n"
    "{*}[2]\n{\n"
    "   0 C-a   -1   \"mcp_s2_1\"\n"
    "  -1 L-b   -2   \"mcp_s2_2\"\n"
    "  -2 split \"mcp_s2_3\" \"mcp_s2_4\"\n"
    "}\n"
    "{*}[3]\n 0 shared \"mcp_s3_2\" \"mcp_s3_1\"\n"
    "{*}[4]\n \"mcp_s4_9\"\n"
    "</mcp>\n"
    "<lf0>\n"
    "QS shared { \"*/J:1+*\" }\n"
    "QS split { \"*=y*\",\"*=z*\" }\n"
    "{*}[2]\n{\n"
    "   0 split  -1   \"lf0_s2_1\"\n"
    "  -1 shared \"lf0_s2_3\"  \"lf0_s2_2\"\n"
    "}\n"
    "</lf0>\n"
    "</TREES>\n";

// The tree lines above give the branch for no before the branch for yes, and a leaf's pdf is the
// number after its last underscore: 0 C-a -1 "mcp_s2_1" goes to node -1 on no and gives pdf 1 on
// yes.
const std::vector<ModelType> kTypes = {kModelMcp, kModelLf0};

std::unique_ptr<RegularDecisionTreeRegistry> LoadRegular(testing_util::TextFiles* files,
                                                         const std::string& text,
                                                         const std::vector<ModelType>& types) {
  auto registry = std::make_unique<RegularDecisionTreeRegistry>();
  std::unique_ptr<tts::FileResource> file = files->Open(text);
  if (!registry->Load(file.get(), types)) registry.reset();
  return registry;
}

std::vector<std::string> Labels(int count) {
  // Some pieces contain the text of a question and others, such as -o+ or /J:2+, come close
  // without matching, so the labels reach both branches. The remainder by 11 below must equal the
  // number of entries here.
  const char* pieces[] = {"x", "^b-", "-a+", "-e+", "-o+", "/J:1+", "/J:2+", "=x", "=y", "=z", "^c-"};
  std::mt19937 random(99);
  std::vector<std::string> labels;
  for (int i = 0; i < count; ++i) {
    std::string label;
    for (int n = 1 + random() % 6; n > 0; --n) label += pieces[random() % 11];
    labels.push_back(label);
  }
  return labels;
}

class CompactRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs anew for each test, so bytes that one test changes in stored_ do not reach another. The
    // assertions stop the setup before a null registry is dereferenced.
    regular_ = LoadRegular(&files_, kTrees, kTypes);
    ASSERT_NE(regular_, nullptr);
    ASSERT_TRUE(compiled_.Compile(*regular_));
    ASSERT_TRUE(stored_.Write(
        [&](tts::FileResource* file) { return compiled_.Save(file, kTypes); }));
  }

  testing_util::TextFiles files_;
  std::unique_ptr<RegularDecisionTreeRegistry> regular_;
  CompactDecisionTreeRegistry compiled_;
  StoredFile stored_;
};

TEST_F(CompactRegistryTest, AnswersAsTheRegularTreesInMemoryAndMapped) {
  const std::vector<std::string> labels = Labels(400);
  for (ReadKind kind : kAllKinds) {
    std::unique_ptr<tts::FileResource> file = stored_.Open(kind);
    CompactDecisionTreeRegistry compact;
    ASSERT_TRUE(compact.Load(file.get(), {})) << KindName(kind);
    ASSERT_EQ(compact.size(), 2u);
    for (const std::string& label : labels) {
      // One query serves every stream and state of a label; it is built on this registry's query
      // data and initialized with the label before the first lookup.
      FastSpecQuery_by_Ulbrim query(compact.query_data());
      ASSERT_TRUE(query.Initialize(label));
      for (ModelType type : kTypes) {
        const RegularDecisionTreeSet& regular = *regular_->Find(type);
        const CompactDecisionTreeSet& set = *compact.Find(type);
        ASSERT_EQ(set.size(), regular.trees().size());
        for (unsigned short state = 0; state < set.size(); ++state) {
          unsigned int expected = 0;
          // With the label x=x, state 0 of mcp answers no to C-a, no to L-b and yes to split,
          // which gives pdf 4; lf0 has its own split, answers no to it and to shared, and gives
          // pdf 3.
          ASSERT_TRUE(regular.FindPdfId(*regular_, label, state, expected, nullptr));
          unsigned short pdf = 0;
          ASSERT_TRUE(set.FindPdfId(compact, label, state, pdf, &query));
          EXPECT_EQ(pdf, expected) << KindName(kind) << " " << label << " state " << state;
        }
      }
    }
  }
}

TEST_F(CompactRegistryTest, SaveAndLoadReproduceTheEncoding) {
  const std::string bytes = stored_.Bytes();
  const uint32_t size = compiled_.EstimateBufferSize();
  // The size word plus the encoding, rounded up to a multiple of 4: a size of 10 would give (4 +
  // 10 + 3) / 4 * 4 = 16.
  EXPECT_EQ(bytes.size(), (4 + size + 3) / 4 * 4);
  uint32_t stored_size = 0;
  memcpy(&stored_size, bytes.data(), 4);
  EXPECT_EQ(stored_size, size);

  // Both files are opened before the registries are declared and so outlive them, as the mapped
  // one must: a reads it in place while b holds a copy.
  std::unique_ptr<tts::FileResource> mapped = stored_.Open(ReadKind::kMapped);
  std::unique_ptr<tts::FileResource> plain = stored_.Open(ReadKind::kPlain);
  CompactDecisionTreeRegistry a, b;
  ASSERT_TRUE(a.Load(mapped.get(), {}));
  ASSERT_TRUE(b.Load(plain.get(), {}));
  EXPECT_TRUE(a.Equal(b));
  EXPECT_EQ(a.EstimateBufferSize(), size);
  StoredFile again;
  ASSERT_TRUE(again.Write([&](tts::FileResource* file) { return b.Save(file, {}); }));
  EXPECT_EQ(again.Bytes(), bytes);
  EXPECT_EQ(plain->Tell(), static_cast<int64_t>(bytes.size()));  // padding passed over
}

TEST_F(CompactRegistryTest, QuestionsOfOneDefinitionShareANumber) {
  const CompactQuestionRegistry& questions = compiled_.questions();
  // C-a, L-b, shared, split (mcp), split (lf0): "shared" once.
  EXPECT_EQ(questions.num_questions(), 5);
  // The two streams hold six definitions, and shared in lf0 repeats one, so it adds neither a
  // question nor a string. Strings are stored with their stars and keep their order inside a
  // question: C-a is numbered last in mcp, but *-a+* still comes before *-e+*.
  std::vector<std::string> strings;
  for (int i = 0; i < questions.num_strings(); ++i) strings.push_back(questions.storage().string(i));
  // Numbered from the most recently added question of each stream.
  EXPECT_EQ(strings, (std::vector<std::string>{"*=x*", "*/J:1+*", "*^b-*", "*-a+*", "*-e+*",
                                               "*=y*", "*=z*"}));
}

TEST_F(CompactRegistryTest, LoadFromAPath) {
  // The StoredFile's path is private; write the bytes to a file of our own.
  file::ScratchDir dir;
  const std::string path = dir.Write("trees", stored_.Bytes());
  CompactDecisionTreeRegistry compact;
  EXPECT_TRUE(compact.Load(path));
  ScopedSonelLog log;
  EXPECT_FALSE(compact.Load(dir.Path("missing")));
  EXPECT_TRUE(log.Has("Failed to open \""));
}

TEST_F(CompactRegistryTest, CorruptEncodingsAreRefused) {
  const std::string bytes = stored_.Bytes();
  auto load = [](tts::FileResource* file) {
    CompactDecisionTreeRegistry compact;
    return compact.Load(file, {});
  };
  sonel::testing_util::ExpectEveryTruncationFails(&stored_, load, "compact trees");

  // Offsets inside the encoding: the first question's first string index
  // and the first tree's first node value.
  const CompactQuestionRegistry& questions = compiled_.questions();
  // Walks the stored form: 4 bytes of size word, 2 of string count, one size byte per string, then
  // the strings. The 7 strings here take 34 bytes with their stars, so they end at 4 + 2 + 7 + 34
  // = 47, and the first index is at 47 + 2 + 5 = 54.
  size_t strings_end = 4 + 2 + questions.num_strings();
  for (int i = 0; i < questions.num_strings(); ++i) strings_end += questions.sizes()[i];
  const size_t first_index = strings_end + 2 + questions.num_questions();
  size_t questions_end = first_index;
  for (uint16_t q = 0; q < questions.num_questions(); ++q) {
    questions_end += 2 * questions.question(q).size;
  }
  const CompactDecisionTree& tree = compiled_.Find(kModelMcp)->tree(0);
  // The questions hold 7 indices and end at 54 + 14 = 68; then come 1 byte of stream count and 3
  // of stream header. Node values are the last part of a stored tree, 2 bytes per node, so taking
  // them off its size leads to node 0. This relies on mcp being the first stream stored.
  const size_t first_value = questions_end + 1 + 3 + tree.EstimateBufferSize() - 2 * tree.num_nodes();

  // Each case overwrites 2 bytes. At offset 2 that is the upper half of the little-endian size
  // word, which makes the size at least 0x7fff0000; at offset 0 the lower half turns into 8. The
  // value 0x7000 is 28672, far above the 7 strings and 5 questions there are.
  struct Case {
    const char* what;
    size_t offset;
    uint16_t value;
    const char* message;
  } cases[] = {
      {"encoding size too small", 0, 8, "Integrity check failed"},
      {"encoding size beyond the file", 2, 0x7fff, "exceeds the bytes left"},
      {"string index", first_index, 0x7000, "refers to missing string"},
      {"question number", first_value, 0x7000, "asks missing question"},
      {"leaf pdf", first_value + 2, 0, "has invalid PDF 0"},  // node 1 is a leaf
  };
  for (const Case& c : cases) {
    std::string corrupt = bytes;
    memcpy(&corrupt[c.offset], &c.value, 2);
    stored_.SetBytes(corrupt);
    for (ReadKind kind : kAllKinds) {
      ScopedSonelLog log;
      std::unique_ptr<tts::FileResource> file = stored_.Open(kind);
      EXPECT_FALSE(load(file.get())) << c.what << " " << KindName(kind);
      // A copied encoding holds only the bytes its size word names, so a
      // size too small fails before the integrity check.
      if (kind != ReadKind::kPlain || c.offset != 0) {
        EXPECT_TRUE(log.Has(c.message)) << c.what << " " << KindName(kind) << "\n" << log.Text();
      }
    }
  }
  stored_.SetBytes(bytes);
}

TEST_F(CompactRegistryTest, ChangedBytesNeverReadOutsideTheEncoding) {
  // A changed byte may still give a valid encoding; then every lookup must
  // end, and (under the sanitizers) read nothing outside the data.
  const std::string bytes = stored_.Bytes();
  const std::vector<std::string> labels = Labels(20);
  std::mt19937 random(5);
  ScopedSonelLog log;
  for (int round = 0; round < 400; ++round) {
    std::string changed = bytes;
    // The new byte can equal the old one, so a round may also load an unchanged encoding.
    changed[random() % changed.size()] = static_cast<char>(random());
    stored_.SetBytes(changed);
    std::unique_ptr<tts::FileResource> file = stored_.Open(ReadKind::kMemory);
    CompactDecisionTreeRegistry compact;
    if (!compact.Load(file.get(), {})) continue;
    for (const std::string& label : labels) {
      FastSpecQuery_by_Ulbrim query(compact.query_data());
      ASSERT_TRUE(query.Initialize(label));
      // Loops over what was loaded instead of kTypes, since the changed byte may be a model type
      // or a count.
      for (const auto& stream : compact) {
        for (unsigned short state = 0; state < stream.second->size(); ++state) {
          unsigned short pdf = 0;
          if (stream.second->FindPdfId(compact, label, state, pdf, &query)) {
            // A changed leaf value must either fail the load or stay in the range that compiling
            // accepts, 1 to 65533.
            EXPECT_GE(pdf, 1);
            EXPECT_LE(pdf, 65533);
          }
        }
      }
    }
  }
  stored_.SetBytes(bytes);
}

TEST_F(CompactRegistryTest, InvalidStateIsLogged) {
  std::unique_ptr<tts::FileResource> file = stored_.Open(ReadKind::kMapped);
  CompactDecisionTreeRegistry compact;
  ASSERT_TRUE(compact.Load(file.get(), {}));
  FastSpecQuery_by_Ulbrim query(compact.query_data());
  ASSERT_TRUE(query.Initialize("x"));
  ScopedSonelLog log;
  unsigned short pdf = 0;
  EXPECT_FALSE(compact.Find(kModelMcp)->FindPdfId(compact, "x", 3, pdf, &query));
  EXPECT_TRUE(log.Has("[hmm decision tree] Invalid state ID 3 (models have 3 states)"));
}

TEST(CompactCompileTest, Refusals) {
  // Each text loads into the regular registry and is refused only by the compact compile, so the
  // cases test the rules of the compact form. The pdf 65534 is one above the largest that fits.
  struct Case {
    const char* what;
    const char* stream;
    const char* message;
  } cases[] = {
      {"anchored pattern", "QS q { \"*-a+*\",\"aa^*\" }\n{*}[2]\n 0 q \"m_1\" \"m_2\"\n",
       "Pattern \"aa^*\" of question \"q\" is not of the form *text*"},
      {"question mark", "QS q { \"*/J:?+*\" }\n{*}[2]\n 0 q \"m_1\" \"m_2\"\n",
       "Pattern \"*/J:?+*\""},
      {"inner star", "QS q { \"*a*b*\" }\n{*}[2]\n 0 q \"m_1\" \"m_2\"\n", "Pattern \"*a*b*\""},
      {"pdf too large", "QS q { \"*a*\" }\n{*}[2]\n 0 q \"m_1\" \"m_65534\"\n",
       "[hmm decision tree] PDF ID is too large. Use a bigger type for nodes"},
      {"pdf zero", "{*}[2]\n \"m_0\"\n", "[hmm decision tree] Invalid PDF for a leaf node"},
      {"positive node number", "QS q { \"*a*\" }\n{*}[2]\n{\n 0 q 1 \"m_1\"\n 1 q \"m_2\" \"m_3\"\n}\n",
       "[hmm decision tree] Invalid non-leaf node index"},
      {"long string",
       "QS q { \"*aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa*\" }\n"
       "{*}[2]\n 0 q \"m_1\" \"m_2\"\n",
       "is too long (> 254 bytes)"},
  };
  testing_util::TextFiles files;
  for (const Case& c : cases) {
    std::unique_ptr<RegularDecisionTreeRegistry> regular =
        LoadRegular(&files, std::string("<TREES>\n<mcp>\n") + c.stream + "</mcp>\n</TREES>\n",
                    {kModelMcp});
    ASSERT_NE(regular, nullptr) << c.what;
    ScopedSonelLog log;
    CompactDecisionTreeRegistry compact;
    EXPECT_FALSE(compact.Compile(*regular)) << c.what;
    EXPECT_TRUE(log.Has(c.message)) << c.what << "\n" << log.Text();
  }
  // A question with more strings than its count byte holds.
  std::string many = "QS q { ";
  // Makes the strings *a0* to *a255*, all different, so the question has 256 strings, one more
  // than a count byte can express.
  for (int i = 0; i < 256; ++i) many += (i > 0 ? ",\"*a" : "\"*a") + std::to_string(i) + "*\"";
  many += " }\n{*}[2]\n 0 q \"m_1\" \"m_2\"\n";
  {
    std::unique_ptr<RegularDecisionTreeRegistry> regular = LoadRegular(
        &files, "<TREES>\n<mcp>\n" + many + "</mcp>\n</TREES>\n", {kModelMcp});
    ASSERT_NE(regular, nullptr);
    ScopedSonelLog log;
    CompactDecisionTreeRegistry compact;
    EXPECT_FALSE(compact.Compile(*regular));
    EXPECT_TRUE(log.Has("Question \"q\" has 256 strings (at most 255 fit)")) << log.Text();
  }
  // 254 bytes and pdf 65533 compile.
  std::unique_ptr<RegularDecisionTreeRegistry> regular = LoadRegular(
      &files,
      "<TREES>\n<mcp>\nQS q { \"*" + std::string(252, 'a') +
          "*\" }\n{*}[2]\n 0 q \"m_1\" \"m_65533\"\n</mcp>\n</TREES>\n",
      {kModelMcp});
  // The stars count towards the length: 252 letters and 2 stars reach the limit of 254 exactly.
  ASSERT_NE(regular, nullptr);
  CompactDecisionTreeRegistry compact;
  EXPECT_TRUE(compact.Compile(*regular));
}

class CompactTreeTest : public ::testing::Test {
 protected:
  // The tree of state 0 of a one-stream registry compiled from `stream`.
  const CompactDecisionTree& Compile(const std::string& stream) {
    // The returned reference points to tree_, so another Compile in the same test invalidates it.
    // EXPECT is used because the fatal ASSERT macros need a function that returns void.
    regular_ = LoadRegular(&files_, "<TREES>\n<mcp>\n" + stream + "</mcp>\n</TREES>\n",
                           {kModelMcp});
    EXPECT_NE(regular_, nullptr);
    // data_ is a member because questions_ refers to its index lists. The old data is deleted by
    // reset only after questions_ has been compiled from the new.
    data_.reset(questions_.Compile(*regular_));
    EXPECT_NE(data_, nullptr);
    tree_ = std::make_unique<CompactDecisionTree>();
    EXPECT_TRUE(tree_->MakeFromRegular(*regular_->Find(kModelMcp)->trees()[0], *data_));
    return *tree_;
  }

  testing_util::TextFiles files_;
  std::unique_ptr<RegularDecisionTreeRegistry> regular_;
  CompactQuestionRegistry questions_;
  std::unique_ptr<CompactQuestionCompilerData> data_;
  std::unique_ptr<CompactDecisionTree> tree_;
};

TEST_F(CompactTreeTest, SingleLeaf) {
  const CompactDecisionTree& tree = Compile("{*}[2]\n \"m_3\"\n");
  EXPECT_EQ(tree.num_nodes(), 1);
  // Two bits per node follow a leading 1 for the root, each telling whether a child is there: a
  // lone leaf has 1 and then 00.
  EXPECT_EQ(tree.shape().bits().ToString(), "100");
  unsigned short pdf = 0;
  EXPECT_TRUE(tree.FindPdf("anything", questions_, pdf, nullptr));  // asks nothing
  EXPECT_EQ(pdf, 3);
  EXPECT_EQ(CompactDecisionTreeChecker::Describe(tree), "LEAF3 ");
  EXPECT_TRUE(CompactDecisionTreeChecker::Validate(*regular_->Find(kModelMcp)->trees()[0],
                                                   tree, *data_));
}

// A complete tree below `node` with 2^depth leaves.
void Grow(RegularTreeNode* node, int depth, const PattMatchQuestion* question, int* pdf) {
  // The remainder plus 1 keeps pdfs in 1 to 65533: the first leaf gets 2, and the 65533rd wraps to
  // 1. Depth 16 has 65536 leaves, so without the wrap some pdfs would be too large and the tree
  // would break a second limit besides its node count.
  if (depth == 0) {
    node->set_pdf_index(++*pdf % 65533 + 1);
    node->set_leaf_name("m_" + std::to_string(node->pdf_index()));
    return;
  }
  node->set_question(question);
  auto* yes = new RegularTreeNode(-1);
  auto* no = new RegularTreeNode(-1);
  node->set_yes_branch(yes);
  node->set_no_branch(no);
  Grow(yes, depth - 1, question, pdf);
  Grow(no, depth - 1, question, pdf);
}

TEST_F(CompactTreeTest, RefusesMoreNodesThanTheCountHolds) {
  Compile("QS q { \"*a*\" }\n{*}[2]\n 0 q \"m_2\" \"m_1\"\n");
  const PattMatchQuestion* question = regular_->Find(kModelMcp)->questions().at(0);
  // A complete tree of depth d has 2^(d + 1) - 1 nodes. Depth 15 reaches 65535, the largest
  // uint16, and the next depth goes past it.
  struct Case {
    int depth;
    bool compiles;
  } cases[] = {{15, true}, {16, false}};  // 65535 and 131071 nodes
  for (const Case& c : cases) {
    RegularDecisionTree tree(2, TreeStreamInfo());
    auto* root = new RegularTreeNode(0);
    tree.set_root(root);
    int pdf = 0;
    Grow(root, c.depth, question, &pdf);
    ScopedSonelLog log;
    CompactDecisionTree compact;
    EXPECT_EQ(compact.MakeFromRegular(tree, *data_), c.compiles) << c.depth;
    if (!c.compiles) {
      EXPECT_TRUE(log.Has("Tree has 131071 nodes, more than 65535 fit")) << log.Text();
    } else {
      EXPECT_TRUE(CompactDecisionTreeChecker::Validate(tree, compact, *data_));
    }
  }
}

TEST_F(CompactTreeTest, OneQuestion) {
  const CompactDecisionTree& tree = Compile("QS q { \"*a*\" }\n{*}[2]\n 0 q \"m_2\" \"m_1\"\n");
  EXPECT_EQ(tree.num_nodes(), 3);
  // A 1 for the root, 11 for its two children, then 00 for each of the two leaves: 7 bits for 3
  // nodes.
  EXPECT_EQ(tree.shape().bits().ToString(), "1110000");
  EXPECT_EQ(tree.value(0), 0);  // question 0
  EXPECT_EQ(tree.value(1), 1);  // yes pdf
  EXPECT_EQ(tree.value(2), 2);  // no pdf
}

// Counts the pattern texts asked.
class CountingQuery : public FastSpecQuery_by_Ulbrim {
 public:
  using FastSpecQuery_by_Ulbrim::FastSpecQuery_by_Ulbrim;
  using FastSpecQuery_by_Ulbrim::Query;
  // Records each text and then lets the base class answer. The base Query overloads are named with
  // using because this override would otherwise hide them.
  bool Query(const std::string& text, bool* answer) override {
    asked.push_back(text);
    return FastSpecQuery_by_Ulbrim::Query(text, answer);
  }
  std::vector<std::string> asked;
};

TEST_F(CompactTreeTest, QuestionStringsInOrderFirstOccurrenceDecides) {
  Compile("QS q { \"*a*\",\"*b*\",\"*c*\" }\n{*}[2]\n 0 q \"m_2\" \"m_1\"\n");
  FastSpecQueryData data;
  ASSERT_TRUE(data.Initialize(questions_.buffers(), questions_.sizes(), questions_.num_strings()));
  const CompactQuestion q = questions_.question(0);
  // In xbx the text a is absent and b is found, so c is not asked; a no needs all three asked. The
  // texts come without their stars.
  struct Case {
    const char* name;
    bool answer;
    std::vector<std::string> asked;
  } cases[] = {
      {"xbx", true, {"a", "b"}},
      {"xxx", false, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    CountingQuery query(data);
    ASSERT_TRUE(query.Initialize(c.name));
    // Starts with the wrong answer, so a call that leaves it untouched fails the test.
    bool answer = !c.answer;
    ASSERT_TRUE(QuestionMatches(questions_, q, c.name, &query, &answer));
    EXPECT_EQ(answer, c.answer) << c.name;
    EXPECT_EQ(query.asked, c.asked) << c.name;
  }
}

TEST_F(CompactTreeTest, ValidateFailsOnATreeAlteredByOneNode) {
  // On no, q leads to r, which gives pdf 2 for no and 3 for yes; the swapped tree below has 3 and
  // 2. Shape and node count stay the same, so only the leaf values can reveal the change.
  const char* stream =
      "QS q { \"*a*\" }\nQS r { \"*b*\" }\n{*}[2]\n{\n 0 q -1 \"m_1\"\n -1 r \"m_2\" \"m_3\"\n}\n";
  const CompactDecisionTree& compiled = Compile(stream);
  const RegularDecisionTree& regular = *regular_->Find(kModelMcp)->trees()[0];
  EXPECT_TRUE(CompactDecisionTreeChecker::Validate(regular, compiled, *data_));

  // The same tree with the branches of one node swapped.
  std::unique_ptr<RegularDecisionTreeRegistry> swapped = LoadRegular(
      &files_,
      "<TREES>\n<mcp>\nQS q { \"*a*\" }\nQS r { \"*b*\" }\n{*}[2]\n{\n 0 q -1 \"m_1\"\n"
      " -1 r \"m_3\" \"m_2\"\n}\n</mcp>\n</TREES>\n",
      {kModelMcp});
  ASSERT_NE(swapped, nullptr);
  CompactDecisionTree other;
  // Compiled with data_ of the first registry: numbers are looked up by name and patterns, and q
  // and r are defined alike in both.
  ASSERT_TRUE(other.MakeFromRegular(*swapped->Find(kModelMcp)->trees()[0], *data_));
  ScopedSonelLog log;
  EXPECT_FALSE(CompactDecisionTreeChecker::Validate(regular, other, *data_));
  EXPECT_TRUE(log.Has("Structural mismatch!"));
  EXPECT_TRUE(log.Has("[hmm decision tree] Validation failed!"));

  // One node fewer.
  std::unique_ptr<RegularDecisionTreeRegistry> smaller = LoadRegular(
      &files_, "<TREES>\n<mcp>\nQS q { \"*a*\" }\n{*}[2]\n 0 q \"m_2\" \"m_1\"\n</mcp>\n</TREES>\n",
      {kModelMcp});
  ASSERT_NE(smaller, nullptr);
  CompactDecisionTree small;
  ASSERT_TRUE(small.MakeFromRegular(*smaller->Find(kModelMcp)->trees()[0], *data_));
  log.Reset();
  EXPECT_FALSE(CompactDecisionTreeChecker::Validate(regular, small, *data_));
  EXPECT_TRUE(log.Has("Number of nodes mismatch (5 <==> 3)"));
}

TEST(CompactQuestionRegistryTest, StoredStrings) {
  testing_util::TextFiles files;
  std::unique_ptr<RegularDecisionTreeRegistry> regular = LoadRegular(
      &files,
      "<TREES>\n<mcp>\nQS q { \"*a*\",\"*bc*\",\"*d*\" }\n{*}[2]\n 0 q \"m_1\" \"m_2\"\n"
      "</mcp>\n</TREES>\n",
      {kModelMcp});
  ASSERT_NE(regular, nullptr);
  CompactQuestionRegistry questions;
  std::unique_ptr<CompactQuestionCompilerData> data(questions.Compile(*regular));
  ASSERT_NE(data, nullptr);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* out) { return questions.Save(out); }));
  // Read in order: 3 strings; their lengths 3, 4 and 3 with the stars; the text; 1 question; its 3
  // strings; the indices 0, 1 and 2. That is 2 + 3 + 10 + 2 + 1 + 6 = 24 bytes. The length is
  // passed because the literal contains zero bytes, at the first of which the string would
  // otherwise end.
  const std::string expected("\x03\x00\x03\x04\x03*a**bc**d*\x01\x00\x03\x00\x00\x01\x00\x02\x00",
                             24);
  EXPECT_EQ(file.Bytes(), expected);
  EXPECT_EQ(questions.EstimateBufferSize(), expected.size());
}

TEST(CompactStringStorageTest, ResizeOfAStoreThatDoesNotOwnOnlyChangesTheCount) {
  const unsigned char sizes[] = {1, 2};
  CompactStringStorage storage;
  // Map only borrows the sizes array, which is why sizes() must still return the same pointer
  // after the resize.
  storage.Map(2, sizes, {"a", "bc"});
  storage.resize_string_storage(5);
  EXPECT_EQ(storage.size(), 5u);
  EXPECT_EQ(storage.sizes(), sizes);
  EXPECT_EQ(storage.string(1), "bc");
  CompactStringStorage owning;
  owning.resize_string_storage(3);
  // A store that owns its strings gives empty ones for the new places.
  EXPECT_EQ(owning.size(), 3u);
  EXPECT_EQ(owning.string(2), "");
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
