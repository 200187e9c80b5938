/*
 * Turns grammar source text into named FSTs and writes the exported ones to an archive.
 * RuleCompiler holds the rules, the first error, the set of files being read and the count of
 * built states; a Parser walks one source and updates that shared state, and an include runs
 * another Parser on the same compiler. No syntax tree is made: each parse method reads its
 * operands, builds the FST at once and hands it up through `out`, from ParseAtom at the bottom to
 * ParseUnion at the top. A failed parse method has recorded an error, and its callers pass the
 * false straight up.
 */
#include "grammar/rule_compiler/rule_compiler.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "file/file.h"
#include "grammar/manager/sttable_far_stream_reader.h"

namespace speech {
namespace tts {
namespace grammar_compiler {

// Recursive-descent reader and evaluator of one source file.
class Parser {
 public:
  Parser(RuleCompiler* compiler, const std::string& source, const std::string& path)
      : compiler_(compiler), src_(source), path_(path) {}

  // Reads statements until the source ends. A rule is stored only after its whole expression and
  // the ';' are read, so it cannot refer to itself: in `a = a "x";` the inner `a` is an unknown
  // rule. A statement that starts with `include` is taken as the directive, so no rule can have
  // that name.
  bool Run() {
    while (true) {
      SkipBlanks();
      if (pos_ >= src_.size()) return true;
      std::string name;
      if (!ReadName(&name)) return Fail("expected a rule name or include");
      if (name == "include") {
        std::string file;
        SkipBlanks();
        if (!ReadQuoted(&file) || !Expect(';')) return false;
        if (!Include(file)) return false;
        continue;
      }
      if (compiler_->rules_.count(name) != 0) return Fail("rule " + name + " defined twice");
      if (!Expect('=')) return false;
      Fst value;
      if (!ParseUnion(&value) || !Expect(';')) return false;
      if (value.Properties(nlp_fst::kError, false) != 0) {
        return Fail("rule " + name + " failed or grew too large");
      }
      compiler_->rules_.emplace(name, std::move(value));
    }
  }

 private:
  // Keeps the first message, so a failure met deep in an include is not replaced on the way out.
  // It returns false so that callers can fail in one statement.
  bool Fail(const std::string& message) {
    if (compiler_->error_.empty()) {
      compiler_->error_ = path_ + ":" + std::to_string(line_) + ": " + message;
    }
    return false;
  }

  // Checks an operation's result: false after an error when it failed (an
  // operation that would grow beyond kMaxStates states gives a failed FST,
  // which later operations do not always pass on) or when the states of
  // the compilation's results so far exceed the budget, so that a small
  // source cannot keep the compiler busy for long with many large
  // operations.
  bool Charge(const Fst& fst) {
    // The false argument asks for the stored property bit only, so this test does not walk the
    // FST.
    if (fst.Properties(nlp_fst::kError, false) != 0) {
      return Fail("operation failed or grew beyond " + std::to_string(MaxStates()) + " states");
    }
    // Results are counted, not live states: a rule used by name is charged again at each use,
    // because ParsePostfix charges every atom it gets. The total belongs to the compiler, so
    // included files draw on the same budget.
    compiler_->built_states_ += fst.NumStates();
    if (compiler_->built_states_ <= kMaxBuiltStates) return true;
    return Fail("the grammar builds more than " + std::to_string(kMaxBuiltStates) + " states");
  }

  // Errors of an evaluated operation are reported at the operator's line.
  bool Check(bool ok, const std::string& error) { return ok || Fail(error); }

