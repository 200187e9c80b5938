// Joining and splitting paths. Paths are byte strings with '/' as the only
// separator; nothing here resolves "." or "..", follows links or touches the
// file system.
//
//   file::JoinPath("voices/", "/en/lexicon.bin")  // "voices/en/lexicon.bin"
//   file::JoinPath("voices", "/en")               // "voices/en": an absolute
//                                                 // later part does not
//                                                 // restart the path
//   file::JoinPathRespectAbsolute("a", "/b")      // "/b"
#ifndef FILE_PATH_H_
#define FILE_PATH_H_

#include <string>

namespace file {

// True when `path` is non-empty and begins with '/'.
bool IsAbsolutePath(std::string path);

// The part after the last '/', or the whole path when there is none
// ("a/b/" gives "").
std::string Basename(const std::string& path);
// The part before the last '/'; "" when there is none, and also when the
// only '/' is the first byte ("/x" gives "").
std::string Dirname(const std::string& path);

namespace internal {

// Joins `count` components, skipping empty ones: the first is taken as it
// is; at each later seam exactly one '/' is kept (added when missing,
// dropped when both sides have one).
std::string JoinPathImpl(const std::string* const* paths, int count);
// The same, except that an absolute component replaces what was joined so
// far.
std::string JoinPathRespectAbsoluteImpl(const std::string* const* paths,
                                        int count);

template <std::string (*Impl)(const std::string* const*, int),
          typename... Paths>
std::string JoinWith(const Paths&... paths) {
  static_assert(sizeof...(Paths) >= 2, "join two or more paths");
  const std::string parts[] = {std::string(paths)...};
  const std::string* pointers[sizeof...(Paths)];
  for (size_t i = 0; i < sizeof...(Paths); ++i) pointers[i] = &parts[i];
  return Impl(pointers, static_cast<int>(sizeof...(Paths)));
}

}  // namespace internal

// Joins two or more paths with JoinPathImpl.
template <typename... Paths>
inline std::string JoinPath(const Paths&... paths) {
  return internal::JoinWith<internal::JoinPathImpl>(paths...);
}

// Joins two or more paths with JoinPathRespectAbsoluteImpl.
template <typename... Paths>
inline std::string JoinPathRespectAbsolute(const Paths&... paths) {
  return internal::JoinWith<internal::JoinPathRespectAbsoluteImpl>(paths...);
}

}  // namespace file

#endif  // FILE_PATH_H_
