// Text-to-number conversions with full validation, and fast number-to-text
// writers.
//
// Parsing and writing are independent of the C locale: the decimal point is
// always '.'. Functions that can fail return a bool and set their output as
// documented even on failure. Every "ToBuffer" writer takes a caller buffer
// of at least kFastToBufferSize bytes and writes a zero-terminated text.
//
//   int32_t n;
//   if (!safe_strto32_base(" 0x1f ", &n, 0)) ...   // n == 31
//   char buf[kFastToBufferSize];
//   FloatToBuffer(0.1f, buf);                      // "0.1"
#ifndef STRINGS_NUMBERS_H_
#define STRINGS_NUMBERS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "strings/stringpiece.h"

// The size of every "ToBuffer" buffer (also the digit buffer of
// strings::AlphaNum).
static const int kFastToBufferSize = 32;

// ---------------------------------------------------------------------------
// Validated integer parsing.
//
// True only when the whole text, after white space is trimmed at both ends,
// is one number in range. The text may carry one '-' or '+' (the unsigned
// forms fail on '-'). Base 0 reads "0x"/"0X" as hexadecimal and a leading '0'
// as octal ("0" alone is 0), else decimal; base 16 accepts an optional
// "0x"/"0X"; bases 2 to 36 are used as given, any other base fails.
// The output is 0 on empty input; on a bad digit it holds the value read
// before it; on overflow it holds the type's limit (the largest value, or the
// smallest for negative numbers; all ones for the unsigned types).
bool safe_strto32_base(StringPiece text, int32_t* value, int base);
bool safe_strto64_base(StringPiece text, int64_t* value, int base);
bool safe_strtou32_base(StringPiece text, uint32_t* value, int base);
bool safe_strtou64_base(StringPiece text, uint64_t* value, int base);
// The unsigned form for the range of size_t.
bool safe_strtosize_t_base(StringPiece text, size_t* value, int base);

// ---------------------------------------------------------------------------
// Floating-point parsing (the grammar of strtod in the "C" locale).
//
// The value parsed from the front is stored in any case; white space after
// the number is skipped. True when the text is non-empty, holds a number and
// nothing else follows. Leading white space is accepted. A value beyond the
// range of the type reads as an infinity (true), as strtod reads it. The
// std::string and StringPiece forms fail on a text holding a zero byte.
// strtod in the "C" locale, whatever the process's locale: the number at
// the front of `str`, with *endptr set past it as strtod sets it.
double StrtodC(const char* str, char** endptr);

bool safe_strtod(const char* str, double* value);
bool safe_strtod(const std::string& str, double* value);
bool safe_strtod(StringPiece str, double* value);
// The same, the double result narrowed to float.
bool safe_strtof(const char* str, float* value);
bool safe_strtof(const std::string& str, float* value);
bool safe_strtof(StringPiece str, float* value);

// Exact, case-insensitive words: "true", "t", "yes", "y", "1" set true;
// "false", "f", "no", "n", "0" set false; anything else returns false and
// leaves *value unchanged.
bool safe_strtob(StringPiece str, bool* value);

// ---------------------------------------------------------------------------
// Leading-value parsing: the number at the front of a C string (leading
// white space and a sign accepted, trailing text ignored), or `deflt` when no
// digit was read. Out-of-range values are clamped to the type's range.
// Base 0 ("Int"/"UInt" forms: decimal, "0x" hexadecimal or leading-0 octal),
// base 10 ("Dec" forms) or base 16 ("Hex" form). The unsigned forms read a
// negative number as the C library's strtoul does (wrapped around).
int32_t ParseLeadingInt32Value(const char* str, int32_t deflt);
uint32_t ParseLeadingUInt32Value(const char* str, uint32_t deflt);
int32_t ParseLeadingDec32Value(const char* str, int32_t deflt);
uint32_t ParseLeadingUDec32Value(const char* str, uint32_t deflt);
int64_t ParseLeadingInt64Value(const char* str, int64_t deflt);
uint64_t ParseLeadingUInt64Value(const char* str, uint64_t deflt);
int64_t ParseLeadingDec64Value(const char* str, int64_t deflt);
uint64_t ParseLeadingUDec64Value(const char* str, uint64_t deflt);
uint64_t ParseLeadingHex64Value(const char* str, uint64_t deflt);
// strtod with errno cleared first: `deflt` when nothing was read or the
// value is out of range.
double ParseLeadingDoubleValue(const char* str, double deflt);
// Skips white space and takes the run of letters and digits behind it,
// lower-cased: "no"/"false"/"0"/"n" are false, "yes"/"true"/"1"/"y" are
// true; any other run (also "t", "f" and empty) gives `deflt`.
bool ParseLeadingBoolValue(const char* str, bool deflt);

