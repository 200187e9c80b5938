// Section codecs of the dictionary file: a dictionary image is a header
// and a list of named byte sections, laid out by the codec.
#ifndef JAPANESE_SEGMENTER_DICTIONARY_DICTIONARY_FILE_CODEC_INTERFACE_H_
#define JAPANESE_SEGMENTER_DICTIONARY_DICTIONARY_FILE_CODEC_INTERFACE_H_

#include <ostream>
#include <string>
#include <vector>

namespace ruzen {
namespace dictionary {

struct DictionaryFileSection {
  DictionaryFileSection() = default;
  DictionaryFileSection(const char* ptr, int len, const std::string& name)
      : ptr(ptr), len(len), name(name) {}
  // The section's bytes (not owned).
  const char* ptr = nullptr;
  int len = 0;
  // When writing: the plain name. When read: the stored name, as
  // GetSectionName gives it for the plain name.
  std::string name;
};

class DictionaryFileCodecInterface {
 public:
  virtual ~DictionaryFileCodecInterface() = default;
  // Writes magic, sections and end marker to `ofs`. False, with an ERROR
  // line and nothing written, for a section without bytes or name; false
  // when the stream fails.
  virtual bool WriteSections(const std::vector<DictionaryFileSection>& sections,
                             std::ostream* ofs) const = 0;
  // Reads the sections of the `length` bytes at `image` into `sections`
  // (pointers into the image). False, with an ERROR line, for a wrong
  // magic, a section that runs past the image, an image that ends before
  // the end marker, or a malformed section name.
  virtual bool ReadSections(const char* image, int length,
                            std::vector<DictionaryFileSection>* sections) = 0;
  // The name under which a section named `name` is stored.
  virtual std::string GetSectionName(const std::string& name) const = 0;
};

}  // namespace dictionary
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_DICTIONARY_DICTIONARY_FILE_CODEC_INTERFACE_H_
