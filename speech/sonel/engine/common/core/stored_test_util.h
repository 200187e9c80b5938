// Test helper of the stored structures: one scratch file, written through a
// plain FileResource and read back through a plain, a mapped or an
// in-memory one.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_STORED_TEST_UTIL_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_STORED_TEST_UTIL_H_

#include <functional>
#include <memory>
#include <string>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace testing_util {

enum class ReadKind { kPlain, kMapped, kMemory };
const char* KindName(ReadKind kind);
constexpr ReadKind kAllKinds[] = {ReadKind::kPlain, ReadKind::kMapped, ReadKind::kMemory};

class StoredFile {
 public:
  StoredFile();
  ~StoredFile();
  StoredFile(const StoredFile&) = delete;
  StoredFile& operator=(const StoredFile&) = delete;

  // Runs `save` on a new writable resource over the file (closed after);
  // returns what it returned.
  bool Write(const std::function<bool(tts::FileResource*)>& save);
  // Replaces the file's content.
  void SetBytes(const std::string& bytes);
  std::string Bytes() const;
  // The file opened for reading.
  std::unique_ptr<tts::FileResource> Open(ReadKind kind) const;

 private:
  std::string path_;
};

// Cuts the file's bytes at every length below their size in turn and opens
// each cut every way; `load` must refuse every one (and, under the sanitizer
// build, read nothing outside the file). The file keeps its bytes afterwards.
void ExpectEveryTruncationFails(StoredFile* file,
                                const std::function<bool(tts::FileResource*)>& load,
                                const std::string& what);

}  // namespace testing_util
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_STORED_TEST_UTIL_H_
