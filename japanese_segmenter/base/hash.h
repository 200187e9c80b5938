// Seeded string fingerprints of the tokenizer library (section names of the
// dictionary file are stored only as fingerprints). Built on Bob Jenkins'
// published lookup2 32-bit hash.
#ifndef JAPANESE_SEGMENTER_BASE_HASH_H_
#define JAPANESE_SEGMENTER_BASE_HASH_H_

#include <cstdint>
#include <string_view>

namespace ruzen {

class Hash {
 public:
  // lookup2 of the bytes of `text` with `seed` as the initial value.
  static uint32_t Fingerprint32WithSeed(std::string_view text, uint32_t seed);
  // Fingerprint32WithSeed(text, 0xFD12DEFF).
  static uint32_t Fingerprint32(std::string_view text);
  // Upper half: Fingerprint32WithSeed(text, seed); lower half: with 31331.
  // An upper half of 0 with a lower half of 0 or 1 is exclusive-ored with
  // 0x130F9BEF94A0A928.
  static uint64_t FingerprintWithSeed(std::string_view text, uint32_t seed);
  // FingerprintWithSeed(text, 28015).
  static uint64_t Fingerprint(std::string_view text);
};

}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_BASE_HASH_H_
