// Sentence selection for the LSTM voice's teacher data: the filters as a
// table, the examples of data-file lines, and the tool's lists over a tiny
// WordNet-shaped directory (deterministic for a seed, disjoint, deduplicated).
#include "tools/lstm_teacher_data/sentence_selection.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"

namespace lstm_teacher_data {
namespace {

// Both length limits are tested on either side: four words refused and five kept, twenty kept and
// twenty-one refused.
TEST(SentenceSelectionTest, ExampleFilters) {
  struct Case {
    const char* what;
    const char* example;
    const char* sentence;  // "" refused
  } cases[] = {
      {"five words, capital and full stop added", "she choked with emotion today",
       "She choked with emotion today."},
      {"four words are too few", "the patient is respiring", ""},
      {"twenty words are kept",
       "a b c d e f g h i j k l m n o p q r s t", "A b c d e f g h i j k l m n o p q r s t."},
      {"twenty-one words are too many",
       "a b c d e f g h i j k l m n o p q r s t u", ""},
      {"apostrophes, commas and hyphens are kept", "he's a well-known, well-liked man",
       "He's a well-known, well-liked man."},
      {"a capital already there stays", "I can breathe better when the air is clean",
       "I can breathe better when the air is clean."},
      {"surrounding spaces are trimmed", "  the dog ran to me  ", "The dog ran to me."},
      {"a digit is refused", "he ran 5 miles every day", ""},
      {"a full stop inside is refused", "he ran. she walked home alone", ""},
      {"a question without its mark is kept", "did you see the big dog", "Did you see the big dog."},
      {"a question mark is refused", "did you see the big dog?", ""},
      {"an exclamation mark is refused", "get out of my house now!", ""},
      {"a semicolon is refused", "he came; she went home late", ""},
      {"a non-ASCII letter is refused", "the caf\xc3\xa9 was open all night", ""},
      {"a leading apostrophe is refused", "'tis the season to be jolly", ""},
      {"a leading hyphen is refused", "-the dog ran to me", ""},
      {"double spaces are refused", "the dog  ran to me now", ""},
      {"empty", "", ""},
      {"only spaces", "   ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExampleSentence(c.example), c.sentence) << c.what;
  }
}

// The examples are expected without their quotes and in line order. No sentence filter applies
// yet: the four words of "The patient is respiring" come back here, though ExampleSentence refuses
// them.
TEST(SentenceSelectionTest, GlossExamplesOfDataLines) {
  struct Case {
    const char* what;
    const char* line;
    std::vector<std::string> examples;
  } cases[] = {
      {"two examples after the bar",
       "00001740 29 v 04 breathe 0 | draw air into, and expel out of, the lungs; \"I can "
       "breathe better\"; \"The patient is respiring\"  ",
       {"I can breathe better", "The patient is respiring"}},
      {"no example", "00001740 29 v 04 breathe 0 | draw air into the lungs  ", {}},
      {"quotes before the bar are not examples", "00001 03 n 01 \"x\" 0 | a thing  ", {}},
      {"licence lines start with a space", "  16 THIS SOFTWARE IS PROVIDED \"AS IS\" | \"x\"",
       {}},
      {"an unclosed quote is dropped", "0001 | gloss; \"one\"; \"two", {"one"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlossExamples(c.line), c.examples) << c.what;
  }
}

// Splits at newlines. A newline at the end adds no empty last element, but an empty line in
// between is kept: "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A data line with the gloss examples given.
std::string DataLine(int offset, const std::vector<std::string>& examples) {
  // The sum keeps eight digits for the offsets used here (0 to 129), and the line starts with a
  // digit, since one that starts with a space would be passed over as licence text.
  std::string line = std::to_string(10000000 + offset) + " 03 n 01 thing 0 000 | a gloss";
  for (const std::string& e : examples) line += "; \"" + e + "\"";
  return line + "  ";
}

// Returns the exit code, or -1 when the pipe can't be opened or the command doesn't exit normally.
// stderr is merged into the output so that the test can look for error messages there.
int RunTool(const std::string& arguments, std::string* output) {
  const std::string command =
      file::BuildToolCommand("lstm_teacher_data") + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n;
  output->clear();
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output->append(buffer, n);
  // pclose gives a wait status, not the exit code, hence the macros. Reading to the end first
  // keeps the child from failing on a closed pipe.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SentenceSelectionTest, ToolWritesDisjointListsDeterministicForASeed) {
  ASSERT_NE(getenv("ENGINE_BINARY_DIR"), nullptr) << "run through ctest";
  file::ScratchDir dir;
  // 30 distinct good sentences over the four files, each twice (once in
  // lower case), and refused examples beside them.
  const char* kParts[] = {"noun", "verb", "adj", "adv"};
  std::set<std::string> expected;
  for (int part = 0; part < 4; ++part) {
    std::string text = "  1 licence line \"not an example of five words\"\n";
    for (int k = 0; k < 8; ++k) {
      const int id = part * 8 + k;
      // Four parts of eight would make 32; stopping at 30 leaves six for the last file.
      if (id >= 30) break;
      // The letters repeat from id 26 on, so the last word keeps the sentences apart: id 0 gives
      // "the word number a was said once", id 26 the same with "twice".
      const std::string example = "the word number " + std::string(1, char('a' + id % 26)) +
                                  " was said " + (id >= 26 ? "twice" : "once");
      std::string capital = example;
      capital[0] = 'T';
      expected.insert(capital + ".");
      text += DataLine(id, {example, "too short here", "it has 1 digit in it"}) + "\n";
      // The same sentence again with its capital, which must merge with the lower-case one. Each
      // id thus adds four examples, two of them refused.
      text += DataLine(100 + id, {capital}) + "\n";
    }
    dir.Write(std::string("wn/data.") + kParts[part], text);
  }
  ASSERT_EQ(expected.size(), 30u);

  struct Result {
    std::vector<std::string> training, heldout;
  };
  // Each run writes to the same two paths, so the lists are read back before the next one. A
  // failed ASSERT in here returns from the lambda alone; the test body goes on.
  auto run = [&](const std::string& flags, Result* result) {
    std::string output;
    ASSERT_EQ(RunTool("--list " + flags + " " + dir.Path("wn") + " " + dir.Path("train") + " " +
                      dir.Path("heldout"),
                  &output),
              0)
        << output;
    result->training = Lines(file::ReadFile(dir.Path("train")));
    result->heldout = Lines(file::ReadFile(dir.Path("heldout")));
    // 30 ids with four examples each make 120; the quoted text of the licence lines isn't counted.
    // The training count is one of lines, so a paragraph counts once.
    EXPECT_NE(output.find("examples: 120, sentences: 30, training: " +
                          std::to_string(result->training.size()) + ", held-out: " +
                          std::to_string(result->heldout.size()) + "\n"),
              std::string::npos)
        << output;
  };
  Result first, again, other, limited, paragraphs;
  run("--seed=7 --heldout=5", &first);
  run("--seed=7 --heldout=5", &again);
  run("--seed=8 --heldout=5", &other);
  // Paragraphs of five of the 15 sentences left after ten single ones: a
  // fourth would need five more, so three of the four asked.
  run("--seed=7 --heldout=5 --sentences=10 --paragraphs=4", &paragraphs);
  // Has to stay the last successful run: its training list is the one that must still be on disk
  // after the failing run at the end.
  run("--seed=7 --heldout=5 --sentences=10", &limited);
  EXPECT_EQ(first.training.size(), 25u);
  EXPECT_EQ(first.heldout.size(), 5u);
  std::set<std::string> all(first.training.begin(), first.training.end());
  all.insert(first.heldout.begin(), first.heldout.end());
  EXPECT_EQ(all, expected);  // disjoint, deduplicated, nothing lost
  EXPECT_EQ(again.training, first.training);
  EXPECT_EQ(again.heldout, first.heldout);
  EXPECT_NE(other.training, first.training);
  // --sentences shortens the training list alone: the held-out choice stays, and the ten kept are
  // the first ten of the full list, in the same order.
  EXPECT_EQ(limited.heldout, first.heldout);
  EXPECT_EQ(limited.training,
            std::vector<std::string>(first.training.begin(), first.training.begin() + 10));
  // Ten single sentences and 15 / 5 = 3 paragraphs. ASSERT, because the loops below index up to
  // element 12.
  ASSERT_EQ(paragraphs.training.size(), 13u);
  EXPECT_EQ(paragraphs.heldout, first.heldout);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(paragraphs.training[k], first.training[k]);
  for (int p = 0; p < 3; ++p) {
    // Paragraph p joins sentences 10 + 5p to 14 + 5p with single spaces, so p = 1 takes 15 to 19.
    std::string joined = first.training[10 + 5 * p];
    for (int k = 1; k < 5; ++k) joined += " " + first.training[10 + 5 * p + k];
    EXPECT_EQ(paragraphs.training[10 + p], joined) << p;
  }

  // A missing data file fails and leaves the lists as they were.
  std::string output;
  EXPECT_EQ(RunTool("--list " + dir.Path("none") + " " + dir.Path("train") + " " +
                    dir.Path("heldout"),
                &output),
            1);
  EXPECT_NE(output.find("cannot read"), std::string::npos) << output;
  EXPECT_EQ(Lines(file::ReadFile(dir.Path("train"))), limited.training);
}

}  // namespace
}  // namespace lstm_teacher_data
