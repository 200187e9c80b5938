/*
 * Opens a dictionary image, mapped from a file or supplied by the caller, and finds its sections
 * by linear search. Sections point into the image. A lookup translates the plain name through the
 * codec in force at that moment, which has to match the one that read the image.
 */
#include "japanese_segmenter/dictionary/dictionary_file.h"

#include <climits>

#include "japanese_segmenter/base/logging.h"
#include "japanese_segmenter/dictionary/dictionary_file_codec.h"

namespace ruzen {
namespace dictionary {

DictionaryFileCodecInterface* DictionaryFile::codec() const {
  return codec_ != nullptr ? codec_ : DictionaryFileCodecFactory::GetCodec();
}

bool DictionaryFile::OpenFromImage(const char* image, int length) {
  sections_.clear();
  if (!codec()->ReadSections(image, length, &sections_)) {
    sections_.clear();
    return false;
  }
  return true;
}

bool DictionaryFile::OpenFromFile(const std::string& path) {
  auto mapping = std::make_unique<Mmap>();
  if (!mapping->Open(path.c_str(), "r")) {
    RUZEN_ERROR << "Dictionary file: cannot map " << path;
    return false;
  }
  if (mapping->size() > INT_MAX) {
    RUZEN_ERROR << "Dictionary file: " << path << " is larger than 2 GiB";
    return false;
  }
  // The old mapping is dropped only after the checks above, so a missing or oversized file leaves
  // the earlier sections and their bytes usable.
  mapping_ = std::move(mapping);
  return OpenFromImage(mapping_->begin(), static_cast<int>(mapping_->size()));
}

const char* DictionaryFile::GetSection(const std::string& section_name, int* section_size) const {
  const std::string name = codec()->GetSectionName(section_name);
  for (const DictionaryFileSection& section : sections_) {
    if (section.name == name) {
      *section_size = section.len;
      return section.ptr;
    }
  }
  return nullptr;
}

}  // namespace dictionary
}  // namespace ruzen
