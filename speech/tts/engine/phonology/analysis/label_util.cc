/*
 * Turns strings into integer labels and back, either through a symbol table or by Hangul
 * arithmetic. The Hangul route decodes UTF-8, splits syllables with Decompose and shifts the jamo
 * into label range; the way back hands the labels to ComposeJamo, which undoes the shift.
 */
#include "speech/tts/engine/phonology/analysis/label_util.h"

#include <climits>
#include <cstdio>
#include <iterator>

namespace speech {

bool SymbolLabelUtil::StringToLabels(const std::string& text, std::vector<int>* labels) const {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    if (separator_.find(c) != std::string::npos) {
      // Empty pieces are dropped, so leading, trailing and repeated separators yield no labels.
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  labels->resize(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    const int64_t key = symbols_ == nullptr ? -1 : symbols_->Find(pieces[i]);
    if (key < 0) {
      LOG(ERROR) << "Unknown symbol: " << pieces[i];
      return false;
    }
    if (key > INT_MAX) {
      LOG(ERROR) << "Magnitude of symbol label too large: " << key;
      return false;
    }
    (*labels)[i] = static_cast<int>(key);
  }
  return true;
}

bool SymbolLabelUtil::LabelsToString(const std::vector<int>& labels, std::string* text) const {
  text->clear();
  for (int label : labels) {
    const std::string symbol = symbols_ == nullptr ? std::string() : symbols_->Find(label);
    if (symbol.empty()) {
      LOG(ERROR) << "Unknown symbol label: " << label;
      return false;
    }
    if (!text->empty()) *text += separator_;
    *text += symbol;
  }
  return true;
}

namespace hangeul {
// Inverts syllable = 0xAC00 + lead * 588 + vowel * 28 + trail. For U+D55C, s is 10588, giving lead
// 18 (U+1112), vowel 0 (U+1161) and trail 4 (U+11AB). Trail 0 means no final consonant, so nothing
// is pushed for it.
void Decompose(int code_point, std::vector<int>* out) {
  if (code_point < kSyllableFirst || code_point > kSyllableLast) {
    out->push_back(code_point);
    return;
  }
  const int s = code_point - kSyllableFirst;
  out->push_back(kLeadFirst + s / kLeadStride);
  out->push_back(kVowelFirst + (s % kLeadStride) / kTrailCount);
  if (s % kTrailCount != 0) out->push_back(kTrailBase + s % kTrailCount);
}
}  // namespace hangeul

bool HangeulJamoLabelUtil::StringToLabels(const std::string& text,
                                          std::vector<int>* labels) const {
  std::vector<int> code_points;
  if (!nlp_fst::UTF8StringToLabels(text, &code_points)) return false;
  labels->clear();
  labels->reserve(code_points.size() * 3);
  std::vector<int> jamo;
  for (int c : code_points) hangeul::Decompose(c, &jamo);
  for (int c : jamo) {
    // The test spans the whole block, so a gap such as U+1180 gets a label here although
    // ComposeJamo rejects it later.
    if (c < hangeul::kLeadFirst || c > hangeul::kTrailLast) return false;
    labels->push_back(c - kLabelOffset);
  }
  return true;
}

bool HangeulJamoLabelUtil::LabelsToString(const std::vector<int>& labels,
                                          std::string* text) const {
  std::vector<int> code_points;
  // Composition finishes before text is written, so an invalid sequence leaves *text untouched.
  if (!ComposeJamo(labels.begin(), labels.end(), kLabelOffset, std::back_inserter(code_points))) {
    return false;
  }
  return nlp_fst::LabelsToUTF8String(code_points, text);
}

}  // namespace speech
