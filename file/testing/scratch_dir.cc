/*
 * Gives a test its own directory for the lifetime of an object, with helpers to write, list and
 * read files; the constructor fixes path_, and the other ScratchDir methods build on it.
 */
#include "file/testing/scratch_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "speech/portable/compat/logging.h"

namespace file {

ScratchDir::ScratchDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
      "/scratch_XXXXXX";
  // mkdtemp replaces the X's in place, so it needs the writable buffer of pattern, which then
  // holds the real name.
  CHECK(mkdtemp(&pattern[0]) != nullptr) << " cannot make " << pattern;
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload reports a failed removal here instead of throwing from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::Path(const std::string& name) const {
  return path_ + "/" + name;
}

std::vector<std::string> ScratchDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so sorting gives tests a stable list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ScratchDir::Write(const std::string& name,
                              const std::string& content) const {
  const std::string path = Path(name);
  std::filesystem::create_directories(
      std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  CHECK(out.good()) << " cannot write " << path;
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

}  // namespace file