  void SkipBlanks() {
    while (pos_ < src_.size()) {
      const char c = src_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  // Blanks and comments are skipped even when the answer is false, so pos_ and line_ may move. A
  // missing ';' is therefore reported at the line of the next token.
  bool Peek(char c) {
    SkipBlanks();
    return pos_ < src_.size() && src_[pos_] == c;
  }

  bool Expect(char c) {
    if (!Peek(c)) return Fail(std::string("expected '") + c + "'");
    ++pos_;
    return true;
  }

  static bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }

  // Returns false without recording an error, so that each caller can say what it expected. A name
  // may begin with a digit.
  bool ReadName(std::string* name) {
    SkipBlanks();
    name->clear();
    while (pos_ < src_.size() && IsNameChar(src_[pos_])) name->push_back(src_[pos_++]);
    return !name->empty();
  }

  bool ReadNumber(double* value) {
    SkipBlanks();
    // The null byte at the end of c_str() stops strtod at the end of the source, and `end` tells
    // how many characters the number took.
    const char* begin = src_.c_str() + pos_;
    char* end = nullptr;
    *value = std::strtod(begin, &end);
    if (end == begin) return Fail("expected a number");
    pos_ += end - begin;
    return true;
  }

  bool ReadInt(int* value) {
    SkipBlanks();
    if (pos_ >= src_.size() || src_[pos_] < '0' || src_[pos_] > '9') {
      return Fail("expected a count");
    }
    *value = 0;
    while (pos_ < src_.size() && src_[pos_] >= '0' && src_[pos_] <= '9') {
      *value = *value * 10 + (src_[pos_++] - '0');
      // Tested after each digit, so the value is at most 10000 before the next multiplication and
      // reaches at most 10000 * 10 + 9 = 100009, far from overflowing an int.
      if (*value > 10000) return Fail("count too large");
    }
    return true;
  }

  // One escaped byte after a backslash; pos_ is on the character after it.
  bool ReadEscape(char* out) {
    if (pos_ >= src_.size()) return Fail("unfinished escape");
    const char c = src_[pos_++];
    switch (c) {
      case 'n': *out = '\n'; return true;
      case 'r': *out = '\r'; return true;
      case 't': *out = '\t'; return true;
      case 'x': {
        if (pos_ + 2 > src_.size()) return Fail("bad \\x escape");
        const std::string hex = src_.substr(pos_, 2);
        char* end = nullptr;
        const long v = std::strtol(hex.c_str(), &end, 16);
        // `\x41` gives 65, the byte 'A'. strtol must use up both characters, so `\x4g` fails, and
        // `\x00` is refused because label 0 is epsilon.
        if (end != hex.c_str() + 2 || v == 0) return Fail("bad \\x escape");
        pos_ += 2;
        *out = static_cast<char>(v);
        return true;
      }
      default:
        // Any other escaped character stands for itself, except letters and
        // digits, which would silently mean the letter instead of a control
        // character.
        if (std::isalnum(static_cast<unsigned char>(c))) {
          return Fail(std::string("unknown escape \\") + c);
        }
        *out = c;
        return true;
    }
  }

  // Expects pos_ on the opening quote and skips no blanks itself, so callers do that first.
  bool ReadQuoted(std::string* text) {
    if (pos_ >= src_.size() || src_[pos_] != '"') return Fail("expected a string");
    ++pos_;
    text->clear();
    while (true) {
      if (pos_ >= src_.size() || src_[pos_] == '\n') return Fail("unterminated string");
      const char c = src_[pos_++];
      if (c == '"') return true;
      if (c == '\\') {
        char e;
        if (!ReadEscape(&e)) return false;
        text->push_back(e);
      } else {
        text->push_back(c);
      }
    }
  }

  bool ReadClass(ByteSet* bytes) {
    ++pos_;  // '['
    bool negate = false;
    if (pos_ < src_.size() && src_[pos_] == '^') {
      negate = true;
      ++pos_;
    }
    bytes->reset();
    bool have_prev = false;
    unsigned char prev = 0;
    while (true) {
      if (pos_ >= src_.size() || src_[pos_] == '\n') return Fail("unterminated class");
      char c = src_[pos_++];
      if (c == ']') break;
      // A '-' makes a range only between two members. It stands for itself at the start of the
      // class, before the closing bracket, or right after a range: `[a-c-]` holds a, b, c and '-'.
      // An escaped '-' arrives here as a backslash and so is never a range.
      if (c == '-' && have_prev && pos_ < src_.size() && src_[pos_] != ']') {
        char hi = src_[pos_++];
        if (hi == '\\' && !ReadEscape(&hi)) return false;
        // Compared as unsigned, since bytes above 127 can be negative as plain char and would
        // order wrongly.
        const unsigned char h = static_cast<unsigned char>(hi);
        if (h < prev) return Fail("bad class range");
        // The counter is an int because an unsigned char could never pass 255, and a range ending
        // there would not stop.
        for (int b = prev; b <= h; ++b) bytes->set(b);
        have_prev = false;
        continue;
      }
      if (c == '\\' && !ReadEscape(&c)) return false;
      prev = static_cast<unsigned char>(c);
      bytes->set(prev);
      have_prev = true;
    }
    if (negate) bytes->flip();
    // Must follow the flip, which turns bit 0 on in a negated class. `[^a]` thus ends up with 254
    // bytes, 1 to 255 without 'a'.
    bytes->reset(0);
    if (bytes->none()) return Fail("empty class");
    return true;
  }

  // A relative name is looked up beside the including file: "b.grm" included from "x/a.grm" opens
  // "x/b.grm". The nested parser counts its own lines and reports errors under its own path.
  bool Include(const std::string& file) {
    std::string full = file;
    if (!file.empty() && file[0] != '/') {
      const size_t slash = path_.rfind('/');
      if (slash != std::string::npos) full = path_.substr(0, slash + 1) + file;
    }
    if (compiler_->open_files_.count(full) != 0) return Fail("include cycle through " + full);
    std::string text, reason;
    if (!file::ReadToolInput(full, &text, &reason)) return Fail("cannot read " + reason);
    // The path is in the set only while the file is being read, which catches a file that includes
    // itself directly or through others. A file that defines rules still cannot be included twice
    // in turn, since Run refuses the second definition.
    compiler_->open_files_.insert(full);
    Parser nested(compiler_, text, full);
    const bool ok = nested.Run();
    compiler_->open_files_.erase(full);
    return ok;
  }

  bool StringMap(const std::string& file, Fst* out) {
    std::string full = file;
    if (!file.empty() && file[0] != '/') {
      const size_t slash = path_.rfind('/');
      if (slash != std::string::npos) full = path_.substr(0, slash + 1) + file;
    }
    std::string text, reason;
    if (!file::ReadToolInput(full, &text, &reason)) return Fail("cannot read " + reason);
    std::istringstream in(text);
    Fst map;
    // The lone start state is not final, so the map accepts nothing until the first entry is
    // added.
    map.SetStart(map.AddState());
    std::string line;
    int number = 0;
    int entries = 0;
    while (std::getline(in, line)) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      const size_t tab = line.find('\t');
      const std::string input = line.substr(0, tab);
      // A line ending in its tab has an empty output, which is allowed and deletes the input. An
      // empty input or a second tab is refused below.
      const std::string output = tab == std::string::npos ? input : line.substr(tab + 1);
      if (input.empty() || output.find('\t') != std::string::npos) {
        // Set directly instead of through Fail, which would name the grammar's path and line
        // rather than the map's.
        compiler_->error_ = full + ":" + std::to_string(number) + ": bad string map line";
        return false;
      }
      nlp_fst::Union(&map, CrossStrings(input, output));
      ++entries;
    }
    if (entries == 0) return Fail("string map " + full + " is empty");
    *out = Optimize(map);
    return true;
  }

