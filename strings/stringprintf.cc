/*
 * Formats printf-style text into strings. The variadic functions only open an argument list and
 * pass it to StringAppendV, which appends once an attempt has succeeded as a whole.
 */
#include "strings/stringprintf.h"

#include <cstdio>
#include <memory>

#include "speech/portable/compat/logging.h"

namespace {

// Formatting errors (a negative count) make the buffer grow by doubling; past
// this size the formatting is given up.
constexpr int kMaxErrorRetrySize = 1 << 24;

}  // namespace

void StringAppendV(std::string* dst, const char* format, va_list ap) {
  char space[1024];
  va_list backup_ap;
  // vsnprintf uses up the list it is given, so each attempt gets a fresh copy and `ap` stays
  // usable for the next.
  va_copy(backup_ap, ap);
  int result = vsnprintf(space, sizeof(space), format, backup_ap);
  va_end(backup_ap);
  if (result >= 0 && result < static_cast<int>(sizeof(space))) {
    dst->append(space, static_cast<size_t>(result));
    return;
  }

  int length = sizeof(space);
  while (true) {
    if (result < 0) {
      // Starting from 1024, the size doubles up to 16777216; a failure with a buffer that large
      // ends the loop.
      if (length >= kMaxErrorRetrySize) {
        LOG(ERROR) << "StringAppendV: cannot format \"" << format << "\"";
        return;
      }
      length *= 2;
    } else {
      // The count excludes the terminator: for 1500 bytes the buffer needs 1501.
      length = result + 1;
    }
    std::unique_ptr<char[]> buf(new char[length]);
    va_copy(backup_ap, ap);
    result = vsnprintf(buf.get(), static_cast<size_t>(length), format,
                       backup_ap);
    va_end(backup_ap);
    if (result >= 0 && result < length) {
      dst->append(buf.get(), static_cast<size_t>(result));
      return;
    }
  }
}

std::string StringPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string result;
  StringAppendV(&result, format, ap);
  va_end(ap);
  return result;
}

const std::string& SStringPrintf(std::string* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  // Happens before the arguments are read, so none of them may point into *dst.
  dst->clear();
  StringAppendV(dst, format, ap);
  va_end(ap);
  return *dst;
}

void StringAppendF(std::string* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  StringAppendV(dst, format, ap);
  va_end(ap);
}
