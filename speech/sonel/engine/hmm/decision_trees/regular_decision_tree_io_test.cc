/*
 * Checks reading and writing of HTS question and tree text, from single tokens up to whole voice
 * files. TextFiles turns strings into resources, loads them into a RegularDecisionTreeSet and
 * gives saved sets back as strings, so a case can state its input and expected output as plain
 * text. Round trips are judged mainly by lookups: two sets must give the same pdf for the same
 * random labels, since a save may reorder the questions. Error cases expect both a failed result
 * and a fragment of the logged message. The last test runs only when an environment variable names
 * voice files.
 */
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree_io.h"

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree_registry.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree_registry.h"
#include "speech/sonel/engine/hmm/decision_trees/tree_test_util.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using sonel::testing_util::ScopedSonelLog;

// The tokens of `text` read from a plain file or from memory.
std::vector<std::string> Tokens(testing_util::TextFiles* files, const std::string& text,
                                HtsToken* last, bool memory = false) {
  std::unique_ptr<tts::FileResource> file = files->Open(text, memory);
  std::vector<std::string> tokens;
  std::string token;
  while ((*last = ReadHtsToken(file.get(), &token)) == HtsToken::kToken) tokens.push_back(token);
  // Here `*last` holds the outcome that ended the loop, so a caller can tell a clean end of text
  // from an error even when the tokens before it are the same.
  return tokens;
}

// Every token of `text` with the outcome and the position after it, read
// from a plain file or from memory.
std::vector<std::string> TokensAndPositions(testing_util::TextFiles* files,
                                            const std::string& text, bool memory) {
  std::unique_ptr<tts::FileResource> file = files->Open(text, memory);
  std::vector<std::string> read;
  std::string token;
  while (true) {
    const HtsToken found = ReadHtsToken(file.get(), &token);
    // The outcome is recorded before the loop tests it, so the closing kEnd or kError and its
    // position take part in the comparison too.
    read.push_back(std::to_string(static_cast<int>(found)) + ":" + token + "@" +
                   std::to_string(file->Tell()));
    if (found != HtsToken::kToken) break;
  }
  return read;
}

// A comma that ends an unquoted token is itself reported as an empty token: "a,b" gives "a", ""
// and "b". A comma that ends a quoted token is not: "\"a,b\"" gives "a" and then b", whose start
// is unquoted, so its closing quote stays in the token. Inside one kind of quote the other kind is
// an ordinary character.
TEST(HtsTokenTest, TokenRules) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
    // The outcome after the final token; an open quote gives kError and no token, whereas empty
    // text is a plain kEnd.
    HtsToken last;
  } cases[] = {
      {"  a\tb\n", {"a", "b"}, HtsToken::kEnd},
      {"a,b", {"a", "", "b"}, HtsToken::kEnd},
      {",", {""}, HtsToken::kEnd},
      {"\"x y\" 'z'", {"x y", "z"}, HtsToken::kEnd},
      {"\"a,b\"", {"a", "b\""}, HtsToken::kEnd},  // a quoted token ends at a comma
      {"'a\"b'", {"a\"b"}, HtsToken::kEnd},
      {"{*}[3].stream[1,2,3]", {"{*}[3].stream[1", "", "2", "", "3]"}, HtsToken::kEnd},
      {"\"open", {}, HtsToken::kError},
      {"", {}, HtsToken::kEnd},
  };
  testing_util::TextFiles files;
  for (const bool memory : {false, true}) {
    for (const Case& c : cases) {
      HtsToken last;
      EXPECT_EQ(Tokens(&files, c.text, &last, memory), c.tokens) << c.text << " " << memory;
      EXPECT_EQ(last, c.last) << c.text << " " << memory;
    }
  }
}

// Pins the limit from both sides: 1023 characters are one token, 1024 are an error, and quotes
// around the 1024 do not lift the limit.
TEST(HtsTokenTest, LengthLimit) {
  testing_util::TextFiles files;
  for (const bool memory : {false, true}) {
    SCOPED_TRACE(memory ? "memory" : "file");
    HtsToken last;
    EXPECT_EQ(Tokens(&files, std::string(1023, 'x'), &last, memory).size(), 1u);
    EXPECT_EQ(last, HtsToken::kEnd);
    // Declared inside the loop, so each kind of resource has to log the message itself.
    ScopedSonelLog log;
    EXPECT_TRUE(Tokens(&files, std::string(1024, 'x'), &last, memory).empty());
    EXPECT_EQ(last, HtsToken::kError);
    EXPECT_TRUE(log.Has("String too long"));
    EXPECT_TRUE(Tokens(&files, "\"" + std::string(1024, 'x') + "\"", &last, memory).empty());
    EXPECT_EQ(last, HtsToken::kError);
  }
}

