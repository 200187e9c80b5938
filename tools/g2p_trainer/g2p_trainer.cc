// g2p_trainer: trains the English grapheme-to-phoneme transducer from the
// entries of the CMU pronouncing dictionary in Festival's format
// (cmudict-0.4.out: one `("word" pos (((phones) stress) ...))` per line).
//
//   g2p_trainer [--order=N] [--iterations=N] [--min_count=N] [--threads=N]
//               [--resegment=N,...] [--heldout=FILE] cmudict-0.4.out g2p.fst
//   g2p_trainer --phonotactics cmudict-0.4.out clusters.textproto
//
// Method: every spelling is aligned to its phonemes (stress removed) by EM
// over all its segmentations into pieces of one letter to no phoneme, one
// or two, and of two letters to one phoneme; the aligned pieces, each
// vowel carrying its syllable's stress digit ("ah1") and the phonemes
// marked where a syllable starts, in the primary-stressed syllable and in
// a syllable's coda (MarkedPhones; the marks are not written), are cut
// again by a joint n-gram of the pieces (--resegment, default order 6, empty for none:
// each word the way a model counted on the other words scores best),
// then make a joint n-gram (default order 6) with interpolated modified
// Kneser-Ney smoothing, pruned (see JointModel::Prune) and written as a weighted
// transducer (an aligned ConstFst, tropical weights, which the engine maps
// from the file as it is stored) whose input symbols are the graphemes and
// output symbols the phonemes, vowels with their stress. Backoff arcs are
// epsilon arcs to the shorter history. The model's figures go to
// g2p.fst.provenance beside it: the counts, the size and the held-out word
// accuracy of the transducer alone, with and without stress. Nothing is
// random; the work is split into fixed chunks whose results are combined
// in order, so the model's bytes do not depend on --threads (default: the
// cores, at most 8).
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
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_set>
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

// ---- Examples ---------------------------------------------------------------

// Phoneme names as small ids (sorted, so the same dictionary gives the same
// ids); a stressed vowel is its name followed by the syllable's stress.
struct Phones {
  std::vector<std::string> names;
  std::map<std::string, int> ids;
  void Add(const std::string& name) { ids.emplace(name, 0); }
  void Number() {
    names.clear();
    for (auto& id : ids) {
      id.second = static_cast<int>(names.size());
      names.push_back(id.first);
    }
  }
};

struct Example {
  std::string letters;
  std::vector<int> bare;    // phoneme ids, stress removed
  std::vector<int> marked;  // the same phonemes as the model's tokens name them
};

std::vector<std::string> StressedPhones(const Entry& entry) {
  std::vector<std::string> phones;
  for (size_t s = 0; s < entry.syllables.size(); ++s) {
    for (const std::string& phone : entry.syllables[s]) {
      phones.push_back(IsVowelPhone(phone) ? phone + std::to_string(entry.stresses[s]) : phone);
    }
  }
  return phones;
}

// The phonemes as the joint n-gram's pieces name them: stressed as above,
// the first phoneme of every syllable after the first marked kSyllableMark,
// the consonants of a primary-stressed syllable kPrimaryMark and those
// after a syllable's vowel (its coda) kCodaMark. The marks
// are never written by the transducer (its outputs are the phonemes of
// StressedPhones); they only tell apart pieces that the syllable structure
// the dictionary gives tells apart ("t" starting a syllable is not "t"
// ending one), which the model learns from and which help it choose the
// phonemes of a new word.
constexpr char kSyllableMark = '.';
constexpr char kPrimaryMark = '\'';
constexpr char kCodaMark = ',';

std::vector<std::string> MarkedPhones(const Entry& entry) {
  std::vector<std::string> phones;
  for (size_t s = 0; s < entry.syllables.size(); ++s) {
    const std::vector<std::string>& syllable = entry.syllables[s];
    bool after_vowel = false;
    for (size_t p = 0; p < syllable.size(); ++p) {
      const bool vowel = IsVowelPhone(syllable[p]);
      std::string name = vowel ? syllable[p] + std::to_string(entry.stresses[s]) : syllable[p];
      if (!vowel && entry.stresses[s] == 1) name += kPrimaryMark;
      if (!vowel && p > 0 && after_vowel) name += kCodaMark;
      if (s > 0 && p == 0) name += kSyllableMark;
      phones.push_back(name);
      after_vowel |= vowel;
    }
  }
  return phones;
}

// A piece's phoneme as the transducer writes it: its name less the marks.
std::string Unmarked(std::string name) {
  name.erase(std::remove_if(name.begin(), name.end(),
                            [](char c) {
                              return c == kSyllableMark || c == kPrimaryMark || c == kCodaMark;
                            }),
             name.end());
  return name;
}

// Runs `work(chunk)` for chunks 0..chunks-1 on up to `threads` threads. The
// chunks are fixed by the caller, never by the thread count, so results
// combined chunk by chunk are the same for any number of threads.
void ForChunks(int chunks, int threads, const std::function<void(int)>& work) {
  std::atomic<int> next(0);
  std::vector<std::thread> pool;
  for (int t = 0; t < std::min(threads, chunks); ++t) {
    pool.emplace_back([&] {
      for (int c = next++; c < chunks; c = next++) work(c);
    });
  }
  for (std::thread& thread : pool) thread.join();
}

constexpr int kChunks = 32;

size_t ChunkBegin(size_t size, int chunk) { return size * chunk / kChunks; }

// ---- Alignment --------------------------------------------------------------

// Many-to-many alignment: a word is cut into pieces of one letter taking
// no phoneme, one or two, or of two letters taking one ("ph" f); the joint
// probabilities of letter:phonemes pieces are estimated by EM over every
// segmentation of every training word (forward-backward), and each word
// takes its best segmentation (Viterbi). Pieces other than one letter to
// one phoneme are discounted in both, so that they are taken only where the
// data asks for them. (Two letters to two phonemes made the model worse on
// the held-out words.)
constexpr int kShapes[][2] = {{1, 0}, {1, 1}, {1, 2}, {2, 1}};
constexpr int kShapeCount = 4;

