// The tokenizer's entry codec: keys are surfaces (kanji and kana, looked up
// by text), values are readings.
//
// Keys, code point by code point (the first row that fits):
//   hiragana U+3041..U+3094   one byte, code point - 0x3040 (1..84)
//   katakana U+30A1..U+30FC   one byte, code point - 0x304C (85..176)
//   other below U+0100        252, the code point
//   other, low byte 0         253, the high byte
//   kanji U+4E00..U+97FF      (code point >> 8) + 99, the low byte
//   other below U+10000       254, high byte, low byte
//   U+10000..U+1FFFFF         255, plane | 0x80 (middle byte 0) | 0x40
//                             (low byte 0), the non-zero middle and low bytes
// Values: one involution moves the kana of readings onto one-byte
// characters (1..31 <-> U+3041.., 64..79 <-> U+3060.., 96..127 <-> U+3070..,
// 80..94 <-> U+3090.., 35..36 <-> U+30FB..U+30FC, 37 <-> U+FF5E).
// Tokens: a flag byte (bit 7 last token, bit 6 two-byte value id, bits 5..4
// POS form: 0 frequent-POS index, 1 explicit 12-bit ids, 2 one id for both,
// 3 same as the previous token; bit 3 no accent, bits 2..0 the accent),
// the cost (one byte 0x80 | cost / 256, or two bytes big-endian), the POS
// ids of the form, the value id (2 or 3 bytes little-endian).
#ifndef JAPANESE_SEGMENTER_DICTIONARY_REVERSE_DICTIONARY_CODEC_H_
#define JAPANESE_SEGMENTER_DICTIONARY_REVERSE_DICTIONARY_CODEC_H_

#include <string>
#include <vector>

#include "japanese_segmenter/dictionary/system_dictionary_codec_interface.h"

namespace ruzen {
namespace tokenizer {

class ReverseDictionaryCodec : public dictionary::SystemDictionaryCodecInterface {
 public:
  ReverseDictionaryCodec();

  // "key", "value", "tokens", "freq_pos".
  const std::string& GetSectionNameForKey() const override { return key_section_; }
  const std::string& GetSectionNameForValue() const override { return value_section_; }
  const std::string& GetSectionNameForTokens() const override { return tokens_section_; }
  const std::string& GetSectionNameForPos() const override { return pos_section_; }

  bool EncodeValue(StringPiece src, std::string* dst) const override;
  void DecodeValue(StringPiece src, std::string* dst) const override;
  bool EncodeKey(StringPiece src, std::string* dst) const override;
  void DecodeKey(StringPiece src, std::string* dst) const override;
  size_t GetEncodedKeyLength(StringPiece src) const override;
  size_t GetDecodedKeyLength(StringPiece src) const override;

  // Appends token `index` of a key's list `tokens` (the last one gets the
  // last-token bit). Refused with an ERROR line: lid or rid above 4095, a
  // cost outside 0..32767, an accent above 7, a value id outside
  // 0..2^24 - 1, a value type other than DEFAULT_VALUE, a frequent-POS
  // index outside 0..255, or "same POS as the previous token" on the first.
  bool EncodeToken(const std::vector<dictionary::TokenInfo>& tokens, size_t index,
                   std::string* output) const;
  // Encodes a whole list (at least one token) into `output`.
  bool EncodeTokens(const std::vector<dictionary::TokenInfo>& tokens,
                    std::string* output) const override;
  bool DecodeTokens(StringPiece bytes, const dictionary::TokenBounds& bounds,
                    std::vector<dictionary::TokenInfo>* tokens) const override;
  bool DecodeToken(StringPiece bytes, const dictionary::TokenBounds& bounds,
                   dictionary::TokenInfo* token_info, int* read_bytes,
                   bool* more) const override;
  // Not supported by this codec: false.
  bool ReadTokenForReverseLookup(StringPiece bytes, int* value_id,
                                 int* read_bytes) const override;
  uint8_t GetTokensTerminationFlag() const override { return 0xFF; }

  static int GetCrammedAccentMax() { return 7; }

 private:
  const std::string key_section_;
  const std::string value_section_;
  const std::string tokens_section_;
  const std::string pos_section_;
};

}  // namespace tokenizer
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_DICTIONARY_REVERSE_DICTIONARY_CODEC_H_
