/*
 * Computes each token's own features first, then copies them into the sets of its neighbours with
 * the relative offset appended. Both public entry points end in GetFeatures, which calls the
 * virtual attribute and lexical steps per token and the customization hook once per sentence. The
 * prefix and suffix sets and the ignored attributes are read during that work, so they have to be
 * configured beforehand. Nothing is cached between sentences.
 */
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/features_maker.h"

#include <algorithm>
#include <map>
#include <utility>

#include "i18n/unicode/unicode_utils.h"
#include "speech/portable/compat/logging.h"

namespace nlp {
namespace morphology {

namespace {

const char kLatinLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char kDigits[] = "0123456789";

// Length in bytes of the longest entry, or 0 for an empty set, which makes the matching loop in
// GetLexicalFeatures run zero times.
size_t Longest(const std::unordered_set<std::string>& set) {
  size_t longest = 0;
  for (const std::string& s : set) longest = std::max(longest, s.size());
  return longest;
}

// "<kind>Only" when every byte of `text` is one of `chars`, "<kind>" when
// some is, else nothing.
std::string ClassOf(const std::string& text, const char* chars, const char* kind) {
  const bool any = text.find_first_of(chars) != std::string::npos;
  // An empty text has no byte outside the class either, so it is excluded explicitly.
  const bool all = !text.empty() && text.find_first_not_of(chars) == std::string::npos;
  if (all) return std::string(",") + kind + "Only";
  if (any) return std::string(",") + kind;
  return "";
}

}  // namespace

FeaturesMaker::FeaturesMaker(int left_context, int right_context, int edge_window)
    : left_context_(left_context), right_context_(right_context), edge_window_(edge_window) {}

void FeaturesMaker::SetPrefixes(const std::unordered_set<std::string>& prefixes) {
  prefixes_ = prefixes;
  // Has to be refreshed together with the set: a stale smaller value would hide the longer
  // prefixes from the search.
  longest_prefix_ = Longest(prefixes_);
}

void FeaturesMaker::SetSuffixes(const std::unordered_set<std::string>& suffixes) {
  suffixes_ = suffixes;
  longest_suffix_ = Longest(suffixes_);
}

void FeaturesMaker::GetPosFeatures(const CandidateLists& candidates,
                                   const std::vector<std::string>& tokens,
                                   const std::vector<AttributeMap>* reference,
                                   FeatureSets* features) const {
  features->clear();
  GetFeatures(candidates, tokens, reference, features);
}

void FeaturesMaker::GetAttrFeaturesGivenPos(const std::vector<std::string>& /*pos_sequence*/,
                                            const CandidateLists& candidates,
                                            const std::vector<std::string>& tokens,
                                            const std::vector<AttributeMap>* reference,
                                            FeatureSets* features) const {
  features->clear();
  GetFeatures(candidates, tokens, reference, features);
}

void FeaturesMaker::GetCustomizedFeaturesNotForWindow(const CandidateLists&,
                                                      const std::vector<std::string>&,
                                                      const std::vector<AttributeMap>*,
                                                      FeatureSets*) const {}

void FeaturesMaker::GetTokenFeatures(const std::vector<AttributeMap>& candidates,
                                     const std::string& token,
                                     std::set<std::string>* out) const {
  // The only clearing step for a token. The two calls below add to the same set, so an override of
  // either must not clear it.
  out->clear();
  GetAttributeFeatures(candidates, out);
  GetLexicalFeatures(token, out);
}

void FeaturesMaker::GetAttributeFeatures(const std::vector<AttributeMap>& candidates,
                                         std::set<std::string>* out) const {
  // Counts how many candidates carry each attribute name, and below how many carry each name with
  // one particular value.
  std::map<std::string, size_t> names;
  std::map<std::pair<std::string, std::string>, size_t> pairs;
  for (const AttributeMap& candidate : candidates) {
    const auto pos_it = candidate.find("POS");
    const std::string pos = pos_it == candidate.end() ? "" : pos_it->second;
    for (const auto& attribute : candidate) {
      if (IsIgnoredAttribute(attribute.first)) continue;
      // Values are qualified by the candidate's own part of speech: POS "X" with case "a" gives
      // "X:a". POS itself, and values of a candidate without one, stay bare.
      const std::string qualified = !pos.empty() && attribute.first != "POS"
                                        ? pos + ":" + attribute.second
                                        : attribute.second;
      ++names[attribute.first];
      ++pairs[{attribute.first, qualified}];
    }
  }
  // With two candidates of POS X, cases a and b, and number sg on one only, POS reaches 2 of 2 and
  // gets ":ONLY". Both cases stay plain, and number, at 1 of 2, also yields "number:".
  const size_t m = candidates.size();
  for (const auto& pair : pairs) {
    out->insert(pair.first.first + ":" + pair.first.second + (pair.second == m ? ":ONLY" : ""));
  }
  for (const auto& name : names) {
    if (name.second < m) out->insert(name.first + ":");
  }
}

void FeaturesMaker::GetLexicalFeatures(const std::string& token,
                                       std::set<std::string>* out) const {
  out->insert("Lex:" + token);
  // Tries the longest possible prefix first and stops at the first hit, so a token gets at most
  // one such feature. Lengths are bytes, and the suffix loop works the same way.
  for (size_t length = std::min(token.size(), longest_prefix_); length > 0; --length) {
    const std::string prefix = token.substr(0, length);
    if (prefixes_.count(prefix) > 0) {
      out->insert("SurfacePre:" + prefix);
      break;
    }
  }
  for (size_t length = std::min(token.size(), longest_suffix_); length > 0; --length) {
    const std::string ending = token.substr(token.size() - length);
    if (suffixes_.count(ending) > 0) {
      out->insert("SurfaceSuf:" + ending);
      break;
    }
  }
  // The cast matters where char is signed: bytes from 128 up would be negative there and pass as
  // ASCII.
  const bool ascii = std::all_of(token.begin(), token.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 128; });
  const std::string script = std::string(ascii ? "Ascii" : "Utf8") +
                             ClassOf(token, kLatinLetters, "Latin") +
                             ClassOf(token, kDigits, "Digits");
  // A non-ASCII token without Latin letters or digits, such as "кот", gets no script feature.
  if (script != "Utf8") out->insert(script);
}

void FeaturesMaker::GetFeatures(const CandidateLists& candidates,
                                const std::vector<std::string>& tokens,
                                const std::vector<AttributeMap>* reference,
                                FeatureSets* features) const {
  features->clear();
  const int n = static_cast<int>(tokens.size());
  // Both lists are indexed by the same token number below, so their lengths must agree.
  CHECK(static_cast<size_t>(n) == candidates.size()) << " num_tokens==surface_forms.size()";
  if (n == 0) return;
  // Kept apart from the output so that neighbours copy plain features, not ones that already carry
  // an offset.
  FeatureSets own(n);
  for (int i = 0; i < n; ++i) GetTokenFeatures(candidates[i], tokens[i], &own[i]);
  features->resize(n);
  for (int i = 0; i < n; ++i) {
    std::set<std::string>& out = (*features)[i];
    // With ten tokens and a window of 5, index 3 gives "Offset:4,-5", indexes 4 and 5 give
    // nothing, and index 6 gives "Offset:5,-4". The side beyond the window is capped at 5 or -5.
    if (i + 1 < edge_window_ || i - n > -edge_window_) {
      out.insert("Offset:" + std::to_string(std::min(i + 1, edge_window_)) + "," +
                 std::to_string(std::max(-edge_window_, i - n)));
    }
    // The window is cut at the sentence ends, with no padding features for absent neighbours.
    for (int j = std::max(0, i - left_context_); j <= i + right_context_ && j < n; ++j) {
      const std::string offset = ":" + std::to_string(j - i);
      for (const std::string& f : own[j]) out.insert(f + offset);
    }
  }
  // Must run last, because the Russian override copies the finished window and edge features.
  GetCustomizedFeaturesNotForWindow(candidates, tokens, reference, features);
}

void RussianFeaturesMaker::GetLexicalFeatures(const std::string& token,
                                              std::set<std::string>* out) const {
  FeaturesMaker::GetLexicalFeatures(token, out);
  // Split into characters so that an ending does not cut a multi-byte letter; the base class
  // matches bytes.
  const std::vector<std::string> chars = speech::tts::UnicodeUtils::Utf8StringToVector(token);
  // Short tokens stop early: "я" gets only "Suffix-1:я".
  for (int i = 1; i <= suffix_feature_count_ && i <= static_cast<int>(chars.size()); ++i) {
    std::string ending;
    for (size_t k = chars.size() - i; k < chars.size(); ++k) ending += chars[k];
    out->insert("Suffix-" + std::to_string(i) + ":" + ending);
  }
}

void RussianFeaturesMaker::GetCustomizedFeaturesNotForWindow(
    const CandidateLists& /*candidates*/, const std::vector<std::string>& tokens,
    const std::vector<AttributeMap>* /*reference*/, FeatureSets* features) const {
  CHECK(tokens.size() == features->size()) << " surface_forms.size()==features->size()";
  // Written as i + 1 < size so that an empty sentence does not wrap around, and the last token,
  // which has no follower, is skipped.
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].find_first_of(kDigits) == std::string::npos) continue;
    // Going forward, token i + 1 has not yet received its own prefixed features, so the prefix
    // does not pile up over a run of numbers.
    for (const std::string& f : (*features)[i + 1]) (*features)[i].insert("DigitFollowedBy-" + f);
  }
}

}  // namespace morphology
}  // namespace nlp