struct Edge {
  uint8_t i, j;  // letters and phonemes before the piece
  uint8_t shape;
  int piece;
};

class Aligner {
 public:
  // The segmentation lattices of all examples; false when a word is too
  // long to align (more than 250 letters or phonemes).
  bool Build(const std::vector<Example>& examples) {
    lattices_.resize(examples.size());
    std::unordered_map<uint32_t, int> pieces;
    for (size_t w = 0; w < examples.size(); ++w) {
      const std::string& letters = examples[w].letters;
      const std::vector<int>& phones = examples[w].bare;
      const size_t L = letters.size(), P = phones.size();
      if (L > 250 || P > 250) return false;
      std::vector<Edge>& edges = lattices_[w];
      for (size_t i = 0; i < L; ++i) {
        for (size_t j = 0; j <= P; ++j) {
          for (int s = 0; s < kShapeCount; ++s) {
            const size_t a = kShapes[s][0], b = kShapes[s][1];
            if (i + a > L || j + b > P) continue;
            // What follows must still be alignable: at most two phonemes a letter.
            if (P - j - b > 2 * (L - i - a)) continue;
            if (j > 2 * i) continue;
            const uint32_t key = static_cast<uint32_t>(static_cast<unsigned char>(letters[i])) |
                                 (a > 1 ? static_cast<unsigned char>(letters[i + 1]) : 0) << 8 |
                                 (b > 0 ? phones[j] + 1 : 0) << 16 |
                                 static_cast<uint32_t>(b > 1 ? phones[j + 1] + 1 : 0) << 24;
            auto it = pieces.emplace(key, static_cast<int>(pieces.size())).first;
            edges.push_back(Edge{static_cast<uint8_t>(i), static_cast<uint8_t>(j),
                                 static_cast<uint8_t>(s), it->second});
          }
        }
      }
    }
    probability_.assign(pieces.size(), 1.0 / pieces.size());
    return true;
  }

  // One EM iteration over all examples.
  void Iterate(const std::vector<Example>& examples, int threads) {
    std::vector<std::vector<double>> counts(kChunks);
    ForChunks(kChunks, threads, [&](int chunk) {
      std::vector<double>& count = counts[chunk];
      count.assign(probability_.size(), 0.0);
      std::vector<double> alpha, beta;
      for (size_t w = ChunkBegin(examples.size(), chunk);
           w < ChunkBegin(examples.size(), chunk + 1); ++w) {
        Accumulate(examples[w], lattices_[w], &alpha, &beta, &count);
      }
    });
    std::vector<double> total(probability_.size(), 0.0);
    for (const auto& count : counts) {
      for (size_t p = 0; p < total.size(); ++p) total[p] += count[p];
    }
    double sum = 0.0;
    for (double c : total) sum += c;
    for (size_t p = 0; p < total.size(); ++p) {
      probability_[p] = std::max(total[p] / sum, 1e-12);
    }
  }

  // The best segmentation of example `w` as (letters, phonemes) lengths.
  bool Best(const Example& example, size_t w, std::vector<std::pair<int, int>>* pieces) const {
    const std::vector<Edge>& edges = lattices_[w];
    const size_t L = example.letters.size(), P = example.bare.size(), W = P + 1;
    const double kNone = -1e300;
    std::vector<double> score((L + 1) * W, kNone);
    std::vector<int> back((L + 1) * W, -1);
    score[0] = 0.0;
    for (size_t e = 0; e < edges.size(); ++e) {
      const Edge& edge = edges[e];
      const double from = score[edge.i * W + edge.j];
      if (from == kNone) continue;
      const int a = kShapes[edge.shape][0], b = kShapes[edge.shape][1];
      const double s = from + std::log(probability_[edge.piece]) +
                       (a == 1 && b == 1 ? 0.0 : kWidePenalty);
      const size_t to = (edge.i + a) * W + edge.j + b;
      if (s > score[to]) {
        score[to] = s;
        back[to] = static_cast<int>(e);
      }
    }
    if (score[L * W + P] == kNone) return false;
    pieces->clear();
    for (size_t at = L * W + P; at != 0;) {
      const Edge& edge = edges[back[at]];
      pieces->push_back({kShapes[edge.shape][0], kShapes[edge.shape][1]});
      at = edge.i * W + edge.j;
    }
    std::reverse(pieces->begin(), pieces->end());
    return true;
  }

 private:
  // Log-probability added to a piece other than one letter to one phoneme:
  // in EM (as a prior, so that wide pieces win only where the data asks
  // for them) and again in the best segmentation.
  static constexpr double kWidePriorLog = -3.0;
  static constexpr double kWidePenalty = -1.0;

  static double Wide(const Edge& edge) {
    static const double prior = std::exp(kWidePriorLog);
    return kShapes[edge.shape][0] == 1 && kShapes[edge.shape][1] == 1 ? 1.0 : prior;
  }
  void Accumulate(const Example& example, const std::vector<Edge>& edges,
                  std::vector<double>* alpha, std::vector<double>* beta,
                  std::vector<double>* count) const {
    const size_t L = example.letters.size(), P = example.bare.size(), W = P + 1;
    alpha->assign((L + 1) * W, 0.0);
    beta->assign((L + 1) * W, 0.0);
    (*alpha)[0] = 1.0;
    // Edges are ordered by the letters before them, so a forward pass in
    // their order and a backward pass in reverse see complete sums.
    for (const Edge& edge : edges) {
      const double from = (*alpha)[edge.i * W + edge.j];
      if (from == 0.0) continue;
      (*alpha)[(edge.i + kShapes[edge.shape][0]) * W + edge.j + kShapes[edge.shape][1]] +=
          from * probability_[edge.piece] * Wide(edge);
    }
    const double total = (*alpha)[L * W + P];
    if (!(total > 0.0) || !std::isfinite(total)) return;
    (*beta)[L * W + P] = 1.0;
    for (size_t e = edges.size(); e-- > 0;) {
      const Edge& edge = edges[e];
      (*beta)[edge.i * W + edge.j] +=
          probability_[edge.piece] * Wide(edge) *
          (*beta)[(edge.i + kShapes[edge.shape][0]) * W + edge.j + kShapes[edge.shape][1]];
    }
    for (const Edge& edge : edges) {
      const double posterior =
          (*alpha)[edge.i * W + edge.j] * probability_[edge.piece] * Wide(edge) *
          (*beta)[(edge.i + kShapes[edge.shape][0]) * W + edge.j + kShapes[edge.shape][1]] /
          total;
      if (posterior > 0.0) (*count)[edge.piece] += posterior;
    }
  }

