/*
 * Compiles short grammar sources held in string literals, then checks what a named rule does to an
 * input or which error text the compiler leaves. The table-driven tests build a new RuleCompiler
 * per row, while Compile and Apply work on the fixture's own, so Apply has a meaning only after
 * Compile has succeeded. The path handed to CompileSource names the source in errors and locates
 * the files that include and file() read. The archive tests go one step further and write the
 * compiled rules to a file, which GrmManager then loads.
 */
#include "grammar/rule_compiler/rule_compiler.h"

#include <unistd.h>

#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "grammar/manager/grm_manager.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace grammar_compiler {
namespace {

// Compiles `source` (with map files in a scratch directory) and rewrites.
class RuleCompilerTest : public ::testing::Test {
 protected:
  bool Compile(const std::string& source) {
    // No test writes test.grm itself: the rules come from the string, so the path need not name an
    // existing file.
    return compiler_.CompileSource(source, dir_.Path("test.grm"));
  }
  // The best output of rule R for `input`, or "<rejected>".
  std::string Apply(const std::string& input, const std::string& rule = "R") {
    // A missing rule gets its own marker, so a misspelled rule name does not pass for an input
    // that the rule rejects.
    const Fst* fst = compiler_.GetRule(rule);
    if (fst == nullptr) return "<no rule>";
    std::string out;
    return RewriteString(*fst, input, &out) ? out : "<rejected>";
  }

