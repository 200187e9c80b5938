// Help and tab-completion output of the flag library.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "strings/stringprintf.h"

namespace base {

BASE_DEFINE_bool(help, false,
                 "show help on important flags for this binary"
                 " [tip: all flags can have two dashes]");
BASE_DEFINE_bool(helpfull, false, "show help on all flags");
BASE_DEFINE_bool(helpshort, false,
                 "show help on only the main module for this program");
BASE_DEFINE_string(helpon, "",
                   "show help on the modules named by this flag value");
BASE_DEFINE_string(helpmatch, "",
                   "show help on modules whose name contains the specified "
                   "substr");
BASE_DEFINE_bool(helppackage, false,
                 "show help on all modules in the main package");
BASE_DEFINE_bool(helpxml, false, "produce an xml version of help");
BASE_DEFINE_bool(version, false, "show version and build info and exit");
BASE_DEFINE_bool(unstripped_location, false,
                 "print unstripped location of binary");
BASE_DEFINE_string(tab_completion_word, "",
                   "If non-empty, HandleCommandLineCompletions() will hijack "
                   "the process and attempt to do bash-style command line "
                   "flag completion on this value.");
BASE_DEFINE_int32(tab_completion_columns, 80,
                  "Number of columns to use in output for tab completion");

namespace {

// Serves both as the wrap limit for AddWord and as the fallback width for tab completion when its
// column flag is zero or negative.
constexpr int kLineLength = 80;
constexpr char kContinuation[] = "\n      ";

// Appends `word` to a wrapped text, starting a continuation line when the
// current line would pass 80 columns.
void AddWord(const std::string& word, std::string* out, int* column) {
  // At column 70 a word of 9 characters still fits, since 70 + 1 + 9 is 80, while one of 10 starts
  // a new line. The column then restarts at 6, the width of the indent without its newline. Words
  // are never split.
  if (*column > 0 && *column + 1 + static_cast<int>(word.size()) > kLineLength) {
    *out += kContinuation;
    *column = static_cast<int>(strlen(kContinuation)) - 1;
  } else if (*column > 0) {
    *out += ' ';
    ++*column;
  }
  *out += word;
  *column += static_cast<int>(word.size());
}

// The quotes keep an empty string value visible in the help text and show where a value containing
// spaces begins and ends.
std::string QuotedIfString(const CommandLineFlagInfo& flag,
                           const std::string& value) {
  return flag.type == "string" ? "\"" + value + "\"" : value;
}

// Reads the source and writes to a separate string, so the ampersand that begins an entity just
// added is not escaped a second time.
std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else {
      out += c;
    }
  }
  return out;
}

// Only the text is escaped. The tag is inserted as it stands, so callers must pass a valid element
// name.
std::string XmlElement(const char* tag, const std::string& text) {
  return StringPrintf("<%s>%s</%s>", tag, XmlEscape(text).c_str(), tag);
}

// The defining file of the program's main module: the program's short name
// followed by '.' (or the name itself) at the end of a file name.
bool IsMainModule(const std::string& filename) {
  const std::string prog = ProgramInvocationShortName();
  const size_t slash = filename.rfind('/');
  std::string base = filename.substr(slash == std::string::npos ? 0 : slash + 1);
  // The cut is at the first dot, so for a program named prog both tools/prog.cc and
  // tools/prog.test.cc reduce to prog. tools/prog_main.cc is accepted by the second comparison
  // below.
  const size_t dot = base.find('.');
  if (dot != std::string::npos) base.erase(dot);
  return base == prog || base == prog + "_main";
}

// Gives base for base/x.cc and an empty string for a name without a slash. Callers compare results
// for equality, so a subdirectory counts as a different package.
std::string Directory(const std::string& filename) {
  const size_t slash = filename.rfind('/');
  return slash == std::string::npos ? std::string() : filename.substr(0, slash);
}

