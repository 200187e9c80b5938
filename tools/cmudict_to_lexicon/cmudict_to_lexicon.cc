// cmudict_to_lexicon: turns the CMU pronouncing dictionary in Festival's
// format (cmudict-0.4.out: one `("word" pos (((phones) stress) ...))` per
// line) into the engine's text lexicon (one LexiconProto in text format).
//
//   cmudict_to_lexicon --phonology=en-US/phonology.textproto cmudict-0.4.out out.textproto
//
// One word per spelling and part of speech: its id is the spelling when the
// spelling has one part of speech, else spelling + "_" + pos ("lead_n",
// "lead_v"); the distinct pronunciations of a spelling and part of speech
// become "<language-region>.0", ".1", ... A syllable without a vowel is
// joined to the next syllable's onset (or the previous one's coda); entries
// that still do not parse under the phonology (no vowel at all) are skipped
// and counted. A "sil" word is added. The output is written to a temporary
// file beside it and renamed over it once complete; on failure an existing
// output stays as it was. Exit status 0 on success, 1 on failure, 2 on bad
// usage.
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/phonology/base/phonology.h"

namespace speech {
namespace tts {
namespace {

struct Syllable {
  std::vector<std::string> phonemes;
  int stress = 0;
};

struct Entry {
  std::string spelling;
  std::string pos;
  std::vector<Syllable> syllables;
};

// Parses one dictionary line; false for a line that is not an entry.
bool ParseLine(const std::string& line, Entry* entry) {
  if (line.compare(0, 2, "(\"") != 0) return false;
  const size_t close = line.find('"', 2);
  if (close == std::string::npos) return false;
  entry->spelling = line.substr(2, close - 2);
  size_t at = close + 1;
  while (at < line.size() && line[at] == ' ') ++at;
  const size_t pos_end = line.find(' ', at);
  if (pos_end == std::string::npos) return false;
  entry->pos = line.substr(at, pos_end - at);
  at = pos_end + 1;
  if (at >= line.size() || line[at] != '(') return false;
  ++at;
  entry->syllables.clear();
  while (true) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size()) return false;
    if (line[at] == ')') break;
    if (line.compare(at, 2, "((") != 0) return false;
    const size_t phones_end = line.find(')', at + 2);
    if (phones_end == std::string::npos) return false;
    Syllable syllable;
    std::istringstream phones(line.substr(at + 2, phones_end - at - 2));
    std::string phone;
    while (phones >> phone) syllable.phonemes.push_back(phone);
    at = phones_end + 1;
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size() || line[at] < '0' || line[at] > '9') return false;
    syllable.stress = line[at] - '0';
    ++at;
    if (at >= line.size() || line[at] != ')') return false;
    ++at;
    entry->syllables.push_back(syllable);
  }
  return !entry->syllables.empty();
}

// The pronunciation text, vowel-less syllables joined to a neighbour.
std::string PronunciationText(const Phonology& phonology, std::vector<Syllable> syllables) {
  auto has_vowel = [&phonology](const Syllable& s) {
    for (const std::string& p : s.phonemes) {
      if (phonology.vowel(p)) return true;
    }
    return false;
  };
  for (size_t i = 0; i < syllables.size();) {
    if (has_vowel(syllables[i]) || syllables.size() == 1) {
      ++i;
      continue;
    }
    std::vector<std::string> consonants = syllables[i].phonemes;
    if (i + 1 < syllables.size()) {
      auto& next = syllables[i + 1].phonemes;
      next.insert(next.begin(), consonants.begin(), consonants.end());
    } else {
      auto& previous = syllables[i - 1].phonemes;
      previous.insert(previous.end(), consonants.begin(), consonants.end());
    }
    syllables.erase(syllables.begin() + i);
  }
  std::string text;
  for (size_t i = 0; i < syllables.size(); ++i) {
    if (i > 0) text += " . ";
    for (size_t k = 0; k < syllables[i].phonemes.size(); ++k) {
      const std::string& p = syllables[i].phonemes[k];
      if (k > 0) text += " ";
      text += p;
      if (phonology.vowel(p)) text += std::to_string(syllables[i].stress);
    }
  }
  return text;
}

const char* PartOfSpeech(const std::string& pos) {
  if (pos == "n") return "NOUN";
  if (pos == "v" || pos == "v_p" || pos == "vl") return "VERB";
  if (pos == "j") return "ADJECTIVE";
  return nullptr;
}