// A resource in memory is read without a call per character: the same
// tokens, outcomes and positions as a plain file, on random texts of
// words, spaces, commas and quotes.
TEST(HtsTokenTest, MemoryReadsAsAFileDoes) {
  testing_util::TextFiles files;
  // A fixed seed gives the same 300 texts on every run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::string pieces[] = {"a", "xyz", " ", "\t", "\n", ",", "\"", "'", "{", "}", "-"};
  ScopedSonelLog log;
  for (int i = 0; i < 300; ++i) {
    std::string text;
    // Between 0 and 11 pieces, so empty texts occur as well. With pieces of at most 3 characters a
    // text stays within 33, far below the token length limit.
    const int length = static_cast<int>(random() % 12);
    for (int j = 0; j < length; ++j) text += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
    EXPECT_EQ(TokensAndPositions(&files, text, true), TokensAndPositions(&files, text, false))
        << "\"" << text << "\"";
  }
}

// Three spellings of one question must give the same two patterns. In the unquoted form the comma
// yields an empty token, as in TokenRules, and that token must not turn into a pattern.
TEST(LoadHtsTest, QuestionLinesReadTheSameWithAnyQuotes) {
  testing_util::TextFiles files;
  for (const char* line : {"QS C-x { \"*-a+*\",\"*-i+*\" }", "QS C-x { '*-a+*','*-i+*' }",
                           "QS C-x { *-a+*,*-i+* }"}) {
    // The one-leaf tree is needed because a text that holds only questions fails to load.
    std::unique_ptr<RegularDecisionTreeSet> set =
        files.Load(std::string(line) + "\n{*}[2]\n \"x_1\"\n");
    ASSERT_NE(set, nullptr) << line;
    ASSERT_EQ(set->questions().size(), 1u);
    EXPECT_EQ(set->questions().at(0)->name(), "C-x");
    EXPECT_EQ(set->questions().at(0)->patterns(), (std::vector<std::string>{"*-a+*", "*-i+*"}))
        << line;
  }
  // A quoted pattern with a comma is cut there.
  std::unique_ptr<RegularDecisionTreeSet> set =
      files.Load("QS C-y { \"*a,b*\" }\n{*}[2]\n \"x_1\"\n");
  ASSERT_NE(set, nullptr);
  // The second pattern keeps the closing quote, because after the cut the rest is read as an
  // unquoted token.
  EXPECT_EQ(set->questions().at(0)->patterns(), (std::vector<std::string>{"*a", "b*\""}));
}

// A repeated question name is logged but does not fail the load; the later patterns are dropped,
// so nodes that ask q use "*a*".
TEST(LoadHtsTest, DuplicateQuestionKeepsTheFirst) {
  testing_util::TextFiles files;
  ScopedSonelLog log;
  std::unique_ptr<RegularDecisionTreeSet> set =
      files.Load("QS q { \"*a*\" }\nQS q { \"*b*\" }\n{*}[2]\n \"x_1\"\n");
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(log.Has("Question already exists: 'q'"));
  EXPECT_EQ(set->questions().at(0)->patterns()[0], "*a*");
}

// The number in brackets becomes the state number, with more than one digit allowed, and a header
// without a stream list gives a tree whose list is empty.
TEST(LoadHtsTest, Headers) {
  struct Case {
    const char* header;
    int state;
    std::string streams;
  } cases[] = {
      {"{*}[3].stream[1,2,3]", 3, "1,2,3"},
      {"{*}[3]", 3, ""},
      {"{*}[12].stream[4]", 12, "4"},
  };
  testing_util::TextFiles files;
  for (const Case& c : cases) {
    std::unique_ptr<RegularDecisionTreeSet> set =
        files.Load(std::string(c.header) + "\n \"x_1\"\n");
    ASSERT_NE(set, nullptr) << c.header;
    ASSERT_EQ(set->trees().size(), 1u);
    EXPECT_EQ(set->trees()[0]->state_number(), c.state);
    EXPECT_EQ(set->trees()[0]->streams().ToString(), c.streams);
  }
}

