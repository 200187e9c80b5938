// Small stream helpers shared by the readers of the compact FST types: plain
// little-endian values and a bound on what a damaged count may ask for.
#ifndef GRAMMAR_COMPACT_COMPACT_IO_H_
#define GRAMMAR_COMPACT_COMPACT_IO_H_

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace nlp_fst {
namespace internal {

template <class T>
bool ReadValue(std::istream& strm, T* value) {
  strm.read(reinterpret_cast<char*>(value), sizeof(*value));
  return static_cast<bool>(strm);
}

// A stored flag: one byte, 0 or 1; any other byte fails the read, as no
// other byte is a bool.
inline bool ReadValue(std::istream& strm, bool* value) {
  uint8_t byte = 0;
  if (!ReadValue(strm, &byte) || byte > 1) return false;
  *value = byte == 1;
  return true;
}

template <class T>
void WriteValue(std::ostream& strm, const T& value) {
  strm.write(reinterpret_cast<const char*>(&value), sizeof(value));
}

// Bytes between the read position and the end of the stream, or -1 when the
// stream cannot tell (it is then left as it was).
int64_t BytesLeft(std::istream& strm);

// Logs "Read: <what>: <source>" at ERROR: a compact FST's data does not
// describe an FST.
void LogBadCompactData(const char* what, const std::string& source);

}  // namespace internal
}  // namespace nlp_fst

#endif  // GRAMMAR_COMPACT_COMPACT_IO_H_