std::string Quote(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

bool ReadFile(const std::string& path, std::string* content) {
  std::string reason;
  if (file::ReadToolInput(path, content, &reason)) return true;
  std::cerr << "Cannot open " << reason << "\n";
  return false;
}

int Run(const std::string& phonology_path, const std::string& input, const std::string& output) {
  std::string text;
  Phonology phonology;
  if (!ReadFile(phonology_path, &text) || !phonology.Setup(text)) {
    std::cerr << "Failed to set up the phonology of " << phonology_path << "\n";
    return 1;
  }
  std::string dictionary;
  if (!ReadFile(input, &dictionary)) return 1;
  std::istringstream in(dictionary);
  // spelling -> pos -> distinct pronunciation texts, in file order.
  std::map<std::string, std::map<std::string, std::vector<std::string>>> words;
  int skipped = 0;
  int lines = 0;
  std::string line;
  while (std::getline(in, line)) {
    Entry entry;
    if (!ParseLine(line, &entry)) continue;
    ++lines;
    const std::string pron = PronunciationText(phonology, entry.syllables);
    LexicalPronunciation check(&phonology.legal_vowels());
    std::string error;
    if (!check.FromString(pron, &error) || !phonology.legal_phonemes(check.phonemes())) {
      ++skipped;
      continue;
    }
    auto& prons = words[entry.spelling][entry.pos];
    bool seen = false;
    for (const std::string& p : prons) seen = seen || p == pron;
    if (!seen) prons.push_back(pron);
  }
  if (lines == 0) {
    std::cerr << "No dictionary entries in " << input << "\n";
    return 1;
  }
  // The lexicon is made in memory and replaces `output` only once written
  // to its last byte.
  std::ostringstream out;
  std::string legal_vowels;
  for (const std::string& vowel : phonology.legal_vowels()) {
    legal_vowels += (legal_vowels.empty() ? "" : " ") + vowel;
  }
  out << "header: \"CombinedLexicon\"\nlegal_vowels: " << Quote(legal_vowels) << "\n";
  const std::string pron_prefix = phonology.language_region() + ".";
  out << "w { id: \"sil\" p { id: \"" << pron_prefix << "0\" v: \"sil\" } c: \"silence\" "
      << "syn: SILENCE }\n";
  int count = 1;
  for (const auto& spelling : words) {
    for (const auto& pos : spelling.second) {
      // "sil" is the silence word's id; a dictionary word spelled so keeps
      // its part of speech in its id.
      const std::string id = spelling.second.size() == 1 && spelling.first != "sil"
                                 ? spelling.first
                                 : spelling.first + "_" + pos.first;
      out << "w { id: " << Quote(id);
      for (size_t i = 0; i < pos.second.size(); ++i) {
        out << " p { id: \"" << pron_prefix << i << "\" v: " << Quote(pos.second[i]) << " }";
      }
      out << " s { id: \"" << phonology.language() << ".0\" v: " << Quote(spelling.first) << " }";
      out << " c: " << Quote("cmudict-0.4 " + pos.first);
      if (const char* part = PartOfSpeech(pos.first)) out << " m { pos: " << part << " }";
      out << " }\n";
      ++count;
    }
  }
  if (!file::ReplaceFileContents(output, out.str())) {
    std::cerr << "Failed to write " << output << "\n";
    return 1;
  }
  std::cerr << "Wrote " << count << " words from " << lines << " entries (" << skipped
            << " skipped) to " << output << "\n";
  return 0;
}

}  // namespace
}  // namespace tts
}  // namespace speech

int main(int argc, char** argv) {
  static const char kUsage[] =
      "usage: cmudict_to_lexicon --phonology=FILE cmudict-0.4.out OUTPUT.textproto\n";
  if (base::HelpRequested(argc, argv)) {
    std::cout << kUsage;
    return 0;
  }
  std::string phonology;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.compare(0, 12, "--phonology=") == 0) {
      phonology = arg.substr(12);
    } else if (arg.compare(0, 2, "--") == 0) {
      std::cerr << "cmudict_to_lexicon: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (phonology.empty() || files.size() != 2) {
    std::cerr << kUsage;
    return 2;
  }
  return speech::tts::Run(phonology, files[0], files[1]);
}