// Each text breaks one rule, and the whole load must then return null, even when a good tree
// follows the bad one. The two node cases mirror each other: in "unknown node" a row describes -2
// although no earlier row refers to it, while in "undescribed node" row 0 refers to -1 and no row
// describes it.
TEST(LoadHtsTest, Errors) {
  struct Case {
    const char* what;
    const char* text;
    // A fragment to be found in the log, not the full message.
    const char* message;
  } cases[] = {
      {"no trees", "QS q { \"*a*\" }\n", "No trees loaded!"},
      {"unknown node", "QS q { \"*a*\" }\n{*}[2]\n{\n 0 q -1 \"x_1\"\n -2 q \"x_2\" \"x_3\"\n}\n",
       "Can't find node \"-2\""},
      {"unknown question", "{*}[2]\n 0 q \"x_1\" \"x_2\"\n", "No question for \"q\""},
      {"open brace", "QS q { \"*a*\" }\n{*}[2]\n{\n 0 q \"x_1\" \"x_2\"\n",
       "Failed to load tree!"},
      {"undescribed node", "QS q { \"*a*\" }\n{*}[2]\n{\n 0 q -1 \"x_1\"\n}\n",
       "Node \"-1\" is not described"},
      // A tree passed over would shift every later state.
      {"stream list without numbers", "{*}[2].stream[,]\n \"x_1\"\n{*}[3]\n \"x_2\"\n",
       "names no stream"},
      {"leaf without '_'", "{*}[2]\n \"x1\"\n", "has no '_'"},
      {"child leaf without '_'", "QS q { \"*a*\" }\n{*}[2]\n 0 q \"x_1\" \"x\"\n", "has no '_'"},
      {"quoted string at the end", "QS q { \"*a*\n", "File end within quoted string"},
  };
  testing_util::TextFiles files;
  for (const Case& c : cases) {
    // A new log for each case keeps a message of an earlier case from satisfying a later one.
    ScopedSonelLog log;
    EXPECT_EQ(files.Load(c.text), nullptr) << c.what;
    EXPECT_TRUE(log.Has(c.message)) << c.what << "\n" << log.Text();
  }
}