void ShowXMLOfFlags(const char* prog_name) {
  std::vector<CommandLineFlagInfo> flags;
  GetAllFlags(&flags);
  printf("<?xml version=\"1.0\"?>\n");
  printf("<AllFlags>\n");
  printf("<program>%s</program>\n", XmlEscape(prog_name).c_str());
  printf("<usage>%s</usage>\n", XmlEscape(ProgramUsage()).c_str());
  for (const CommandLineFlagInfo& flag : flags) {
    printf("<flag>%s%s%s%s%s%s</flag>\n",
           XmlElement("file", flag.filename).c_str(),
           XmlElement("name", flag.name).c_str(),
           XmlElement("meaning", flag.description).c_str(),
           XmlElement("default", flag.default_value).c_str(),
           XmlElement("current", flag.current_value).c_str(),
           XmlElement("type", flag.type).c_str());
  }
  printf("</AllFlags>\n");
}

// Lists the flags whose defining file passes `keep`.
template <typename Keep>
void ShowUsageOfMatching(const char* argv0, Keep keep) {
  const char* slash = strrchr(argv0, '/');
  printf("%s: %s\n", slash == nullptr ? argv0 : slash + 1, ProgramUsage());
  std::vector<CommandLineFlagInfo> flags;
  GetAllFlags(&flags);
  std::string last_file;
  bool found = false;
  for (const CommandLineFlagInfo& flag : flags) {
    if (!keep(flag.filename)) continue;
    // One heading per file relies on GetAllFlags returning the flags grouped by file name.
    // Checking found as well gives the first kept flag a heading even if its file name equals the
    // initial last_file.
    if (!found || flag.filename != last_file) {
      printf("\n  Flags from %s:\n", flag.filename.c_str());
      last_file = flag.filename;
    }
    found = true;
    printf("%s", DescribeOneFlag(flag).c_str());
  }
  if (!found) printf("\n  No modules matched: use -helpfull\n");
}

}  // namespace

std::string DescribeOneFlag(const CommandLineFlagInfo& flag) {
  std::string out;
  int column = 0;
  // The name and the description wrap word by word.
  std::vector<std::string> words;
  std::string first = "    -" + flag.name + " (";
  // Adding the parenthesis before splitting keeps it attached to the last word. It also makes the
  // text non-empty, so a flag without a description still goes through the loop once and gets its
  // name printed.
  std::string description = flag.description + ")";
  size_t start = 0;
  bool first_word = true;
  while (start <= description.size()) {
    size_t end = description.find(' ', start);
    // The last word ends at the end of the text, which moves start one past the size and stops the
    // loop. Runs of spaces produce empty words, which are skipped below and so collapse into one
    // space.
    if (end == std::string::npos) end = description.size();
    std::string word = description.substr(start, end - start);
    if (first_word) {
      out = first + word;
      column = static_cast<int>(out.size());
      first_word = false;
    } else if (!word.empty()) {
      AddWord(word, &out, &column);
    }
    start = end + 1;
  }
  // Each label goes in together with its value as one word, so a line break cannot separate them.
  // For test_string with default x, the column is 27 after the description, 40 after the type and
  // 53 after the default.
  AddWord("type: " + flag.type, &out, &column);
  AddWord("default: " + QuotedIfString(flag, flag.default_value), &out,
          &column);
  if (flag.current_value != flag.default_value) {
    AddWord("currently: " + QuotedIfString(flag, flag.current_value), &out,
            &column);
  }
  out += '\n';
  return out;
}

void ShowUsageWithFlagsRestrict(const char* argv0, const char* restrict) {
  // A null restrict turns into an empty filter, which find() locates at position 0 of any name, so
  // every file passes.
  const std::string filter = restrict == nullptr ? "" : restrict;
  ShowUsageOfMatching(argv0, [&filter](const std::string& file) {
    return file.find(filter) != std::string::npos;
  });
}

void ShowUsageWithFlags(const char* argv0) {
  ShowUsageWithFlagsRestrict(argv0, "");
}

