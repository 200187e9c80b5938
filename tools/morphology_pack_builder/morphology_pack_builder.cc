// morphology_pack_builder --language=ru|pl --config=C --lexicon=L --text=DIR
//     [--max_forms=N] [--max_tokens=N] [--epochs=N] [--partial=0|1] [--sample=S]
//     OUT.pack
//
// Makes a morphology pack (morphology_pack.h) from
//   - the configuration C: committed configuration lines (tab-separated
//     fields; "#" lines are comments);
//   - the lexicon L: "form<TAB>lemma<TAB>analysis" rows, sorted by form
//     (hunspell_to_morphology_lexicon);
//   - the running text: every file of DIR except "*.dat" and "*.u8".
// The suffix lexicon holds every form of the text that L knows, other forms
// evenly spaced over L up to --max_forms, punctuation, and the endings of
// one to three characters of all inflected forms with their frequent
// analyses (for words it does not hold). The models, one per configured attribute and
// "POS", are averaged perceptrons over the analyzer's own features, trained
// on the tokens of the text (at most --max_tokens) with lexicon analyses
// (weak supervision: no tagged corpus is used): a token whose analyses agree
// on the attribute gives its value; with --partial=1 (the default) a token
// whose analyses differ asks only that the guess be one of their values
// (the best-scoring of them is taken as the gold when it is not). The
// weights are written in fixed point. Everything is deterministic. The pack
// and a provenance file (OUT.pack.provenance) are replaced only when all
// succeeded. --sample writes the rows of 200 lemmas evenly spaced over the
// lexicon's lemmas (in name order), for the tests of the pack.
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/commandlineflags.h"
#include "base/packed/checksum.h"
#include "file/file.h"
#include "i18n/unicode/icu_normalizers.h"
#include "i18n/unicode/utf8_case_converter.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "nlp/morphology/config.h"
#include "nlp/morphology/morphology_utilities.h"
#include "speech/tts/engine/learning/grad_boost/model_writer.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/feature_attribute_creator.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/morphology_pack.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"
#include "tools/hunspell_to_morphology_lexicon/affix_dictionary.h"
#include "tools/morphology_pack_builder/text_tokens.h"

namespace {

using ::nlp::morphology::AttributeMap;
using ::nlp::morphology::MorphologyUtilities;
namespace sa = speech::tts::nlp::morphology;

int Fail(const std::string& message) {
  std::fprintf(stderr, "morphology_pack_builder: %s\n", message.c_str());
  return 1;
}

bool Flag(const std::string& arg, const char* name, std::string* value) {
  const std::string prefix = std::string("--") + name + "=";
  if (arg.compare(0, prefix.size(), prefix) != 0) return false;
  *value = arg.substr(prefix.size());
  return true;
}

bool EndsWith(const std::string& s, const char* e) {
  const size_t n = std::char_traits<char>::length(e);
  return s.size() >= n && s.compare(s.size() - n, n, e) == 0;
}

// The last `n` characters of `s`, or empty when it has no more than n.
std::string Ending(const std::string& s, size_t n) {
  size_t at = s.size();
  for (size_t k = 0; k < n; ++k) {
    if (at == 0) return "";
    --at;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  }
  return at == 0 ? "" : s.substr(at);
}

// One multi-class averaged perceptron.
class Perceptron {
 public:
  Perceptron(const std::vector<std::string>& labels, size_t features)
      : labels_(labels), k_(labels.size()), w_(features * k_), total_(features * k_),
        stamp_(features * k_), b_(k_), btotal_(k_), bstamp_(k_) {}

  // The best label, among `among` when given.
  int Predict(const std::vector<int>& features, const std::vector<int>* among = nullptr) const {
    std::vector<double> s(b_);
    for (int f : features) {
      for (size_t c = 0; c < k_; ++c) s[c] += w_[f * k_ + c];
    }
    if (among == nullptr) {
      return static_cast<int>(std::max_element(s.begin(), s.end()) - s.begin());
    }
    int best = (*among)[0];
    for (int c : *among) {
      if (s[c] > s[best]) best = c;
    }
    return best;
  }