  std::vector<std::vector<Edge>> lattices_;
  std::vector<double> probability_;
};

// ---- Joint n-gram -----------------------------------------------------------

// Token ids: 0 is the start of a word, 1 its end, others are aligned
// pieces. An n-gram's key is its token ids, two bytes each, oldest first,
// so that sorted keys group the n-grams of one history together.
typedef std::string Key;

Key Append(Key key, int token) {
  key.push_back(static_cast<char>(token >> 8));
  key.push_back(static_cast<char>(token & 0xff));
  return key;
}
int LastToken(const Key& key) {
  return static_cast<unsigned char>(key[key.size() - 2]) << 8 |
         static_cast<unsigned char>(key[key.size() - 1]);
}
Key History(const Key& key) { return key.substr(0, key.size() - 2); }
Key Shorter(const Key& history) { return history.substr(2); }

struct Gram {
  Key key;
  double count = 0.0;       // raw count at the top order, else continuation count
  double seen = 0.0;        // raw count
  double probability = 0.0;  // interpolated
  double lower = 0.0;        // its share from the shorter history
  bool kept = false;
};

// An interpolated modified Kneser-Ney model of token sequences, pruned by
// count and written as a backoff model.
class JointModel {
 public:
  JointModel(int order, int min_count) : order_(order), min_count_(min_count), grams_(order + 1) {}

  void Estimate(const std::vector<std::vector<int>>& sequences, int vocabulary) {
    std::vector<std::unordered_map<Key, double>> raw(order_ + 1);
    for (const std::vector<int>& tokens : sequences) {
      std::vector<int> context = {0};
      context.insert(context.end(), tokens.begin(), tokens.end());
      context.push_back(1);
      for (size_t p = 1; p < context.size(); ++p) {
        Key key;
        for (int n = 1; n <= order_ && n <= static_cast<int>(p) + 1; ++n) {
          key = Append(Key(), context[p + 1 - n]) + key;
          raw[n][key] += 1.0;
        }
      }
    }
    // Continuation counts for the lower orders: the distinct tokens seen
    // before each n-gram; n-grams from the start of a word keep their own.
    std::vector<std::unordered_map<Key, double>> used(order_ + 1);
    used[order_] = raw[order_];
    for (int n = order_; n >= 2; --n) {
      for (const auto& gram : raw[n]) used[n - 1][gram.first.substr(2)] += 1.0;
    }
    for (int n = 1; n < order_; ++n) {
      for (auto& gram : used[n]) {
        if (gram.first[0] == 0 && gram.first[1] == 0) gram.second = raw[n][gram.first];
      }
      for (const auto& gram : raw[n]) {
        if (gram.first[0] == 0 && gram.first[1] == 0) used[n][gram.first] = gram.second;
      }
    }
    for (int n = 1; n <= order_; ++n) {
      grams_[n].reserve(used[n].size());
      for (const auto& gram : used[n]) {
        grams_[n].push_back(Gram{gram.first, gram.second, raw[n][gram.first]});
      }
      std::sort(grams_[n].begin(), grams_[n].end(),
                [](const Gram& a, const Gram& b) { return a.key < b.key; });
      raw[n].clear();
      used[n].clear();
    }
    for (int n = 1; n <= order_; ++n) Interpolate(n, vocabulary);
    Prune();
  }

  int order() const { return order_; }
  const std::vector<Gram>& grams(int n) const { return grams_[n]; }
  size_t Kept(int n) const {
    size_t kept = 0;
    for (const Gram& gram : grams_[n]) kept += gram.kept;
    return kept;
  }

  // The backoff weight of a history with kept n-grams (a probability).
  double Backoff(const Key& history) const {
    auto it = backoff_.find(history);
    return it == backoff_.end() ? 1.0 : it->second;
  }

  // The backoff model's probability of `token` after `history`.
  double Probability(const Key& history, int token) const {
    const Gram* gram = Find(Append(history, token));
    if (gram != nullptr && gram->kept) return gram->probability;
    if (history.empty()) return 1e-9;
    return Backoff(history) * Probability(Shorter(history), token);
  }

  // Fills the backoff weights of every history with kept n-grams.
  void ComputeBackoffs() {
    for (int n = 1; n <= order_; ++n) {
      const std::vector<Gram>& grams = grams_[n];
      for (size_t g = 0; g < grams.size();) {
        const Key history = History(grams[g].key);
        double mass = 0.0, lower = 0.0;
        bool any = false;
        size_t end = g;
        for (; end < grams.size() && grams[end].key.compare(0, history.size(), history) == 0 &&
               grams[end].key.size() == history.size() + 2;
             ++end) {
          if (!grams[end].kept) continue;
          any = true;
          mass += grams[end].probability;
          if (!history.empty()) lower += Probability(Shorter(history), LastToken(grams[end].key));
        }
        if (any && !history.empty()) {
          const double left = std::max(1.0 - mass, 1e-9);
          const double right = std::max(1.0 - lower, 1e-9);
          backoff_[history] = std::min(1.0, left / right);
        }
        g = end;
      }
    }
  }