  // Each parenthesis and function argument nests one level deeper into
  // the parser's recursion; the depth is bounded so that a deep source
  // fails instead of overflowing the stack.
  bool ParseUnion(Fst* out) {
    if (depth_ >= kMaxDepth) return Fail("expression nested too deeply");
    ++depth_;
    const bool ok = ParseUnionBody(out);
    --depth_;
    return ok;
  }

  bool ParseUnionBody(Fst* out) {
    if (!ParseDifference(out)) return false;
    while (Peek('|')) {
      ++pos_;
      Fst rhs;
      if (!ParseDifference(&rhs)) return false;
      *out = Union(*out, rhs);
      if (!Charge(*out)) return false;
    }
    return true;
  }

  // Operators of one level group from the left, as the loop folds each new operand into *out: a -
  // b - c is (a - b) - c. Operands come from the next tighter level, so a - b @ c is a - (b @ c).
  // The union, composition and concatenation methods work the same way.
  bool ParseDifference(Fst* out) {
    if (!ParseCompose(out)) return false;
    while (Peek('-')) {
      ++pos_;
      const int line = line_;
      Fst rhs;
      if (!ParseCompose(&rhs)) return false;
      Fst result;
      std::string error;
      if (!Difference(*out, rhs, &result, &error)) {
        line_ = line;
        return Fail(error);
      }
      *out = std::move(result);
      if (!Charge(*out)) return false;
    }
    return true;
  }