  // `allowed`, when given, are the labels the lexicon leaves open: a guess
  // among them stands, else the best-scoring of them is taken as the gold.
  void Update(const std::vector<int>& features, int gold, const std::vector<int>* allowed) {
    ++time_;
    const int guess = Predict(features);
    if (allowed != nullptr) {
      if (std::find(allowed->begin(), allowed->end(), guess) != allowed->end()) return;
      gold = Predict(features, allowed);
    }
    if (guess == gold) return;
    for (int f : features) {
      Add(f * k_ + gold, 1.0);
      Add(f * k_ + guess, -1.0);
    }
    AddBias(gold, 1.0);
    AddBias(guess, -1.0);
  }

  // Averaged weights.
  void Finish(std::vector<double>* w, std::vector<double>* b) const {
    w->resize(w_.size());
    for (size_t i = 0; i < w_.size(); ++i) {
      (*w)[i] = time_ == 0 ? 0.0 : (total_[i] + (time_ - stamp_[i]) * w_[i]) / time_;
    }
    b->resize(k_);
    for (size_t c = 0; c < k_; ++c) {
      (*b)[c] = time_ == 0 ? 0.0 : (btotal_[c] + (time_ - bstamp_[c]) * b_[c]) / time_;
    }
  }

  const std::vector<std::string>& labels() const { return labels_; }

 private:
  void Add(size_t i, double d) {
    total_[i] += (time_ - stamp_[i]) * w_[i];
    stamp_[i] = time_;
    w_[i] += d;
  }
  void AddBias(size_t c, double d) {
    btotal_[c] += (time_ - bstamp_[c]) * b_[c];
    bstamp_[c] = time_;
    b_[c] += d;
  }

  std::vector<std::string> labels_;
  size_t k_;
  std::vector<double> w_, total_;
  std::vector<long> stamp_;
  std::vector<double> b_, btotal_;
  std::vector<long> bstamp_;
  long time_ = 0;
};

struct Example {
  int sentence_token;  // index into the token feature lists
  int label;           // -1: ambiguous, one of `allowed`
  std::vector<int> allowed;
};

const char* const kPunctuation[] = {".", ",", "!", "?", ":", ";", "-", "--", "—", "–", "(", ")",
                                    "\"", "«", "»", "„", "“", "”", "…", "...", "'", "/", "[",
                                    "]"};

const char kUsage[] =
    "usage: morphology_pack_builder --language=ru|pl --config=C --lexicon=L --text=DIR\n"
    "           [--max_forms=N] [--max_tokens=N] [--epochs=N] [--partial=0|1] [--sample=S]\n"
    "           OUT.pack\n";

}  // namespace

