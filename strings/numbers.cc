/*
 * Converts numbers to and from text, with floating-point text read and written independently of
 * the process's locale. Validated integer parsing goes through one template that insists on the
 * whole text, while the leading-value integer functions hand over to the C library and clamp or
 * fall back to a default. Floating-point parsing funnels into StrtodC, and the double and float
 * writers try a short text first and reread it to see whether it is exact. The range parser at the
 * end moves a small cursor over its text and takes each numeric bound through StrtodC.
 */
#include "strings/numbers.h"

#include <errno.h>
#include <locale.h>
#include <stdlib.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "speech/portable/compat/logging.h"
#include "strings/ascii_ctype.h"

namespace {

// The "C" locale, so that parsing never depends on the process's locale.
locale_t CLocale() {
  // Created on first use and kept for the life of the process; initialisation of a local static is
  // thread-safe.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return c_locale;
}

// The validated integer parser behind safe_strto*_base. Digits accumulate
// through std::from_chars into the magnitude; its stop position gives the
// value read before a bad digit.
template <typename T>
bool ParseInteger(StringPiece text, T* value, int base) {
  // Digits are gathered unsigned because the smallest negative value has a magnitude one above the
  // largest positive one. This also makes from_chars refuse a second sign, so "--5" fails.
  typedef typename std::make_unsigned<T>::type Magnitude;
  *value = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end && ascii_isspace(*p)) ++p;
  while (end > p && ascii_isspace(end[-1])) --end;
  if (p == end) return false;

  bool negative = false;
  if (*p == '-') {
    if (!std::is_signed<T>::value) return false;
    negative = true;
    ++p;
  } else if (*p == '+') {
    ++p;
  }
  if (p == end) return false;

  // from_chars does not know the 0x prefix and would stop at the x, so it is recognised here and
  // skipped by hand for bases 0 and 16.
  const bool hex_prefix =
      end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  if (base == 0) {
    if (hex_prefix) {
      base = 16;
      p += 2;
      if (p == end) return false;
    } else if (p[0] == '0') {
      // The leading 0 is only the octal marker: "017" goes on with "17" and gives 15, while "08"
      // finds no octal digit and fails with 0.
      base = 8;
      ++p;
      if (p == end) return true;  // "0" alone.
    } else {
      base = 10;
    }
  } else if (base == 16) {
    if (hex_prefix) {
      p += 2;
      if (p == end) return false;
    }
  } else if (base < 2 || base > 36) {
    return false;
  }

  Magnitude magnitude = 0;
  const std::from_chars_result r = std::from_chars(p, end, magnitude, base);
  const T limit = negative ? std::numeric_limits<T>::min()
                           : std::numeric_limits<T>::max();
  // Catches numbers too large for the unsigned type; those that fit it but not T are caught by the
  // comparison below. For int32_t, 5000000000 stops here and 3000000000 there, both leaving
  // 2147483647.
  if (r.ec == std::errc::result_out_of_range) {
    *value = limit;
    return false;
  }
  if (r.ec != std::errc()) return false;  // No digit at all: 0.
  // Negating in the unsigned type avoids signed overflow. For int32_t the negative limit becomes
  // 2147483648, so "-2147483648" passes and "-2147483649" does not.
  const Magnitude max_magnitude =
      negative ? static_cast<Magnitude>(0) - static_cast<Magnitude>(limit)
               : static_cast<Magnitude>(limit);
  if (magnitude > max_magnitude) {
    *value = limit;
    return false;
  }
  *value = negative ? static_cast<T>(static_cast<Magnitude>(0) - magnitude)
                    : static_cast<T>(magnitude);
  // The value is already stored at this point, so "12x" leaves 12 and returns false.
  return r.ptr == end;
}

// Reads a 32-bit signed leading value as strtol does where long has 32 bits.
int32_t Leading32(const char* str, int base, int32_t deflt) {
  char* end;
  errno = 0;
  const long long v = strtoll(str, &end, base);
  if (end == str) return deflt;
  // strtoll saturates at the 64-bit limits, so even longer numbers still land in one of these
  // clamps.
  if (v > std::numeric_limits<int32_t>::max()) {
    return std::numeric_limits<int32_t>::max();
  }
  if (v < std::numeric_limits<int32_t>::min()) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(v);
}