  // Declared before compiler_, so the directory is constructed first and outlives the compiler.
  file::ScratchDir dir_;
  RuleCompiler compiler_;
};

// The fields are C strings, so a row cannot hold a zero byte. An output of "<rejected>" stands for
// RewriteString returning false.
struct Case {
  const char* source;
  const char* input;
  const char* output;
};

// Where several paths accept an input, the lowest weight wins: with x at <2> and y at <1>, "a"
// gives y, and <-1> beats an unweighted path. In the optimize rows "ab" can give 1 at no cost or 3
// at cost 1, so 1 is expected. Without parentheses, d d : "two" crosses just the second digit,
// which turns 42 into 4two.
TEST_F(RuleCompilerTest, OperationsGiveHandWorkedResults) {
  // C++ removes one level of escapes before the grammar is parsed: "\\t" reaches the compiler as a
  // backslash and a t, while "\r" in an input column is the carriage return byte itself.
  const Case cases[] = {
      {"R = \"ab\";", "ab", "ab"},
      {"R = \"ab\";", "a", "<rejected>"},
      {"R = \"\";", "", ""},
      {"R = \"a\\\"\\\\\\x41\\n\";", "a\"\\A\n", "a\"\\A\n"},
      {"R = [a-c]+;", "abcba", "abcba"},
      {"R = [a-c]+;", "abd", "<rejected>"},
      {"R = [^a-c];", "d", "d"},
      {"R = [^a-c];", "b", "<rejected>"},
      {"R = [\\-\\]];", "]", "]"},
      // Control-character escapes in a class never stand for their letter.
      {"R = [ \\t\\n\\r];", "\r", "\r"},
      {"R = [ \\t\\n\\r];", "r", "<rejected>"},
      {"R = [ \\t\\n\\r];", "t", "<rejected>"},
      {"R = \"a\" | \"b\";", "b", "b"},
      {"R = \"a\" \"b\"*;", "a", "a"},
      {"R = \"a\" \"b\"*;", "abbb", "abbb"},
      {"R = \"a\"?;", "", ""},
      {"R = \"a\"{2,3};", "a", "<rejected>"},
      {"R = \"a\"{2,3};", "aaa", "aaa"},
      {"R = \"a\"{2,3};", "aaaa", "<rejected>"},
      {"R = \"a\"{2,};", "aaaaa", "aaaaa"},
      {"R = \"ab\" : \"xyz\";", "ab", "xyz"},
      {"R = \"abc\" : \"\";", "abc", ""},
      {"R = [0-9]+ : \"n\";", "123", "n"},
      // Cross binds tighter than concatenation.
      {"R = \"a\" \"b\" : \"c\";", "ab", "ac"},
      // Composition, difference, weights.
      {"R = (\"a\" : \"b\") @ (\"b\" : \"c\");", "a", "c"},
      {"R = (\"a\" : \"b\") @ (\"c\" : \"d\");", "a", "<rejected>"},
      {"R = [a-z]+ - \"cat\";", "cat", "<rejected>"},
      {"R = [a-z]+ - \"cat\";", "cats", "cats"},
      {"R = (\"a\" : \"x\") <2> | (\"a\" : \"y\") <1>;", "a", "y"},
      {"R = (\"a\" : \"x\") <-1> | (\"a\" : \"y\");", "a", "x"},
      {"R = optimize((\"ab\" : \"1\") | (\"ac\" : \"2\") | \"ab\" : \"3\" <1>);", "ac", "2"},
      {"R = optimize((\"ab\" : \"1\") | (\"ac\" : \"2\") | \"ab\" : \"3\" <1>);", "ab", "1"},
      {"R = invert(\"a\" : \"b\");", "b", "a"},
      {"R = output(\"a\" : \"b\");", "b", "b"},
      {"R = input(\"a\" : \"b\");", "a", "a"},
      {"R = delay(\"ab\" : \"xy\");", "ab", "xy"},
      {"R = delay(\"ab\" : \"xy\");", "", "<rejected>"},
      // Helpers are visible to later rules.
      {"d = [0-9]; R = (d d) : \"two\";", "42", "two"},
      {"d = [0-9]; R = d d : \"two\";", "42", "4two"},
      // Comments and line breaks.
      {"# rule\nR =\n  \"a\"  # tail\n  | \"b\";", "b", "b"},
  };
  for (const Case& c : cases) {
    // A new compiler per row lets the rows reuse the name R and keeps one row's error text out of
    // the next.
    RuleCompiler compiler;
    // ASSERT, not EXPECT, because the rule pointer is dereferenced below; the first source that
    // fails to compile ends the test.
    ASSERT_TRUE(compiler.CompileSource(c.source, dir_.Path("t.grm")))
        << c.source << ": " << compiler.error();
    std::string out;
    // GetRule is not checked for null here, so each source in the table has to define R.
    const bool ok = RewriteString(*compiler.GetRule("R"), c.input, &out);
    EXPECT_EQ(ok ? out : "<rejected>", c.output) << c.source << " on [" << c.input << "]";
  }
}

// Tracing a to b after b on "baa": the first a follows b and becomes b, and the second a then
// follows that new b, giving "bbb". Tracing a to b before b on "aab": the first a is followed by
// an a in the input and stays, so the result is "abb", not "bbb". In "babab" the middle b serves
// as right context for one match and left context for the next.
TEST_F(RuleCompilerTest, ContextRewriteHandlesEdgesAndOverlaps) {
  const Case cases[] = {
      // No context: every match, at both string edges.
      {"R = rewrite(\"a\" : \"x\", \"\", \"\", [a-z]);", "abca", "xbcx"},
      {"R = rewrite(\"a\" : \"x\", \"\", \"\", [a-z]);", "", ""},
      // Overlapping matches are taken left to right.
      {"R = rewrite(\"aa\" : \"x\", \"\", \"\", [a-z]);", "aaa", "xa"},
      {"R = rewrite(\"aa\" : \"x\", \"\", \"\", [a-z]);", "aaaa", "xx"},
      // Left and right contexts.
      {"R = rewrite(\"a\" : \"x\", \"b\", \"\", [a-z]);", "aba", "abx"},
      {"R = rewrite(\"a\" : \"x\", \"\", \"b\", [a-z]);", "aba", "xba"},
      {"R = rewrite(\"a\" : \"x\", \"b\", \"b\", [a-z]);", "babab", "bxbxb"},
      {"R = rewrite(\"a\" : \"x\", \"b\", \"b\", [a-z]);", "baab", "baab"},
      // The left context is read on the rewritten text, the right one on the
      // input.
      {"R = rewrite(\"a\" : \"b\", \"b\", \"\", [ab]);", "baa", "bbb"},
      {"R = rewrite(\"a\" : \"b\", \"\", \"b\", [ab]);", "aab", "abb"},
      // Deletion and insertion-like growth.
      {"R = rewrite(\"a\" : \"\", \"\", \"\", [a-z]);", "banana", "bnn"},
      {"R = rewrite(\"a\" : \"aa\", \"\", \"\", [a-z]);", "ab", "aab"},
      // Bytes outside the alphabet are rejected.
      {"R = rewrite(\"a\" : \"x\", \"\", \"\", [a-z]);", "a1", "<rejected>"},
  };
  for (const Case& c : cases) {
    RuleCompiler compiler;
    // Stops at a source that does not compile, since the lookup of R below would have nothing
    // valid to dereference.
    ASSERT_TRUE(compiler.CompileSource(c.source, dir_.Path("t.grm")))
        << c.source << ": " << compiler.error();
    std::string out;
    const bool ok = RewriteString(*compiler.GetRule("R"), c.input, &out);
    EXPECT_EQ(ok ? out : "<rejected>", c.output) << c.source << " on [" << c.input << "]";
  }
}

TEST_F(RuleCompilerTest, StringMapsReadTabSeparatedFiles) {
  // Covers the line forms in one file: a comment, a pair, a blank line, and a lone "m", which maps
  // to itself. "g" is rejected below although it is part of "kg", because a key has to match the
  // whole input.
  dir_.Write("units.tsv", "# unit names\nkg\tkilogram\n\nkm\tkilometer\nm\n");
  ASSERT_TRUE(Compile("R = file(\"units.tsv\");")) << compiler_.error();
  EXPECT_EQ(Apply("kg"), "kilogram");
  EXPECT_EQ(Apply("km"), "kilometer");
  EXPECT_EQ(Apply("m"), "m");
  EXPECT_EQ(Apply("g"), "<rejected>");
}

TEST_F(RuleCompilerTest, IncludeReadsRulesBesideTheFile) {
  dir_.Write("digits.grm", "digit = [0-9];\n");
  // The include line gives a bare file name, which is resolved against the directory of test.grm,
  // and digit is then usable like a rule defined in the source itself.
  ASSERT_TRUE(Compile("include \"digits.grm\";\nR = digit+;")) << compiler_.error();
  EXPECT_EQ(Apply("12"), "12");
}

// The line reported is where the offending token stands, not where the rule begins: the misplaced
// difference is on the third line of its source. An error inside an included file or a string map
// carries that file's name and line instead of test.grm's.
TEST_F(RuleCompilerTest, ErrorsNameFileAndLine) {
  dir_.Write("bad.grm", "x = \"a\";\ny = zzz;\n");
  dir_.Write("bad.tsv", "a\tb\tc\n");
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"R = \"a\";\nS = nope;", "test.grm:2: unknown rule nope"},
      {"R = \"a\"", "test.grm:1: expected ';'"},
      {"R = \"a\";\nR = \"b\";", "test.grm:2: rule R defined twice"},
      {"R =\n (\"a\" : \"b\")\n - \"a\";", "test.grm:3: difference needs two acceptors"},
      {"R = (\"a\" : \"b\") : \"c\";", "test.grm:1: cross product needs two acceptors"},
      {"R = \"abc;", "test.grm:1: unterminated string"},
      {"R = [];", "test.grm:1: empty class"},
      {"R = [\\q];", "test.grm:1: unknown escape \\q"},
      {"R = \"\\d\";", "test.grm:1: unknown escape \\d"},
      {"R = \"a\"{3,2};", "test.grm:1: bad repeat counts"},
      {"R = frob(\"a\");", "test.grm:1: unknown function frob"},
      {"\n\ninclude \"missing.grm\";", "test.grm:3: cannot read"},
      {"include \"bad.grm\";", "bad.grm:2: unknown rule zzz"},
      {"R = file(\"bad.tsv\");", "bad.tsv:1: bad string map line"},
      {"R = rewrite(\"a\"*, \"\", \"\", [a]);", "rewrite of a relation that accepts the empty string"},
  };
  for (const auto& c : cases) {
    RuleCompiler compiler;
    EXPECT_FALSE(compiler.CompileSource(c.source, dir_.Path("test.grm"))) << c.source;
    // Matched as a substring because the full message starts with the scratch directory's path,
    // which differs from run to run.
    EXPECT_NE(compiler.error().find(c.error), std::string::npos)
        << c.source << " gave " << compiler.error();
  }
}

