// lseq_trainer: trains the English letter-sequence ranker (a
// CompactRankerModel over FarmHash32 features) from the CMU pronouncing
// dictionary in Festival's format (cmudict-0.4.out).
//
//   lseq_trainer --grammar=textnorm.far [--epochs=N] [--size=N] [--seed=N]
//                cmudict-0.4.out lseq.model
//
// Examples: every spelling of two to fifteen letters a-z. A spelling whose
// pronunciation (any of them, stress and syllables ignored) is the letter
// names of its letters is spelled ("fbi" f b i: all L); every other one is
// read as a word ("nasa": all A), and so are the contractions made of a
// quarter of those with one clitic each ('s, 'd, 'll, 've, 're, 'm, n't)
// and of "i" ("i'd", "i'll", "i've", "i'm"), which the dictionary lacks.
// The ranker scores each admissible tagging of a word by the features of
// LseqFeatureExtractor, over the grammar's "ABSTRACTIFY" rule, without a
// lexicon; training is the averaged
// perceptron over the words in an order shuffled by the seed, a fixed number
// of epochs, in one thread, so a seed gives the same model every time.
//
// Held out: every spelling whose FNV-1a hash is 0 modulo 20; they are not
// trained on, and the ranker loaded with the model tags them to measure its
// accuracy. The model is written as binary CompactRankerModel; beside it
// `<model>.provenance` says what it was made from and the held-out accuracy.
//
// Exit status 0 on success, 1 on failure, 2 on bad usage.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "grammar/manager/grm_manager.h"
#include "speech/portable/compat/farmhash.h"
#include "speech/tts/engine/nlp/maxent_ranker/linear_lseq_ranker.h"
#include "speech/tts/engine/nlp/maxent_ranker/ranker_model.pb.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

const char kRule[] = "ABSTRACTIFY";

// The usage on `out`; the exit status: 0 for --help on standard output,
// 2 for bad usage.
int Usage(FILE* out = stderr) {
  std::fputs("usage: lseq_trainer --grammar=textnorm.far [--epochs=N] [--size=N] [--seed=N] "
             "cmudict-0.4.out lseq.model\n",
             out);
  return out == stdout ? 0 : 2;
}

// The phones of each letter's name, as the dictionary writes them.
const char* const kLetterNames[26] = {
    "ey",   "b iy", "s iy", "d iy",  "iy",  "eh f", "jh iy", "ey ch", "ay",
    "jh ey", "k ey", "eh l", "eh m", "eh n", "ow",  "p iy", "k y uw", "aa r",
    "eh s", "t iy", "y uw", "v iy", "d ah b ax l y uw", "eh k s", "w ay", "z iy"};