// Reads a 32-bit unsigned leading value as strtoul does where long has 32
// bits: a negative number wraps around, a too large magnitude clamps.
uint32_t LeadingU32(const char* str, int base, uint32_t deflt) {
  const char* p = str;
  while (ascii_isspace(*p)) ++p;
  // The sign is taken off here because strtoull would negate in 64 bits: "-5" would come back as a
  // huge value and be clamped, whereas the 32-bit negation below gives 4294967291.
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  // strtoull would itself skip spaces and accept another sign, so "- 5" and "+-5" are turned away
  // first.
  if (ascii_isspace(*p) || *p == '-' || *p == '+') return deflt;
  char* end;
  errno = 0;
  const unsigned long long m = strtoull(p, &end, base);
  if (end == p) return deflt;
  // The clamp comes before the sign is applied, so "-5000000000" gives 4294967295 too.
  if (errno == ERANGE || m > std::numeric_limits<uint32_t>::max()) {
    return std::numeric_limits<uint32_t>::max();
  }
  const uint32_t m32 = static_cast<uint32_t>(m);
  return negative ? 0u - m32 : m32;
}

// The 64-bit C parsers saturate on overflow themselves, so only the case without digits, where end
// stays at str, is handled here.
template <typename T, typename Parse>
T LeadingValue(const char* str, int base, T deflt, Parse parse) {
  char* end;
  errno = 0;
  const T v = static_cast<T>(parse(str, &end, base));
  return end == str ? deflt : v;
}

// One byte is held back from to_chars for the zero. The longest 64-bit text has 20 characters, so
// it fits a buffer of kFastToBufferSize.
template <typename T>
char* IntegerToBuffer(T i, char* buffer) {
  char* end = std::to_chars(buffer, buffer + kFastToBufferSize - 1, i).ptr;
  *end = '\0';
  return end;
}

// "%.*g" of `value`, locale-independent.
char* GeneralToBuffer(double value, int precision, char* buffer) {
  char* end = std::to_chars(buffer, buffer + kFastToBufferSize - 1, value,
                            std::chars_format::general, precision)
                  .ptr;
  *end = '\0';
  return end;
}

// Catches texts that parsing through c_str() would cut short: "1", a zero byte and more text would
// otherwise pass as 1.
bool HasZeroByte(const char* data, size_t size) {
  return memchr(data, '\0', size) != nullptr;
}

}  // namespace

double StrtodC(const char* str, char** endptr) {
  return strtod_l(str, endptr, CLocale());
}

bool safe_strto32_base(StringPiece text, int32_t* value, int base) {
  return ParseInteger(text, value, base);
}
bool safe_strto64_base(StringPiece text, int64_t* value, int base) {
  return ParseInteger(text, value, base);
}
bool safe_strtou32_base(StringPiece text, uint32_t* value, int base) {
  return ParseInteger(text, value, base);
}
bool safe_strtou64_base(StringPiece text, uint64_t* value, int base) {
  return ParseInteger(text, value, base);
}
bool safe_strtosize_t_base(StringPiece text, size_t* value, int base) {
  return ParseInteger(text, value, base);
}

bool safe_strtod(const char* str, double* value) {
  char* endptr;
  *value = StrtodC(str, &endptr);
  // Trailing space is skipped only after a number was read; otherwise a text of spaces alone would
  // reach its end and count as valid.
  if (endptr != str) {
    while (ascii_isspace(*endptr)) ++endptr;
  }
  return *str != '\0' && *endptr == '\0';
}

bool safe_strtod(const std::string& str, double* value) {
  const bool ok = safe_strtod(str.c_str(), value);
  return ok && !HasZeroByte(str.data(), str.size());
}

bool safe_strtod(StringPiece str, double* value) {
  return safe_strtod(str.ToString(), value);
}

bool safe_strtof(const char* str, float* value) {
  double d;
  const bool ok = safe_strtod(str, &d);
  *value = static_cast<float>(d);
  return ok;
}

bool safe_strtof(const std::string& str, float* value) {
  const bool ok = safe_strtof(str.c_str(), value);
  return ok && !HasZeroByte(str.data(), str.size());
}