// Parentheses and function calls nest up to 200 deep; deeper sources fail
// with an error instead of overflowing the parser's stack.
TEST_F(RuleCompilerTest, DeepNestingFailsWithAnError) {
  // With "(" , ")" and depth 2 this gives R = (("a")); and the opening and closing counts match,
  // so depth is the sole reason for a failure.
  auto nested = [](const std::string& open, const std::string& close, int depth) {
    std::string text = "R = ";
    for (int i = 0; i < depth; ++i) text += open;
    text += "\"a\"";
    for (int i = 0; i < depth; ++i) text += close;
    return text + ";";
  };
  // 199 levels stay just inside the limit, and the rule must still work afterwards, not merely
  // parse.
  EXPECT_TRUE(Compile(nested("(", ")", 199))) << compiler_.error();
  EXPECT_EQ(Apply("a"), "a");
  // The invert( source shows that function calls count towards the limit as parentheses do.
  for (const auto& source : {nested("(", ")", 4000), nested("invert(", ")", 4000)}) {
    RuleCompiler compiler;
    EXPECT_FALSE(compiler.CompileSource(source, dir_.Path("test.grm")));
    // Compares the whole message, so a second error added while the parser unwinds would fail the
    // test.
    EXPECT_EQ(compiler.error(), dir_.Path("test.grm") + ":1: expression nested too deeply");
  }
}