 private:
  const Gram* Find(const Key& key) const {
    const std::vector<Gram>& grams = grams_[key.size() / 2];
    auto it = std::lower_bound(grams.begin(), grams.end(), key,
                               [](const Gram& a, const Key& k) { return a.key < k; });
    return it != grams.end() && it->key == key ? &*it : nullptr;
  }

  // Interpolated probabilities of order n from the counts and order n - 1.
  void Interpolate(int n, int vocabulary) {
    std::vector<Gram>& grams = grams_[n];
    double count_of_counts[5] = {0, 0, 0, 0, 0};
    for (const Gram& gram : grams) {
      const int c = static_cast<int>(gram.count);
      if (c >= 1 && c <= 4) count_of_counts[c] += 1;
    }
    double discount[4] = {0, 0.5, 1.0, 1.5};
    if (count_of_counts[1] > 0 && count_of_counts[2] > 0 && count_of_counts[3] > 0 &&
        count_of_counts[4] > 0) {
      const double y = count_of_counts[1] / (count_of_counts[1] + 2 * count_of_counts[2]);
      discount[1] = 1 - 2 * y * count_of_counts[2] / count_of_counts[1];
      discount[2] = 2 - 3 * y * count_of_counts[3] / count_of_counts[2];
      discount[3] = 3 - 4 * y * count_of_counts[4] / count_of_counts[3];
    }
    for (size_t g = 0; g < grams.size();) {
      const Key history = History(grams[g].key);
      size_t end = g;
      double total = 0.0, held = 0.0;
      for (; end < grams.size() && grams[end].key.size() == history.size() + 2 &&
             grams[end].key.compare(0, history.size(), history) == 0;
           ++end) {
        const double c = grams[end].count;
        total += c;
        held += discount[std::min(3, static_cast<int>(c))];
      }
      const double gamma = held / total;
      for (size_t i = g; i < end; ++i) {
        const double c = grams[i].count;
        const double lower =
            n == 1 ? 1.0 / vocabulary : Find(Shorter(grams[i].key))->probability;
        grams[i].lower = gamma * lower;
        grams[i].probability =
            (c - discount[std::min(3, static_cast<int>(c))]) / total + grams[i].lower;
      }
      g = end;
    }
  }

  // Keeps n-grams of the first two orders, longer ones seen at least
  // min_count times or whose probability is far enough above what the
  // shorter history gives them (count times the log ratio above
  // kPruneGain), and every history of a kept n-gram.
  static constexpr double kPruneGain = 1.0;
  void Prune() {
    std::unordered_set<Key> needed;
    for (int n = order_; n >= 1; --n) {
      std::unordered_set<Key> histories;
      for (Gram& gram : grams_[n]) {
        gram.kept = n <= 2 || gram.seen >= min_count_ ||
                    gram.seen * std::log(gram.probability / gram.lower) > kPruneGain || needed.count(gram.key) > 0;
        // The start of a word is only a history.
        if (n == 1 && gram.key[0] == 0 && gram.key[1] == 0) gram.kept = false;
        if (gram.kept && n > 1) histories.insert(History(gram.key));
      }
      needed.swap(histories);
    }
  }

  int order_;
  double min_count_;
  std::vector<std::vector<Gram>> grams_;  // by order, sorted by key
  std::unordered_map<Key, double> backoff_;
};

// ---- Re-segmentation --------------------------------------------------------

// The joint model as a table for scoring token sequences: one state per
// history with kept n-grams, each kept n-gram an entry (state, token) ->
// (cost, next state), each state a backoff cost and state. Scores are the
// backoff model's own (an n-gram the model keeps is never passed over for
// a shorter history).
class TokenScorer {
 public:
  explicit TokenScorer(const JointModel& model) {
    std::map<Key, int> states;
    for (int n = 1; n <= model.order(); ++n) {
      for (const Gram& gram : model.grams(n)) {
        if (gram.kept) states.emplace(History(gram.key), 0);
      }
    }
    int next = 0;
    for (auto& state : states) state.second = next++;
    const size_t max_history = 2 * (model.order() - 1);
    auto state_of = [&](Key h) {
      if (h.size() > max_history) h.erase(0, h.size() - max_history);
      while (true) {
        auto it = states.find(h);
        if (it != states.end()) return it->second;
        h = Shorter(h);
      }
    };
    backoff_.resize(states.size(), {0.0f, -1});
    for (const auto& state : states) {
      if (state.first.empty()) continue;
      backoff_[state.second] = {static_cast<float>(-std::log(model.Backoff(state.first))),
                                state_of(Shorter(state.first))};
    }
    start_ = state_of(Append(Key(), 0));
    for (int n = 1; n <= model.order(); ++n) {
      for (const Gram& gram : model.grams(n)) {
        if (!gram.kept) continue;
        const uint64_t key = static_cast<uint64_t>(states[History(gram.key)]) << 16 |
                             static_cast<uint64_t>(LastToken(gram.key));
        arcs_.emplace(key, std::make_pair(static_cast<float>(-std::log(gram.probability)),
                                          LastToken(gram.key) == 1 ? -1 : state_of(gram.key)));
      }
    }
  }

  int start() const { return start_; }

  // The cost of `token` from `state` and the state after it.
  float Cost(int state, int token, int* next) const {
    float cost = 0.0f;
    while (state >= 0) {
      auto it = arcs_.find(static_cast<uint64_t>(state) << 16 | static_cast<uint64_t>(token));
      if (it != arcs_.end()) {
        *next = it->second.second;
        return cost + it->second.first;
      }
      cost += backoff_[state].first;
      state = backoff_[state].second;
    }
    *next = start_;
    return cost + kUnseenCost;
  }