bool safe_strtof(StringPiece str, float* value) {
  return safe_strtof(str.ToString(), value);
}

bool safe_strtob(StringPiece str, bool* value) {
  CHECK(value != NULL) << "NULL output boolean given.";
  static const char* const kTrue[] = {"true", "t", "yes", "y", "1"};
  static const char* const kFalse[] = {"false", "f", "no", "n", "0"};
  // The length is compared first, so a prefix such as "tr" does not match. Only the input is
  // lower-cased, so the table words must be in lower case.
  auto equals = [str](const char* word) {
    const size_t n = strlen(word);
    if (static_cast<size_t>(str.size()) != n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (ascii_tolower(str[static_cast<int>(i)]) != word[i]) return false;
    }
    return true;
  };
  for (const char* word : kTrue) {
    if (equals(word)) {
      *value = true;
      return true;
    }
  }
  for (const char* word : kFalse) {
    if (equals(word)) {
      *value = false;
      return true;
    }
  }
  return false;
}

int32_t ParseLeadingInt32Value(const char* str, int32_t deflt) {
  return Leading32(str, 0, deflt);
}
uint32_t ParseLeadingUInt32Value(const char* str, uint32_t deflt) {
  return LeadingU32(str, 0, deflt);
}
int32_t ParseLeadingDec32Value(const char* str, int32_t deflt) {
  return Leading32(str, 10, deflt);
}
uint32_t ParseLeadingUDec32Value(const char* str, uint32_t deflt) {
  return LeadingU32(str, 10, deflt);
}
int64_t ParseLeadingInt64Value(const char* str, int64_t deflt) {
  return LeadingValue<int64_t>(str, 0, deflt, strtoll);
}
uint64_t ParseLeadingUInt64Value(const char* str, uint64_t deflt) {
  return LeadingValue<uint64_t>(str, 0, deflt, strtoull);
}
int64_t ParseLeadingDec64Value(const char* str, int64_t deflt) {
  return LeadingValue<int64_t>(str, 10, deflt, strtoll);
}
uint64_t ParseLeadingUDec64Value(const char* str, uint64_t deflt) {
  return LeadingValue<uint64_t>(str, 10, deflt, strtoull);
}
uint64_t ParseLeadingHex64Value(const char* str, uint64_t deflt) {
  return LeadingValue<uint64_t>(str, 16, deflt, strtoull);
}

double ParseLeadingDoubleValue(const char* str, double deflt) {
  char* end;
  // strtod sets errno on a range error but does not clear it on success, so an earlier failure
  // would turn a good value into deflt. "1e999" gives deflt here, unlike in safe_strtod.
  errno = 0;
  const double value = StrtodC(str, &end);
  if (errno != 0 || end == str) return deflt;
  return value;
}

bool ParseLeadingBoolValue(const char* str, bool deflt) {
  static const int kMaxLen = 5;
  while (ascii_isspace(*str)) ++str;
  int len = 0;
  char word[kMaxLen + 1];
  // Counts the whole run but stores at most five characters, so "falsehood" is rejected by its
  // length instead of being cut to "false".
  for (; ascii_isalnum(str[len]); ++len) {
    if (len < kMaxLen) word[len] = ascii_tolower(str[len]);
  }
  if (len == 0 || len > kMaxLen) return deflt;
  word[len] = '\0';
  if (len == 1) {
    if (word[0] == '0' || word[0] == 'n') return false;
    if (word[0] == '1' || word[0] == 'y') return true;
    return deflt;
  }
  if (strcmp(word, "no") == 0 || strcmp(word, "false") == 0) return false;
  if (strcmp(word, "yes") == 0 || strcmp(word, "true") == 0) return true;
  return deflt;
}

char* FastInt32ToBufferLeft(int32_t i, char* buffer) {
  return IntegerToBuffer(i, buffer);
}
char* FastUInt32ToBufferLeft(uint32_t i, char* buffer) {
  return IntegerToBuffer(i, buffer);
}
char* FastInt64ToBufferLeft(int64_t i, char* buffer) {
  return IntegerToBuffer(i, buffer);
}
char* FastUInt64ToBufferLeft(uint64_t i, char* buffer) {
  return IntegerToBuffer(i, buffer);
}

