// g2p_trainer: trains the English grapheme-to-phoneme transducer from the
// entries of the CMU pronouncing dictionary in Festival's format
// (cmudict-0.4.out: one `("word" pos (((phones) stress) ...))` per line).
//
//   g2p_trainer [--order=N] [--iterations=N] [--heldout=FILE] cmudict-0.4.out g2p.fst
//   g2p_trainer --phonotactics cmudict-0.4.out clusters.textproto
//
// Method: every spelling is aligned to its phonemes (stress removed) by EM,
// each letter taking no phoneme, one phoneme or two; the aligned
// letter:phonemes pairs then make a joint n-gram with Witten-Bell backoff,
// written as a weighted transducer (an aligned ConstFst, tropical weights,
// which the engine maps from the file as it is stored) whose input
// symbols are the graphemes and output symbols the phonemes. Backoff arcs
// are epsilon arcs to the shorter history.
//
// Graphemes: the letters a-z, their upper-case forms (the same arcs), and
// the apostrophe; entries holding anything else (digits, dots, hyphens) are
// not used, and at run time such characters are unknown graphemes.
//
// Held out: every word whose spelling's FNV-1a hash is 0 modulo 20 (about
// 5% of the dictionary); with --heldout those words are written one
// pronunciation a line, "<spelling>\t<syllables with stress>" in the
// lexicon's text form.
//
// --phonotactics writes instead the onset and coda clusters of the
// dictionary's syllables as PhonologyDefinitions text: clusters seen in at
// least two words are native, those seen once foreign.
//
// Exit status 0 on success, 1 on failure, 2 on bad usage.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "speech/portable/compat/openfst.h"

namespace {

struct Entry {
  std::string spelling;
  std::vector<std::vector<std::string>> syllables;  // phones per syllable
  std::vector<int> stresses;
};

bool IsVowelPhone(const std::string& phone) {
  return !phone.empty() && std::string("aeiou").find(phone[0]) != std::string::npos;
}

// One dictionary line; false for anything that is not an entry.
bool ParseLine(const std::string& line, Entry* entry) {
  if (line.compare(0, 2, "(\"") != 0) return false;
  const size_t close = line.find('"', 2);
  if (close == std::string::npos) return false;
  entry->spelling = line.substr(2, close - 2);
  entry->syllables.clear();
  entry->stresses.clear();
  size_t at = line.find("((", close);
  if (at == std::string::npos) return false;
  ++at;
  while (true) {
    at = line.find('(', at);
    if (at == std::string::npos) break;
    while (at + 1 < line.size() && line[at + 1] == '(') ++at;
    const size_t end = line.find(')', at);
    if (end == std::string::npos) return false;
    std::istringstream phones(line.substr(at + 1, end - at - 1));
    std::vector<std::string> syllable;
    std::string phone;
    while (phones >> phone) syllable.push_back(phone);
    size_t stress_at = end + 1;
    while (stress_at < line.size() && line[stress_at] == ' ') ++stress_at;
    if (stress_at >= line.size() || line[stress_at] < '0' || line[stress_at] > '9') return false;
    entry->syllables.push_back(syllable);
    entry->stresses.push_back(line[stress_at] - '0');
    at = line.find(')', stress_at);
    if (at == std::string::npos) return false;
    ++at;
    if (at < line.size() && line[at] == ')') break;
  }
  return !entry->syllables.empty();
}

bool UsableSpelling(const std::string& spelling) {
  if (spelling.empty()) return false;
  for (char c : spelling) {
    if (!((c >= 'a' && c <= 'z') || c == '\'')) return false;
  }
  return true;
}

uint32_t Fnv1a(const std::string& text) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

bool HeldOut(const std::string& spelling) { return Fnv1a(spelling) % 20 == 0; }

// ---- Alignment ------------------------------------------------------------

// A letter's share: 0, 1 or 2 phonemes, as one token "l:p1_p2".
struct Aligner {
  std::unordered_map<std::string, double> probability;  // token -> p
  std::unordered_map<std::string, double> counts;

  static std::string Token(char letter, const std::vector<std::string>& phones, size_t from,
                           size_t n) {
    std::string token(1, letter);
    token += ':';
    for (size_t i = 0; i < n; ++i) {
      if (i > 0) token += '_';
      token += phones[from + i];
    }
    return token;
  }

