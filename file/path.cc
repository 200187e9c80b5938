/*
 * Splits path strings at the last '/' and joins components by scanning them once, left to right,
 * into one result string; the two joins differ in what a leading '/' in a later component does.
 */
#include "file/path.h"

namespace file {
namespace {

bool EndsWithSlash(const std::string& path) {
  return !path.empty() && path.back() == '/';
}

}  // namespace

bool IsAbsolutePath(std::string path) {
  return !path.empty() && path[0] == '/';
}

std::string Basename(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Both "/x" and "x" give "", so a caller cannot tell a root parent from no parent.
std::string Dirname(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "";
  return path.substr(0, slash);
}

namespace internal {

std::string JoinPathImpl(const std::string* const* paths, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) {
    const std::string& part = *paths[i];
    if (part.empty()) continue;
    if (result.empty()) {
      result = part;
    } else if (EndsWithSlash(result)) {
      // "a/" and "/b" meet with two slashes, so the copy starts at offset 1 and gives "a/b".
      result.append(part, IsAbsolutePath(part) ? 1 : 0, std::string::npos);
    } else {
      if (!IsAbsolutePath(part)) result += '/';
      result += part;
    }
  }
  return result;
}

std::string JoinPathRespectAbsoluteImpl(const std::string* const* paths,
                                        int count) {
  std::string result;
  for (int i = 0; i < count; ++i) {
    const std::string& part = *paths[i];
    if (part.empty()) continue;
    // With "a", "/b", "c" the result goes "a", "/b", "/b/c".
    if (result.empty() || IsAbsolutePath(part)) {
      result = part;
    } else {
      if (!EndsWithSlash(result)) result += '/';
      result += part;
    }
  }
  return result;
}

}  // namespace internal
}  // namespace file
