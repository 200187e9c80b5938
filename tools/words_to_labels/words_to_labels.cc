// words_to_labels: English full-context labels for a list of words, each
// pronounced from a compiled lexicon (its first word and pronunciation), for
// fixtures, benchmarks and listening without the text front end.
//
//   words_to_labels --lexicon=lexicon.lex06 [--phonology=phonology.textproto]
//                   [--output=FILE] WORD...
//
// A word "," is a phrase break. --phonology defaults to phonology.textproto
// beside the lexicon. Labels go one per line to FILE (replaced only when
// complete) or to standard output. Exit status 0 on success, 1 on failure
// (with the reason on standard error), 2 on bad usage.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/path.h"
#include "speech/sonel/engine/hmm/english_labels/english_labels.h"
#include "speech/sonel/engine/hmm/english_labels/lexicon_utterance.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"

namespace {

const char kUsage[] =
    "usage: words_to_labels --lexicon=FILE [--phonology=FILE] [--output=FILE] WORD...\n";

int Run(int argc, char** argv) {
  std::string lexicon_path, phonology_path, output;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&arg](const std::string& name, std::string* out) {
      if (arg.compare(0, name.size() + 1, name + "=") != 0) return false;
      *out = arg.substr(name.size() + 1);
      return true;
    };
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (value("--lexicon", &lexicon_path) || value("--phonology", &phonology_path) ||
        value("--output", &output)) {
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-' && arg != ",") {
      std::cerr << "words_to_labels: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
    words.push_back(arg);
  }
  if (lexicon_path.empty() || words.empty()) {
    std::cerr << "words_to_labels: "
              << (lexicon_path.empty() ? "--lexicon is required" : "no words given")
              << "\n" << kUsage;
    return 2;
  }
  if (phonology_path.empty()) {
    phonology_path = file::JoinPath(file::Dirname(lexicon_path), "phonology.textproto");
  }
  std::string definitions;
  std::string reason;
  if (!file::ReadToolInput(phonology_path, &definitions, &reason)) {
    std::cerr << "words_to_labels: cannot read " << reason << "\n";
    return 1;
  }
  speech::tts::Phonology phonology;
  if (!phonology.Setup(definitions)) {
    std::cerr << "words_to_labels: bad phonology definitions " << phonology_path << "\n";
    return 1;
  }
  std::unique_ptr<speech::tts::Lexicon> lexicon(
      speech::tts::Lexicon::Create(phonology, lexicon_path));
  if (lexicon == nullptr) {
    std::cerr << "words_to_labels: cannot load the lexicon " << lexicon_path << "\n";
    return 1;
  }
  speech::sonel::UtteranceP utt;
  std::string error;
  std::vector<std::string> labels;
  if (!speech::sonel::hmm::UtteranceFromWords(*lexicon, words, &utt, &error) ||
      !speech::sonel::hmm::MakeEnglishFullContextLabels(utt, &labels, nullptr, &error)) {
    std::cerr << "words_to_labels: " << error << "\n";
    return 1;
  }
  std::string text;
  for (const std::string& label : labels) text += label + "\n";
  if (output.empty()) {
    std::cout << text;
    return std::cout.good() ? 0 : 1;
  }
  if (!file::ReplaceFileContents(output, text)) {
    std::cerr << "words_to_labels: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
