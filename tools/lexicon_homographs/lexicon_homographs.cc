// lexicon_homographs: the homograph definitions of a text lexicon (one
// LexiconProto in text format): every spelling with several words gets one
// definition per word, in lexicon order, the first marked as the default.
// They follow the hand-written context rules of --rules (HomographDefinitions
// in text format), which are checked against the lexicon: every rule must
// name a word of its spelling.
//
//   lexicon_homographs [--rules=RULES.textproto] LEXICON.textproto OUT.textproto
//
// The output (HomographDefinitions, text format) replaces OUT only when
// complete. Exit status 0 on success, 1 on failure, 2 on bad usage.
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "google/protobuf/text_format.h"
#include "speech/tts/engine/textnorm/homograph_resolution/homograph_definitions.pb.h"
#include "speech/tts/public/lexicon.pb.h"

namespace speech {
namespace tts {
namespace {

template <typename M>
bool ReadTextProto(const std::string& path, M* message) {
  std::string text;
  std::string reason;
  if (!file::ReadToolInput(path, &text, &reason)) {
    std::cerr << "Cannot open " << reason << "\n";
    return false;
  }
  if (!google::protobuf::TextFormat::ParseFromString(text, message)) {
    std::cerr << "Cannot parse " << path << "\n";
    return false;
  }
  return true;
}

int Run(const std::string& rules_path, const std::string& lexicon_path,
        const std::string& output) {
  LexiconProto lexicon;
  if (!ReadTextProto(lexicon_path, &lexicon)) return 1;
  // Spelling -> its word ids in lexicon order.
  std::map<std::string, std::vector<std::string>> words;
  for (const LexiconProto::Entry& entry : lexicon.w()) {
    std::set<std::string> spellings;
    for (const LexiconProto::Spelling& spelling : entry.s()) {
      if (spellings.insert(spelling.v()).second) words[spelling.v()].push_back(entry.id());
    }
  }
  HomographDefinitions definitions;
  if (!rules_path.empty() && !ReadTextProto(rules_path, &definitions)) return 1;
  for (const HomographDefinition& rule : definitions.definition()) {
    const auto found = words.find(rule.spelling());
    bool known = false;
    if (found != words.end() && found->second.size() > 1) {
      for (const std::string& id : found->second) known = known || id == rule.wordid();
    }
    if (!known) {
      std::cerr << rules_path << ": [" << rule.wordid() << "] is no word of the homograph ["
                << rule.spelling() << "] in " << lexicon_path << "\n";
      return 1;
    }
  }
  const int rules = definitions.definition_size();
  int homographs = 0;
  for (const auto& spelling : words) {
    if (spelling.second.size() < 2) continue;
    ++homographs;
    for (size_t i = 0; i < spelling.second.size(); ++i) {
      HomographDefinition* definition = definitions.add_definition();
      definition->set_spelling(spelling.first);
      definition->set_wordid(spelling.second[i]);
      if (i == 0) definition->set_is_default(true);
    }
  }
  std::string text;
  if (!google::protobuf::TextFormat::PrintToString(definitions, &text) ||
      !file::ReplaceFileContents(output, text)) {
    std::cerr << "Failed to write " << output << "\n";
    return 1;
  }
  std::cerr << "Wrote " << rules << " rules and the readings of " << homographs
            << " homographs to " << output << "\n";
  return 0;
}

}  // namespace
}  // namespace tts
}  // namespace speech

int main(int argc, char** argv) {
  static const char kUsage[] =
      "usage: lexicon_homographs [--rules=RULES.textproto] LEXICON.textproto OUT.textproto\n";
  if (base::HelpRequested(argc, argv)) {
    std::cout << kUsage;
    return 0;
  }
  std::string rules;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.compare(0, 8, "--rules=") == 0) {
      rules = arg.substr(8);
    } else if (arg.compare(0, 2, "--") == 0) {
      std::cerr << "lexicon_homographs: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) {
    std::cerr << kUsage;
    return 2;
  }
  return speech::tts::Run(rules, files[0], files[1]);
}
