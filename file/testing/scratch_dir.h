// Test helper: a scratch directory under $TMPDIR (or /tmp), removed with
// everything in it when the object goes.
#ifndef FILE_TESTING_SCRATCH_DIR_H_
#define FILE_TESTING_SCRATCH_DIR_H_

#include <string>
#include <vector>

namespace file {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes `content` to `name` inside the directory (creating parent
  // directories) and returns the full path.
  std::string Write(const std::string& name, const std::string& content) const;
  // The full path of `name` inside the directory.
  std::string Path(const std::string& name) const;
  // The names of what is in the directory, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

// The whole content of the file at `path`; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace file

#endif  // FILE_TESTING_SCRATCH_DIR_H_