  bool ParseCompose(Fst* out) {
    if (!ParseConcat(out)) return false;
    while (Peek('@')) {
      ++pos_;
      const int line = line_;
      Fst rhs;
      if (!ParseConcat(&rhs)) return false;
      Fst result;
      std::string error;
      if (!Compose(*out, rhs, &result, &error)) {
        line_ = line;
        return Fail(error);
      }
      *out = std::move(result);
      if (!Charge(*out)) return false;
    }
    return true;
  }

  // Concatenation has no operator, so ParseConcat goes on for as long as this sees the start of
  // another atom. The characters here must match those ParseAtom can begin with; an atom missing
  // from the list could not follow another one.
  bool StartsAtom() {
    SkipBlanks();
    if (pos_ >= src_.size()) return false;
    const char c = src_[pos_];
    return c == '"' || c == '[' || c == '(' || IsNameChar(c);
  }

  bool ParseConcat(Fst* out) {
    if (!ParseCross(out)) return false;
    while (StartsAtom()) {
      Fst rhs;
      if (!ParseCross(&rhs)) return false;
      *out = Concat(*out, rhs);
      if (!Charge(*out)) return false;
    }
    return true;
  }

  bool ParseCross(Fst* out) {
    std::string literal_in;
    // Must come before ParsePostfix, which consumes the text. The literal is needed as a string
    // because CrossStrings pairs bytes, which the finished FST is not used for.
    const bool in_literal = PeekLiteral(&literal_in);
    if (!ParsePostfix(out)) return false;
    if (!Peek(':')) return true;
    ++pos_;
    std::string literal_out;
    const bool out_literal = PeekLiteral(&literal_out);
    Fst rhs;
    if (!ParsePostfix(&rhs)) return false;
    // A side that already rewrites, such as a rule defined with ':', has no single set of strings
    // to pair, so it is refused.
    if (!IsAcceptor(*out) || !IsAcceptor(rhs)) return Fail("cross product needs two acceptors");
    if (in_literal && out_literal) {
      *out = CrossStrings(literal_in, literal_out);
    } else {
      *out = Cross(*out, rhs);
    }
    return Charge(*out);
  }

  // True when the next atom is a plain string literal not followed by a
  // postfix operator; its text goes to `text`. The position is unchanged.
  bool PeekLiteral(std::string* text) {
    SkipBlanks();
    if (pos_ >= src_.size() || src_[pos_] != '"') return false;
    const size_t pos = pos_;
    const int line = line_;
    // A malformed string makes ReadQuoted record an error. This look-ahead undoes it, and
    // ParsePostfix then reads the same text again and reports it for good.
    const std::string saved_error = compiler_->error_;
    const bool ok = ReadQuoted(text);
    bool plain = ok;
    if (ok) {
      // These characters must cover the postfix operators of ParsePostfix. If one were missing,
      // `"a"* : "x"` would be paired as the bare literal "a" and lose its operator.
      SkipBlanks();
      plain = pos_ >= src_.size() ||
              (src_[pos_] != '*' && src_[pos_] != '+' && src_[pos_] != '?' && src_[pos_] != '{' &&
               src_[pos_] != '<');
    }
    pos_ = pos;
    line_ = line;
    compiler_->error_ = saved_error;
    return plain;
  }

