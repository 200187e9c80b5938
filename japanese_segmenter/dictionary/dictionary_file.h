// A dictionary image opened in place: the named sections of a section file
// (see dictionary_file_codec.h), read through a section codec.
//
//   DictionaryFile file;
//   if (!file.OpenFromImage(image, size)) return false;
//   int size; const char* keys = file.GetSection("key", &size);
#ifndef JAPANESE_SEGMENTER_DICTIONARY_DICTIONARY_FILE_H_
#define JAPANESE_SEGMENTER_DICTIONARY_DICTIONARY_FILE_H_

#include <memory>
#include <string>
#include <vector>

#include "japanese_segmenter/base/mmap.h"
#include "japanese_segmenter/dictionary/dictionary_file_codec_interface.h"

namespace ruzen {
namespace dictionary {

class DictionaryFile {
 public:
  // Reads through DictionaryFileCodecFactory::GetCodec() at each open.
  DictionaryFile() = default;
  // Reads through `codec` (not owned; it must outlive the file).
  explicit DictionaryFile(DictionaryFileCodecInterface* codec) : codec_(codec) {}
  DictionaryFile(const DictionaryFile&) = delete;
  DictionaryFile& operator=(const DictionaryFile&) = delete;

  // Forgets the old sections and reads those of the image (which must
  // outlive the file). False, with an ERROR line, for a bad image.
  bool OpenFromImage(const char* image, int length);
  // Maps the file read-only and opens its image; false with an ERROR line
  // when the file cannot be mapped or its image is bad.
  bool OpenFromFile(const std::string& path);

  // The first section stored under the codec's name for `section_name`:
  // its bytes, and its length in *section_size; null (size untouched) when
  // there is none.
  const char* GetSection(const std::string& section_name, int* section_size) const;

  const std::vector<DictionaryFileSection>& sections() const { return sections_; }

 private:
  DictionaryFileCodecInterface* codec() const;

  DictionaryFileCodecInterface* codec_ = nullptr;
  std::unique_ptr<Mmap> mapping_;
  std::vector<DictionaryFileSection> sections_;
};

}  // namespace dictionary
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_DICTIONARY_DICTIONARY_FILE_H_