  double Probability(const std::string& token) const {
    auto it = probability.find(token);
    return it == probability.end() ? 1e-6 : it->second;
  }

  // Expected counts of one word (forward-backward); false when unalignable.
  bool Accumulate(const std::string& letters, const std::vector<std::string>& phones,
                  bool uniform) {
    const size_t L = letters.size(), P = phones.size();
    std::vector<std::vector<double>> alpha(L + 1, std::vector<double>(P + 1, 0.0));
    std::vector<std::vector<double>> beta(L + 1, std::vector<double>(P + 1, 0.0));
    alpha[0][0] = 1.0;
    auto weight = [&](size_t i, size_t j, size_t n) {
      return uniform ? 1.0 : Probability(Token(letters[i], phones, j, n));
    };
    for (size_t i = 0; i < L; ++i) {
      for (size_t j = 0; j <= P; ++j) {
        if (alpha[i][j] == 0.0) continue;
        for (size_t n = 0; n <= 2 && j + n <= P; ++n) {
          alpha[i + 1][j + n] += alpha[i][j] * weight(i, j, n);
        }
      }
    }
    if (alpha[L][P] <= 0.0) return false;
    beta[L][P] = 1.0;
    for (size_t i = L; i-- > 0;) {
      for (size_t j = 0; j <= P; ++j) {
        for (size_t n = 0; n <= 2 && j + n <= P; ++n) {
          beta[i][j] += weight(i, j, n) * beta[i + 1][j + n];
        }
      }
    }
    const double total = alpha[L][P];
    for (size_t i = 0; i < L; ++i) {
      for (size_t j = 0; j <= P; ++j) {
        if (alpha[i][j] == 0.0) continue;
        for (size_t n = 0; n <= 2 && j + n <= P; ++n) {
          const double posterior = alpha[i][j] * weight(i, j, n) * beta[i + 1][j + n] / total;
          if (posterior > 0.0) counts[Token(letters[i], phones, j, n)] += posterior;
        }
      }
    }
    return true;
  }

  void Maximize() {
    // Normalised per letter; two-phoneme shares are discouraged a little.
    std::map<char, double> per_letter;
    for (const auto& c : counts) per_letter[c.first[0]] += c.second;
    probability.clear();
    for (const auto& c : counts) {
      const bool pair = c.first.find('_') != std::string::npos;
      probability[c.first] = c.second / per_letter[c.first[0]] * (pair ? 0.5 : 1.0);
    }
    counts.clear();
  }

  // The best segmentation as tokens (Viterbi).
  bool Best(const std::string& letters, const std::vector<std::string>& phones,
            std::vector<std::string>* tokens) const {
    const size_t L = letters.size(), P = phones.size();
    const double kNone = -1e300;
    std::vector<std::vector<double>> score(L + 1, std::vector<double>(P + 1, kNone));
    std::vector<std::vector<int>> back(L + 1, std::vector<int>(P + 1, -1));
    score[0][0] = 0.0;
    for (size_t i = 0; i < L; ++i) {
      for (size_t j = 0; j <= P; ++j) {
        if (score[i][j] == kNone) continue;
        for (size_t n = 0; n <= 2 && j + n <= P; ++n) {
          const double s = score[i][j] + std::log(Probability(Token(letters[i], phones, j, n)));
          if (s > score[i + 1][j + n]) {
            score[i + 1][j + n] = s;
            back[i + 1][j + n] = static_cast<int>(n);
          }
        }
      }
    }
    if (score[L][P] == kNone) return false;
    tokens->assign(L, "");
    size_t j = P;
    for (size_t i = L; i > 0; --i) {
      const size_t n = static_cast<size_t>(back[i][j]);
      (*tokens)[i - 1] = Token(letters[i - 1], phones, j - n, n);
      j -= n;
    }
    return true;
  }
};

// ---- Joint n-gram ---------------------------------------------------------

typedef std::vector<int> History;  // token ids, oldest first

struct NGram {
  int order;
  // history -> (next token id -> count); token id 1 is the end of word.
  std::map<History, std::map<int, double>> counts;