  bool ParsePostfix(Fst* out) {
    if (!ParseAtom(out)) return false;
    while (true) {
      // Charges the atom on the first turn and each postfix result after that, so in `"a"*{3}`
      // three FSTs are counted. Results of functions and string maps are charged here too.
      if (!Charge(*out)) return false;
      SkipBlanks();
      if (pos_ >= src_.size()) return true;
      const char c = src_[pos_];
      if (c == '*') {
        ++pos_;
        *out = Repeat(*out, 0, -1);
      } else if (c == '+') {
        ++pos_;
        *out = Repeat(*out, 1, -1);
      } else if (c == '?') {
        ++pos_;
        *out = Repeat(*out, 0, 1);
      } else if (c == '{') {
        ++pos_;
        int min = 0;
        int max = 0;
        if (!ReadInt(&min)) return false;
        // {3} gives min = max = 3, {2,4} gives 2 and 4, and {2,} gives max = -1, no upper bound.
        // {4,2} is refused.
        max = min;
        if (Peek(',')) {
          ++pos_;
          SkipBlanks();
          if (Peek('}')) {
            max = -1;
          } else if (!ReadInt(&max)) {
            return false;
          }
        }
        if (!Expect('}')) return false;
        if (max >= 0 && max < min) return Fail("bad repeat counts");
        *out = Repeat(*out, min, max);
      } else if (c == '<') {
        ++pos_;
        double w = 0;
        if (!ReadNumber(&w) || !Expect('>')) return false;
        *out = AddWeight(*out, static_cast<float>(w));
      } else {
        return true;
      }
    }
  }

  // Appends exactly `count` expressions to `args`. Too few arguments fail at the missing ',', too
  // many at the test for ')', which names the expected count.
  bool ParseArgs(std::vector<Fst>* args, size_t count, const std::string& function) {
    if (!Expect('(')) return false;
    for (size_t i = 0; i < count; ++i) {
      if (i > 0 && !Expect(',')) return false;
      Fst arg;
      if (!ParseUnion(&arg)) return false;
      args->push_back(std::move(arg));
    }
    if (!Peek(')')) return Fail(function + " takes " + std::to_string(count) + " arguments");
    ++pos_;
    return true;
  }

  bool ParseAtom(Fst* out) {
    SkipBlanks();
    if (pos_ >= src_.size()) return Fail("unexpected end of file");
    const char c = src_[pos_];
    if (c == '"') {
      std::string text;
      if (!ReadQuoted(&text)) return false;
      *out = StringFst(text);
      return true;
    }
    if (c == '[') {
      ByteSet bytes;
      if (!ReadClass(&bytes)) return false;
      *out = ByteClassFst(bytes);
      return true;
    }
    if (c == '(') {
      ++pos_;
      return ParseUnion(out) && Expect(')');
    }
    std::string name;
    if (!ReadName(&name)) return Fail(std::string("unexpected '") + c + "'");
    // A function call has its parenthesis right after the name.
    if (pos_ < src_.size() && src_[pos_] == '(') return ParseFunction(name, out);
    // The rule is assigned to *out by value, so operators applied to it leave the stored rule as
    // it was.
    auto it = compiler_->rules_.find(name);
    if (it == compiler_->rules_.end()) return Fail("unknown rule " + name);
    *out = it->second;
    return true;
  }

  bool ParseFunction(const std::string& name, Fst* out) {
    // Reading the arguments may move line_ several lines on, so the line of the call is kept for
    // errors of the rewrite itself.
    const int line = line_;
    // Handled apart from the others because its argument is a quoted path, not an expression to
    // evaluate.
    if (name == "file") {
      ++pos_;  // '('
      SkipBlanks();
      std::string file;
      if (!ReadQuoted(&file) || !Expect(')')) return false;
      return StringMap(file, out);
    }
    std::vector<Fst> args;
    std::string error;
    if (name == "optimize" || name == "input" || name == "output" || name == "invert" ||
        name == "delay" || name == "lead") {
      if (!ParseArgs(&args, 1, name)) return false;
      if (name == "optimize") *out = Optimize(args[0]);
      if (name == "input") *out = Project(args[0], false);
      if (name == "output") *out = Project(args[0], true);
      if (name == "invert") *out = Invert(args[0]);
      if (name == "delay") *out = Delay(args[0]);
      if (name == "lead") *out = Lead(args[0]);
      return true;
    }
    if (name == "rewrite") {
      if (!ParseArgs(&args, 4, name)) return false;
      if (!ContextRewrite(args[0], args[1], args[2], args[3], out, &error)) {
        line_ = line;
        return Fail(error);
      }
      return true;
    }
    return Fail("unknown function " + name);
  }

