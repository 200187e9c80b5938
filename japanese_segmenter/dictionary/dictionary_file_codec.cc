/*
 * Writes and reads both section layouts and chooses the codec that dictionary files use by
 * default. Writers check the sections, build the whole image in memory and pass it to the stream
 * in one write. Readers walk the image from length to length until the zero end marker and return
 * pointers into it, so nothing but the names is copied. The randomized codec keeps its seed
 * between calls, which ties name lookups to the image read last.
 */
#include "japanese_segmenter/dictionary/dictionary_file_codec.h"

#include <sys/time.h>

#include <cstdlib>
#include <numeric>

#include "japanese_segmenter/base/hash.h"
#include "japanese_segmenter/base/logging.h"
#include "japanese_segmenter/base/once.h"
#include "japanese_segmenter/base/port.h"
#include "japanese_segmenter/text/util.h"

namespace ruzen {
namespace dictionary {
namespace {

// The fixed seed of the library's generator before the codec's seed is
// drawn (the value of the release build type).
constexpr uint32_t kFixedRandomSeed = 0x7FE1FED1;

// The outer % 4 turns 4 into 0 for lengths that are already multiples: 5 gives 3, 8 gives 0.
int Padding(uint64_t length) { return static_cast<int>((4 - length % 4) % 4); }

// A 32-bit linear congruential generator for the shuffle and the filler of
// randomized files.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    // The arithmetic is unsigned, so it wraps modulo 2^32, which is the generator's modulus.
    state_ = state_ * 1103515245u + 12345u;
    return state_;
  }

 private:
  uint32_t state_;
};

bool CheckSections(const std::vector<DictionaryFileSection>& sections) {
  for (const DictionaryFileSection& section : sections) {
    if (section.len <= 0 || section.ptr == nullptr || section.name.empty()) {
      RUZEN_ERROR << "Dictionary file: cannot write section '" << section.name << "' of "
                  << section.len << " bytes: sections need a name and at least one byte";
      return false;
    }
  }
  return true;
}

// Reads the magic; false with an ERROR line when it is wrong or missing.
bool ReadMagic(const char* image, int length, int32_t magic) {
  // The null and length tests come first because the load reads four bytes.
  if (image == nullptr || length < 4 || LoadInt32LE(image) != magic) {
    RUZEN_ERROR << "Dictionary file: wrong magic (not a dictionary image)";
    return false;
  }
  return true;
}

bool Truncated() {
  RUZEN_ERROR << "Dictionary file: the section list runs past the end of the image";
  return false;
}

}  // namespace

RandomizedDictionaryFileCodec::RandomizedDictionaryFileCodec() {
  Util::SetRandomSeed(kFixedRandomSeed);
  // The draw has to stay between the two reseedings: the fixed seed before it gives each codec
  // object the same initial seed_, and the one after it moves the shared stream on to a time-based
  // state.
  seed_ = static_cast<uint32_t>(lrand48());
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  Util::SetRandomSeed(static_cast<uint32_t>(tv.tv_sec ^ tv.tv_usec));
}

bool RandomizedDictionaryFileCodec::WriteSections(
    const std::vector<DictionaryFileSection>& sections, std::ostream* ofs) const {
  if (!CheckSections(sections)) return false;
  std::string out;
  AppendUint32LE(kFileMagic, &out);
  AppendUint32LE(seed_, &out);
  Lcg lcg(seed_);
  std::vector<size_t> order(sections.size());
  std::iota(order.begin(), order.end(), 0);
  // A Fisher-Yates shuffle from the back. The shift drops the low bits, which repeat with short
  // periods in a generator of modulus 2^32.
  for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[(lcg.Next() >> 8) % i]);
  for (size_t index : order) {
    const DictionaryFileSection& section = sections[index];
    AppendUint32LE(static_cast<uint32_t>(section.len), &out);
    const uint64_t fingerprint = Hash::FingerprintWithSeed(section.name, seed_);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(fingerprint >> (8 * i)));
    out.append(section.ptr, section.len);
    // Filler continues the stream that made the shuffle, so the same seed and sections give the
    // same bytes.
    for (int i = Padding(section.len); i > 0; --i) out.push_back(static_cast<char>(lcg.Next() >> 24));
  }
  // Zero can serve as the end marker because CheckSections refuses empty sections.
  AppendUint32LE(0, &out);
  ofs->write(out.data(), out.size());
  return static_cast<bool>(*ofs);
}

