#include "file/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

namespace {

// Writes all of `data` to `fd`.
bool WriteAll(int fd, const std::string& data) {
  size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

// The file a replacement goes to: `path`, or the file a link there names.
// False for a target that exists and is not a regular file.
bool ReplacementTarget(const std::string& path, std::string* target) {
  if (path.empty()) return false;
  *target = path;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return true;
  if (S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return false;
    *target = resolved;
    if (stat(target->c_str(), &info) != 0) return false;
  }
  return S_ISREG(info.st_mode);
}

// Creates the temporary file beside `target`; its descriptor, or -1.
int CreateTemporaryBeside(const std::string& target, std::string* name) {
  std::vector<char> temp_name(target.begin(), target.end());
  const std::string suffix = ".tmp.XXXXXX";
  temp_name.insert(temp_name.end(), suffix.begin(), suffix.end());
  temp_name.push_back('\0');
  const int fd = mkstemp(temp_name.data());
  if (fd < 0) return -1;
  // mkstemp makes the file private; give it the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) {
    close(fd);
    unlink(temp_name.data());
    return -1;
  }
  *name = temp_name.data();
  return fd;
}

// The digests beside the outputs of one replacement that it does not write
// itself (see DigestPath). SetAside renames them to private names beside
// them before the outputs are renamed; Drop removes them once every output
// is in place, and otherwise (destruction without Drop) they come back.
class StaleDigests {
 public:
  StaleDigests() = default;
  StaleDigests(const StaleDigests&) = delete;
  StaleDigests& operator=(const StaleDigests&) = delete;
  ~StaleDigests() {
    for (auto it = aside_.rbegin(); it != aside_.rend(); ++it) {
      rename(it->second.c_str(), it->first.c_str());
    }
  }

  // The digests of `paths` (each as given and as the file a link there
  // names), but for those that `written` holds; false, with all put back
  // and *failed (when not null) naming it, when one cannot be set aside.
  bool SetAside(const std::vector<std::string>& paths, const std::vector<std::string>& written,
                std::string* failed = nullptr);
  void Drop() {
    for (const auto& digest : aside_) unlink(digest.second.c_str());
    aside_.clear();
  }

 private:
  bool SetAsideOne(const std::string& digest);

  // (digest, its private name)
  std::vector<std::pair<std::string, std::string>> aside_;
};

bool StaleDigests::SetAside(const std::vector<std::string>& paths,
                            const std::vector<std::string>& written, std::string* failed) {
  for (const std::string& path : paths) {
    std::string target;
    for (const std::string& named : {path, ReplacementTarget(path, &target) ? target : path}) {
      const std::string digest = DigestPath(named);
      struct stat info;
      if (lstat(digest.c_str(), &info) != 0) continue;
      const bool rewritten = std::any_of(written.begin(), written.end(), [&](const std::string& w) {
        return SameFile(w, digest);
      });
      const bool done = std::any_of(aside_.begin(), aside_.end(), [&](const auto& d) {
        return SameFile(d.first, digest);
      });
      if (!rewritten && !done && !SetAsideOne(digest)) {
        if (failed != nullptr) *failed = digest;
        return false;
      }
    }
  }
  return true;
}

bool StaleDigests::SetAsideOne(const std::string& digest) {
  std::string aside;
  const int fd = CreateTemporaryBeside(digest, &aside);
  if (fd < 0) return false;
  close(fd);
  if (rename(digest.c_str(), aside.c_str()) != 0) {
    unlink(aside.c_str());
    return false;
  }
  aside_.emplace_back(digest, aside);
  return true;
}

// Renames `temporary` over `target` (the replacement of `path`) when `ok`,
// with the stale digests; otherwise, or when that fails, removes the
// temporary and changes nothing.
bool CommitReplacement(bool ok, const std::string& temporary, const std::string& target,
                       const std::string& path) {
  StaleDigests stale;
  if (ok && stale.SetAside({path}, {}) && rename(temporary.c_str(), target.c_str()) == 0) {
    stale.Drop();
    return true;
  }
  unlink(temporary.c_str());
  return false;
}

}  // namespace

std::string DigestPath(const std::string& path) { return path + ".sum"; }