// ---------------------------------------------------------------------------
// Integer writing: decimal digits without leading zeros, left-aligned, a '-'
// for negative values. Each returns a pointer to the terminating zero.
char* FastInt32ToBufferLeft(int32_t i, char* buffer);
char* FastUInt32ToBufferLeft(uint32_t i, char* buffer);
char* FastInt64ToBufferLeft(int64_t i, char* buffer);
char* FastUInt64ToBufferLeft(uint64_t i, char* buffer);

// Exactly 16 / 8 lower-case hexadecimal digits, zero-padded, and a zero;
// returns `buffer`. The internal form writes `num_digits` digits.
char* FastHex64ToBuffer(uint64_t value, char* buffer);
char* FastHex32ToBuffer(uint32_t value, char* buffer);
char* InternalFastHexToBuffer(uint64_t value, char* buffer, int num_digits);

// ---------------------------------------------------------------------------
// Floating-point writing; each returns `buffer`.
//
// DoubleToBuffer: "%.15g" when that text reads back as the same double,
// else "%.17g" (also for infinities, NaN and magnitudes beyond
// 1.7976931348623137e308). FloatToBuffer: "%.6g" when that text reads back
// as the same float, else "%.8g".
char* DoubleToBuffer(double value, char* buffer);
char* FloatToBuffer(float value, char* buffer);
std::string SimpleDtoa(double value);
std::string SimpleFtoa(float value);
// "true" or "false".
std::string SimpleBtoa(bool value);

// ---------------------------------------------------------------------------
// The rest of the family.

// A 128-bit unsigned value as two halves.
struct uint128 {
  uint64_t high;
  uint64_t low;
};
inline bool operator==(const uint128& a, const uint128& b) {
  return a.high == b.high && a.low == b.low;
}

// True when each of the `num_digits` bytes is a hexadecimal digit.
bool HexDigitsPrefix(const char* buf, int num_digits);
// 1 to 32 hexadecimal digits and nothing else; *value is zeroed first.
bool HexStringToUint128(StringPiece hex, uint128* value);
// 32 lower-case hexadecimal digits: the high half, then the low half.
std::string Uint128ToHexString(uint128 value);
// "%016llx" of the value.
std::string FpToString(uint64_t fp);
// Base-36 digits (0-9, a-z), zero-terminated, at the start of `buffer`;
// returns the digit count, or 0 when they and the zero do not fit.
// `buf_size` 0 or a null buffer is a programming error (fatal).
size_t u64tostr_base36(uint64_t number, size_t buf_size, char* buffer);
// An unsigned decimal value times 1024, 1024^2, 1024^3 or 1024^4 for a
// following 'K', 'M', 'G' or 'T' (either case). Any other following
// character is fatal ("Invalid mnemonic: ...").
uint64_t atoi_kmgt(const char* s);
// The value in the largest unit ('K', 'M', 'G', 'T', powers of 1024) of
// which it holds at least two, truncated: 3072 gives "3K", 1500 "1500".
std::string ItoaKMGT(int64_t i);
// Compares texts in which runs of decimal digits compare by numeric value:
// negative, 0 or positive. With `strict`, equal numbers written with more
// leading zeros come first.
int AutoDigitStrCmp(const char* a, int alen, const char* b, int blen,
                    bool strict);
bool AutoDigitLessThan(const char* a, int alen, const char* b, int blen);
bool StrictAutoDigitLessThan(const char* a, int alen, const char* b,
                             int blen);
// For two or more characters starting with '0', removes the leading zeros,
// keeping one '0' when all characters are zeros.
void ConsumeStrayLeadingZeroes(std::string* str);

// How ParseDoubleRange reads a range.
struct DoubleRangeOptions {
  // Between the two bounds of "low<sep>high".
  char separator = '-';
  // '?' stands for an unbounded end.
  bool allow_unbounded_markers = true;
  // A '$' may stand before each number.
  bool allow_currency = true;
  // "<x", "<=x", ">x", ">=x" give a one-sided range.
  bool allow_comparators = true;
  // Bytes at which parsing may stop besides the end of the text.
  const char* acceptable_terminators = "";
};

// Parses "x", "low<sep>high", "<x", "<=x", ">x", ">=x" (with the markers of
// `options`) from the first `len` bytes of `text`, white space allowed around
// the parts. Unbounded ends are minus and plus infinity; *open_bound tells
// whether a comparator excluded its bound ('<' or '>' without '='). *end is
// where parsing stopped. False when the text has none of these shapes or
// stops elsewhere than at the end or an acceptable terminator.
bool ParseDoubleRange(const char* text, int len, const char** end,
                      double* from, double* to, bool* open_bound,
                      const DoubleRangeOptions& options);

#endif  // STRINGS_NUMBERS_H_