// Compares the saved text byte for byte, column padding included. Leaf names are written in quotes
// even if they were read without them. Braces appear only around a tree with more than one
// question node, and the trailing blank lines differ too: two after a tree without braces, one
// after a closing brace. Questions come out in reverse order, r before q.
TEST(SaveHtsTest, Layout) {
  testing_util::TextFiles files;
  struct Case {
    const char* what;
    const char* text;
    const char* saved;
  } cases[] = {
      {"single leaf", "{*}[2]\n x_s2_4\n", "{*}[2]\n \"x_s2_4\"\n\n\n"},
      {"one question", "QS q { \"*a*\",\"*b*\" }\n{*}[3].stream[1,2]\n 0 q \"x_2\" \"x_1\"\n",
       "QS q { \"*a*\",\"*b*\" }\n\n"
       "{*}[3].stream[1,2]\n"
       "  0 q                                              \"x_2\"  \"x_1\"\n\n\n"},
      {"two questions",
       "QS q { \"*a*\" }\nQS r { \"*b*\" }\n{*}[2]\n{\n 0 q -1 \"x_1\"\n -1 r \"x_2\" \"x_3\"\n}\n",
       "QS r { \"*b*\" }\nQS q { \"*a*\" }\n\n"
       "{*}[2]\n{\n"
       "  0 q                                                  -1     \"x_1\"\n"
       " -1 r                                              \"x_2\"  \"x_3\"\n"
       "}\n\n"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<RegularDecisionTreeSet> set = files.Load(c.text);
    ASSERT_NE(set, nullptr) << c.what;
    EXPECT_EQ(files.Save(*set), c.saved) << c.what;
  }
}

// A stream list is written only if the caller asks for it and the tree does not suppress it;
// either one alone is enough to leave it out.
TEST(SaveHtsTest, StreamListsAreWrittenOnlyWhenAsked) {
  testing_util::TextFiles files;
  std::unique_ptr<RegularDecisionTreeSet> set = files.Load("{*}[3].stream[1,2]\n \"x_1\"\n");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(files.Save(*set, false), "{*}[3]\n \"x_1\"\n\n\n");
  set->trees()[0]->set_suppress_streams(true);
  EXPECT_EQ(files.Save(*set, true), "{*}[3]\n \"x_1\"\n\n\n");
}

// Questions a, b, c are saved as c, b, a, and loading that text and saving it again restores a, b,
// c. So comparing texts after a single round trip fails for a set with several questions, though
// the trees are the same.
TEST(SaveHtsTest, QuestionOrderReversesOnEachRoundTrip) {
  testing_util::TextFiles files;
  std::unique_ptr<RegularDecisionTreeSet> set =
      files.Load("QS a { \"*a*\" }\nQS b { \"*b*\" }\nQS c { \"*c*\" }\n{*}[2]\n \"x_1\"\n");
  ASSERT_NE(set, nullptr);
  const std::string once = files.Save(*set);
  EXPECT_EQ(once.substr(0, 4), "QS c");
  std::unique_ptr<RegularDecisionTreeSet> again = files.Load(once);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(files.Save(*again).substr(0, 4), "QS a");
}

// Patterns are written between double quotes, so an inner double quote or a comma would end the
// token early when read back. The save must fail instead of writing a different question.
TEST(SaveHtsTest, RefusesWhatWouldNotReadBack) {
  testing_util::TextFiles files;
  for (const char* pattern : {"*a\"b*", "*a,b*"}) {
    RegularDecisionTreeSet set;
    // The bad pattern stands second, after a writable one, so checking only the first pattern of a
    // question would not be enough.
    set.questions().push_back(ComposeQuestion("q", {"*ok*", pattern}));
    auto* tree = new RegularDecisionTree(2, TreeStreamInfo());
    auto* leaf = new RegularTreeNode;
    leaf->set_leaf_name("x_1");
    // A leaf built by hand needs its index set; for loaded leaves it comes from the name, as "x_1"
    // gives 1.
    leaf->set_pdf_index(1);
    tree->set_root(leaf);
    set.AddTree(tree);
    ScopedSonelLog log;
    EXPECT_EQ(files.Save(set), "") << pattern;
    EXPECT_TRUE(log.Has("cannot be written")) << pattern;
  }
  // A set without trees is refused as well, matching the loader, which rejects a text without
  // trees.
  RegularDecisionTreeSet empty;
  ScopedSonelLog log;
  EXPECT_EQ(files.Save(empty), "");
  EXPECT_TRUE(log.Has("No trees found in the tree set"));
}

// Labels built from pieces of the questions' patterns, so that the trees'
// questions answer both ways.
std::vector<std::string> RandomLabels(const RegularDecisionTreeSet& set, int count,
                                      std::mt19937* random) {
  // Separators common in labels, so that a random label can also join or split the pieces taken
  // from patterns.
  std::vector<std::string> pieces = {"x", "-", "+", "^", "=", "/"};
  for (const PattMatchQuestion* question : set.questions().questions_list()) {
    for (std::string pattern : question->patterns()) {
      std::string piece;
      for (char c : pattern) {
        if (c != '*') piece += c == '?' ? '1' : c;
      }
      pieces.push_back(piece);
    }
  }
  std::vector<std::string> labels;
  for (int i = 0; i < count; ++i) {
    std::string label;
    // Joins 1 to 8 pieces. The generator is passed by pointer, so its state moves on from label to
    // label.
    for (int n = 1 + (*random)() % 8; n > 0; --n) label += pieces[(*random)() % pieces.size()];
    labels.push_back(label);
  }
  return labels;
}

// Every state's pdf for every label.
std::vector<unsigned int> Lookups(const RegularDecisionTreeSet& set,
                                  const std::vector<std::string>& labels) {
  // An empty registry is enough here: the lookups get no query object and still have to find a
  // pdf.
  RegularDecisionTreeRegistry registry;
  std::vector<unsigned int> pdfs;
  for (const std::string& label : labels) {
    // `state` is the position of a tree in the set, not the number in its header: the tree of
    // "{*}[2]" is state 0 if it comes first.
    for (size_t state = 0; state < set.trees().size(); ++state) {
      unsigned int pdf = 0;
      EXPECT_TRUE(set.FindPdfId(registry, label, static_cast<unsigned short>(state), pdf,
                                nullptr));
      // Results are ordered by label and then by state, so two vectors are comparable only for the
      // same labels and the same number of trees.
      pdfs.push_back(pdf);
    }
  }
  return pdfs;
}

TEST(SaveHtsTest, SavedStreamGivesTheSameLookups) {
  testing_util::TextFiles files;
  // The questions cover three forms of pattern: text between two stars, text anchored at the start
  // ("b^*") and text with a '?'. The second tree has a single question and no braces, so both
  // layouts are read back.
  std::unique_ptr<RegularDecisionTreeSet> set = files.Load(
      "QS C-a { \"*-a+*\",\"*-e+*\" }\nQS L-b { \"b^*\" }\nQS J { \"*/J:?+*\" }\n"
      "{*}[2].stream[1,2,3]\n{\n 0 C-a -1 \"m_s2_1\"\n -1 L-b -2 \"m_s2_2\"\n"
      " -2 J \"m_s2_3\" \"m_s2_4\"\n}\n"
      "{*}[3]\n 0 J \"m_s3_1\" \"m_s3_2\"\n");
  ASSERT_NE(set, nullptr);
  std::unique_ptr<RegularDecisionTreeSet> again = files.Load(files.Save(*set));
  ASSERT_NE(again, nullptr);
  std::mt19937 random(7);
  // The labels are made once and used for both sets. Making them from each set would not work,
  // because the saved set lists its questions in another order and the same random numbers would
  // pick other pieces.
  const std::vector<std::string> labels = RandomLabels(*set, 300, &random);
  EXPECT_EQ(Lookups(*again, labels), Lookups(*set, labels));
}

TEST(RegularDecisionTreeRegistryTest, LoadAndSaveTheSection) {
  testing_util::TextFiles files;
  const std::string section =
      "<TREES>\n<mcp>\nQS q { \"*a*\" }\n{*}[2]\n 0 q \"mcp_1\" \"mcp_2\"\n</mcp>\n"
      "<dur>\n{*}[2]\n \"dur_1\"\n</dur>\n</TREES>\n";
  RegularDecisionTreeRegistry registry;
  std::unique_ptr<tts::FileResource> file = files.Open(section);
  // The types have to be in the order of the streams in the section, since each opening tag is
  // checked against the next type.
  ASSERT_TRUE(registry.Load(file.get(), {kModelMcp, kModelDur}));
  ASSERT_EQ(registry.size(), 2u);
  EXPECT_EQ(registry.query_data().patterns(), std::vector<std::string>{"q"});
  unsigned int pdf = 0;
  ASSERT_TRUE(registry.Find(kModelMcp)->FindPdfId(registry, "xa", 0, pdf, nullptr));
  // "xa" matches "*a*", and the second child of a row is the one for yes, so the lookup ends at
  // "mcp_2".
  EXPECT_EQ(pdf, 2u);

  bool ok = false;
  const std::string saved = files.Saved(
      [&](tts::FileResource* out) {
        return registry.Save(out, {kModelMcp, kModelDur});
      },
      &ok);
  ASSERT_TRUE(ok);
  RegularDecisionTreeRegistry again;
  file = files.Open(saved);
  ASSERT_TRUE(again.Load(file.get(), {kModelMcp, kModelDur}));
  // Texts can be compared here because the stream has only one question, so the reversal of the
  // order does not show.
  EXPECT_EQ(files.Save(*again.Find(kModelMcp)), files.Save(*registry.Find(kModelMcp)));

  // The registry holds no lf0 trees, so the save has to report failure.
  files.Saved([&](tts::FileResource* out) { return registry.Save(out, {kModelLf0}); },
              &ok);
  EXPECT_FALSE(ok);
}

// Every case asks for mcp alone, so a tag is wrong as soon as it differs from TREES, mcp, /mcp,
// /TREES in that order. In the last case the stream itself loads, and <dur> then stands where the
// section should close.
TEST(RegularDecisionTreeRegistryTest, Errors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"<TREE>\n", "Opening tag \"TREES\" not found"},
      {"<TREES>\n<dur>\n{*}[2] \"d_1\"\n</dur>\n", "Opening tag \"mcp\" not found"},
      {"<TREES>\n<mcp>\n</mcp>\n", "Failed to load regular tree \"mcp\""},
      {"<TREES>\n<mcp>\n{*}[2] \"m_1\"\n</mcp>\n<dur>\n", "Closing tag \"TREES\" not found"},
  };
  testing_util::TextFiles files;
  for (const Case& c : cases) {
    RegularDecisionTreeRegistry registry;
    ScopedSonelLog log;
    std::unique_ptr<tts::FileResource> file = files.Open(c.text);
    EXPECT_FALSE(registry.Load(file.get(), {kModelMcp})) << c.text;
    EXPECT_TRUE(log.Has(c.message)) << c.text << "\n" << log.Text();
  }
}

