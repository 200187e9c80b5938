/*
 * Picks a tagging by listing the candidates, turning each into feature strings, adding up the
 * weights those strings hash to and keeping the highest sum. LoadModel has to accept a model
 * before PredictTagging can answer, because it selects the scoring function. Setup has to supply a
 * grammar, because without one the abstraction of a non-empty word fails and the answer stays
 * empty. Prediction keeps its working data in locals and changes no member.
 */
#include "speech/tts/engine/nlp/maxent_ranker/linear_lseq_ranker.h"

#include <limits>

#include "i18n/unicode/unicode_utils.h"
#include "speech/portable/compat/farmhash.h"
#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace {

const char kFarmHash32[] = "FarmHash32";
const char kBoundary[] = "#";

}  // namespace

bool LseqFeatureExtractor::Setup(const GrmManager* grm, const Lexicon* lexicon) {
  grm_ = grm;
  lexicon_ = lexicon;
  return true;
}

bool LseqFeatureExtractor::ApplyRule(const std::string& rule, const std::string& input,
                                     std::string* output) const {
  return grm_ != nullptr && grm_->RewriteBytes(rule, input, output, "");
}

bool LseqFeatureExtractor::ContainsSpelling(const std::string& spelling) const {
  return lexicon_ != nullptr && lexicon_->ContainsSpelling(spelling);
}

void LseqFeatureExtractor::Slice(const std::vector<std::string>& chars, int begin, int end,
                                 std::string* text) const {
  // Cleared first so that the caller can reuse one buffer for every window. The range is not
  // checked here; the caller keeps `end` within `chars`.
  text->clear();
  for (int i = begin; i < end; ++i) text->append(chars[i]);
}

bool LseqFeatureExtractor::ExtractFeatures(const std::string& word, const std::string& tagging,
                                           const std::string& rule,
                                           std::vector<std::string>* features) const {
  // Sizes count characters, not bytes, and include the two boundary marks, so "ab" is logged as 4.
  // Checking before the rewrite reports a length mismatch even when there is no grammar.
  const size_t word_size = UnicodeUtils::Utf8StringToVector(kBoundary + word + kBoundary).size();
  const size_t tagging_size =
      UnicodeUtils::Utf8StringToVector(kBoundary + tagging + kBoundary).size();
  if (word_size != tagging_size) {
    LOG(ERROR) << "Size mismatch between utf8_word [" << word_size << "] and utf8_tagging ["
               << tagging_size << "].";
    return false;
  }
  std::string abstract;
  if (!ApplyRule(rule, word, &abstract)) return false;
  return ExtractFeaturesWithAbstraction(word, tagging, abstract, features);
}

bool LseqFeatureExtractor::ExtractFeaturesWithAbstraction(
    const std::string& word, const std::string& tagging, const std::string& abstract,
    std::vector<std::string>* features) const {
  const std::vector<std::string> w = UnicodeUtils::Utf8StringToVector(kBoundary + word + kBoundary);
  const std::vector<std::string> t =
      UnicodeUtils::Utf8StringToVector(kBoundary + tagging + kBoundary);
  // Checked here as well, since PredictTagging calls this method directly.
  if (w.size() != t.size()) {
    LOG(ERROR) << "Size mismatch between utf8_word [" << w.size() << "] and utf8_tagging ["
               << t.size() << "].";
    return false;
  }
  const std::vector<std::string> b =
      UnicodeUtils::Utf8StringToVector(kBoundary + abstract + kBoundary);
  // The windows below index all three sequences at the same positions, so the rule must yield
  // exactly one character for each character of the word.
  if (b.size() != w.size()) {
    LOG(ERROR) << "Size mismatch between utf8_word [" << w.size() << "] and utf8_abstract ["
               << b.size() << "].";
    return false;
  }
  const int m = static_cast<int>(w.size());
  std::string word_slice, tag_slice, abstract_slice;
  // Windows go by start position, longest first. For "ab", m is 4: start 0 gives lengths 4, 3 and
  // 2, start 1 gives 3 and 2, start 2 gives 2, and later starts give none. That makes 6 windows
  // and 12 features.
  for (int i = 0; i <= m; ++i) {
    for (int k = 5; k >= 2; --k) {
      if (i + k > m) continue;
      Slice(w, i, i + k, &word_slice);
      Slice(t, i, i + k, &tag_slice);
      Slice(b, i, i + k, &abstract_slice);
      // The exact bytes matter: the string is hashed to find its weight, so another separator or
      // order of parts would pick different weights.
      features->push_back(word_slice + ":" + tag_slice);
      features->push_back(abstract_slice + ":" + tag_slice);
    }
  }
  features->push_back("len:" + std::to_string(m - 2));
  std::string read_part;
  int read_count = 0;
  // Positions 1 to m - 2 skip the boundary marks. Any tag other than "A" counts as not read.
  for (int j = 1; j <= m - 2; ++j) {
    if (t[j] != "A") continue;
    read_part += w[j];
    ++read_count;
  }
  // Added only when some but not all characters are read: "abc" tagged "AAL" looks up "ab".
  // Without a lexicon the feature is "aswdindict:0", the same as for an unknown spelling.
  if (read_count > 0 && read_count < m - 2) {
    features->push_back(ContainsSpelling(read_part) ? "aswdindict:1" : "aswdindict:0");
  }
  return true;
}