int main(int argc, char** argv) {
  if (base::HelpRequested(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  speech::tts::InstallIcuNormalizers();
  const auto start = std::chrono::steady_clock::now();
  std::string language, config_path, lexicon_path, text_dir, out_path, sample_path;
  std::string max_forms_text = "300000", max_tokens_text = "200000", epochs_text = "3";
  std::string partial_text = "1";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (Flag(arg, "language", &language) || Flag(arg, "config", &config_path) ||
        Flag(arg, "lexicon", &lexicon_path) || Flag(arg, "text", &text_dir) ||
        Flag(arg, "max_forms", &max_forms_text) || Flag(arg, "max_tokens", &max_tokens_text) ||
        Flag(arg, "epochs", &epochs_text) || Flag(arg, "sample", &sample_path) ||
        Flag(arg, "partial", &partial_text)) {
      continue;
    }
    if (arg.compare(0, 2, "--") == 0 || !out_path.empty()) return Fail("unknown argument " + arg);
    out_path = arg;
  }
  if ((language != "ru" && language != "pl") || config_path.empty() || lexicon_path.empty() ||
      text_dir.empty() || out_path.empty()) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  if (std::string why; !file::DistinctOutputs({{"the pack", out_path},
                                               {"its provenance", out_path + ".provenance"},
                                               {"--sample", sample_path}},
                                              &why)) {
    return Fail(why);
  }
  const size_t max_forms = std::strtoul(max_forms_text.c_str(), nullptr, 10);
  const size_t max_tokens = std::strtoul(max_tokens_text.c_str(), nullptr, 10);
  const int epochs = std::atoi(epochs_text.c_str());
  const bool partial = partial_text != "0";
  speech::tts::Utf8CaseConverter lower(language);

  // Configuration.
  std::vector<std::string> config_lines;
  {
    std::string text;
    if (std::string why; !file::ReadToolInput(config_path, &text, &why)) {
      return Fail("cannot read " + why);
    }
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] != '#') config_lines.push_back(line);
    }
  }
  sa::Config config;
  if (!config.SetLines(config_lines)) return Fail(config_path + ": malformed configuration");
  std::vector<std::string> attributes;
  config.GetAttributeNames(&attributes);
  attributes.push_back("POS");

  // Running text.
  std::vector<std::vector<std::string>> sentences;
  std::vector<std::string> text_files;
  {
    // Listed with std::filesystem: a 32-bit readdir() without large-file
    // support fails on 64-bit inode numbers as if the directory were empty.
    std::error_code error;
    std::filesystem::directory_iterator dir(text_dir, error), end;
    if (error) return Fail("cannot read the directory " + text_dir);
    for (; dir != end; dir.increment(error)) {
      const std::string name = dir->path().filename().string();
      if (name[0] == '.' || EndsWith(name, ".dat") || EndsWith(name, ".u8")) continue;
      text_files.push_back(name);
    }
    if (error) return Fail("cannot read the directory " + text_dir);
    std::sort(text_files.begin(), text_files.end());
    for (const std::string& name : text_files) {
      std::string text;
      if (std::string why; !file::ReadToolInput(text_dir + "/" + name, &text, &why)) {
        return Fail("cannot read " + why);
      }
      // Entries are separated by "%" lines.
      std::istringstream in(text);
      std::string line, entry;
      auto flush = [&] {
        for (auto& s : morphology_tools::Sentences(entry)) sentences.push_back(std::move(s));
        entry.clear();
      };
      while (std::getline(in, line)) {
        if (line == "%") {
          flush();
        } else {
          entry += line + "\n";
        }
      }
      flush();
    }
  }
  // A pack learnt from no text would tag every word with one guess.
  if (sentences.empty()) return Fail(text_dir + " holds no sentences to learn from");
  std::unordered_map<std::string, size_t> text_counts;
  size_t text_tokens = 0;
  for (const auto& s : sentences) {
    for (const std::string& t : s) {
      ++text_counts[lower.ToLower(t)];
      ++text_tokens;
    }
  }

  // Lexicon: count the forms, then keep the text's forms and evenly spaced
  // others; gather ending statistics over all rows.
  // Read twice as a stream (the rows run to hundreds of megabytes).
  if (!file::IsRegularFile(lexicon_path)) {
    return Fail("cannot read " + lexicon_path + " (not a regular file)");
  }
  std::ifstream count_in(lexicon_path);
  if (!count_in) return Fail("cannot read " + lexicon_path);
  size_t form_count = 0, text_form_count = 0;
  std::set<std::string> lemmas;
  {
    std::string line, previous;
    while (std::getline(count_in, line)) {
      const size_t t1 = line.find('\t');
      const std::string form = line.substr(0, t1);
      if (t1 != std::string::npos) lemmas.insert(line.substr(t1 + 1, line.find('\t', t1 + 1) - t1 - 1));
      if (form != previous) {
        ++form_count;
        if (text_counts.count(lower.ToLower(form)) > 0) ++text_form_count;
        previous = form;
      }
    }
  }
  std::set<std::string> sample_lemmas;
  {
    size_t k = 0;
    const size_t step = std::max<size_t>(1, lemmas.size() / 200);
    for (const std::string& lemma : lemmas) {
      if (k++ % step == 0 && sample_lemmas.size() < 200) sample_lemmas.insert(lemma);
    }
    lemmas.clear();
  }
  std::string sample;
  const size_t others = form_count - text_form_count;
  const size_t other_budget = max_forms > text_form_count ? max_forms - text_form_count : 0;
  std::map<std::string, std::vector<AttributeMap>> forms;
  std::unordered_map<std::string, int> analysis_ids;
  std::vector<std::string> analysis_strings;
  std::unordered_map<std::string, std::unordered_map<int, int>> ending_counts;
  size_t rows = 0;
  {
    std::ifstream in(lexicon_path);
    std::string line, previous;
    size_t other_index = 0, other_taken = 0;
    bool keep = false;
    while (std::getline(in, line)) {
      const size_t t1 = line.find('\t');
      const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
      if (t2 == std::string::npos) return Fail(lexicon_path + ": a row without three fields");
      const std::string form = line.substr(0, t1);
      const std::string lemma = line.substr(t1 + 1, t2 - t1 - 1);
      AttributeMap analysis;
      if (!MorphologyUtilities::AttributesFromAnalyzedToken("x~~" + line.substr(t2 + 1),
                                                            &analysis)) {
        return Fail(lexicon_path + ": a malformed analysis in " + line);
      }
      analysis.erase("BASE_FORM");
      analysis["edit"] = morphology_tools::LemmaRule(form, lemma);
      ++rows;
      if (sample_lemmas.count(lemma) > 0) sample += line + "\n";
      if (form != previous) {
        previous = form;
        if (text_counts.count(lower.ToLower(form)) > 0) {
          keep = true;
        } else {
          // Evenly spaced: take this one when the share taken falls behind.
          keep = other_budget > 0 && other_taken * others < other_budget * (other_index + 1) &&
                 other_taken < other_budget;
          if (keep) ++other_taken;
          ++other_index;
        }
      }
      if (keep) forms[form].push_back(analysis);
      const std::string key = MorphologyUtilities::AttributesToString(analysis);
      auto id = analysis_ids.find(key);
      if (id == analysis_ids.end()) {
        id = analysis_ids.emplace(key, static_cast<int>(analysis_strings.size())).first;
        analysis_strings.push_back(key);
      }
      // Words without inflection say nothing about the endings of others.
      if (analysis["POS"] == "OTHER") continue;
      const std::string lower_form = lower.ToLower(form);
      for (size_t n = 1; n <= 3; ++n) {
        const std::string e = Ending(lower_form, n);
        if (!e.empty()) ++ending_counts[e][id->second];
      }
    }
  }

  if (rows == 0) return Fail(lexicon_path + " holds no forms to learn");
  sa::SuffixLexiconBuilder builder(language, true, 1);
  for (const auto& f : forms) builder.AddForm(f.first, f.second);
  for (const char* p : kPunctuation) builder.AddForm(p, {{{"POS", "PNCT"}, {"edit", ""}}});
  size_t endings_kept = 0;
  {
    std::vector<std::string> endings;
    for (const auto& e : ending_counts) endings.push_back(e.first);
    std::sort(endings.begin(), endings.end());
    for (const std::string& e : endings) {
      const auto& counts = ending_counts[e];
      size_t total = 0;
      for (const auto& c : counts) total += c.second;
      if (total < 20) continue;
      std::vector<std::pair<int, int>> ranked;  // (-count, id)
      for (const auto& c : counts) ranked.push_back({-c.second, c.first});
      std::sort(ranked.begin(), ranked.end());
      std::vector<AttributeMap> analyses;
      for (size_t k = 0; k < ranked.size() && k < 4; ++k) {
        if (static_cast<size_t>(-ranked[k].first) * 10 < total) break;
        AttributeMap a;
        MorphologyUtilities::AttributesFromAnalyzedToken("x~~" + analysis_strings[ranked[k].second],
                                                         &a);
        a.erase("BASE_FORM");
        analyses.push_back(a);
      }
      if (analyses.empty()) continue;
      builder.AddEnding(e, analyses);
      ++endings_kept;
    }
  }
  sa::SuffixLexicon lexicon;
  if (!builder.Build(&lexicon)) return Fail("cannot build the suffix lexicon");

  // Training examples from the text.
  std::unique_ptr<::nlp::morphology::FeatureAttributeCreator> creator;
  if (language == "ru") {
    creator.reset(new sa::RussianFeatureAttributeCreator(&lexicon));
  } else {
    creator.reset(new sa::PolishFeatureAttributeCreator(&lexicon));
  }
  std::unique_ptr<::nlp::morphology::FeaturesMaker> maker(creator->CreateFeaturesMaker());
  std::unordered_map<std::string, int> feature_ids;
  std::vector<std::string> feature_names;
  std::vector<int> feature_counts;
  std::vector<std::vector<int>> token_features;
  std::map<std::string, std::vector<Example>> examples;
  std::map<std::string, std::map<std::string, int>> label_ids;
  const std::string unknown_pos = language == "ru" ? "UNK" : "UNKN";
  size_t used_tokens = 0;
  for (const auto& sentence : sentences) {
    if (used_tokens >= max_tokens) break;
    ::nlp::morphology::CandidateLists candidates(sentence.size());
    for (size_t i = 0; i < sentence.size(); ++i) {
      creator->GetLexiconAttributes(i == 0, sentence[i], &candidates[i]);
    }
    ::nlp::morphology::FeatureSets features;
    maker->GetFeatures(candidates, sentence, nullptr, &features);
    for (size_t i = 0; i < sentence.size(); ++i) {
      ++used_tokens;
      const auto& c = candidates[i];
      if (c.empty()) continue;
      const auto pos = c[0].find("POS");
      if (pos != c[0].end() && pos->second == unknown_pos) continue;
      const int index = static_cast<int>(token_features.size());
      std::vector<int> ids;
      for (const std::string& f : features[i]) {
        auto it = feature_ids.find(f);
        if (it == feature_ids.end()) {
          it = feature_ids.emplace(f, static_cast<int>(feature_names.size())).first;
          feature_names.push_back(f);
          feature_counts.push_back(0);
        }
        ++feature_counts[it->second];
        ids.push_back(it->second);
      }
      token_features.push_back(ids);
      for (const std::string& attribute : attributes) {
        auto value = [&](const AttributeMap& a) {
          const auto it = a.find(attribute);
          return it == a.end() ? std::string("NONE") : it->second;
        };
        auto& ids_of = label_ids[attribute];
        std::vector<int> allowed;
        for (const auto& candidate : c) {
          const int id =
              ids_of.emplace(value(candidate), static_cast<int>(ids_of.size())).first->second;
          if (std::find(allowed.begin(), allowed.end(), id) == allowed.end()) {
            allowed.push_back(id);
          }
        }
        if (allowed.size() == 1) {
          examples[attribute].push_back({index, allowed[0], {}});
        } else if (partial) {
          examples[attribute].push_back({index, -1, allowed});
        }
      }
    }
  }
  // Features seen at least twice.
  std::vector<int> remap(feature_names.size(), -1);
  std::vector<std::string> kept_features;
  for (size_t f = 0; f < feature_names.size(); ++f) {
    if (feature_counts[f] >= 2) {
      remap[f] = static_cast<int>(kept_features.size());
      kept_features.push_back(feature_names[f]);
    }
  }
  for (auto& ids : token_features) {
    std::vector<int> kept;
    for (int f : ids) {
      if (remap[f] >= 0) kept.push_back(remap[f]);
    }
    ids.swap(kept);
  }

  std::map<std::string, speech::tts::grad_boost::ModelSpec> models;
  std::string report;
  for (const std::string& attribute : attributes) {
    // Labels: those seen, in first-seen order, plus the configured values
    // (and "NONE") so that every model has at least two.
    std::vector<std::string> labels(label_ids[attribute].size());
    for (const auto& l : label_ids[attribute]) labels[l.second] = l.first;
    std::vector<std::string> extra;
    if (attribute == "POS") {
      config.GetAllPosNames(&extra);
    } else if (const auto* values = config.GetAttributeValues(attribute)) {
      for (const auto& v : *values) extra.push_back(v.name);
    }
    extra.push_back("NONE");
    for (const std::string& e : extra) {
      if (std::find(labels.begin(), labels.end(), e) == labels.end()) labels.push_back(e);
    }
    if (labels.size() == 2) labels.push_back("NONE_");  // keep every model multi-class
    Perceptron p(labels, kept_features.size());
    const auto& ex = examples[attribute];
    for (int epoch = 0; epoch < epochs; ++epoch) {
      for (const Example& e : ex) {
        p.Update(token_features[e.sentence_token], e.label, e.label < 0 ? &e.allowed : nullptr);
      }
    }
    std::vector<double> w, b;
    p.Finish(&w, &b);
    speech::tts::grad_boost::ModelSpec spec;
    spec.labels = labels;
    spec.bias = b;
    for (size_t f = 0; f < kept_features.size(); ++f) {
      std::vector<double> row(w.begin() + f * labels.size(), w.begin() + (f + 1) * labels.size());
      bool any = false;
      for (double x : row) any = any || std::abs(x) >= 1e-3;
      if (any) spec.weights[kept_features[f]] = row;
    }
    // Accuracy on the training examples (a sanity figure only).
    size_t right = 0, unambiguous = 0;
    for (const Example& e : ex) {
      if (e.label < 0) continue;
      ++unambiguous;
      right += p.Predict(token_features[e.sentence_token]) == e.label;
    }
    char line[256];
    std::snprintf(line, sizeof(line), "model %s: %zu labels, %zu examples, %zu weight rows, "
                  "%.1f%% of the unambiguous ones right\n", attribute.c_str(), labels.size(),
                  ex.size(), spec.weights.size(),
                  unambiguous == 0 ? 0.0 : 100.0 * right / unambiguous);
    report += line;
    models[attribute] = std::move(spec);
  }

  std::string bytes;
  speech::tts::StringFileResource writer(&bytes);
  if (!sa::WriteMorphologyPack(config_lines, lexicon, models, 1e-3, &writer)) {
    return Fail("cannot write the pack");
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ostringstream provenance;
  provenance << "morphology pack " << out_path << "\n"
             << "made by morphology_pack_builder --language=" << language
             << " --max_forms=" << max_forms << " --max_tokens=" << max_tokens
             << " --epochs=" << epochs << " --partial=" << partial << "\n"
             << "configuration: " << config_path << " (" << config_lines.size() << " lines)\n"
             << "lexicon: " << lexicon_path << " (" << rows << " rows, " << form_count
             << " forms)\n"
             << "text: " << text_dir << " (" << text_files.size() << " files, "
             << sentences.size() << " sentences, " << text_tokens << " tokens)\n"
             << "suffix lexicon: " << forms.size() << " whole forms (" << text_form_count
             << " of them in the text), " << endings_kept << " endings, "
             << lexicon.set_count() << " attribute sets\n"
             << "training: averaged perceptron, " << used_tokens << " text tokens read, "
             << token_features.size() << " with lexicon analyses, " << kept_features.size()
             << " features seen twice or more; examples are the tokens with lexicon analyses, "
                "labelled by the value they agree on or (partial) the values they leave open\n"
             << report << "pack bytes: " << bytes.size() << "\n";
  // The pack, its provenance and the sample change together or not at all.
  file::ReplacementSet set;
  set.Add(out_path, bytes);
  set.Add(speech::SidecarPath(out_path), speech::SidecarText(bytes));
  set.Add(out_path + ".provenance", provenance.str());
  if (!sample_path.empty()) set.Add(sample_path, sample);
  if (!set.Commit()) return Fail("cannot write " + set.failed() + " (no output was changed)");
  std::fputs(provenance.str().c_str(), stdout);
  std::printf("%.1f s\n", seconds);
  return 0;
}