 private:
  static constexpr float kUnseenCost = 30.0f;
  int start_ = 0;
  std::vector<std::pair<float, int>> backoff_;
  std::unordered_map<uint64_t, std::pair<float, int>> arcs_;
};

// Re-segmentation cuts the words of each half with a model of the other.
constexpr size_t kFolds = 2;

// A word's segmentations as token edges: the pieces the first alignment
// made, over the same lattice of letters and phonemes as the aligner's.
struct TokenEdge {
  uint8_t i, j, a, b;
  int token;
};

// The best segmentation of a word under the joint model: a Viterbi search
// over (letters, phonemes, model state), keeping the kBeam best states at
// each (letters, phonemes) point. False when no segmentation is left.
class Resegmenter {
 public:
  explicit Resegmenter(const TokenScorer& scorer) : scorer_(scorer) {}

  bool Best(const std::vector<TokenEdge>& edges, size_t L, size_t P, std::vector<int>* tokens) {
    const size_t W = P + 1;
    nodes_.assign((L + 1) * W, {});
    hyps_.clear();
    nodes_[0].push_back(static_cast<int>(hyps_.size()));
    hyps_.push_back(Hyp{scorer_.start(), 0.0f, -1, -1});
    size_t pruned_node = static_cast<size_t>(-1);
    for (const TokenEdge& edge : edges) {
      const size_t from = edge.i * W + edge.j;
      std::vector<int>& here = nodes_[from];
      if (here.empty()) continue;
      if (from != pruned_node) {
        Prune(&here);
        pruned_node = from;
      }
      std::vector<int>& there = nodes_[(edge.i + edge.a) * W + edge.j + edge.b];
      for (int h : here) {
        int next = 0;
        const float cost = hyps_[h].cost + scorer_.Cost(hyps_[h].state, edge.token, &next);
        Add(&there, Hyp{next, cost, h, edge.token});
      }
    }
    std::vector<int>& last = nodes_[L * W + P];
    int best = -1;
    float best_cost = 0.0f;
    for (int h : last) {
      int next = 0;
      const float cost = hyps_[h].cost + scorer_.Cost(hyps_[h].state, 1, &next);
      if (best < 0 || cost < best_cost) {
        best = h;
        best_cost = cost;
      }
    }
    if (best < 0) return false;
    tokens->clear();
    for (int h = best; hyps_[h].back >= 0; h = hyps_[h].back) tokens->push_back(hyps_[h].token);
    std::reverse(tokens->begin(), tokens->end());
    return true;
  }

 private:
  static constexpr size_t kBeam = 16;
  struct Hyp {
    int state;
    float cost;
    int back;   // the hypothesis it extends
    int token;  // the piece that led here
  };

  // Recombines hypotheses of one model state, keeping the cheaper.
  void Add(std::vector<int>* node, const Hyp& hyp) {
    for (int h : *node) {
      if (hyps_[h].state == hyp.state) {
        if (hyp.cost < hyps_[h].cost) hyps_[h] = hyp;
        return;
      }
    }
    node->push_back(static_cast<int>(hyps_.size()));
    hyps_.push_back(hyp);
  }
  void Prune(std::vector<int>* node) {
    if (node->size() <= kBeam) return;
    std::stable_sort(node->begin(), node->end(),
                     [this](int a, int b) { return hyps_[a].cost < hyps_[b].cost; });
    node->resize(kBeam);
  }

  const TokenScorer& scorer_;
  std::vector<std::vector<int>> nodes_;
  std::vector<Hyp> hyps_;
};

