/*
 * Parses numbers from text with full range checks, and converts between Arabic digits and other
 * written forms. The parsers share one path: a strto* function run over a copy of the text, then a
 * check that the whole text was used, then a narrowing step for the smaller types. Reading mixed
 * kanji and Arabic numbers goes through a character classifier and a small state machine, which
 * also finds the longest numeric start of a text. The writers check their input first, then append
 * candidates to the caller's list without clearing it, so several can fill the same list.
 */
#include "japanese_segmenter/number/number_util.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "japanese_segmenter/text/util.h"

namespace ruzen {
namespace {

// Parses the whole text (up to trailing white space) with `parse`.
template <typename T, typename Parse>
bool ParseWhole(StringPiece str, Parse parse, T* value) {
  // The strto* functions need a terminating NUL, which a StringPiece need not have, hence the
  // copy.
  const std::string text = str.as_string();
  const char* begin = text.c_str();
  char* end = nullptr;
  // strto* sets errno on a range error but does not reset it on success, so a value left from an
  // earlier call would look like a failure.
  errno = 0;
  const T parsed = parse(begin, &end);
  // `end == begin` means that no number was found, as for "" or "abc".
  if (errno == ERANGE || end == begin) return false;
  while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
  // The second test catches a NUL inside the text: for "12", NUL, "3" parsing stops at a NUL that
  // is not the end. `*value` is written only after every check, so a failed parse leaves it as it
  // was.
  if (*end != '\0' || end != begin + text.size()) return false;
  *value = parsed;
  return true;
}

// Takes the result of a 64-bit parse and its success flag together, so callers can pass both on
// unchecked; `ok` is tested first and `wide` counts only when it is true. For uint16_t, 65535
// passes and 65536 gives false with `*value` untouched.
template <typename Narrow, typename Wide>
bool Narrowed(bool ok, Wide wide, Narrow* value) {
  if (!ok || wide < std::numeric_limits<Narrow>::min() ||
      wide > std::numeric_limits<Narrow>::max()) {
    return false;
  }
  *value = static_cast<Narrow>(wide);
  return true;
}

// Looks for the minus sign before parsing because strtoull accepts one and negates the result in
// unsigned arithmetic: "-1" would become the largest 64-bit value with no error. White space is
// skipped first, since strtoull skips it too and " -1" would otherwise get through.
bool SafeUnsigned(StringPiece str, int base, uint64_t* value) {
  if (str.size() > 64) return false;
  size_t at = 0;
  while (at < str.size() && std::isspace(static_cast<unsigned char>(str[at]))) ++at;
  if (at < str.size() && str[at] == '-') return false;
  return ParseWhole<uint64_t>(
      str, [base](const char* b, char** e) { return std::strtoull(b, e, base); }, value);
}

// Stricter than SafeUnsigned: no white space, sign or empty text. The largest 64-bit value,
// 18446744073709551615, has 20 digits; a larger number of 20 digits passes the length test and is
// refused by the range check in the parser.
bool ToUint64(StringPiece input, uint64_t* value) {
  if (input.empty() || input.size() > 20 || !NumberUtil::IsDecimalInteger(input)) return false;
  return SafeUnsigned(input, 10, value);
}

}  // namespace

bool NumberUtil::IsArabicNumber(StringPiece input_string) {
  if (input_string.empty()) return false;
  for (ConstChar32Iterator it(input_string); !it.Done(); it.Next()) {
    const char32 c = it.Get();
    if (!((c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19))) return false;
  }
  // A malformed sequence ends the iteration early: the text must be whole.
  StringPiece rest = input_string;
  // Decoding again from the start fails at a bad byte sequence, where the loop above would merely
  // have stopped and accepted the digits before it.
  char32 c;
  while (!rest.empty()) {
    if (!Util::SplitFirstChar32(rest, &c, &rest)) return false;
  }
  return true;
}

// An empty text passes, so callers that need at least one digit test for that themselves.
// ArabicToSeparatedArabic relies on it for "12.", where nothing follows the dot.
bool NumberUtil::IsDecimalInteger(StringPiece str) {
  for (char c : str) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int NumberUtil::SimpleAtoi(StringPiece str) {
  return std::atoi(str.as_string().c_str());
}

bool NumberUtil::SafeStrToInt64(StringPiece str, int64_t* value) {
  return ParseWhole<int64_t>(
      str, [](const char* b, char** e) { return std::strtoll(b, e, 10); }, value);
}

bool NumberUtil::SafeStrToInt32(StringPiece str, int32_t* value) {
  int64_t wide = 0;
  const bool ok = SafeStrToInt64(str, &wide);
  return Narrowed(ok, wide, value);
}

bool NumberUtil::SafeStrToInt16(StringPiece str, int16_t* value) {
  int64_t wide = 0;
  const bool ok = SafeStrToInt64(str, &wide);
  return Narrowed(ok, wide, value);
}

bool NumberUtil::SafeStrToUInt64(StringPiece str, uint64_t* value) {
  return SafeUnsigned(str, 10, value);
}

bool NumberUtil::SafeStrToUInt32(StringPiece str, uint32_t* value) {
  uint64_t wide = 0;
  const bool ok = SafeUnsigned(str, 10, &wide);
  return Narrowed(ok, wide, value);
}

bool NumberUtil::SafeStrToUInt16(StringPiece str, uint16_t* value) {
  uint64_t wide = 0;
  const bool ok = SafeUnsigned(str, 10, &wide);
  return Narrowed(ok, wide, value);
}

bool NumberUtil::SafeHexStrToUInt32(StringPiece str, uint32_t* value) {
  uint64_t wide = 0;
  const bool ok = SafeUnsigned(str, 16, &wide);
  return Narrowed(ok, wide, value);
}

bool NumberUtil::SafeOctStrToUInt32(StringPiece str, uint32_t* value) {
  uint64_t wide = 0;
  const bool ok = SafeUnsigned(str, 8, &wide);
  return Narrowed(ok, wide, value);
}

bool NumberUtil::SafeStrToDouble(StringPiece str, double* value) {
  return ParseWhole<double>(str, [](const char* b, char** e) { return std::strtod(b, e); }, value);
}

// Uses strtof rather than narrowing a double, so the range check is that of float: "1e39" fails
// here but parses as a double.
bool NumberUtil::SafeStrToFloat(StringPiece str, float* value) {
  return ParseWhole<float>(str, [](const char* b, char** e) { return std::strtof(b, e); }, value);
}

std::string NumberUtil::SimpleItoa(int32_t number) { return std::to_string(number); }
std::string NumberUtil::SimpleItoa(uint32_t number) { return std::to_string(number); }
std::string NumberUtil::SimpleItoa(int64_t number) { return std::to_string(number); }
std::string NumberUtil::SimpleItoa(uint64_t number) { return std::to_string(number); }

void NumberUtil::KanjiNumberToArabicNumber(StringPiece input, std::string* output) {
  Util::KanjiNumberToArabicNumber(input, output);
}

namespace {

// What one character of a number is: a digit (0..9) or a unit (its power of
// ten), with its normalised kanji form.
struct NumberChar {
  bool digit;
  int value;  // the digit, or the unit's power of ten
  const char* kanji;
};

// Maps variants of a character to one entry, so that the reader sees a single form: both 十 and 拾
// give power 1 and the text "十". ASCII and full-width digits are handled by range, the rest by a
// linear search of the table. Returns false and leaves `*c` alone for any other character.
bool ClassifyNumberChar(char32 w, NumberChar* c) {
  static const char* const kKanjiDigits[] = {"〇", "一", "二", "三", "四",
                                             "五", "六", "七", "八", "九"};
  static const struct {
    char32 w;
    NumberChar c;
  } kTable[] = {
      {0x3007, {true, 0, "〇"}}, {0x4E00, {true, 1, "一"}}, {0x4E8C, {true, 2, "二"}},
      {0x4E09, {true, 3, "三"}}, {0x56DB, {true, 4, "四"}}, {0x4E94, {true, 5, "五"}},
      {0x516D, {true, 6, "六"}}, {0x4E03, {true, 7, "七"}}, {0x516B, {true, 8, "八"}},
      {0x4E5D, {true, 9, "九"}}, {0x58F1, {true, 1, "一"}}, {0x5F10, {true, 2, "二"}},
      {0x53C2, {true, 3, "三"}}, {0x5341, {false, 1, "十"}}, {0x62FE, {false, 1, "十"}},
      {0x767E, {false, 2, "百"}}, {0x5343, {false, 3, "千"}}, {0x9621, {false, 3, "千"}},
      {0x4E07, {false, 4, "万"}}, {0x842C, {false, 4, "万"}}, {0x5104, {false, 8, "億"}},
      {0x5146, {false, 12, "兆"}}, {0x4EAC, {false, 16, "京"}},
  };
  if (w >= '0' && w <= '9') {
    *c = {true, static_cast<int>(w - '0'), kKanjiDigits[w - '0']};
    return true;
  }
  if (w >= 0xFF10 && w <= 0xFF19) {
    *c = {true, static_cast<int>(w - 0xFF10), kKanjiDigits[w - 0xFF10]};
    return true;
  }
  for (const auto& entry : kTable) {
    if (entry.w == w) {
      *c = entry.c;
      return true;
    }
  }
  return false;
}

// The largest unit in the table is 京, 10 to the 16th, so the result stays within 64 bits. Powers
// up to 19 would fit.
uint64_t Power10(int n) {
  uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Reads a number one character at a time: the large groups, the group of
// units below ten thousand and the run of digits since the last unit.
class NumberReader {
 public:
  // With `trim` set, zeros at the start of the number are left out of both the kanji and the
  // Arabic text.
  explicit NumberReader(bool trim) : trim_(trim) {}

  // Takes one character; false when it cannot continue the number (and
  // overflowed() when it would not fit in 64 bits).
  bool Take(const NumberChar& c) {
    // A digit extends the current run: after "1" and "2", a "3" makes 12 * 10 + 3 = 123.
    if (c.digit) {
      uint64_t run;
      if (__builtin_mul_overflow(run_, 10, &run) || __builtin_add_overflow(run, c.value, &run)) {
        overflowed_ = true;
        return false;
      }
      // After a unit, the digits stay below it.
      if ((small_ != 0 && run >= Power10(small_)) ||
          (big_ != 0 && group_ + run >= Power10(big_))) {
        return false;
      }
      // Counts only zeros with nothing but zeros before them. The number itself loses them, so
      // Arabic needs the count to write them back.
      if (c.value == 0 && run_ == 0 && total_ == 0 && group_ == 0 && small_ == 0 && big_ == 0) {
        ++leading_zeros_;
      }
      run_ = run;
      ++run_digits_;
      AppendKanji(c);
      return true;
    }
    if (c.value < 4) {  // 十, 百, 千
      // Units must descend within a group, so "十百" is refused. At most one digit may precede the
      // unit and it may not be zero, which refuses "12十" and "0十".
      if ((small_ != 0 && c.value >= small_) || run_digits_ > 1 ||
          (run_digits_ == 1 && run_ == 0)) {
        return false;
      }
      // A bare unit counts once. "二百十" gives 2 * 100, then 1 * 10, so `group_` is 210.
      const uint64_t m = run_digits_ == 0 ? 1 : run_;
      group_ += m * Power10(c.value);
      small_ = c.value;
      run_ = 0;
      run_digits_ = 0;
      AppendKanji(c);
      return true;
    }
    // 万, 億, 兆, 京
    if (big_ != 0 && c.value >= big_) return false;
    // Everything since the last large unit is multiplied by this one: in "二十三万" the group is 20,
    // the run 3, and the part 23 * 10000 = 230000.
    uint64_t g = group_ + run_;
    // With no digit and no small unit before it, the large unit stands for one of itself, so "万"
    // is 10000. A written zero has a run digit, keeps `g` at 0 and is refused by the next line.
    if (small_ == 0 && run_digits_ == 0) g = 1;
    if (g == 0) return false;
    uint64_t part;
    if (__builtin_mul_overflow(g, Power10(c.value), &part)) {
      overflowed_ = true;
      return false;
    }
    // The new part must stay below the previous large unit: in "一億10000万" it would be 10 to the
    // 8th, as large as 億 itself.
    if (big_ != 0 && part >= Power10(big_)) return false;
    if (__builtin_add_overflow(total_, part, &total_)) {
      overflowed_ = true;
      return false;
    }
    // Later characters are measured against this unit, and the group starts afresh.
    big_ = c.value;
    group_ = 0;
    small_ = 0;
    run_ = 0;
    run_digits_ = 0;
    AppendKanji(c);
    return true;
  }

  // The value so far; false when it overflows or what follows a large
  // unit is not below it.
  bool Value(uint64_t* value) const {
    // This sum cannot wrap: `group_` stays below 10000, and once it is nonzero Take keeps the run
    // below the last small unit.
    const uint64_t rest = group_ + run_;
    if (big_ != 0 && rest >= Power10(big_)) return false;
    // The total and the rest may each fit while their sum does not. The flag is mutable so that
    // this const method can record it for ReadNumber.
    if (__builtin_add_overflow(total_, rest, value)) overflowed_ = true;
    return !overflowed_;
  }

  // The Arabic digits of `value`, the zeros of a plain run of digits kept
  // unless trimming.
  std::string Arabic(uint64_t value) const {
    // When all digits are zeros, the printed value already supplies one: "000" has three leading
    // zeros, so two are added before "0". "007" has two of three, giving "00" and "7". Once a unit
    // has been read no zeros are added, so "007万" gives "70000".
    std::string zeros;
    if (!trim_ && big_ == 0 && small_ == 0 && leading_zeros_ > 0) {
      zeros.assign(leading_zeros_ == run_digits_ ? leading_zeros_ - 1 : leading_zeros_, '0');
    }
    // Room for the 20 digits of the largest 64-bit value and the NUL.
    char digits[24];
    std::snprintf(digits, sizeof(digits), "%llu", static_cast<unsigned long long>(value));
    return zeros + digits;
  }
  const std::string& kanji() const { return kanji_; }
  bool overflowed() const { return overflowed_; }

 private:
  void AppendKanji(const NumberChar& c) {
    // A leading zero of a run of digits at the start is dropped when
    // trimming, unless the number turns out to be zero (Finish keeps one).
    if (trim_ && c.digit && c.value == 0 && kanji_.empty()) {
      pending_zero_ = true;
      return;
    }
    kanji_ += c.kanji;
  }

 public:
  // The kanji text of a number that was all zeros when trimming.
  void Finish() {
    if (kanji_.empty() && pending_zero_) kanji_ = "〇";
  }

 private:
  // Between calls to Take, the value read so far is `total_` + `group_` + `run_`. `run_digits_` is
  // kept beside `run_` to tell a written zero from no digit at all.
  bool trim_;
  uint64_t total_ = 0;  // the large groups so far
  uint64_t group_ = 0;  // the units below ten thousand of this group
  uint64_t run_ = 0;    // the digits since the last unit
  int run_digits_ = 0;
  int leading_zeros_ = 0;
  int small_ = 0;  // the last unit below ten thousand of the group, or 0
  int big_ = 0;    // the last large unit, or 0
  bool pending_zero_ = false;
  mutable bool overflowed_ = false;
  std::string kanji_;
};

// The longest start of `input` that is a number: its outputs and length.
bool ReadNumber(StringPiece input, bool trim, std::string* kanji, std::string* arabic,
                size_t* length) {
  // Feeds characters to the reader until one is refused, keeping the outputs of the last state
  // that had a value. "二十三四" passes through 2, 20 and 23; 四 would make the run 34 after 十, so the
  // result is 23 with the length of three characters.
  NumberReader reader(trim);
  // The reader's state after each accepted character, as far as it makes a
  // whole number.
  std::string best_kanji, best_arabic;
  size_t best = 0, used = 0;
  StringPiece rest = input;
  while (!rest.empty()) {
    char32 w;
    StringPiece after;
    NumberChar c;
    if (!Util::SplitFirstChar32(rest, &w, &after) || !ClassifyNumberChar(w, &c) ||
        !reader.Take(c)) {
      break;
    }
    // Counts bytes, not characters, so callers can compare the length with the input size or cut
    // the input there.
    used += rest.size() - after.size();
    rest = after;
    uint64_t value;
    if (reader.Value(&value)) {
      // Finish works on a copy because more digits may follow. For a trimmed "07" it would
      // otherwise store "〇" after the first character, and the next would make "〇七" rather than
      // "七".
      NumberReader copy = reader;
      copy.Finish();
      best_kanji = copy.kanji();
      best_arabic = reader.Arabic(value);
      best = used;
    }
  }
  // A number too large for 64 bits is no number, not a shorter one.
  if (best == 0 || reader.overflowed()) return false;
  *kanji = best_kanji;
  *arabic = best_arabic;
  *length = best;
  return true;
}

}  // namespace

bool NumberUtil::NormalizeNumbers(StringPiece input, bool trim_leading_zeros,
                                  std::string* kanji_output, std::string* arabic_output) {
  kanji_output->clear();
  arabic_output->clear();
  std::string kanji, arabic;
  size_t length = 0;
  // The results go to local strings first, since ReadNumber also succeeds on a numeric start such
  // as the "12" of "12a", where the outputs here must stay empty.
  if (!ReadNumber(input, trim_leading_zeros, &kanji, &arabic, &length) ||
      length != input.size()) {
    return false;
  }
  *kanji_output = kanji;
  *arabic_output = arabic;
  return true;
}

bool NumberUtil::NormalizeNumbersWithSuffix(StringPiece input, bool trim_leading_zeros,
                                            std::string* kanji_output,
                                            std::string* arabic_output, std::string* suffix) {
  kanji_output->clear();
  arabic_output->clear();
  suffix->clear();
  size_t length = 0;
  // ReadNumber writes to its outputs only on success, so they can be passed directly and remain
  // cleared on failure.
  if (!ReadNumber(input, trim_leading_zeros, kanji_output, arabic_output, &length)) return false;
  *suffix = input.substr(length).as_string();
  return true;
}

bool NumberUtil::ArabicToSeparatedArabic(StringPiece input, std::vector<NumberString>* output) {
  // This refuses "0" and "0.5" as well as "012".
  if (input.empty() || input[0] == '0') return false;
  const size_t dot = input.find('.');
  const StringPiece integer = input.substr(0, dot);
  // The fraction keeps its dot, so it can be appended as it is, and is empty when there is no dot.
  // A second dot fails the digit test on the part after the first.
  const StringPiece fraction = dot == StringPiece::npos ? StringPiece() : input.substr(dot);
  if (integer.empty() || !IsDecimalInteger(integer) ||
      (!fraction.empty() && !IsDecimalInteger(fraction.substr(1)))) {
    return false;
  }
  std::string result;
  for (size_t i = 0; i < integer.size(); ++i) {
    // A comma goes before a digit when the number of digits left, this one included, is a multiple
    // of three. In "1234567" that holds at indexes 1 and 4, giving "1,234,567".
    if (i > 0 && (integer.size() - i) % 3 == 0) result.push_back(',');
    result.push_back(integer[i]);
  }
  fraction.AppendToString(&result);
  output->push_back(NumberString(result, "", NumberString::NUMBER_SEPARATED_ARABIC_HALFWIDTH));
  return true;
}

bool NumberUtil::ArabicToWideArabic(StringPiece input, std::vector<NumberString>* output) {
  // The digit test passes an empty text, so emptiness is checked apart.
  if (input.empty() || !IsDecimalInteger(input)) return false;
  std::string wide;
  Util::HalfWidthAsciiToFullWidthAscii(input, &wide);
  output->push_back(NumberString(wide, "", NumberString::NUMBER_ARABIC_AND_KANJI_FULLWIDTH));
  return true;
}

namespace {

const char* const kKanjiDigits[] = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
const char* const kOldKanjiDigits[] = {"零", "壱", "弐", "参", "四", "伍", "六", "七", "八", "九"};
const char* const kSmallUnits[] = {"", "十", "百", "千"};
const char* const kOldSmallUnits[] = {"", "拾", "百", "阡"};
const char* const kBigUnits[] = {"", "万", "億", "兆", "京"};
const char* const kOldBigUnits[] = {"", "萬", "億", "兆", "京"};

// The digits with units; `old` chooses the old-style characters, which
// also write the 1 before every unit.
std::string KanjiWithUnits(StringPiece digits, bool old) {
  const char* const* digit_names = old ? kOldKanjiDigits : kKanjiDigits;
  std::string result;
  const size_t n = digits.size();
  for (size_t group_start = 0; group_start < n;) {
    const size_t group = (n - group_start - 1) / 4;  // index of the big unit
    const size_t group_end = n - group * 4;
    bool any = false;
    for (size_t i = group_start; i < group_end; ++i) {
      const int d = digits[i] - '0';
      const size_t unit = group_end - i - 1;
      if (d == 0) continue;
      any = true;
      // The common form leaves out a 1 before 十, 百 and 千 but keeps it in the ones place: "11" is
      // 十一, in the old style 壱拾壱.
      if (d != 1 || unit == 0 || old) result += digit_names[d];
      result += (old ? kOldSmallUnits : kSmallUnits)[unit];
    }
    // A group of zeros gets no big unit, so 100000000 is 一億 without 万.
    if (any) result += (old ? kOldBigUnits : kBigUnits)[group];
    group_start = group_end;
  }
  // Only zeros leave the result empty; the zero character is written then.
  return result.empty() ? std::string(digit_names[0]) : result;
}

// Takes the largest numeral that fits, again and again. The table must stay in descending order
// with the pairs such as CM and IV included: 1994 becomes M, CM, XC, IV. Zero would give an empty
// text, and the caller passes 1 to 3999.
std::string Roman(uint64_t n, bool capital) {
  static const struct {
    int value;
    const char* text;
  } kNumerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                   {90, "XC"}, {50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"},
                   {5, "V"}, {4, "IV"}, {1, "I"}};
  std::string result;
  for (const auto& numeral : kNumerals) {
    while (n >= static_cast<uint64_t>(numeral.value)) {
      result += numeral.text;
      n -= numeral.value;
    }
  }
  if (!capital) {
    for (char& c : result) c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

}  // namespace

bool NumberUtil::ArabicToKanji(StringPiece input, std::vector<NumberString>* output) {
  if (input.empty() || input.size() > 20 || !IsDecimalInteger(input)) return false;
  // Without leading zeros (a lone zero stays).
  size_t first = 0;
  while (first + 1 < input.size() && input[first] == '0') ++first;
  const StringPiece digits = input.substr(first);
  std::string one_by_one;
  // Uses the whole input, so leading zeros show in this form alone: "012" gives 〇一二 here, but 十二
  // and 壱拾弐 below.
  for (char c : input) one_by_one += kKanjiDigits[c - '0'];
  output->push_back(NumberString(one_by_one, "", NumberString::NUMBER_KANJI_ARABIC));
  output->push_back(NumberString(KanjiWithUnits(digits, false), "", NumberString::NUMBER_KANJI));
  output->push_back(
      NumberString(KanjiWithUnits(digits, true), "大字", NumberString::NUMBER_OLD_KANJI));
  return true;
}

bool NumberUtil::ArabicToOtherForms(StringPiece input, std::vector<NumberString>* output) {
  // Tested before the 64-bit parse, which refuses anything over 20 digits. The length test comes
  // first and makes `input[0]` valid.
  if (input.size() == 101 && input[0] == '1' &&
      input.substr(1).find_first_not_of('0') == StringPiece::npos) {
    output->push_back(NumberString("Googol", "", NumberString::DEFAULT_STYLE));
    return true;
  }
  uint64_t n = 0;
  if (!ToUint64(input, &n)) return false;
  bool added = false;
  if (n >= 1 && n <= 3999) {
    output->push_back(NumberString(Roman(n, true), "ローマ数字(大文字)",
                                   NumberString::NUMBER_ROMAN_CAPITAL));
    output->push_back(NumberString(Roman(n, false), "ローマ数字(小文字)",
                                   NumberString::NUMBER_ROMAN_SMALL));
    added = true;
  }
  if (n >= 1 && n <= 20) {
    std::string circled;
    // U+2460 is the circled 1 and the circled numbers run on without a gap up to 20 at U+2473,
    // hence the limit.
    Util::UCS4ToUTF8(0x2460 + static_cast<char32>(n) - 1, &circled);
    output->push_back(NumberString(circled, "丸数字", NumberString::NUMBER_CIRCLED));
    added = true;
  }
  // False for 0 and for values from 4000 up, although they parse: no form was added.
  return added;
}

bool NumberUtil::ArabicToOtherRadixes(StringPiece input, std::vector<NumberString>* output) {
  uint64_t n = 0;
  if (!ToUint64(input, &n)) return false;
  // The longest text is the octal one: a "0", 22 digits and the NUL.
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "0x%" PRIx64, n);
  output->push_back(NumberString(buffer, "16進数", NumberString::NUMBER_HEX));
  std::snprintf(buffer, sizeof(buffer), "0%" PRIo64, n);
  output->push_back(NumberString(buffer, "8進数", NumberString::NUMBER_OCT));
  std::string binary;
  // The lowest bit comes out first, so each digit is put at the front: 6 yields 0, 1, 1 and reads
  // "110". The loop does not run for 0, which is why the next statement supplies "0".
  for (uint64_t v = n; v > 0; v >>= 1) binary.insert(binary.begin(), static_cast<char>('0' + (v & 1)));
  output->push_back(NumberString("0b" + (binary.empty() ? std::string("0") : binary), "2進数",
                                 NumberString::NUMBER_BIN));
  return true;
}

}  // namespace ruzen