LinearLseqRanker::LinearLseqRanker(const std::string& rule) : rule_(rule) {}

bool LinearLseqRanker::Setup(const GrmManager* grm, const Lexicon* lexicon) {
  return extractor_.Setup(grm, lexicon);
}

bool LinearLseqRanker::LoadModel(const CompactRankerModel& model) {
  weights_.assign(model.weight().begin(), model.weight().end());
  size_ = static_cast<int64_t>(weights_.size());
  if (model.hash_function() != kFarmHash32) {
    LOG(ERROR) << "Unknown hash function: " << model.hash_function();
    return false;
  }
  // The weights are indexed modulo their count: an empty vector has no
  // index at all.
  if (size_ == 0) {
    LOG(ERROR) << "Ranker model has no weights.";
    return false;
  }
  LOG(INFO) << "LinearLseqRanker: using FarmHash32";
  // PredictTagging calls the scorer through this pointer and takes null to mean that no model has
  // been accepted yet.
  score_ = &LinearLseqRanker::ScoreVariantFarmHash32;
  return true;
}

bool LinearLseqRanker::LoadModel(const LinearRankerModel& /*model*/) {
  LOG(ERROR) << "LinearLseqRanker can't load non-compact models on Android.";
  return false;
}

void LinearLseqRanker::MakeVariants(const std::string& word,
                                    std::vector<std::string>* variants) const {
  const int n = static_cast<int>(UnicodeUtils::Utf8StringToVector(word).size());
  // At i = 0 the pair is all A and all L. Stopping before n avoids producing those two again. Tags
  // are single bytes, so a tagging has n bytes even when the word has more. Variants are appended
  // without clearing the list.
  for (int i = 0; i < n; ++i) {
    variants->push_back(std::string(i, 'L') + std::string(n - i, 'A'));
    variants->push_back(std::string(i, 'A') + std::string(n - i, 'L'));
  }
}

void LinearLseqRanker::PredictTagging(const std::string& word, std::string* best) const {
  best->clear();
  if (score_ == nullptr) return;
  std::vector<std::string> variants;
  MakeVariants(word, &variants);
  // The abstraction depends on the word alone: made once for all
  // candidates.
  std::string abstract;
  // An empty word has no variants, so the rule is not run and the result stays empty.
  if (!variants.empty() && !extractor_.ApplyRule(rule_, word, &abstract)) return;
  // lowest() rather than min(), which is the smallest positive normal float and would shut out
  // zero and negative scores.
  float best_score = std::numeric_limits<float>::lowest();
  std::vector<std::string> features;
  for (const std::string& variant : variants) {
    // Extraction appends, so without this the features of earlier variants would count towards
    // this one.
    features.clear();
    if (!extractor_.ExtractFeaturesWithAbstraction(word, variant, abstract, &features)) {
      // An earlier variant may already be stored as the best; a failure must not return it.
      best->clear();
      return;
    }
    const float score = (this->*score_)(features);
    // Strictly greater, so a tie keeps the earlier variant: if every score is 0, the all-A tagging
    // wins.
    if (score > best_score) {
      best_score = score;
      *best = variant;
    }
  }
}

float LinearLseqRanker::ScoreVariantFarmHash32(const std::vector<std::string>& features) const {
  float score = 0.0f;
  for (const std::string& feature : features) {
    // FarmHash keeps its Fingerprint functions stable across platforms, which matters because the
    // position of a weight in the model depends on this value.
    const uint32_t hash = farmhash::Fingerprint32(feature.data(), feature.size());
    // The remainder is always a valid index: with 4 weights, hash 10 picks weight 2. Features with
    // equal remainders share a weight, and a repeated feature counts each time.
    score += weights_[hash % static_cast<uint64_t>(size_)];
  }
  return score;
}

}  // namespace tts
}  // namespace speech