// Operations that would build more than kMaxStates states fail instead of
// running out of memory or time (here a repeat, before it builds anything;
// a determinization stops as it expands, "optimize([ab]* \"a\" [ab]{20})",
// which takes too long for a test under the sanitizers), and so does a
// grammar whose operations build more than 2^24 states in all.
TEST_F(RuleCompilerTest, OversizedOperationsFailWithAnError) {
  // x stays below the limit of 262144 states for one operation, so the grammar-wide total has to
  // catch this source. Ninety copies of 200011 states make 18000990, which is more than 16777216.
  std::string copies = "x = \"ab\"{10000}{10};\n";  // 200011 states
  for (int i = 0; i < 90; ++i) copies += "c" + std::to_string(i) + " = x;\n";
  // "ab"{10000}{10000} would spell 200 million bytes. The second and third rows place that repeat
  // inside a concatenation and inside another repeat, so the inner failure has to surface through
  // the enclosing operation.
  const struct {
    std::string source;
    std::string error;
  } cases[] = {
      {"R = \"ab\"{10000}{10000};", "test.grm:1: operation failed or grew beyond 262144 states"},
      {"R = \"a\" \"ab\"{10000}{10000};", "test.grm:1: operation failed or grew beyond"},
      {"R = (\"ab\"{10000}{10000}){2};", "test.grm:1: operation failed or grew beyond"},
      {copies, "the grammar builds more than 16777216 states"},
  };
  for (const auto& c : cases) {
    RuleCompiler compiler;
    EXPECT_FALSE(compiler.CompileSource(c.source, dir_.Path("test.grm"))) << c.source;
    // The printed source is cut to 60 characters because the copies row runs to 91 lines.
    EXPECT_NE(compiler.error().find(c.error), std::string::npos)
        << c.source.substr(0, 60) << " gave " << compiler.error();
  }
}

TEST_F(RuleCompilerTest, ArchiveHoldsExportedRulesForTheGrammarManager) {
  // UPPER accepts "ab" since helper passes lower-case letters through and the composition then
  // turns them into x.
  ASSERT_TRUE(Compile("helper = [a-z]+;\nUPPER = helper @ (\"ab\" : \"x\");\nALL_2 = \"q\";"))
      << compiler_.error();
  // The expected order is by name, not by definition: ALL_2 is defined last but listed first. The
  // lower-case helper is left out.
  EXPECT_EQ(compiler_.ExportedRules(), (std::vector<std::string>{"ALL_2", "UPPER"}));
  const std::string path = dir_.Path("g.far");
  ASSERT_TRUE(compiler_.WriteArchive(path)) << compiler_.error();

  // Declared before the manager that loads from it, so it is destroyed after the manager.
  SimpleFileResource resource;
  ASSERT_TRUE(resource.Get(path, FileResource::READ, FileResource::DEFAULT_HINT));
  GrmManager manager;
  ASSERT_TRUE(manager.LoadArchive(&resource));
  EXPECT_NE(manager.GetFst("UPPER"), nullptr);
  EXPECT_NE(manager.GetFst("ALL_2"), nullptr);
  // helper is absent from the archive, yet UPPER still works below because the composition was
  // carried out at compile time.
  EXPECT_EQ(manager.GetFst("helper"), nullptr);
  std::string out;
  ASSERT_TRUE(manager.RewriteBytes("UPPER", std::string("ab"), &out, ""));
  EXPECT_EQ(out, "x");
}

TEST_F(RuleCompilerTest, FailedWriteLeavesNoArchive) {
  // Its one rule has a lower-case name, so compilation succeeds but there is nothing to export.
  RuleCompiler empty;
  ASSERT_TRUE(empty.CompileSource("helper = \"a\";", dir_.Path("t.grm")));
  const std::string path = dir_.Path("none.far");
  EXPECT_FALSE(empty.WriteArchive(path));
  EXPECT_NE(empty.error().find("no exported rule"), std::string::npos);
  // access returns 0 when the path exists, so a nonzero result shows that no file was left behind.
  EXPECT_NE(access(path.c_str(), F_OK), 0);

  ASSERT_TRUE(Compile("R = \"a\";"));
  // Here the rule can be exported and the failure comes from the missing parent directories.
  const std::string unwritable = dir_.Path("no/such/dir/g.far");
  EXPECT_FALSE(compiler_.WriteArchive(unwritable));
  EXPECT_NE(access(unwritable.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace grammar_compiler
}  // namespace tts
}  // namespace speech
