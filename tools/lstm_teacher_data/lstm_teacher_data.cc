// lstm_teacher_data: the English sentences and teacher pairs of the LSTM
// voice.
//
//   lstm_teacher_data --list [--seed=N] [--heldout=N] [--sentences=N]
//       WORDNET_DIR TRAINING_LIST HELDOUT_LIST
//
// --list reads the quoted usage examples of the glosses of WORDNET_DIR's
// data.noun, data.verb, data.adj and data.adv (Debian's wordnet-base,
// usr/share/wordnet), keeps those of 5 to 20 words of letters, spaces,
// apostrophes, commas and hyphens, capitalises them and adds a full stop,
// drops duplicates and shuffles them for the seed (default 1): the first
// --heldout (default 100) go to HELDOUT_LIST and the next --sentences
// (default all) to TRAINING_LIST, one sentence a line. Both lists are
// written through temporary files renamed on success. It prints the counts:
//   "examples: E, sentences: S, training: T, held-out: H"
// Exit status 0 on success, 1 after an error message.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file/file.h"
#include "tools/lstm_teacher_data/sentence_selection.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "lstm_teacher_data: %s\n", message.c_str());
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: lstm_teacher_data --list [--seed=N] [--heldout=N] [--sentences=N]\n"
               "           WORDNET_DIR TRAINING_LIST HELDOUT_LIST\n");
  return 1;
}

// Parses a non-negative decimal value of a flag; false on anything else.
bool ParseCount(const std::string& text, long long* value) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *value = std::atoll(text.c_str());
  return true;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

int RunList(const std::vector<std::string>& args, long long seed, long long heldout,
            long long sentences) {
  if (args.size() != 3) return Usage();
  std::vector<std::string> lines;
  for (const char* part : {"noun", "verb", "adj", "adv"}) {
    const std::string path = args[0] + "/data." + part;
    std::string contents;
    if (!file::ReadFileToString(path, &contents)) return Fail("cannot read " + path);
    size_t start = 0;
    while (start < contents.size()) {
      size_t end = contents.find('\n', start);
      if (end == std::string::npos) end = contents.size();
      lines.push_back(contents.substr(start, end - start));
      start = end + 1;
    }
  }
  const lstm_teacher_data::SentenceLists lists = lstm_teacher_data::SelectSentences(
      lines, static_cast<uint64_t>(seed), static_cast<int>(heldout),
      sentences < 0 ? -1 : static_cast<int>(sentences));
  if (!file::ReplaceFileContents(args[1], JoinLines(lists.training))) {
    return Fail("cannot write " + args[1]);
  }
  if (!file::ReplaceFileContents(args[2], JoinLines(lists.heldout))) {
    return Fail("cannot write " + args[2]);
  }
  std::printf("examples: %lld, sentences: %lld, training: %zu, held-out: %zu\n",
              static_cast<long long>(lists.examples), static_cast<long long>(lists.distinct),
              lists.training.size(), lists.heldout.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool list = false;
  long long seed = 1, heldout = 100, sentences = -1;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value_of = [&](const char* flag, long long* value) {
      const std::string prefix = std::string(flag) + "=";
      if (arg.compare(0, prefix.size(), prefix) != 0) return false;
      if (!ParseCount(arg.substr(prefix.size()), value) || *value > 2000000000) {
        std::exit(Fail("bad value in " + arg));
      }
      return true;
    };
    if (arg == "--list") {
      list = true;
    } else if (value_of("--seed", &seed) || value_of("--heldout", &heldout) ||
               value_of("--sentences", &sentences)) {
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown flag " + arg);
    } else {
      args.push_back(arg);
    }
  }
  if (!list) return Usage();
  return RunList(args, seed, heldout, sentences);
}