// The first flag that is set in the order of this chain wins, so helpshort takes precedence over
// helpfull. Control returns to the caller only if none is set; help output ends the process with
// status 1 and version with 0.
void HandleCommandLineHelpFlags() {
  const char* prog = ProgramInvocationShortName();
  // Has to come before the help flags: when a completion word is set this call exits, so no help
  // text mixes with the completions.
  HandleCommandLineCompletions();
  if (FLAGS_helpshort) {
    ShowUsageOfMatching(prog, IsMainModule);
  } else if (FLAGS_help || FLAGS_helpfull) {
    ShowUsageWithFlagsRestrict(prog, "");
  } else if (!FLAGS_helpon.empty()) {
    // The slash and the dot pin the name to a whole file stem: foo matches base/foo.cc but not
    // base/foo_test.cc or base/myfoo.cc.
    const std::string restrict = "/" + FLAGS_helpon + ".";
    ShowUsageWithFlagsRestrict(prog, restrict.c_str());
  } else if (!FLAGS_helpmatch.empty()) {
    ShowUsageWithFlagsRestrict(prog, FLAGS_helpmatch.c_str());
  } else if (FLAGS_helppackage) {
    std::string package;
    std::vector<CommandLineFlagInfo> flags;
    GetAllFlags(&flags);
    for (const CommandLineFlagInfo& flag : flags) {
      // Only the directory of the main module is wanted here; if several files qualify, the last
      // one in the list decides.
      if (IsMainModule(flag.filename)) package = Directory(flag.filename);
    }
    ShowUsageOfMatching(prog, [&package](const std::string& file) {
      return Directory(file) == package;
    });
  } else if (FLAGS_helpxml) {
    ShowXMLOfFlags(prog);
  } else if (FLAGS_version) {
    printf("%s\n", ProgramInvocationName());
    fflush(stdout);
    exit(0);
  } else {
    return;
  }
  fflush(stdout);
  exit(1);
}

// Does nothing without a completion word; with one, it prints the candidates and never returns.
void HandleCommandLineCompletions() {
  if (FLAGS_tab_completion_word.empty()) return;
  std::string word = FLAGS_tab_completion_word;
  while (!word.empty() && word[0] == '-') word.erase(0, 1);
  std::vector<CommandLineFlagInfo> flags;
  GetAllFlags(&flags);

  std::vector<std::string> groups[4];
  std::string package;
  // A separate pass, because flags of the same package may be listed before the main module that
  // determines the package.
  for (const CommandLineFlagInfo& flag : flags) {
    if (IsMainModule(flag.filename)) package = Directory(flag.filename);
  }
  for (const CommandLineFlagInfo& flag : flags) {
    // A plain prefix test: --test_ has become test_ by now and matches test_bool. A word made only
    // of dashes is empty at this point and matches every flag.
    if (flag.name.compare(0, word.size(), word) != 0) continue;
    int group = 3;
    // The most specific group is tested first. The main module lies in the package directory too,
    // so testing the package first would leave group 0 empty whenever the package has a name.
    if (IsMainModule(flag.filename)) {
      group = 0;
    } else if (!package.empty() && Directory(flag.filename) == package) {
      group = 1;
    } else if (flag.filename.find("base/commandlineflags") == 0) {
      group = 2;
    }
    groups[group].push_back("--" + flag.name);
  }
  static const char* const kHeadings[4] = {
      "-* Matching module flags *-", "-* Matching package flags *-",
      "-* Commonly used flags *-", "-* Other flags *-"};
  // The sign is checked before the cast, since a negative number converted to size_t would become
  // a huge width.
  const size_t columns =
      FLAGS_tab_completion_columns > 0
          ? static_cast<size_t>(FLAGS_tab_completion_columns)
          : static_cast<size_t>(kLineLength);
  bool any = false;
  for (int g = 0; g < 4; ++g) {
    if (groups[g].empty()) continue;
    any = true;
    const std::string heading = kHeadings[g];
    printf("%s\n%s\n", heading.c_str(),
           std::string(std::min(heading.size(), columns), '=').c_str());
    for (const std::string& candidate : groups[g]) {
      printf("%s\n", candidate.substr(0, columns).c_str());
    }
  }
  if (!any) printf("There were no matching flags, returning nothing.\n");
  fflush(stdout);
  exit(0);
}

}  // namespace base
