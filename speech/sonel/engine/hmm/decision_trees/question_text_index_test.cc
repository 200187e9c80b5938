/*
 * Checks that indexed answers equal those of the plain wildcard matcher, first question by
 * question and then through whole tree lookups. ExpectSameAnswers puts the questions into one
 * QuestionTextIndex, finishes it, and reuses a single QuestionTextAnswers for all names, as a
 * lookup does. The last test writes random trees as text, loads them into a registry, and compares
 * the pdf found with and without a query object.
 */
#include "speech/sonel/engine/hmm/decision_trees/question_text_index.h"

#include <memory>
#include <random>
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

// Every answer of `answers` (reset to each name in turn) against
// PattMatchQuestion::Satisfies, asking the questions in two orders.
void ExpectSameAnswers(const std::vector<std::unique_ptr<PattMatchQuestion>>& questions,
                       const std::vector<std::string>& names) {
  QuestionTextIndex index;
  std::vector<int> slots;
  // Slots are collected before Finish, because AddQuestion returns -1 afterwards.
  for (const auto& question : questions) slots.push_back(index.AddQuestion(question.get()));
  index.Finish();
  QuestionTextAnswers answers(index);
  for (const std::string& name : names) {
    for (int pass = 0; pass < 2; ++pass) {
      // Without a reset, the second pass would read back the answers stored by the first. Asking
      // in reverse also changes which question sets off the trie search.
      answers.Reset(name);
      for (size_t k = 0; k < questions.size(); ++k) {
        const size_t q = pass == 0 ? k : questions.size() - 1 - k;
        ASSERT_EQ(answers.Answer(slots[q]), questions[q]->Satisfies(name))
            << "name \"" << name << "\", question " << q << " pass " << pass;
      }
    }
  }
}

TEST(QuestionTextIndexTest, AnswersAsTheWildcardMatcher) {
  // The empty list at the end has no pattern that could match, so its answer is no for any name.
  const std::vector<std::vector<std::string>> patterns = {
      {"*-a+*"},
      {"*-a*"},            // A prefix of another text.
      {"*a*"},             // Occurs inside the others.
      {"*+b=*", "*+bb=*"},
      {"x^*", "*-a+*"},    // Anchored first, then a text.
      {"*=c"},
      {"*a?b*", "*aa*"},   // '?' keeps the matcher.
      {"*a*b*"},           // A star inside.
      {"**"},              // Empty middle.
      {"*"},
      {""},
      {"***"},
      {"*?*"},
      {"a"},
      {"*aaa*"},           // Overlapping occurrences.
      {"*\xe3\x81\x82*"},  // Bytes above 127.
      {"*-a+*", "*-a+*"},  // The same text twice.
      {},
  };
  std::vector<std::unique_ptr<PattMatchQuestion>> questions;
  for (size_t i = 0; i < patterns.size(); ++i) {
    questions.push_back(std::make_unique<PattMatchQuestion>("q" + std::to_string(i), patterns[i]));
  }
  // "-a" tells the first two questions apart: it satisfies "*-a*" but is one character short for
  // "*-a+*".
  ExpectSameAnswers(questions, {"", "a", "x^y-a+b=c", "x^y-e+bb=c", "aaa", "aab", "a-b",
                                "axb", "\xe3\x81\x82-a+", "-a", "b=c-a+"});
}

TEST(QuestionTextIndexTest, AnswersAsTheWildcardMatcherOnRandomPatterns) {
  std::mt19937 random(121);
  // The order matters: the wildcards stand last, so text(n, 4) draws from "ab-+" alone, while the
  // full size lets '*' and '?' in.
  const std::string alphabet = "ab-+*?";
  auto text = [&](int length, size_t letters) {
    std::string s;
    for (int i = 0; i < length; ++i) s += alphabet[random() % letters];
    return s;
  };
  std::vector<std::unique_ptr<PattMatchQuestion>> questions;
  for (int q = 0; q < 300; ++q) {
    std::vector<std::string> patterns;
    for (int p = 1 + random() % 3; p > 0; --p) {
      // Mostly '*text*', the rest anything over the pattern alphabet.
      patterns.push_back(random() % 4 != 0 ? "*" + text(1 + random() % 4, 4) + "*"
                                           : text(random() % 6, alphabet.size()));
    }
    questions.push_back(std::make_unique<PattMatchQuestion>("q" + std::to_string(q), patterns));
  }
  std::vector<std::string> names;
  // Names are 0 to 23 plain letters, so the empty name may be among them.
  for (int n = 0; n < 100; ++n) names.push_back(text(random() % 24, 4));
  ExpectSameAnswers(questions, names);
}