// The usage on `out`; the exit status: 0 for --help on standard output,
// 2 for bad usage.
int Usage(FILE* out = stderr) {
  std::fputs("usage: g2p_trainer [--order=N] [--iterations=N] [--min_count=N] [--threads=N]\n"
             "                   [--resegment=N,...] [--heldout=FILE] cmudict-0.4.out g2p.fst\n"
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

typedef nlp_fst::StdArc Arc;

// A piece's letters and output phonemes.
struct Piece {
  std::string letters;
  std::vector<std::string> phones;
};

// The model as a transducer: one state per history with kept n-grams, an
// arc path per kept n-gram (a piece's letters in, its phonemes out, the
// first arc carrying the weight), a backoff epsilon arc to the shorter
// history, and the end of the word as a final weight.
void BuildTransducer(const JointModel& model, const std::vector<Piece>& pieces,
                     const nlp_fst::SymbolTable& graphemes, const nlp_fst::SymbolTable& phonemes,
                     nlp_fst::VectorFst<Arc>* fst) {
  std::map<Key, int> states;
  for (int n = 1; n <= model.order(); ++n) {
    for (const Gram& gram : model.grams(n)) {
      if (gram.kept) states.emplace(History(gram.key), 0);
    }
  }
  for (auto& state : states) state.second = fst->AddState();
  const int max_history = 2 * (model.order() - 1);
  auto state_of = [&](Key h) {
    if (static_cast<int>(h.size()) > max_history) h.erase(0, h.size() - max_history);
    while (true) {
      auto it = states.find(h);
      if (it != states.end()) return it->second;
      h = Shorter(h);
    }
  };
  auto letter_labels = [&](char c) {
    std::vector<int64_t> labels = {graphemes.Find(std::string(1, c))};
    if (c >= 'a' && c <= 'z') {
      labels.push_back(graphemes.Find(std::string(1, static_cast<char>(c - 'a' + 'A'))));
    }
    return labels;
  };
  fst->SetStart(state_of(Append(Key(), 0)));
  std::map<std::pair<int, int>, int> middles;  // (piece, destination) -> state
  for (int n = 1; n <= model.order(); ++n) {
    for (const Gram& gram : model.grams(n)) {
      if (!gram.kept) continue;
      const Key history = History(gram.key);
      const int from = states[history];
      const int token = LastToken(gram.key);
      const float weight = static_cast<float>(-std::log(gram.probability));
      if (token == 1) {
        fst->SetFinal(from, weight);
        continue;
      }
      const Piece& piece = pieces[token];
      const int to = state_of(gram.key);
      const int64_t first = piece.phones.empty() ? 0 : phonemes.Find(piece.phones[0]);
      int target = to;
      if (piece.letters.size() > 1 || piece.phones.size() > 1) {
        auto it = middles.find({token, to});
        if (it == middles.end()) {
          it = middles.emplace(std::make_pair(token, to), fst->AddState()).first;
          const int64_t second = piece.phones.size() > 1 ? phonemes.Find(piece.phones[1]) : 0;
          if (piece.letters.size() > 1) {
            for (int64_t label : letter_labels(piece.letters[1])) {
              fst->AddArc(it->second, Arc(label, second, Arc::Weight::One(), to));
            }
          } else {
            fst->AddArc(it->second, Arc(0, second, Arc::Weight::One(), to));
          }
        }
        target = it->second;
      }
      for (int64_t label : letter_labels(piece.letters[0])) {
        fst->AddArc(from, Arc(label, first, weight, target));
      }
    }
  }
  for (const auto& state : states) {
    if (state.first.empty()) continue;
    fst->AddArc(state.second, Arc(0, 0, static_cast<float>(-std::log(model.Backoff(state.first))),
                                  state_of(Shorter(state.first))));
  }
  // Sorted by grapheme, so that composing a spelling with the model looks
  // each letter up in a state's arcs instead of walking all of them.
  nlp_fst::ArcSort(fst, nlp_fst::ILabelCompare<Arc>());
}

// The best phonemes of a spelling through the model alone.
std::vector<std::string> Decode(const nlp_fst::StdConstFst& model, const std::string& spelling) {
  const nlp_fst::SymbolTable* graphemes = model.InputSymbols();
  nlp_fst::VectorFst<Arc> input;
  input.SetStart(input.AddState());
  for (char c : spelling) {
    const int next = input.AddState();
    const int64_t label = graphemes->Find(std::string(1, c));
    input.AddArc(next - 1, Arc(label, label, Arc::Weight::One(), next));
  }
  input.SetFinal(input.NumStates() - 1, Arc::Weight::One());
  nlp_fst::VectorFst<Arc> path;
  nlp_fst::ShortestPath(nlp_fst::ComposeFst<Arc>(input, model), &path);
  std::vector<std::string> phones;
  for (int s = path.Start(); s != nlp_fst::kNoStateId;) {
    nlp_fst::ArcIterator<nlp_fst::VectorFst<Arc>> arcs(path, s);
    if (arcs.Done()) break;
    if (arcs.Value().olabel != 0) phones.push_back(model.OutputSymbols()->Find(arcs.Value().olabel));
    s = arcs.Value().nextstate;
  }
  return phones;
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

std::string WithoutStress(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }),
             text.end());
  return text;
}

struct Options {
  int order = 6;
  int iterations = 6;
  int min_count = 2;
  int threads = 8;
  std::vector<int> resegment = {6};  // orders of the models that cut the words again
  std::string heldout_path;
};

// Stored as an aligned const FST, which the engine maps in place. Its
// header's properties are computed here, less the claim that no arc
// enters the start state: a loader verifies claims of order by a search
// over the whole model, and decoding needs none.
bool Serialize(const nlp_fst::VectorFst<Arc>& fst, const std::string& out_path,
               std::string* model) {
  std::ostringstream stream;
  if (!nlp_fst::StdConstFst::WriteFst(fst, stream,
                                      nlp_fst::FstWriteOptions(out_path, true, true, true, true))) {
    return false;
  }
  *model = stream.str();
  std::istringstream written(*model);
  nlp_fst::FstHeader header;
  if (!header.Read(written, out_path)) return false;
  const std::streamoff header_size = written.tellg();
  header.SetProperties(header.Properties() & ~nlp_fst::kInitialAcyclic);
  std::ostringstream rewritten;
  if (!header.Write(rewritten, out_path) ||
      static_cast<std::streamoff>(rewritten.str().size()) != header_size) {
    return false;
  }
  model->replace(0, header_size, rewritten.str());
  return true;
}

// The token edges of a word's segmentation lattice (as the aligner's, in
// the order of the letters and phonemes before them), of the pieces in
// `token_ids` only.
void TokenEdges(const Example& example, const Phones& phones,
                const std::map<std::string, int>& token_ids, std::vector<TokenEdge>* edges) {
  edges->clear();
  const std::string& letters = example.letters;
  const size_t L = letters.size(), P = example.marked.size();
  for (size_t i = 0; i < L; ++i) {
    for (size_t j = 0; j <= P && j <= 2 * i; ++j) {
      for (int s = 0; s < kShapeCount; ++s) {
        const size_t a = kShapes[s][0], b = kShapes[s][1];
        if (i + a > L || j + b > P) continue;
        if (P - j - b > 2 * (L - i - a)) continue;
        std::string name = letters.substr(i, a) + ":";
        for (size_t k = 0; k < b; ++k) {
          name += (k > 0 ? "_" : "") + phones.names[example.marked[j + k]];
        }
        auto it = token_ids.find(name);
        if (it == token_ids.end()) continue;
        edges->push_back(TokenEdge{static_cast<uint8_t>(i), static_cast<uint8_t>(j),
                                   static_cast<uint8_t>(a), static_cast<uint8_t>(b), it->second});
      }
    }
  }
}

