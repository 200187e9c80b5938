// printf-style formatting into std::string.
//
//   std::string name = StringPrintf("frame_%05d.wav", index);
//   StringAppendF(&report, "%s set to %s\n", flag, value);
//
// Formatting is vsnprintf's, in the current C locale. Results up to 1023
// bytes are formatted on the stack; longer ones take one heap buffer of the
// exact size. When the C library keeps reporting a formatting error, the
// target is left as it was and an ERROR line is logged.
#ifndef STRINGS_STRINGPRINTF_H_
#define STRINGS_STRINGPRINTF_H_

#include <cstdarg>
#include <string>

// A new string formatted from `format`.
std::string StringPrintf(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
// Clears *dst, formats into it and returns it.
const std::string& SStringPrintf(std::string* dst, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Appends the formatted text to *dst.
void StringAppendF(std::string* dst, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The same from an argument list (`ap` is not consumed: copies are used).
void StringAppendV(std::string* dst, const char* format, va_list ap)
    __attribute__((format(printf, 2, 0)));

#endif  // STRINGS_STRINGPRINTF_H_