  void Add(const std::vector<int>& tokens) {
    History history;  // empty history = start of word context at order 1
    std::vector<int> sequence = tokens;
    sequence.push_back(1);
    std::vector<int> context = {0};  // 0: start of word
    for (int token : sequence) {
      for (int n = 0; n < order && n <= static_cast<int>(context.size()); ++n) {
        History h(context.end() - n, context.end());
        counts[h][token] += 1.0;
      }
      context.push_back(token);
    }
  }
};

// The usage on `out`; the exit status: 0 for --help on standard output,
// 2 for bad usage.
int Usage(FILE* out = stderr) {
  std::fputs("usage: g2p_trainer [--order=N] [--iterations=N] [--heldout=FILE] "
             "cmudict-0.4.out g2p.fst\n"
             "       g2p_trainer --phonotactics cmudict-0.4.out clusters.textproto\n",
             out);
  return out == stdout ? 0 : 2;
}

// The whole decimal number of `text` in [low, high]; false (with the
// option named on standard error) otherwise.
bool ParseBounded(const std::string& option, const char* text, int low, int high, int* value) {
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (*text != '\0' && *end == '\0' && number >= low && number <= high) {
    *value = static_cast<int>(number);
    return true;
  }
  std::fprintf(stderr, "g2p_trainer: bad value in %s (a whole number from %d to %d)\n",
               option.c_str(), low, high);
  return false;
}

std::vector<std::string> BarePhones(const Entry& entry) {
  std::vector<std::string> phones;
  for (const auto& syllable : entry.syllables) {
    phones.insert(phones.end(), syllable.begin(), syllable.end());
  }
  return phones;
}

// The lexicon text form: "ph ph1 . ph ph0", stress written after vowels.
std::string PronunciationText(const Entry& entry) {
  std::string text;
  for (size_t s = 0; s < entry.syllables.size(); ++s) {
    if (s > 0) text += " .";
    for (const std::string& phone : entry.syllables[s]) {
      if (!text.empty()) text += ' ';
      text += phone;
      if (IsVowelPhone(phone)) text += std::to_string(entry.stresses[s]);
    }
  }
  return text;
}

int WritePhonotactics(const std::vector<Entry>& entries, const std::string& out_path) {
  std::map<std::vector<std::string>, std::set<std::string>> onsets, codas;
  for (const Entry& entry : entries) {
    for (const auto& syllable : entry.syllables) {
      size_t vowel = 0;
      while (vowel < syllable.size() && !IsVowelPhone(syllable[vowel])) ++vowel;
      if (vowel == syllable.size()) continue;  // no vowel: not a syllable
      std::vector<std::string> onset(syllable.begin(), syllable.begin() + vowel);
      std::vector<std::string> coda(syllable.begin() + vowel + 1, syllable.end());
      if (!onset.empty()) onsets[onset].insert(entry.spelling);
      if (!coda.empty()) codas[coda].insert(entry.spelling);
    }
  }
  std::ostringstream out;
  out << "# Onset and coda clusters of the CMU dictionary's syllables, written by\n"
         "# `g2p_trainer --phonotactics`: seen in two words or more native, once foreign.\n";
  auto write = [&out](const char* native, const char* foreign,
                      const std::map<std::vector<std::string>, std::set<std::string>>& clusters) {
    for (const auto& cluster : clusters) {
      out << (cluster.second.size() >= 2 ? native : foreign) << " {";
      for (const std::string& phone : cluster.first) out << " group: \"" << phone << "\"";
      out << " }\n";
    }
  };
  write("onset", "foreign_onset", onsets);
  write("coda", "foreign_coda", codas);
  if (!file::ReplaceFileContents(out_path, out.str())) {
    std::cerr << "g2p_trainer: cannot write " << out_path << "\n";
    return 1;
  }
  return 0;
}

int Train(const std::vector<Entry>& entries, int order, int iterations,
          const std::string& heldout_path, const std::string& out_path) {
  // Training pairs: distinct (spelling, phonemes) outside the held-out set.
  std::set<std::pair<std::string, std::vector<std::string>>> pairs;
  std::ostringstream heldout;
  for (const Entry& entry : entries) {
    if (!UsableSpelling(entry.spelling)) continue;
    if (HeldOut(entry.spelling)) {
      heldout << entry.spelling << "\t" << PronunciationText(entry) << "\n";
      continue;
    }
    pairs.insert({entry.spelling, BarePhones(entry)});
  }
  Aligner aligner;
  for (const auto& pair : pairs) aligner.Accumulate(pair.first, pair.second, true);
  aligner.Maximize();
  for (int i = 0; i < iterations; ++i) {
    for (const auto& pair : pairs) aligner.Accumulate(pair.first, pair.second, false);
    aligner.Maximize();
  }

  std::map<std::string, int> token_ids = {{"<s>", 0}, {"</s>", 1}};
  std::vector<std::string> token_names = {"<s>", "</s>"};
  NGram ngram{order, {}};
  size_t aligned = 0;
  for (const auto& pair : pairs) {
    std::vector<std::string> tokens;
    if (!aligner.Best(pair.first, pair.second, &tokens)) continue;
    ++aligned;
    std::vector<int> ids;
    for (const std::string& token : tokens) {
      auto it = token_ids.find(token);
      if (it == token_ids.end()) {
        it = token_ids.emplace(token, static_cast<int>(token_names.size())).first;
        token_names.push_back(token);
      }
      ids.push_back(it->second);
    }
    ngram.Add(ids);
  }

  // Symbols.
  nlp_fst::SymbolTable graphemes("graphemes");
  nlp_fst::SymbolTable phonemes("phonemes");
  graphemes.AddSymbol("<eps>", 0);
  phonemes.AddSymbol("<eps>", 0);
  for (char c = 'a'; c <= 'z'; ++c) graphemes.AddSymbol(std::string(1, c));
  for (char c = 'A'; c <= 'Z'; ++c) graphemes.AddSymbol(std::string(1, c));
  graphemes.AddSymbol("'");
  std::set<std::string> phone_names;
  for (const auto& pair : pairs) phone_names.insert(pair.second.begin(), pair.second.end());
  for (const std::string& phone : phone_names) phonemes.AddSymbol(phone);

  // States: one per history.
  typedef nlp_fst::StdArc Arc;
  nlp_fst::VectorFst<Arc> fst;
  std::map<History, int> states;
  for (const auto& h : ngram.counts) states.emplace(h.first, fst.AddState());
  // The state a history leads to: its longest suffix that has a state.
  auto state_of = [&](History h) {
    if (static_cast<int>(h.size()) > order - 1) h.erase(h.begin(), h.end() - (order - 1));
    while (true) {
      auto it = states.find(h);
      if (it != states.end()) return it->second;
      h.erase(h.begin());
    }
  };
  fst.SetStart(state_of(History{0}));
  for (const auto& h : ngram.counts) {
    const int from = states[h.first];
    double total = 0.0;
    for (const auto& next : h.second) total += next.second;
    const double types = static_cast<double>(h.second.size());
    const double denominator = total + types;
    for (const auto& next : h.second) {
      const float weight = static_cast<float>(-std::log(next.second / denominator));
      if (next.first == 1) {
        fst.SetFinal(from, weight);
        continue;
      }
      const std::string& token = token_names[next.first];
      History extended = h.first;
      extended.push_back(next.first);
      const int to = state_of(extended);
      const int64_t letter_lower = graphemes.Find(token.substr(0, 1));
      std::vector<std::string> outputs;
      std::string rest = token.substr(2);
      for (size_t at = 0; !rest.empty() && at != std::string::npos;) {
        const size_t underscore = rest.find('_', at);
        outputs.push_back(rest.substr(at, underscore == std::string::npos ? std::string::npos
                                                                          : underscore - at));
        at = underscore == std::string::npos ? underscore : underscore + 1;
      }
      std::vector<int64_t> letters = {letter_lower};
      if (token[0] >= 'a' && token[0] <= 'z') {
        letters.push_back(graphemes.Find(std::string(1, static_cast<char>(token[0] - 'a' + 'A'))));
      }
      for (int64_t letter : letters) {
        const int64_t first = outputs.empty() ? 0 : phonemes.Find(outputs[0]);
        if (outputs.size() <= 1) {
          fst.AddArc(from, Arc(letter, first, weight, to));
        } else {
          const int middle = fst.AddState();
          fst.AddArc(from, Arc(letter, first, weight, middle));
          fst.AddArc(middle, Arc(0, phonemes.Find(outputs[1]), Arc::Weight::One(), to));
        }
      }
    }
    if (!h.first.empty()) {
      History shorter(h.first.begin() + 1, h.first.end());
      fst.AddArc(from, Arc(0, 0, static_cast<float>(-std::log(types / denominator)),
                           state_of(shorter)));
    }
  }
  nlp_fst::ArcSort(&fst, nlp_fst::OLabelCompare<Arc>());
  fst.SetInputSymbols(&graphemes);
  fst.SetOutputSymbols(&phonemes);

  // Stored as an aligned const FST, which the engine maps in place. Its
  // header's properties are computed here, less the claim that no arc
  // enters the start state: a loader verifies claims of order by a search
  // over the whole model, and decoding needs none.
  std::ostringstream stream;
  if (!nlp_fst::StdConstFst::WriteFst(fst, stream,
                                      nlp_fst::FstWriteOptions(out_path, true, true, true, true))) {
    std::cerr << "g2p_trainer: cannot serialise the model\n";
    return 1;
  }
  std::string model = stream.str();
  std::istringstream written(model);
  nlp_fst::FstHeader header;
  if (!header.Read(written, out_path)) {
    std::cerr << "g2p_trainer: cannot serialise the model\n";
    return 1;
  }
  const std::streamoff header_size = written.tellg();
  header.SetProperties(header.Properties() & ~nlp_fst::kInitialAcyclic);
  std::ostringstream rewritten;
  if (!header.Write(rewritten, out_path) ||
      static_cast<std::streamoff>(rewritten.str().size()) != header_size) {
    std::cerr << "g2p_trainer: cannot serialise the model\n";
    return 1;
  }
  model.replace(0, header_size, rewritten.str());
  if (!file::ReplaceFileContents(out_path, model)) {
    std::cerr << "g2p_trainer: cannot write " << out_path << "\n";
    return 1;
  }
  if (!heldout_path.empty() && !file::ReplaceFileContents(heldout_path, heldout.str())) {
    std::cerr << "g2p_trainer: cannot write " << heldout_path << "\n";
    return 1;
  }
  std::cerr << "g2p_trainer: " << pairs.size() << " training pronunciations, " << aligned
            << " aligned, " << token_names.size() << " tokens, " << fst.NumStates()
            << " states\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (base::HelpRequested(argc, argv)) return Usage(stdout);
  int order = 5;
  int iterations = 4;
  bool phonotactics = false;
  std::string heldout_path;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.compare(0, 8, "--order=") == 0) {
      if (!ParseBounded(arg, arg.c_str() + 8, 1, 9, &order)) return Usage();
    } else if (arg.compare(0, 13, "--iterations=") == 0) {
      if (!ParseBounded(arg, arg.c_str() + 13, 0, 1000, &iterations)) return Usage();
    } else if (arg.compare(0, 10, "--heldout=") == 0) {
      heldout_path = arg.substr(10);
    } else if (arg == "--phonotactics") {
      phonotactics = true;
    } else if (arg.compare(0, 2, "--") == 0) {
      std::fprintf(stderr, "g2p_trainer: unknown option %s\n", arg.c_str());
      return Usage();
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2 || order < 1 || order > 9 || iterations < 0) return Usage();
  std::string dictionary, reason;
  if (!file::ReadToolInput(files[0], &dictionary, &reason)) {
    std::cerr << "g2p_trainer: cannot read " << reason << "\n";
    return 1;
  }
  std::istringstream in(dictionary);
  std::vector<Entry> entries;
  std::string line;
  Entry entry;
  while (std::getline(in, line)) {
    if (ParseLine(line, &entry)) entries.push_back(entry);
  }
  if (entries.empty()) {
    std::cerr << "g2p_trainer: no entries in " << files[0] << "\n";
    return 1;
  }
  return phonotactics ? WritePhonotactics(entries, files[1])
                      : Train(entries, order, iterations, heldout_path, files[1]);
}