int Train(const std::vector<Entry>& entries, const Options& options, const std::string& out_path) {
  const auto started = std::chrono::steady_clock::now();
  // Training pairs: distinct (spelling, marked phonemes) outside the
  // held-out set.
  std::set<std::pair<std::string, std::vector<std::string>>> pairs;
  std::map<std::string, std::set<std::string>> references;  // held out: bare and stressed
  std::ostringstream heldout;
  Phones phones;
  for (const Entry& entry : entries) {
    if (!UsableSpelling(entry.spelling)) continue;
    if (HeldOut(entry.spelling)) {
      heldout << entry.spelling << "\t" << PronunciationText(entry) << "\n";
      references[entry.spelling].insert(Join(StressedPhones(entry)));
      continue;
    }
    const std::vector<std::string> marked = MarkedPhones(entry);
    for (const std::string& phone : marked) phones.Add(phone);
    for (const std::string& phone : BarePhones(entry)) phones.Add(phone);
    pairs.insert({entry.spelling, marked});
  }
  phones.Number();
  std::vector<Example> examples;
  for (const auto& pair : pairs) {
    Example example{pair.first, {}, {}};
    for (const std::string& phone : pair.second) {
      example.marked.push_back(phones.ids[phone]);
      example.bare.push_back(phones.ids[WithoutStress(Unmarked(phone))]);
    }
    examples.push_back(example);
  }
  if (examples.empty()) {
    std::cerr << "g2p_trainer: no training words\n";
    return 1;
  }
  Aligner aligner;
  if (!aligner.Build(examples)) {
    std::cerr << "g2p_trainer: a word is too long to align\n";
    return 1;
  }
  for (int i = 0; i < options.iterations; ++i) aligner.Iterate(examples, options.threads);

  // Aligned pieces: the letters with their stressed phonemes.
  std::vector<std::vector<std::pair<int, int>>> segmentations(examples.size());
  std::vector<char> aligned(examples.size(), 0);
  ForChunks(kChunks, options.threads, [&](int chunk) {
    for (size_t w = ChunkBegin(examples.size(), chunk);
         w < ChunkBegin(examples.size(), chunk + 1); ++w) {
      aligned[w] = aligner.Best(examples[w], w, &segmentations[w]);
    }
  });
  std::map<std::string, int> token_ids = {{"<s>", 0}, {"</s>", 1}};
  std::vector<Piece> pieces(2);
  std::vector<std::vector<int>> sequences;
  std::vector<size_t> words_aligned;  // the example of each sequence
  size_t aligned_count = 0;
  for (size_t w = 0; w < examples.size(); ++w) {
    if (!aligned[w]) continue;
    ++aligned_count;
    std::vector<int> ids;
    size_t i = 0, j = 0;
    for (const auto& cut : segmentations[w]) {
      Piece piece{examples[w].letters.substr(i, cut.first), {}};
      std::string name = piece.letters + ":";
      for (int k = 0; k < cut.second; ++k) {
        const std::string& phone = phones.names[examples[w].marked[j + k]];
        piece.phones.push_back(Unmarked(phone));
        name += (k > 0 ? "_" : "") + phone;
      }
      i += cut.first;
      j += cut.second;
      auto it = token_ids.find(name);
      if (it == token_ids.end()) {
        it = token_ids.emplace(name, static_cast<int>(pieces.size())).first;
        pieces.push_back(piece);
      }
      ids.push_back(it->second);
    }
    sequences.push_back(ids);
    words_aligned.push_back(w);
  }
  if (pieces.size() >= 65536) {
    std::cerr << "g2p_trainer: too many aligned pieces\n";
    return 1;
  }
  // Re-segmentation: for each order in options.resegment, every training
  // word is cut again into the pieces that a model of that order scores
  // best, so that the pieces fit the context model instead of the
  // alignment's context-free one. The model that cuts a word is counted on
  // the other half of the words (by index parity): one counted on the word
  // itself gives back the segmentation it was counted on.
  for (int order : options.resegment) {
    std::vector<std::vector<int>> cut(sequences.size());
    std::vector<char> kept(sequences.size(), 0);
    for (size_t fold = 0; fold < kFolds; ++fold) {
      std::vector<std::vector<int>> others;
      for (size_t w = 0; w < sequences.size(); ++w) {
        if (w % kFolds != fold) others.push_back(sequences[w]);
      }
      JointModel cutter(order, options.min_count);
      cutter.Estimate(others, static_cast<int>(pieces.size()) - 1);
      cutter.ComputeBackoffs();
      const TokenScorer scorer(cutter);
      ForChunks(kChunks, options.threads, [&](int chunk) {
        Resegmenter resegmenter(scorer);
        std::vector<TokenEdge> edges;
        for (size_t w = ChunkBegin(sequences.size(), chunk);
             w < ChunkBegin(sequences.size(), chunk + 1); ++w) {
          if (w % kFolds != fold) continue;
          const Example& example = examples[words_aligned[w]];
          TokenEdges(example, phones, token_ids, &edges);
          kept[w] = resegmenter.Best(edges, example.letters.size(), example.marked.size(), &cut[w]);
        }
      });
    }
    for (size_t w = 0; w < sequences.size(); ++w) {
      if (kept[w]) sequences[w].swap(cut[w]);
    }
  }
  JointModel model(options.order, options.min_count);
  model.Estimate(sequences, static_cast<int>(pieces.size()) - 1);
  model.ComputeBackoffs();

  nlp_fst::SymbolTable graphemes("graphemes");
  nlp_fst::SymbolTable phonemes("phonemes");
  graphemes.AddSymbol("<eps>", 0);
  phonemes.AddSymbol("<eps>", 0);
  for (char c = 'a'; c <= 'z'; ++c) graphemes.AddSymbol(std::string(1, c));
  for (char c = 'A'; c <= 'Z'; ++c) graphemes.AddSymbol(std::string(1, c));
  graphemes.AddSymbol("'");
  std::set<std::string> output_names;
  for (const Example& example : examples) {
    for (int id : example.marked) output_names.insert(Unmarked(phones.names[id]));
  }
  for (const std::string& name : output_names) phonemes.AddSymbol(name);
  nlp_fst::VectorFst<Arc> fst;
  BuildTransducer(model, pieces, graphemes, phonemes, &fst);
  fst.SetInputSymbols(&graphemes);
  fst.SetOutputSymbols(&phonemes);
  std::string stored;
  if (!Serialize(fst, out_path, &stored)) {
    std::cerr << "g2p_trainer: cannot serialise the model\n";
    return 1;
  }
  const double train_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // Held-out figures of the model alone (no phonotactic acceptor): the
  // phonemes with and without stress against any of a word's references.
  std::istringstream reread(stored);
  std::unique_ptr<nlp_fst::StdConstFst> decoder(
      nlp_fst::StdConstFst::Read(reread, nlp_fst::FstReadOptions(out_path)));
  if (decoder == nullptr) {
    std::cerr << "g2p_trainer: cannot read the model back\n";
    return 1;
  }
  std::vector<const std::pair<const std::string, std::set<std::string>>*> words;
  for (const auto& reference : references) words.push_back(&reference);
  std::vector<char> bare_right(words.size(), 0), stressed_right(words.size(), 0);
  ForChunks(kChunks, options.threads, [&](int chunk) {
    for (size_t w = ChunkBegin(words.size(), chunk); w < ChunkBegin(words.size(), chunk + 1);
         ++w) {
      const std::string decoded = Join(Decode(*decoder, words[w]->first));
      stressed_right[w] = words[w]->second.count(decoded) > 0;
      if (getenv("G2P_DUMP")) { std::string r; for (auto& t : words[w]->second) r += " | " + t; fprintf(stderr, "DUMP\t%s\t%s\t%s\n", words[w]->first.c_str(), decoded.c_str(), r.c_str()); }
      for (const std::string& text : words[w]->second) {
        bare_right[w] |= WithoutStress(text) == WithoutStress(decoded);
      }
    }
  });
  const size_t held_words = words.size();
  auto percent = [held_words](const std::vector<char>& right) {
    size_t n = 0;
    for (char r : right) n += r;
    return held_words == 0 ? 0.0 : 100.0 * n / held_words;
  };
  std::ostringstream provenance;
  provenance.setf(std::ios::fixed);
  provenance.precision(1);
  provenance << "# Written by g2p_trainer beside the model it trained.\n"
             << "training_pronunciations: " << pairs.size() << "\n"
             << "aligned: " << aligned_count << "\n"
             << "alignment: one letter to 0-2 phonemes or two letters to one, EM iterations "
             << options.iterations
             << "\n"
             << "pieces_marked: syllable starts, primary-stressed and coda consonants (not written)\n"
             << "resegmented_by_orders:";
  for (int order : options.resegment) provenance << " " << order;
  provenance << (options.resegment.empty() ? " none" : "") << "\n"
             << "model: joint n-gram of order " << options.order
             << ", interpolated modified Kneser-Ney, n-grams above order 2 kept from count "
             << options.min_count << " or by their gain over the shorter history\n"
             << "pieces: " << pieces.size() - 2 << "\n";
  for (int n = 1; n <= options.order; ++n) {
    provenance << "order_" << n << "_ngrams: " << model.Kept(n) << " of " << model.grams(n).size()
               << "\n";
  }
  provenance << "states: " << fst.NumStates() << "\n"
             << "bytes: " << stored.size() << "\n"
             << "heldout_words: " << held_words << "\n"
             << "heldout_phonemes_right_percent: " << percent(bare_right) << "\n"
             << "heldout_stressed_phonemes_right_percent: " << percent(stressed_right) << "\n"
             << "training_seconds: " << train_seconds << "\n";
  // The model, its provenance and the held-out words change together or not
  // at all.
  file::ReplacementSet outputs;
  outputs.Add(out_path, stored);
  outputs.Add(out_path + ".provenance", provenance.str());
  if (!options.heldout_path.empty()) outputs.Add(options.heldout_path, heldout.str());
  if (!outputs.Commit()) {
    std::cerr << "g2p_trainer: cannot write " << outputs.failed() << " (no output was changed)\n";
    return 1;
  }
  std::cerr << "g2p_trainer: " << provenance.str();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (base::HelpRequested(argc, argv)) return Usage(stdout);
  Options options;
  options.threads = static_cast<int>(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  bool phonotactics = false;
  std::vector<std::string> files;
  const struct {
    const char* prefix;
    int low, high;
    int* value;
  } numbers[] = {{"--order=", 1, 9, &options.order},
                 {"--iterations=", 0, 1000, &options.iterations},
                 {"--min_count=", 1, 1000, &options.min_count},
                 {"--threads=", 1, 256, &options.threads}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    bool number = false;
    for (const auto& n : numbers) {
      const size_t length = std::strlen(n.prefix);
      if (arg.compare(0, length, n.prefix) != 0) continue;
      if (!ParseBounded(arg, arg.c_str() + length, n.low, n.high, n.value)) return Usage();
      number = true;
    }
    if (number) continue;
    if (arg.compare(0, 12, "--resegment=") == 0) {
      options.resegment.clear();
      std::istringstream list(arg.substr(12));
      std::string item;
      while (std::getline(list, item, ',')) {
        int order = 0;
        if (!ParseBounded("--resegment=", item.c_str(), 1, 9, &order)) return Usage();
        options.resegment.push_back(order);
      }
    } else if (arg.compare(0, 10, "--heldout=") == 0) {
      options.heldout_path = arg.substr(10);
    } else if (arg == "--phonotactics") {
      phonotactics = true;
    } else if (arg.compare(0, 2, "--") == 0) {
      std::fprintf(stderr, "g2p_trainer: unknown option %s\n", arg.c_str());
      return Usage();
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return Usage();
  std::string dictionary, reason;
  if (!file::DistinctOutputs({{"the model", files[1]},
                              {"its provenance", files[1] + ".provenance"},
                              {"--heldout", options.heldout_path}},
                             &reason)) {
    std::cerr << "g2p_trainer: " << reason << "\n";
    return 2;
  }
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
  return phonotactics ? WritePhonotactics(entries, files[1]) : Train(entries, options, files[1]);
}