// The trees of real HTS voices (.htsvoice files, for example those of
// Debian's festvox-us-slt-hts and hts-voice-nitech-jp-atr503-m001, named by
// ENGINE_HTS_VOICES, separated by ':') read, write and read again with the
// same lookups; a registry of their streams loads, and refuses to compile
// into compact trees because their questions hold anchored and '?'
// patterns.
TEST(HtsVoiceTreesTest, RealTreesRoundTrip) {
  const char* paths = getenv("ENGINE_HTS_VOICES");
  if (paths == nullptr) GTEST_SKIP() << "ENGINE_HTS_VOICES names no HTS voice";
  std::string list = paths;
  for (size_t begin = 0; begin < list.size();) {
    size_t end = list.find(':', begin);
    if (end == std::string::npos) end = list.size();
    const std::string path = list.substr(begin, end - begin);
    // After the last path `end` is the list's length, so `begin` passes it and the loop stops; a
    // single ':' at the end of the list adds no empty path.
    begin = end + 1;
    SCOPED_TRACE(path);
    const std::string voice = file::ReadFile(path);
    ASSERT_FALSE(voice.empty());
    const size_t data = voice.find("[DATA]\n");
    ASSERT_NE(data, std::string::npos);
    std::map<std::string, std::string> streams;  // "dur", "mcp", "lf0"
    // Without a [POSITION] section this is npos, the loop below does not run, and the check for
    // three streams fails.
    size_t line_start = voice.find("[POSITION]");
    while (line_start < data) {
      // A line end is always found, because the loop stays before "[DATA]\n", which has one
      // itself.
      const size_t line_end = voice.find('\n', line_start);
      const std::string line = voice.substr(line_start, line_end - line_start);
      line_start = line_end + 1;
      if (line.find("_TREE") == std::string::npos) continue;
      const size_t colon = line.find(':');
      const size_t dash = line.find('-', colon);
      const size_t first = strtoul(line.c_str() + colon + 1, nullptr, 10);
      const size_t last = strtoul(line.c_str() + dash + 1, nullptr, 10);
      // Positions count from the byte after "[DATA]\n", which is 7 bytes long, and both ends are
      // included. For "DURATION_TREE:100-299" the text starts at data + 107 and has 299 - 100 + 1
      // = 200 bytes.
      const std::string text = voice.substr(data + 7 + first, last - first + 1);
      testing_util::TextFiles files;
      std::unique_ptr<RegularDecisionTreeSet> set = files.Load(text);
      ASSERT_NE(set, nullptr) << line;
      std::unique_ptr<RegularDecisionTreeSet> again = files.Load(files.Save(*set));
      ASSERT_NE(again, nullptr) << line;
      std::mt19937 random(11);
      const std::vector<std::string> labels = RandomLabels(*set, 200, &random);
      EXPECT_EQ(Lookups(*again, labels), Lookups(*set, labels)) << line;
      // rfind with position 0 tests whether the line starts with the key. Other lines with "_TREE"
      // have had their round trip above but are not collected for the registry.
      if (line.rfind("DURATION_TREE", 0) == 0) streams["dur"] = text;
      if (line.rfind("STREAM_TREE[MCP]", 0) == 0) streams["mcp"] = text;
      if (line.rfind("STREAM_TREE[LF0]", 0) == 0) streams["lf0"] = text;
    }
    ASSERT_EQ(streams.size(), 3u);
    std::string section = "<TREES>\n";
    // This order has to agree with the list of types given to Load below.
    for (const char* name : {"mcp", "lf0", "dur"}) {
      section += std::string("<") + name + ">\n" + streams[name] + "\n</" + name + ">\n";
    }
    section += "</TREES>\n";
    testing_util::TextFiles files;
    // Opened from memory, so the reading path without a plain file is used on full-sized trees
    // too.
    std::unique_ptr<tts::FileResource> file = files.Open(section, true);
    RegularDecisionTreeRegistry registry;
    ASSERT_TRUE(registry.Load(file.get(), {kModelMcp, kModelLf0, kModelDur}));
    EXPECT_EQ(registry.Find(kModelMcp)->trees().size(), 5u);
    EXPECT_EQ(registry.Find(kModelDur)->trees().size(), 1u);
    // Starts after the load, so the message looked for can only come from Compile.
    ScopedSonelLog log;
    CompactDecisionTreeRegistry compact;
    EXPECT_FALSE(compact.Compile(registry));
    EXPECT_TRUE(log.Has("is not of the form *text*"));
  }
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