// Writes num_digits + 1 bytes, filling from the right: 0x1f with 4 digits gives "001f". Digits
// that do not fit are dropped from the high end.
char* InternalFastHexToBuffer(uint64_t value, char* buffer, int num_digits) {
  static const char kHexDigits[] = "0123456789abcdef";
  buffer[num_digits] = '\0';
  for (int i = num_digits - 1; i >= 0; --i) {
    buffer[i] = kHexDigits[value & 0xF];
    value >>= 4;
  }
  return buffer;
}
char* FastHex64ToBuffer(uint64_t value, char* buffer) {
  return InternalFastHexToBuffer(value, buffer, 16);
}
char* FastHex32ToBuffer(uint32_t value, char* buffer) {
  return InternalFastHexToBuffer(value, buffer, 8);
}

char* DoubleToBuffer(double value, char* buffer) {
  // Beyond this magnitude the 15-digit text may round up to infinity.
  static const double kDoublePrecisionCheckMax = DBL_MAX / 1.000000000000001;
  // NaN fails this comparison and goes straight to the 17-digit form, as the infinities do.
  if (std::fabs(value) <= kDoublePrecisionCheckMax) {
    // Fifteen digits are enough for 0.1, but one third reads back from 0.333333333333333 as a
    // different double and needs the longer text.
    char* end = GeneralToBuffer(value, DBL_DIG, buffer);
    double parsed = 0;
    const std::from_chars_result r = std::from_chars(buffer, end, parsed);
    if (r.ec == std::errc() && parsed == value) return buffer;
  }
  GeneralToBuffer(value, DBL_DIG + 2, buffer);
  return buffer;
}

char* FloatToBuffer(float value, char* buffer) {
  GeneralToBuffer(value, FLT_DIG, buffer);
  float parsed;
  if (!safe_strtof(buffer, &parsed) || parsed != value) {
    GeneralToBuffer(value, FLT_DIG + 2, buffer);
  }
  return buffer;
}

std::string SimpleDtoa(double value) {
  char buffer[kFastToBufferSize];
  return DoubleToBuffer(value, buffer);
}

std::string SimpleFtoa(float value) {
  char buffer[kFastToBufferSize];
  return FloatToBuffer(value, buffer);
}

std::string SimpleBtoa(bool value) { return value ? "true" : "false"; }

bool HexDigitsPrefix(const char* buf, int num_digits) {
  for (int i = 0; i < num_digits; ++i) {
    if (!ascii_isxdigit(buf[i])) return false;
  }
  return true;
}

bool HexStringToUint128(StringPiece hex, uint128* value) {
  value->high = 0;
  value->low = 0;
  const int size = hex.size();
  if (size == 0 || size > 32) return false;
  // Needed because the integer parser below would also accept spaces, a sign or a 0x prefix.
  if (hex.find_first_not_of("0123456789abcdefABCDEF") != StringPiece::npos) {
    return false;
  }
  // The last 16 digits form the low half and those before them the high half, so 20 digits split
  // into 4 and 16. With 16 or fewer the high half stays 0.
  const int low_size = size < 16 ? size : 16;
  if (!safe_strtou64_base(hex.substr(size - low_size), &value->low, 16)) {
    return false;
  }
  return size == low_size ||
         safe_strtou64_base(hex.substr(0, size - low_size), &value->high, 16);
}

std::string Uint128ToHexString(uint128 value) {
  char buffer[kFastToBufferSize];
  // The string copies the first half before the buffer is reused for the second.
  std::string result = FastHex64ToBuffer(value.high, buffer);
  result += FastHex64ToBuffer(value.low, buffer);
  return result;
}

std::string FpToString(uint64_t fp) {
  char buffer[kFastToBufferSize];
  return FastHex64ToBuffer(fp, buffer);
}

