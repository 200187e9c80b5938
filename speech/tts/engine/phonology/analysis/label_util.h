// Label utilities: strings to transducer label sequences and back.
//
// speech::LabelUtil is the interface; speech::SymbolLabelUtil maps pieces of
// a string (cut at any character of a separator set) through an OpenFst
// symbol table; speech::HangeulJamoLabelUtil maps Hangul text to conjoining
// jamo labels (code point - 0x10FF, so U+1100 is label 1, U+11C2 is 0xC3),
// decomposing precomposed syllables, and composes labels back.
//
// ComposeJamo composes leading consonant, vowel and optional trailing
// consonant jamo into precomposed syllables. Only complete L V [T] sequences
// are accepted; anything else fails with "Invalid jamo sequence" (a code
// point outside the three jamo ranges with "Cannot compose jamo: <hex>").
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_LABEL_UTIL_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_LABEL_UTIL_H_

#include <string>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/portable/compat/openfst.h"

namespace speech {

class LabelUtil {
 public:
  virtual ~LabelUtil() = default;
  virtual bool StringToLabels(const std::string& text, std::vector<int>* labels) const = 0;
  virtual bool LabelsToString(const std::vector<int>& labels, std::string* text) const = 0;
};

class SymbolLabelUtil : public LabelUtil {
 public:
  // `symbols` is borrowed and may be null (every lookup then fails).
  SymbolLabelUtil(const nlp_fst::SymbolTable* symbols, const std::string& separator)
      : symbols_(symbols), separator_(separator) {}

  // False after "Unknown symbol: <piece>" or "Magnitude of symbol label too
  // large: <key>" at ERROR; *labels is then partly filled.
  bool StringToLabels(const std::string& text, std::vector<int>* labels) const override;
  // False after "Unknown symbol label: <label>" at ERROR.
  bool LabelsToString(const std::vector<int>& labels, std::string* text) const override;

 private:
  const nlp_fst::SymbolTable* symbols_;
  std::string separator_;
};

class HangeulJamoLabelUtil : public LabelUtil {
 public:
  static constexpr int kLabelOffset = 0x10FF;

  // False for text that is not UTF-8 or holds code points that are neither
  // Hangul syllables nor jamo U+1100..U+11C2.
  bool StringToLabels(const std::string& text, std::vector<int>* labels) const override;
  bool LabelsToString(const std::vector<int>& labels, std::string* text) const override;
};

namespace hangeul {
constexpr int kSyllableFirst = 0xAC00;
constexpr int kSyllableLast = 0xD7A3;
constexpr int kLeadFirst = 0x1100;
constexpr int kLeadLast = 0x1112;  // the last leading consonant of a syllable
constexpr int kLeadRangeLast = 0x1113;
constexpr int kVowelFirst = 0x1161;
constexpr int kVowelLast = 0x1175;
constexpr int kTrailBase = 0x11A7;
constexpr int kTrailLast = 0x11C2;
constexpr int kVowelCount = 21;
constexpr int kTrailCount = 28;
constexpr int kLeadStride = kVowelCount * kTrailCount;  // 588

// Appends the decomposition of one code point (itself unless it is a
// precomposed syllable).
void Decompose(int code_point, std::vector<int>* out);
}  // namespace hangeul

template <typename InputIterator, typename OutputIterator>
bool ComposeJamo(InputIterator begin, InputIterator end, int offset, OutputIterator out) {
  enum State { kNone, kLead, kVowel, kTrail };
  State state = kNone;
  int pending = 0;
  auto flush = [&]() -> bool {
    if (state == kNone) return true;
    if (state == kLead || pending < hangeul::kSyllableFirst || pending > hangeul::kSyllableLast) {
      LOG(ERROR) << "Invalid jamo sequence";
      return false;
    }
    *out++ = pending;
    state = kNone;
    return true;
  };
  for (InputIterator it = begin; it != end; ++it) {
    const int c = static_cast<int>(*it) + offset;
    if (c >= hangeul::kLeadFirst && c <= hangeul::kLeadRangeLast) {
      if (!flush()) return false;
      pending = hangeul::kSyllableFirst + (c - hangeul::kLeadFirst) * hangeul::kLeadStride;
      state = kLead;
    } else if (c >= hangeul::kVowelFirst && c <= hangeul::kVowelLast) {
      if (state != kLead) {
        LOG(ERROR) << "Invalid jamo sequence";
        return false;
      }
      pending += (c - hangeul::kVowelFirst) * hangeul::kTrailCount;
      state = kVowel;
    } else if (c > hangeul::kTrailBase && c <= hangeul::kTrailLast) {
      if (state != kVowel) {
        LOG(ERROR) << "Invalid jamo sequence";
        return false;
      }
      pending += c - hangeul::kTrailBase;
      state = kTrail;
    } else {
      char hex[16];
      snprintf(hex, sizeof(hex), "%x", c);
      LOG(ERROR) << "Cannot compose jamo: " << hex;
      return false;
    }
  }
  return flush();
}

}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_LABEL_UTIL_H_