bool ReplaceFileContents(const std::string& path, const std::string& data) {
  std::string target, temporary;
  if (!ReplacementTarget(path, &target)) return false;
  const int fd = CreateTemporaryBeside(target, &temporary);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data);
  if (close(fd) != 0) ok = false;
  return CommitReplacement(ok, temporary, target, path);
}

bool ReplaceFileThrough(const std::string& path,
                        const std::function<bool(const std::string& temporary)>& write) {
  ReplacementFile file;
  if (!file.Open(path)) return false;
  return file.Commit(write(file.temporary()));
}

ReplacementFile::~ReplacementFile() { Commit(false); }

bool ReplacementFile::Open(const std::string& path) {
  Commit(false);
  path_ = path;
  if (!ReplacementTarget(path, &target_)) return false;
  const int fd = CreateTemporaryBeside(target_, &temporary_);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool ReplacementFile::Commit(bool written) {
  if (temporary_.empty()) return false;
  const bool ok = CommitReplacement(written, temporary_, target_, path_);
  temporary_.clear();
  return ok;
}

ReplacementSet::~ReplacementSet() { RemoveTemporaries(); }

void ReplacementSet::RemoveTemporaries() {
  for (const Output& output : outputs_) unlink(output.temporary.c_str());
  outputs_.clear();
}

bool ReplacementSet::Fail(const std::string& path) {
  if (failed_.empty()) failed_ = path;
  RemoveTemporaries();
  return false;
}

bool ReplacementSet::Add(const std::string& path, const std::string& data) {
  return AddThrough(path, [&data](const std::string& temporary) {
    const int fd = open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, data);
    return close(fd) == 0 && written;
  });
}

bool ReplacementSet::AddThrough(const std::string& path,
                                const std::function<bool(const std::string& temporary)>& write) {
  if (!failed_.empty()) return false;
  Output output;
  output.path = path;
  if (!ReplacementTarget(path, &output.target)) return Fail(path);
  for (const Output& earlier : outputs_) {
    if (SameFile(earlier.target, output.target)) return Fail(path);
  }
  const int fd = CreateTemporaryBeside(output.target, &output.temporary);
  if (fd < 0) return Fail(path);
  close(fd);
  outputs_.push_back(output);
  return write(output.temporary) || Fail(path);
}

bool ReplacementSet::Commit() {
  if (!failed_.empty()) return false;
  std::vector<std::string> paths, targets;
  for (const Output& output : outputs_) {
    paths.push_back(output.path);
    targets.push_back(output.target);
  }
  StaleDigests stale;
  std::string digest;
  if (!stale.SetAside(paths, targets, &digest)) return Fail(digest);
  // Hard links keep the earlier files, so that a rename that fails can
  // put back those replaced before it.
  std::vector<std::string> earlier(outputs_.size());
  auto drop_earlier = [&earlier] {
    for (const std::string& name : earlier) {
      if (!name.empty()) unlink(name.c_str());
    }
  };
  for (size_t i = 0; i < outputs_.size(); ++i) {
    if (access(outputs_[i].target.c_str(), F_OK) != 0) continue;
    const int fd = CreateTemporaryBeside(outputs_[i].target, &earlier[i]);
    if (fd >= 0) close(fd);
    if (fd < 0 || unlink(earlier[i].c_str()) != 0 ||
        link(outputs_[i].target.c_str(), earlier[i].c_str()) != 0) {
      earlier[i].clear();
      drop_earlier();
      return Fail(outputs_[i].target);
    }
  }
  for (size_t i = 0; i < outputs_.size(); ++i) {
    if (rename(outputs_[i].temporary.c_str(), outputs_[i].target.c_str()) == 0) continue;
    for (size_t j = 0; j < i; ++j) {
      if (!earlier[j].empty()) {
        rename(earlier[j].c_str(), outputs_[j].target.c_str());
        earlier[j].clear();
      } else {
        unlink(outputs_[j].target.c_str());
      }
    }
    drop_earlier();
    return Fail(outputs_[i].target);
  }
  drop_earlier();
  stale.Drop();
  outputs_.clear();
  return true;
}