size_t u64tostr_base36(uint64_t number, size_t buf_size, char* buffer) {
  CHECK_GT(buf_size, 0);
  CHECK(buffer);
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  char digits[16];  // 36^13 > 2^64.
  size_t count = 0;
  // Digits come out lowest first, hence the reversal below: 36 yields 0, then 1, and is written
  // "10". The body runs once even for 0, which gives "0".
  do {
    digits[count++] = kDigits[number % 36];
    number /= 36;
  } while (number != 0);
  if (count + 1 > buf_size) {
    buffer[0] = '\0';
    return 0;
  }
  for (size_t i = 0; i < count; ++i) buffer[i] = digits[count - 1 - i];
  buffer[count] = '\0';
  return count;
}

uint64_t atoi_kmgt(const char* s) {
  char* end;
  uint64_t n = strtoull(s, &end, 10);
  // Each unit falls through to the smaller ones, one factor of 1024 per step: "2G" is shifted
  // three times and gives 2147483648.
  switch (*end) {
    case '\0':
      break;
    case 'T':
    case 't':
      n <<= 10;
      [[fallthrough]];
    case 'G':
    case 'g':
      n <<= 10;
      [[fallthrough]];
    case 'M':
    case 'm':
      n <<= 10;
      [[fallthrough]];
    case 'K':
    case 'k':
      n <<= 10;
      break;
    default:
      LOG(FATAL) << "Invalid mnemonic: `" << *end
                 << "'; should be one of `K', `M', `G', and `T'.";
  }
  return n;
}

std::string ItoaKMGT(int64_t i) {
  const char* sign = "";
  uint64_t magnitude = static_cast<uint64_t>(i);
  if (i < 0) {
    sign = "-";
    // Unsigned negation also covers the smallest int64_t, whose magnitude 2^63 has no signed form.
    magnitude = 0 - magnitude;
  }
  static const char* const kUnits[] = {"T", "G", "M", "K"};
  const char* unit = "";
  for (int u = 0; u < 4; ++u) {
    const int shift = 10 * (4 - u);
    // Two whole units are required: 2047 stays "2047", 2048 becomes "2K", and 3071 is truncated to
    // "2K".
    if (magnitude >= (uint64_t{2} << shift)) {
      magnitude >>= shift;
      unit = kUnits[u];
      break;
    }
  }
  char buffer[kFastToBufferSize + 4];
  snprintf(buffer, sizeof(buffer), "%s%llu%s", sign,
           static_cast<unsigned long long>(magnitude), unit);
  return buffer;
}

