// The farmhash functions the engine uses, under the namespace `farmhash`.
// The packaged header puts them in namespace `util`; everything in the
// engine includes this header instead and calls farmhash::Fingerprint32.
#ifndef SPEECH_PORTABLE_COMPAT_FARMHASH_H_
#define SPEECH_PORTABLE_COMPAT_FARMHASH_H_

#include <farmhash.h>

#include <cstddef>
#include <cstdint>

namespace farmhash {

// The 32-bit fingerprint of `length` bytes at `data`; stable across
// platforms and releases, so stored models may index weights by it.
inline uint32_t Fingerprint32(const char* data, size_t length) {
  return ::util::Fingerprint32(data, length);
}

}  // namespace farmhash

#endif  // SPEECH_PORTABLE_COMPAT_FARMHASH_H_