bool RandomizedDictionaryFileCodec::ReadSections(const char* image, int length,
                                                 std::vector<DictionaryFileSection>* sections) {
  if (!ReadMagic(image, length, kFileMagic)) return false;
  if (length < 8) return Truncated();
  // Taken before the list is walked, so a read that fails further on has already changed the seed.
  seed_ = LoadUint32LE(image + 4);
  // 64 bits keep the sums below from overflowing when a length is near INT_MAX.
  int64_t at = 8;
  for (;;) {
    if (at + 4 > length) return Truncated();
    const int32_t section_length = LoadInt32LE(image + at);
    if (section_length == 0) return true;
    if (section_length < 0) return Truncated();
    // Length, fingerprint, data, filler: 5 bytes of data in a section at 8 give 8 + 4 + 8 + 5 + 3
    // = 28.
    const int64_t end = at + 4 + 8 + section_length + Padding(section_length);
    if (end > length) return Truncated();
    std::string name;
    // Escaped just as GetSectionName escapes its result, so that the two strings can be compared
    // directly.
    Util::Escape(StringPiece(image + at + 4, 8), &name);
    sections->push_back(DictionaryFileSection(image + at + 12, section_length, name));
    at = end;
  }
}

std::string RandomizedDictionaryFileCodec::GetSectionName(const std::string& name) const {
  const uint64_t fingerprint = Hash::FingerprintWithSeed(name, seed_);
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(fingerprint >> (8 * i));
  std::string escaped;
  Util::Escape(StringPiece(bytes, 8), &escaped);
  return escaped;
}

bool DictionaryFileCodec::WriteSections(const std::vector<DictionaryFileSection>& sections,
                                        std::ostream* ofs) const {
  if (!CheckSections(sections)) return false;
  std::string out;
  AppendUint32LE(kFileMagic, &out);
  auto filler = [&out](int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<char>(Util::Random(256)));
  };
  for (const DictionaryFileSection& section : sections) {
    AppendUint32LE(static_cast<uint32_t>(section.len), &out);
    // The extra byte is the NUL that ends the name for the reader.
    out.append(section.name.c_str(), section.name.size() + 1);
    filler(Padding(section.name.size() + 1));
    out.append(section.ptr, section.len);
    filler(Padding(section.len));
  }
  AppendUint32LE(0, &out);
  ofs->write(out.data(), out.size());
  return static_cast<bool>(*ofs);
}

bool DictionaryFileCodec::ReadSections(const char* image, int length,
                                       std::vector<DictionaryFileSection>* sections) {
  if (!ReadMagic(image, length, kFileMagic)) return false;
  int64_t at = 4;
  for (;;) {
    if (at + 4 > length) return Truncated();
    const int32_t section_length = LoadInt32LE(image + at);
    if (section_length == 0) return true;
    if (section_length < 0) return Truncated();
    at += 4;
    const char* name = image + at;
    int64_t name_length = 0;
    while (at + name_length < length && name[name_length] != '\0') ++name_length;
    // The name reached the end of the image without a NUL.
    if (at + name_length >= length) return Truncated();
    if (name_length == 0) {
      RUZEN_ERROR << "Dictionary file: a section has an empty name";
      return false;
    }
    // This may step past the image; the check of end below catches it before the data is used.
    // With "value" at 8, the data starts at 8 + 6 + 2 = 16.
    at += name_length + 1 + Padding(name_length + 1);
    const int64_t end = at + section_length + Padding(section_length);
    if (end > length) return Truncated();
    sections->push_back(
        DictionaryFileSection(image + at, section_length, std::string(name, name_length)));
    at = end;
  }
}

namespace {

DictionaryFileCodecInterface* g_codec = nullptr;

}  // namespace

DictionaryFileCodecInterface* DictionaryFileCodecFactory::GetCodec() {
  // While a codec is set, the singleton is not requested here, so this call neither makes it nor
  // reseeds lrand48.
  if (g_codec != nullptr) return g_codec;
  return Singleton<RandomizedDictionaryFileCodec>::get();
}

void DictionaryFileCodecFactory::SetCodec(DictionaryFileCodecInterface* codec) { g_codec = codec; }

}  // namespace dictionary
}  // namespace ruzen
