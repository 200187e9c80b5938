// Little-endian integers of the library's stored images, read from and
// appended to byte strings without alignment assumptions.
#ifndef JAPANESE_SEGMENTER_BASE_PORT_H_
#define JAPANESE_SEGMENTER_BASE_PORT_H_

#include <cstdint>
#include <string>

namespace ruzen {

// Builds the value byte by byte, so p needs no alignment: 78 56 34 12 gives 0x12345678. Widening
// before the shift keeps a p[3] of 0x80 or more out of an int's sign bit.
inline uint32_t LoadUint32LE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint32_t LoadUint32LE(const char* p) {
  return LoadUint32LE(reinterpret_cast<const uint8_t*>(p));
}

// Reinterprets the same 32 bits as signed: FF FF FF FF gives -1.
inline int32_t LoadInt32LE(const char* p) {
  return static_cast<int32_t>(LoadUint32LE(p));
}

inline uint16_t LoadUint16LE(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Pushes the lowest byte first, the order LoadUint32LE expects.
inline void AppendUint32LE(uint32_t value, std::string* out) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

inline void AppendUint16LE(uint16_t value, std::string* out) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>(value >> 8));
}

}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_BASE_PORT_H_