// The spelling and the phones (stress and syllables left out) of one
// dictionary line; false for anything that is not an entry.
bool ParseLine(const std::string& line, std::string* spelling, std::string* phones) {
  if (line.compare(0, 2, "(\"") != 0) return false;
  const size_t close = line.find('"', 2);
  if (close == std::string::npos) return false;
  *spelling = line.substr(2, close - 2);
  const size_t at = line.find("((", close);
  if (at == std::string::npos) return false;
  std::string text;
  for (size_t i = at; i < line.size(); ++i) {
    const char c = line[i];
    if (c >= 'a' && c <= 'z') {
      text.push_back(c);
    } else if (!text.empty() && text.back() != ' ') {
      text.push_back(' ');
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  *phones = text;
  return !text.empty();
}

bool LetterNames(const std::string& spelling, const std::string& phones) {
  std::string names;
  for (char c : spelling) {
    if (!names.empty()) names += " ";
    names += kLetterNames[c - 'a'];
  }
  return names == phones;
}

bool Usable(const std::string& spelling) {
  if (spelling.size() < 2 || spelling.size() > 15) return false;
  for (char c : spelling) {
    if (c < 'a' || c > 'z') return false;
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

struct Example {
  std::string word;
  std::string abstract;
  bool spelled = false;
};

// The feature indexes of one tagging of the example.
bool Indexes(const LseqFeatureExtractor& extractor, const Example& example,
             const std::string& tagging, uint32_t size, std::vector<uint32_t>* indexes) {
  std::vector<std::string> features;
  if (!extractor.ExtractFeaturesWithAbstraction(example.word, tagging, example.abstract,
                                                &features)) {
    return false;
  }
  indexes->clear();
  for (const std::string& feature : features) {
    indexes->push_back(farmhash::Fingerprint32(feature.data(), feature.size()) % size);
  }
  return true;
}

double Score(const std::vector<double>& weights, const std::vector<uint32_t>& indexes) {
  double score = 0;
  for (uint32_t i : indexes) score += weights[i];
  return score;
}

int Train(const GrmManager& grammar, const std::string& dictionary, const std::string& out,
          int epochs, uint32_t size, uint32_t seed) {
  std::string text, reason;
  if (!file::ReadToolInput(dictionary, &text, &reason)) {
    std::cerr << "lseq_trainer: cannot read " << reason << "\n";
    return 1;
  }
  std::istringstream in(text);
  // Spelling -> spelled (any pronunciation made of its letter names).
  std::map<std::string, bool> labels;
  std::string line, spelling, phones;
  while (std::getline(in, line)) {
    if (!ParseLine(line, &spelling, &phones) || !Usable(spelling)) continue;
    labels[spelling] = labels[spelling] || LetterNames(spelling, phones);
  }
  // The dictionary spells no word with an apostrophe: a quarter of the
  // read words also come with a clitic (one each, by the word's hash), and
  // the pronoun "i" with its own, all read, so that a contraction is not
  // taken for an acronym ("i'd", "it'll").
  static const char* const kClitics[] = {"'s", "'d", "'ll", "'ve", "'re", "'m", "n't"};
  std::vector<std::string> contractions = {"i'd", "i'll", "i've", "i'm"};
  for (const auto& label : labels) {
    const uint32_t hash = Fnv1a(label.first);
    if (!label.second && hash % 4 == 0) {
      contractions.push_back(label.first + kClitics[hash / 4 % 7]);
    }
  }
  for (const std::string& contraction : contractions) labels.emplace(contraction, false);
  LseqFeatureExtractor extractor;
  extractor.Setup(&grammar, nullptr);
  std::vector<Example> train, heldout;
  int spelled_count = 0;
  for (const auto& label : labels) {
    Example example;
    example.word = label.first;
    example.spelled = label.second;
    if (!extractor.ApplyRule(kRule, example.word, &example.abstract)) {
      std::cerr << "lseq_trainer: the grammar's " << kRule << " rejects " << example.word << "\n";
      return 1;
    }
    spelled_count += example.spelled ? 1 : 0;
    (Fnv1a(example.word) % 20 == 0 ? heldout : train).push_back(example);
  }
  if (train.empty() || heldout.empty() || spelled_count == 0) {
    std::cerr << "lseq_trainer: too few entries in " << dictionary << "\n";
    return 1;
  }

  // Averaged perceptron: w, and the sum of each update times its step.
  std::vector<double> weights(size, 0.0), updates(size, 0.0);
  std::mt19937 random(seed);
  std::vector<size_t> order(train.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  LinearLseqRanker variants_maker(kRule);
  double step = 1;
  std::vector<std::string> variants;
  std::vector<uint32_t> indexes, best_indexes, gold_indexes;
  for (int epoch = 0; epoch < epochs; ++epoch) {
    for (size_t i = order.size(); i > 1; --i) {
      std::swap(order[i - 1], order[random() % i]);
    }
    for (size_t k : order) {
      const Example& example = train[k];
      const std::string gold(example.word.size(), example.spelled ? 'L' : 'A');
      variants.clear();
      variants_maker.MakeVariants(example.word, &variants);
      double best_score = -1e300;
      std::string best;
      for (const std::string& variant : variants) {
        if (!Indexes(extractor, example, variant, size, &indexes)) return 1;
        const double score = Score(weights, indexes);
        if (score > best_score) {
          best_score = score;
          best = variant;
          best_indexes = indexes;
        }
      }
      if (best != gold) {
        if (!Indexes(extractor, example, gold, size, &gold_indexes)) return 1;
        for (uint32_t i : gold_indexes) {
          weights[i] += 1;
          updates[i] += step;
        }
        for (uint32_t i : best_indexes) {
          weights[i] -= 1;
          updates[i] -= step;
        }
      }
      ++step;
    }
  }
  CompactRankerModel model;
  model.set_hash_function("FarmHash32");
  for (uint32_t i = 0; i < size; ++i) {
    model.add_weight(static_cast<float>(weights[i] - updates[i] / step));
  }

  // Held-out accuracy through the ranker the engine runs.
  LinearLseqRanker ranker(kRule);
  ranker.Setup(&grammar, nullptr);
  if (!ranker.LoadModel(model)) return 1;
  int right = 0, spelled = 0, spelled_right = 0;
  for (const Example& example : heldout) {
    std::string tagging;
    ranker.PredictTagging(example.word, &tagging);
    const bool correct = tagging == std::string(example.word.size(), example.spelled ? 'L' : 'A');
    right += correct ? 1 : 0;
    spelled += example.spelled ? 1 : 0;
    spelled_right += example.spelled && correct ? 1 : 0;
  }
  std::ostringstream provenance;
  provenance << "lseq.model: the English letter-sequence ranker (CompactRankerModel, FarmHash32)\n"
             << "made by lseq_trainer from " << dictionary << "\n"
             << "examples: " << train.size() << " trained, " << heldout.size()
             << " held out; spelled: " << spelled_count << "\n"
             << "weights: " << size << ", epochs: " << epochs << ", seed: " << seed << "\n"
             << "held-out accuracy: " << right << "/" << heldout.size() << " ("
             << 100.0 * right / heldout.size() << " %); spelled words: " << spelled_right << "/"
             << spelled << "\n";
  std::string bytes;
  // The model and its provenance change together or not at all.
  file::ReplacementSet outputs;
  if (!model.SerializeToString(&bytes) || !outputs.Add(out, bytes) ||
      !outputs.Add(out + ".provenance", provenance.str()) || !outputs.Commit()) {
    std::cerr << "lseq_trainer: cannot write " << out << " (no output was changed)\n";
    return 1;
  }
  std::cerr << provenance.str();
  return 0;
}

}  // namespace
}  // namespace tts
}  // namespace speech

int main(int argc, char** argv) {
  if (base::HelpRequested(argc, argv)) return speech::tts::Usage(stdout);
  std::string grammar_path;
  int epochs = 3;
  long size = 1 << 18;
  long seed = 1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.compare(0, 10, "--grammar=") == 0) {
      grammar_path = arg.substr(10);
    } else if (arg.compare(0, 9, "--epochs=") == 0) {
      epochs = std::atoi(arg.c_str() + 9);
    } else if (arg.compare(0, 7, "--size=") == 0) {
      size = std::atol(arg.c_str() + 7);
    } else if (arg.compare(0, 7, "--seed=") == 0) {
      seed = std::atol(arg.c_str() + 7);
    } else if (arg.compare(0, 2, "--") == 0) {
      std::cerr << "lseq_trainer: unknown option " << arg << "\n";
      return speech::tts::Usage();
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2 || grammar_path.empty() || epochs < 1 || epochs > 100 || size < 1 ||
      size > (1L << 24) || seed < 0) {
    return speech::tts::Usage();
  }
  std::string reason;
  if (!file::CheckToolInput(grammar_path, &reason)) {
    std::cerr << "lseq_trainer: cannot read " << reason << "\n";
    return 1;
  }
  speech::tts::SimpleFileResource resource;
  speech::tts::GrmManager grammar;
  if (!resource.Get(grammar_path, speech::tts::FileResource::READ,
                    speech::tts::FileResource::DEFAULT_HINT) ||
      !grammar.LoadArchive(&resource) || grammar.GetFst("ABSTRACTIFY") == nullptr) {
    std::cerr << "lseq_trainer: cannot load the rule ABSTRACTIFY from " << grammar_path << "\n";
    return 1;
  }
  return speech::tts::Train(grammar, files[0], files[1], epochs, static_cast<uint32_t>(size),
                            static_cast<uint32_t>(seed));
}