TEST(QuestionTextIndexTest, GivesEachQuestionOneSlotAndEachTextOneEntry) {
  // "x*" is anchored at its start and adds no text, and both questions share "-a+"; that leaves
  // "-a+" and "+b=", the two texts counted below.
  PattMatchQuestion a("a", {"*-a+*", "x*"});
  PattMatchQuestion b("b", {"*-a+*", "*+b=*"});
  QuestionTextIndex index;
  EXPECT_EQ(index.AddQuestion(&a), 0);
  EXPECT_EQ(index.AddQuestion(&b), 1);
  EXPECT_EQ(index.AddQuestion(&a), 0);
  EXPECT_EQ(index.AddQuestion(nullptr), -1);
  index.Finish();
  // Even a question that has a slot is refused now, since the finished check comes before the
  // lookup.
  EXPECT_EQ(index.AddQuestion(&a), -1);
  EXPECT_EQ(index.question_count(), 2u);
  EXPECT_EQ(index.text_count(), 2u);
  EXPECT_EQ(index.question(1), &b);
}

// Two streams over the same questions, trees drawn at random.
std::string RandomStream(const std::string& stream, std::mt19937* random) {
  static const char* const kPatterns[] = {"*-a+*", "*-b+*", "*^a-*", "*+b=*",  "*a*",
                                          "x^*",   "*=c",   "*a?b*", "*/A:1_*", "*/A:*"};
  std::string text;
  for (int q = 0; q < 12; ++q) {
    text += "QS q" + std::to_string(q) + " { \"" + kPatterns[(*random)() % 10] + "\",\"" +
            kPatterns[(*random)() % 10] + "\" }\n";
  }
  // Runs on across the three states, so leaf names do not repeat within a stream: 1 to 16, then 17
  // to 32, then 33 to 48.
  int pdf = 0;
  for (int s = 0; s < 3; ++s) {
    text += "{*}[" + std::to_string(s + 2) + "]\n{\n";
    constexpr int kInternal = 15;
    for (int k = 0; k < kInternal; ++k) {
      text += std::to_string(-k) + " q" + std::to_string((*random)() % 12);
      for (int c = 2; c >= 1; --c) {
        // Heap numbering: node k has children 2k + 1 and 2k + 2. Node 6 points to -14 and -13; for
        // node 7 the children 16 and 15 are past the 15 internal nodes, so two quoted leaf names
        // are written instead. Nodes 7 to 14 thus carry the 16 leaves.
        const int child = 2 * k + c;
        text += child < kInternal ? " " + std::to_string(-child)
                                  : " \"" + stream + "_s" + std::to_string(s + 2) + "_" +
                                        std::to_string(++pdf) + "\"";
      }
      text += "\n";
    }
    text += "}\n";
  }
  return text;
}

TEST(QuestionTextIndexTest, IndexedLookupsFindThePlainLookupsPdfs) {
  std::mt19937 random(7);
  testing_util::TextFiles files;
  std::unique_ptr<tts::FileResource> file =
      files.Open("<TREES>\n<mcp>\n" + RandomStream("mcp", &random) + "</mcp>\n<lf0>\n" +
                 RandomStream("lf0", &random) + "</lf0>\n</TREES>\n");
  RegularDecisionTreeRegistry registry;
  ASSERT_TRUE(registry.Load(file.get(), {kModelMcp, kModelLf0}));
  ASSERT_NE(registry.question_index(), nullptr);
  // One query for all names, as the synthesizer uses it.
  FastSpecQuery_by_Ulbrim query(registry.query_data());
  const char* const kNames[] = {"x^a-b+b=c/A:1_2", "y^b-a+b=c/A:2_1", "x^a-a+c=d/A:1_1",
                                "aab", "", "x^y-b+a=c"};
  // The second round comes back to names whose answers have since been replaced by those of other
  // names, so stale answers would show.
  for (int round = 0; round < 2; ++round) {
    for (const char* name : kNames) {
      for (ModelType type : {kModelMcp, kModelLf0}) {
        const RegularDecisionTreeSet* set = registry.Find(type);
        ASSERT_NE(set, nullptr);
        // Both streams must share the registry's index; FindPdfId makes a new answers object
        // whenever the index differs.
        EXPECT_EQ(set->question_index(), registry.question_index());
        for (unsigned short s = 0; s < 3; ++s) {
          unsigned int plain = 0, indexed = 0;
          // A null query takes the plain walk, which calls the matcher at each node and serves as
          // the reference.
          ASSERT_TRUE(set->FindPdfId(registry, name, s, plain, nullptr));
          ASSERT_TRUE(set->FindPdfId(registry, name, s, indexed, &query));
          EXPECT_EQ(indexed, plain) << name << " stream " << type << " state " << s;
        }
      }
    }
  }
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