  // One parenthesis passes through eight methods, from ParseUnion down to ParseAtom, and a
  // function argument through ten, so the bound allows about 2000 nested calls.
  static constexpr int kMaxDepth = 200;
  // About fifteen times what the English grammar builds.
  static constexpr int64_t kMaxBuiltStates = int64_t{1} << 24;

  // Not owned; shared with the parsers of included files.
  RuleCompiler* compiler_;
  const std::string src_;
  const std::string path_;
  // The next unread byte of src_.
  size_t pos_ = 0;
  // Counted from 1 and set back by PeekLiteral, or to an operator's line just before an error is
  // reported.
  int line_ = 1;
  int depth_ = 0;
};

bool RuleCompiler::CompileFile(const std::string& path) {
  std::string text, reason;
  if (!file::ReadToolInput(path, &text, &reason)) {
    error_ = path + ": cannot read (" + reason + ")";
    return false;
  }
  return CompileSource(text, path);
}

// The path counts as open while its source is read, so a source that includes itself is caught as
// a cycle. Rules and built states stay in the compiler afterwards, so a later source can use the
// rules of an earlier one.
bool RuleCompiler::CompileSource(const std::string& source, const std::string& path) {
  open_files_.insert(path);
  Parser parser(this, source, path);
  const bool ok = parser.Run();
  open_files_.erase(path);
  return ok;
}

// Points at the map's own entry, which stays in place when more rules are added and lives as long
// as the compiler.
const Fst* RuleCompiler::GetRule(const std::string& name) const {
  auto it = rules_.find(name);
  return it == rules_.end() ? nullptr : &it->second;
}

// "ALL" and "A_1" pass; "_A", "1A" and "Ab" do not.
bool RuleCompiler::IsExportedName(const std::string& name) {
  if (name.empty() || name[0] < 'A' || name[0] > 'Z') return false;
  for (char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// The order is that of the map's keys, which WriteArchive relies on for its table.
std::vector<std::string> RuleCompiler::ExportedRules() const {
  std::vector<std::string> names;
  for (const auto& rule : rules_) {
    if (IsExportedName(rule.first)) names.push_back(rule.first);
  }
  return names;
}

bool RuleCompiler::WriteArchive(const std::string& path) {
  const std::vector<std::string> names = ExportedRules();
  if (names.empty()) {
    error_ = path + ": no exported rule (names in upper case)";
    return false;
  }
  // The archive is made in memory and written through a temporary file
  // that replaces `path` only once every byte of it is written.
  std::vector<Fst> sorted(names.size());
  std::vector<std::pair<std::string, const nlp_fst::Fst<nlp_fst::StdArc>*>> entries;
  for (size_t i = 0; i < names.size(); ++i) {  // sorted, as the table needs
    // Sorting a copy leaves the rule as GetRule shows it. `sorted` has its full size from the
    // start, so the pointers kept in `entries` stay valid.
    sorted[i] = rules_.at(names[i]);
    nlp_fst::ArcSort(&sorted[i], nlp_fst::ILabelCompare<nlp_fst::StdArc>());
    entries.emplace_back(names[i], &sorted[i]);
  }
  std::string bytes;
  // When the archive cannot be built, ReplaceFileContents is not called and `path` is left alone.
  const bool ok = WriteSTTableArchive(entries, &bytes) && file::ReplaceFileContents(path, bytes);
  if (!ok) error_ = path + ": cannot write the archive";
  return ok;
}

}  // namespace grammar_compiler
}  // namespace tts
}  // namespace speech
