#include "file/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "file/path.h"
#include "speech/portable/compat/logging.h"

namespace file {

bool ReadFileToString(const std::string& filename, std::string* output) {
  std::ifstream in(filename, std::ios::in | std::ios::binary);
  if (!in.is_open()) return false;
  std::string content;
  char block[1 << 14];
  // A read error (a directory, an I/O error) puts the stream in the bad
  // state; the end of the file only sets eof and fail.
  while (in.read(block, sizeof(block)) || in.gcount() > 0) {
    content.append(block, static_cast<size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) return false;
  output->swap(content);
  return true;
}

bool ReadFileToString(const std::string& filename, std::string* output,
                      const FakeOptions& /*options*/) {
  return ReadFileToString(filename, output);
}

bool GetContents(const std::string& filename, std::string* output,
                 const FakeOptions& options) {
  return ReadFileToString(filename, output, options);
}

void ReadFileToStringOrDie(const std::string& filename, std::string* output) {
  CHECK(ReadFileToString(filename, output)) << " file_name: " << filename;
}

bool WriteStringToFile(const std::string& data, const std::string& filename) {
  std::ofstream out(filename,
                    std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return false;
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (out.bad()) return false;
  out.close();
  return !out.bad() && !out.fail();
}

bool WriteStringToFile(const std::string& filename, const std::string& data,
                       const FakeOptions& /*options*/) {
  return WriteStringToFile(data, filename);
}

bool SetContents(const std::string& filename, const std::string& data,
                 const FakeOptions& options) {
  return WriteStringToFile(filename, data, options);
}

void WriteStringToFileOrDie(const std::string& data,
                            const std::string& filename) {
  CHECK(WriteStringToFile(data, filename)) << " file_name: " << filename;
}

bool Exists(const std::string& path, const FakeOptions& /*options*/) {
  return access(path.c_str(), F_OK) == 0;
}

bool IsDirectory(const std::string& path, const FakeOptions& /*options*/) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace file

bool File::Readable(const std::string& filename) {
  std::ifstream in(filename, std::ios::in | std::ios::binary);
  return in.is_open();
}

std::string File::Basename(const std::string& path) {
  return file::Basename(path);
}

std::string File::StripBasename(const char* path) {
  return file::Dirname(path);
}
