// The two section layouts of the dictionary file (integers 32-bit
// little-endian, each data block padded to a multiple of 4 bytes):
//
//   randomized: magic 0x0132DD6D, seed; per section: length (> 0), the 8
//     bytes of Hash::FingerprintWithSeed(name, seed) least significant
//     first, the data, filler; end marker 0. Sections are written in an
//     order shuffled by the seed, filler drawn from it.
//   plain: magic 0x0132DD6D; per section: length (> 0), the name and a NUL,
//     filler to a multiple of 4, the data, filler; end marker 0.
//
// The randomized codec is the one DictionaryFileCodecFactory hands out: a
// process-wide object, made on first use. Making it reseeds the
// process-wide lrand48 stream (Util::SetRandomSeed): first with a fixed
// value, whose first draw becomes the codec's seed, then with the time of
// day. Code whose output depends on lrand48 noise must therefore get the
// codec made first (GetCodec) or reseed after it. Every ReadSections stores
// the file's seed in the codec, so that later GetSectionName calls (and
// WriteSections) use it; two files of different seeds cannot be read from
// two threads at once.
#ifndef JAPANESE_SEGMENTER_DICTIONARY_DICTIONARY_FILE_CODEC_H_
#define JAPANESE_SEGMENTER_DICTIONARY_DICTIONARY_FILE_CODEC_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "japanese_segmenter/dictionary/dictionary_file_codec_interface.h"

namespace ruzen {
namespace dictionary {

class RandomizedDictionaryFileCodec : public DictionaryFileCodecInterface {
 public:
  static constexpr int32_t kFileMagic = 0x0132DD6D;

  // Draws the seed as described above (reseeds lrand48).
  RandomizedDictionaryFileCodec();

  bool WriteSections(const std::vector<DictionaryFileSection>& sections,
                     std::ostream* ofs) const override;
  bool ReadSections(const char* image, int length,
                    std::vector<DictionaryFileSection>* sections) override;
  // The 8 fingerprint bytes of `name` under the current seed, each as
  // "\x" and two hexadecimal digits.
  std::string GetSectionName(const std::string& name) const override;

  uint32_t seed() const { return seed_; }

 private:
  uint32_t seed_;
};

class DictionaryFileCodec : public DictionaryFileCodecInterface {
 public:
  static constexpr int32_t kFileMagic = 0x0132DD6D;

  // Filler bytes are drawn from lrand48 (Util::Random).
  bool WriteSections(const std::vector<DictionaryFileSection>& sections,
                     std::ostream* ofs) const override;
  // An empty name is malformed.
  bool ReadSections(const char* image, int length,
                    std::vector<DictionaryFileSection>* sections) override;
  // The name itself.
  std::string GetSectionName(const std::string& name) const override { return name; }
};

class DictionaryFileCodecFactory {
 public:
  // The codec set by SetCodec, else the process-wide randomized codec.
  static DictionaryFileCodecInterface* GetCodec();
  // Replaces the codec (not owned; null restores the randomized one).
  static void SetCodec(DictionaryFileCodecInterface* codec);
};

}  // namespace dictionary
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_DICTIONARY_DICTIONARY_FILE_CODEC_H_
