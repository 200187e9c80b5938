/*
 * Gives the stored-structure tests a scratch file that exists from construction to destruction of
 * a StoredFile. The object holds just the path: writing, replacing, reading and opening each go
 * back to the file by name, so a change made by one is seen by the next. The truncation check
 * builds on this by rewriting the file once per length and reopening it in each kind.
 */
#include "speech/sonel/engine/common/core/stored_test_util.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "android/host_log_sink.h"
#include "gtest/gtest.h"

#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace testing_util {

const char* KindName(ReadKind kind) {
  switch (kind) {
    case ReadKind::kPlain:
      return "plain";
    case ReadKind::kMapped:
      return "mapped";
    case ReadKind::kMemory:
      return "memory";
  }
  return "?";
}

StoredFile::StoredFile() {
  const char* dir = getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr ? dir : "/tmp") + "/stored_XXXXXX";
  // mkstemp replaces the X characters in pattern with a unique name and creates the file, which is
  // why the path is stored after the call. The descriptor is not needed, since later access goes
  // by path.
  const int fd = mkstemp(&pattern[0]);
  if (fd >= 0) close(fd);
  path_ = pattern;
}

StoredFile::~StoredFile() { unlink(path_.c_str()); }

bool StoredFile::Write(const std::function<bool(tts::FileResource*)>& save) {
  std::unique_ptr<tts::FileResource> file(
      tts::SimpleFileResource::Open(path_, tts::FileResource::WRITE));
  if (file == nullptr) return false;
  return save(file.get());
}

void StoredFile::SetBytes(const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of this statement, so an Open that
  // follows sees the new bytes.
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
}

std::string StoredFile::Bytes() const {
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::unique_ptr<tts::FileResource> StoredFile::Open(ReadKind kind) const {
  switch (kind) {
    case ReadKind::kPlain:
      return std::unique_ptr<tts::FileResource>(
          tts::SimpleFileResource::Open(path_, tts::FileResource::READ));
    case ReadKind::kMapped:
      return std::unique_ptr<tts::FileResource>(
          tts::MmapFileResource::Open(path_, tts::FileResource::READ));
    case ReadKind::kMemory: {
      auto memory = std::make_unique<tts::MemoryFileResourceImpl<tts::SimpleFileResource>>();
      if (!memory->Get(path_, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT)) {
        // A failed read of the file gives null, which callers must check before use.
        return nullptr;
      }
      return memory;
    }
  }
  return nullptr;
}

void ExpectEveryTruncationFails(StoredFile* file,
                                const std::function<bool(tts::FileResource*)>& load,
                                const std::string& what) {
  // The resources' own complaints about short reads are expected here.
  const android_host::ScopedLogCapture quiet;
  // A copy in memory is needed because the loop overwrites the file.
  const std::string bytes = file->Bytes();
  // The full length is left out, since that load should succeed. A 29-byte file is cut to 0
  // through 28 bytes, and each cut is tried in the three kinds.
  for (size_t length = 0; length < bytes.size(); ++length) {
    file->SetBytes(bytes.substr(0, length));
    for (ReadKind kind : kAllKinds) {
      auto resource = file->Open(kind);
      if (resource == nullptr) continue;  // A mapping of nothing cannot be opened.
      EXPECT_FALSE(load(resource.get()))
          << what << " cut to " << length << " of " << bytes.size() << " bytes, "
          << KindName(kind);
    }
  }
  file->SetBytes(bytes);
}

}  // namespace testing_util
}  // namespace sonel
}  // namespace speech
