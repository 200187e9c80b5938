// build_unit_voice: makes the English unit-selection voice from the HMM
// voice slt's own speech (see unit_voice_builder.h).
//
//   build_unit_voice --data_dir=build/data [--sentences=N] [--instances=N]
//       [--seed=N] [-j N] [--coding=C] [--text=WORDNET_DIR] [--keep_flexible]
//       OUT_DIR
//   build_unit_voice --describe=DIR [--lexicon=FILE]
//
// The first form writes the voice files into OUT_DIR; the second prints
// the counts of the voice in DIR and its diphone coverage against the
// lexicon (by default DIR/../lexicon.textproto). With --text the prompts
// after the diphone cover are running text: the usage examples of WordNet's
// glosses (usr/share/wordnet of Debian's wordnet-base, selected as for the
// LSTM voice) whose words the lexicon holds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "speech/sonel/engine/unit_selection/builder/unit_voice_builder.h"
#include "tools/lstm_teacher_data/sentence_selection.h"

namespace {

using speech::sonel::unit_voice::BuilderOptions;

// The usage on `out`; the exit status: 0 for --help on standard output, 2
// after a bad command line.
int Usage(FILE* out = stderr) {
  std::fprintf(out,
               "usage: build_unit_voice --data_dir=DIR [--sentences=N] [--instances=N] "
               "[--seed=N] [-j N] [--coding=C] [--text=WORDNET_DIR] [--keep_flexible] OUT_DIR\n"
               "       build_unit_voice --describe=DIR [--lexicon=FILE]\n");
  return out == stdout ? 0 : 2;
}

// The lines of WordNet's data files in `dir`; false after naming one that
// cannot be read.
bool ReadWordNetLines(const std::string& dir, std::vector<std::string>* lines) {
  for (const char* name : {"data.noun", "data.verb", "data.adj", "data.adv"}) {
    std::string text, reason;
    if (!file::ReadToolInput(dir + "/" + name, &text, &reason)) {
      std::fprintf(stderr, "build_unit_voice: cannot read %s\n", reason.c_str());
      return false;
    }
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines->push_back(line);
  }
  return true;
}

bool Number(const std::string& text, long low, long high, long* value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

int Describe(const std::string& dir, std::string lexicon) {
  namespace uv = speech::sonel::unit_voice;
  if (lexicon.empty()) lexicon = dir + "/../lexicon.textproto";
  std::vector<uv::LexiconWord> words;
  std::string error;
  if (!uv::ReadLexiconWords(lexicon, &words, &error)) {
    std::fprintf(stderr, "build_unit_voice: %s\n", error.c_str());
    return 1;
  }
  uv::VoiceCounts c;
  if (!uv::DescribeVoice(dir, uv::LexiconDiphoneTypes(words), &c, &error)) {
    std::fprintf(stderr, "build_unit_voice: %s\n", error.c_str());
    return 1;
  }
  std::printf("recordings: %d\naudio: %.1f seconds\nbase types: %d\nmodels: %d\nunits: %d\n",
              c.recordings, c.seconds, c.base_types, c.models, c.units);
  std::printf("diphone coverage: %d of %d types inside the lexicon's words and at pause edges "
              "(%.1f %%); %d with at least 3 units (%.1f %%)\n",
              c.covered, c.types, c.types == 0 ? 0.0 : 100.0 * c.covered / c.types,
              c.three_or_more, c.types == 0 ? 0.0 : 100.0 * c.three_or_more / c.types);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  namespace uv = speech::sonel::unit_voice;
  if (base::HelpRequested(argc, argv)) return Usage(stdout);
  BuilderOptions options;
  options.threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  long sentences = 3000, seed = 1;
  std::string out_dir, describe, lexicon, text_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&arg](const char* flag, std::string* out) {
      const std::string prefix = std::string(flag) + "=";
      if (arg.compare(0, prefix.size(), prefix) != 0) return false;
      *out = arg.substr(prefix.size());
      return true;
    };
    std::string v;
    long n = 0;
    if (value("--data_dir", &options.data_dir) || value("--describe", &describe) ||
        value("--lexicon", &lexicon) || value("--text", &text_dir)) {
      continue;
    } else if (value("--sentences", &v)) {
      if (!Number(v, 1, 100000, &sentences)) return Usage();
    } else if (value("--instances", &v)) {
      if (!Number(v, 1, 100, &n)) return Usage();
      options.instances = static_cast<int>(n);
    } else if (value("--seed", &v)) {
      if (!Number(v, 0, 0x7fffffff, &seed)) return Usage();
    } else if (value("--coding", &v)) {
      if (!Number(v, 0, 8, &n) || n == 1) return Usage();
      options.coding = static_cast<int>(n);
    } else if (arg == "-j" && i + 1 < argc) {
      if (!Number(argv[++i], 1, 256, &n)) return Usage();
      options.threads = static_cast<int>(n);
    } else if (value("--threads", &v)) {
      if (!Number(v, 1, 256, &n)) return Usage();
      options.threads = static_cast<int>(n);
    } else if (arg == "--keep_flexible") {
      options.keep_flexible = true;
    } else if (!arg.empty() && arg[0] != '-' && out_dir.empty()) {
      out_dir = arg;
    } else {
      return Usage();
    }
  }
  if (!describe.empty()) return out_dir.empty() ? Describe(describe, lexicon) : Usage();
  if (out_dir.empty() || options.data_dir.empty()) return Usage();

  const auto begin = std::chrono::steady_clock::now();
  auto seconds = [&begin]() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  };
  // The running text is read first, so that a bad one fails before the
  // voice is loaded.
  std::vector<std::string> lines;
  if (!text_dir.empty() && !ReadWordNetLines(text_dir, &lines)) return 1;
  std::string error;
  uv::UnitVoiceBuilder builder;
  if (!builder.Init(options, &error)) {
    std::fprintf(stderr, "build_unit_voice: %s\n", error.c_str());
    return 1;
  }
  std::vector<uv::Prompt> text;
  if (!text_dir.empty()) {
    const lstm_teacher_data::SentenceLists lists =
        lstm_teacher_data::SelectSentences(lines, static_cast<uint64_t>(seed), 0, -1);
    text = uv::TextPrompts(lists.training, builder.words());
    std::fprintf(stderr, "build_unit_voice: %zu sentences of running text, %zu of lexicon words\n",
                 lists.training.size(), text.size());
  }
  const std::vector<uv::Prompt> prompts =
      uv::MakePrompts(builder.words(), static_cast<int>(sentences), options.instances,
                      static_cast<uint32_t>(seed), text);
  std::vector<uv::Recording> recordings;
  if (!builder.SynthesizeAll(prompts, &recordings, &error)) {
    std::fprintf(stderr, "build_unit_voice: %s\n", error.c_str());
    return 1;
  }
  const double synthesis = seconds();
  uv::VoiceFiles files;
  if (!builder.Assemble(recordings, &files, &error) ||
      !uv::WriteVoiceFiles(out_dir, files, &error)) {
    std::fprintf(stderr, "build_unit_voice: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr,
               "build_unit_voice: %zu prompts, %zu spoken, on %d threads: synthesis %.1f s, "
               "the rest %.1f s; %zu bytes of audio, %zu of voice D, %zu of voice DI\n",
               prompts.size(), recordings.size(), options.threads, synthesis,
               seconds() - synthesis, files.caf.size(), files.d_voice.size(),
               files.di_voice.size());
  return 0;
}