// Walks both texts together, taking digit runs as numbers and other bytes by unsigned value, so
// "file9" sorts before "file10". When one text ends first, it is the smaller. Only the sign of the
// result has meaning.
int AutoDigitStrCmp(const char* a, int alen, const char* b, int blen,
                    bool strict) {
  int i = 0;
  int j = 0;
  while (i < alen && j < blen) {
    if (ascii_isdigit(a[i]) && ascii_isdigit(b[j])) {
      int a_zeros = 0;
      int b_zeros = 0;
      while (i < alen && a[i] == '0') ++i, ++a_zeros;
      while (j < blen && b[j] == '0') ++j, ++b_zeros;
      const int a_start = i;
      const int b_start = j;
      while (i < alen && ascii_isdigit(a[i])) ++i;
      while (j < blen && ascii_isdigit(b[j])) ++j;
      const int a_digits = i - a_start;
      const int b_digits = j - b_start;
      // With leading zeros gone, more digits mean a larger number, and equally long runs order
      // bytewise as they do numerically, so no run is too long to compare.
      if (a_digits != b_digits) return a_digits < b_digits ? -1 : 1;
      const int r = memcmp(a + a_start, b + b_start, a_digits);
      if (r != 0) return r;
      // Decides at the first equal number whose zeros differ, before later text is seen: in strict
      // mode "a01b" comes before "a1a".
      if (strict && a_zeros != b_zeros) return a_zeros > b_zeros ? -1 : 1;
      continue;
    }
    const unsigned char ca = static_cast<unsigned char>(a[i]);
    const unsigned char cb = static_cast<unsigned char>(b[j]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < alen) return 1;
  if (j < blen) return -1;
  return 0;
}

bool AutoDigitLessThan(const char* a, int alen, const char* b, int blen) {
  return AutoDigitStrCmp(a, alen, b, blen, false) < 0;
}

bool StrictAutoDigitLessThan(const char* a, int alen, const char* b,
                             int blen) {
  return AutoDigitStrCmp(a, alen, b, blen, true) < 0;
}

// Looks only at the zeros, not at what follows them: "0012" becomes "12" and "0.5" becomes ".5".
void ConsumeStrayLeadingZeroes(std::string* str) {
  if (str->size() < 2 || (*str)[0] != '0') return;
  const size_t first = str->find_first_not_of('0');
  if (first == std::string::npos) {
    str->assign("0");
  } else {
    str->erase(0, first);
  }
}

namespace {

// The cursor of ParseDoubleRange over the first `len` bytes of a text.
class RangeReader {
 public:
  // Keeps pointers into the text and a reference to the options, so both must outlive the reader.
  RangeReader(const char* text, int len, const DoubleRangeOptions& options)
      : p_(text), end_(text + len), options_(options) {}

  void SkipSpace() {
    while (p_ < end_ && ascii_isspace(*p_)) ++p_;
  }
  bool Take(char c) {
    if (p_ < end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  // A number (after an optional '$'), or '?' for `unbounded`. False when
  // neither stands here.
  bool Bound(double unbounded, double* value) {
    if (options_.allow_unbounded_markers && Take('?')) {
      *value = unbounded;
      return true;
    }
    // Remembered so that a '$' without a number behind it is given back.
    const char* start = p_;
    if (options_.allow_currency) Take('$');
    // strtod needs a terminated text, and must not read past `len`.
    std::string number(p_, static_cast<size_t>(end_ - p_));
    char* stop;
    const double v = StrtodC(number.c_str(), &stop);
    // A separator '-' must not be read as the sign of the next number.
    if (stop == number.c_str()) {
      p_ = start;
      return false;
    }
    // Carries the stop offset in the copy over to the original text.
    p_ += stop - number.c_str();
    *value = v;
    return true;
  }
  bool AtAcceptableEnd() const {
    // strchr also finds the closing zero of the terminator list, so a zero byte in the text has to
    // be excluded first.
    return p_ == end_ || (*p_ != '\0' && options_.acceptable_terminators &&
                          strchr(options_.acceptable_terminators, *p_));
  }
  char Peek() const { return p_ < end_ ? *p_ : '\0'; }
  const char* position() const { return p_; }

 private:
  const char* p_;
  const char* end_;
  const DoubleRangeOptions& options_;
};

}  // namespace

// Stores the bounds only once the needed ones have parsed, while end and open_bound are set in any
// case. With the default options "5-10 kg" stores 5 and 10 but returns false, with end at the k.
bool ParseDoubleRange(const char* text, int len, const char** end,
                      double* from, double* to, bool* open_bound,
                      const DoubleRangeOptions& options) {
  const double kInf = std::numeric_limits<double>::infinity();
  RangeReader reader(text, len, options);
  *open_bound = false;
  reader.SkipSpace();
  bool ok = false;
  const char c = reader.Peek();
  if (options.allow_comparators && (c == '<' || c == '>')) {
    reader.Take(c);
    *open_bound = !reader.Take('=');
    reader.SkipSpace();
    double bound;
    // The bound lands on the side the comparator limits: "<=5" gives minus infinity to 5, and ">5"
    // gives 5 to plus infinity.
    if (reader.Bound(c == '<' ? kInf : -kInf, &bound)) {
      *from = c == '<' ? -kInf : bound;
      *to = c == '<' ? bound : kInf;
      ok = true;
    }
  } else {
    double low;
    if (reader.Bound(-kInf, &low)) {
      reader.SkipSpace();
      // Without a separator the range is a single point: "7" gives 7 to 7.
      double high = low;
      ok = true;
      if (reader.Take(options.separator)) {
        reader.SkipSpace();
        // A separator demands a second bound, so "5-" fails and leaves from and to unwritten,
        // while "5-?" runs to plus infinity when markers are allowed.
        ok = reader.Bound(kInf, &high);
      }
      if (ok) {
        *from = low;
        *to = high;
      }
    }
  }
  reader.SkipSpace();
  *end = reader.position();
  return ok && reader.AtAcceptableEnd();
}