namespace {

// The path a replacement of `path` writes, absolute and without "." and
// ".." or links in its directories (links that exist are resolved, the
// rest is made normal as written).
std::string ResolvedPath(const std::string& path) {
  std::string target;
  if (!ReplacementTarget(path, &target)) target = path;
  std::error_code error;
  const std::filesystem::path absolute =
      std::filesystem::absolute(target, error).lexically_normal();
  if (error) return target;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  return error ? absolute.string() : resolved.string();
}

// Why a tool input failed, for its message.
void DescribeInputError(const std::string& path, BoundedReadError error, std::string* reason) {
  if (reason == nullptr) return;
  switch (error) {
    case BoundedReadError::kMissing: *reason = path + " does not exist"; break;
    case BoundedReadError::kNotRegular: *reason = path + " is not a regular file"; break;
    case BoundedReadError::kTooLarge:
      *reason = path + " is larger than " + std::to_string(kMaxToolInputBytes >> 20) + " MiB";
      break;
    default: *reason = path + " cannot be read"; break;
  }
}

// Whether `filename` may be read whole under `max_bytes`: a regular file
// no larger (a link is followed).
BoundedReadError CheckBounded(const std::string& filename, size_t max_bytes) {
  struct stat info;
  if (stat(filename.c_str(), &info) != 0) {
    return errno == ENOENT ? BoundedReadError::kMissing : BoundedReadError::kUnreadable;
  }
  if (!S_ISREG(info.st_mode)) return BoundedReadError::kNotRegular;
  if (static_cast<uint64_t>(info.st_size) > max_bytes) return BoundedReadError::kTooLarge;
  return BoundedReadError::kNone;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  struct stat a_info, b_info;
  if (stat(a.c_str(), &a_info) == 0 && stat(b.c_str(), &b_info) == 0) {
    return a_info.st_dev == b_info.st_dev && a_info.st_ino == b_info.st_ino;
  }
  return ResolvedPath(a) == ResolvedPath(b);
}

bool DistinctOutputs(const std::vector<ToolOutput>& outputs, std::string* error) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (outputs[i].path.empty() || outputs[j].path.empty() ||
          !SameFile(outputs[i].path, outputs[j].path)) {
        continue;
      }
      if (error != nullptr) {
        *error = outputs[j].name + " " + outputs[j].path + " and " + outputs[i].name + " " +
                 outputs[i].path + " are the same file";
      }
      return false;
    }
  }
  return true;
}

bool CheckToolInput(const std::string& path, std::string* reason) {
  const BoundedReadError error = CheckBounded(path, kMaxToolInputBytes);
  DescribeInputError(path, error, reason);
  return error == BoundedReadError::kNone;
}

bool ReadToolInput(const std::string& path, std::string* output, std::string* reason) {
  BoundedReadError error = BoundedReadError::kNone;
  if (ReadBoundedFile(path, kMaxToolInputBytes, output, &error)) return true;
  DescribeInputError(path, error, reason);
  return false;
}

bool Exists(const std::string& path, const FakeOptions& /*options*/) {
  return access(path.c_str(), F_OK) == 0;
}

bool IsDirectory(const std::string& path, const FakeOptions& /*options*/) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReadBoundedFile(const std::string& filename, size_t max_bytes,
                     std::string* output, BoundedReadError* error) {
  BoundedReadError unused;
  if (error == nullptr) error = &unused;
  *error = CheckBounded(filename, max_bytes);
  if (*error != BoundedReadError::kNone) return false;
  std::ifstream in(filename, std::ios::in | std::ios::binary);
  if (!in.is_open()) {
    *error = BoundedReadError::kUnreadable;
    return false;
  }
  // At most one byte beyond the bound: a file that grows while it is read
  // is still refused without being read to its end.
  std::string content;
  char block[1 << 14];
  while (content.size() <= max_bytes) {
    const size_t want = std::min(sizeof(block), max_bytes + 1 - content.size());
    in.read(block, static_cast<std::streamsize>(want));
    content.append(block, static_cast<size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) {
    *error = BoundedReadError::kUnreadable;
    return false;
  }
  if (content.size() > max_bytes) {
    *error = BoundedReadError::kTooLarge;
    return false;
  }
  output->swap(content);
  return true;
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
