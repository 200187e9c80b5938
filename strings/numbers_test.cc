/*
 * Checks the parsing and printing functions of strings/numbers.h, mostly by walking tables of
 * inputs and expected results. Several loops first set the output to a value that the row does not
 * expect, so a parser that stores nothing is noticed. Many rows also pin down what is left in the
 * output when a call fails. One test switches the process-wide numeric locale and puts it back,
 * and the death tests run calls that end the process.
 */
#include "strings/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// One row of the integer parsing tables, with T as the parser's output type. Failing rows need a
// real stored value too, because the parsers store a result even when they return false: "1.5" in
// base 10 fails and leaves 1.
template <typename T>
struct IntCase {
  const char* what;
  std::string text;
  int base;
  bool ok;
  T stored;
};

// Overflow clamps to the nearer limit, and a bad byte ends the number with the digits before it
// kept: "102" in base 2 fails and stores 2, the value of "10". When both happen, as in
// "99999999999x", the limit is stored.
TEST(NumbersTest, SafeStrto32Base) {
  // Base 0 takes the base from the prefix, so "0x1f" is 31 and "010" is 8. Bases 1 and 37 are
  // refused and store 0.
  const IntCase<int32_t> cases[] = {
      {"max", "2147483647", 10, true, 2147483647},
      {"max + 1 overflows", "2147483648", 10, false, 2147483647},
      {"min", "-2147483648", 10, true, std::numeric_limits<int32_t>::min()},
      {"min - 1 overflows", "-2147483649", 10, false,
       std::numeric_limits<int32_t>::min()},
      {"overflow before a bad digit", "99999999999x", 10, false, 2147483647},
      {"hex with base 0", "0x1f", 0, true, 31},
      {"upper-case X", "0X1F", 0, true, 31},
      {"octal with base 0", "010", 0, true, 8},
      {"lone zero with base 0", "0", 0, true, 0},
      {"signed zero with base 0", "-0", 0, true, 0},
      {"lone 0x fails", "0x", 0, false, 0},
      {"8 is no octal digit", "08", 0, false, 0},
      {"blanks on both sides", " \t42\n ", 0, true, 42},
      {"inner blank fails with the prefix", "4 2", 0, false, 4},
      {"lone plus fails", "+", 0, false, 0},
      {"lone minus fails", "-", 10, false, 0},
      {"plus sign", "+17", 10, true, 17},
      {"negative hex", "-0x10", 16, true, -16},
      {"base 16 without prefix", "ff", 16, true, 255},
      {"base 16 lone prefix", "0x", 16, false, 0},
      {"base 36", "z", 36, true, 35},
      {"base 2 bad digit", "102", 2, false, 2},
      {"base 1 fails", "1", 1, false, 0},
      {"base 37 fails", "1", 37, false, 0},
      {"empty", "", 10, false, 0},
      {"only white space", "   ", 10, false, 0},
      {"double sign", "--5", 10, false, 0},
      {"a high byte is not white space", "\xa0" "5", 10, false, 0},
      {"leading zeros in base 10", "007", 10, true, 7},
      {"decimal point", "1.5", 10, false, 1},
  };
  for (const auto& c : cases) {
    int32_t value = -99;
    EXPECT_EQ(safe_strto32_base(c.text, &value, c.base), c.ok) << c.what;
    EXPECT_EQ(value, c.stored) << c.what;
  }
}

TEST(NumbersTest, SafeStrto64Base) {
  const IntCase<int64_t> cases[] = {
      {"2^32 fits", "4294967296", 10, true, 4294967296LL},
      {"max", "9223372036854775807", 10, true,
       std::numeric_limits<int64_t>::max()},
      {"max + 1", "9223372036854775808", 10, false,
       std::numeric_limits<int64_t>::max()},
      {"min", "-9223372036854775808", 10, true,
       std::numeric_limits<int64_t>::min()},
      {"min - 1", "-9223372036854775809", 10, false,
       std::numeric_limits<int64_t>::min()},
      {"hex", "0x7fffffffffffffff", 0, true,
       std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : cases) {
    int64_t value = -99;
    EXPECT_EQ(safe_strto64_base(c.text, &value, c.base), c.ok) << c.what;
    EXPECT_EQ(value, c.stored) << c.what;
  }
}

// These parsers refuse a minus sign, even in "-0", and store 0. ParseLeadingUInt32Value, tested
// further down, accepts "-1" and wraps it to 4294967295, so one family cannot simply replace the
// other.
TEST(NumbersTest, SafeStrtoUnsignedBase) {
  const IntCase<uint32_t> cases32[] = {
      {"minus one fails with 0", "-1", 10, false, 0},
      {"max", "4294967295", 10, true, 4294967295u},
      {"max + 1 stores all ones", "4294967296", 10, false, 4294967295u},
      {"plus sign", "+3", 10, true, 3},
      {"hex", "0xffffffff", 0, true, 4294967295u},
  };
  for (const auto& c : cases32) {
    uint32_t value = 99;
    EXPECT_EQ(safe_strtou32_base(c.text, &value, c.base), c.ok) << c.what;
    EXPECT_EQ(value, c.stored) << c.what;
  }
  const IntCase<uint64_t> cases64[] = {
      {"max", "18446744073709551615", 10, true,
       std::numeric_limits<uint64_t>::max()},
      {"max + 1", "18446744073709551616", 10, false,
       std::numeric_limits<uint64_t>::max()},
      {"minus", "-0", 10, false, 0},
  };
  for (const auto& c : cases64) {
    uint64_t value = 99;
    EXPECT_EQ(safe_strtou64_base(c.text, &value, c.base), c.ok) << c.what;
    EXPECT_EQ(value, c.stored) << c.what;
  }
  size_t size = 7;
  EXPECT_TRUE(safe_strtosize_t_base("123", &size, 10));
  EXPECT_EQ(size, 123u);
}

// One row for both floating-point parsers. The finite stored values, such as 0.25 and -2500, are
// exact in float as well as double, so EXPECT_EQ needs no tolerance.
struct DoubleCase {
  const char* what;
  std::string text;
  bool ok;
  double stored;
};

TEST(NumbersTest, SafeStrtod) {
  const double inf = std::numeric_limits<double>::infinity();
  // Out of range is no error here: "1e999" succeeds with infinity, while ParseLeadingDoubleValue
  // returns its default for the same text. Trailing text, as in "1.5x", fails but leaves the
  // number read so far.
  const DoubleCase cases[] = {
      {"trailing blanks", "1.5  ", true, 1.5},
      {"leading blanks", "  1.5", true, 1.5},
      {"trailing text", "1.5x", false, 1.5},
      {"empty", "", false, 0},
      {"only blanks", "   ", false, 0},
      {"no number", "abc", false, 0},
      {"exponent", "-2.5e3", true, -2500},
      {"hexadecimal", "0x10", true, 16},
      {"plus sign", "+0.25", true, 0.25},
      {"overflow reads as infinity", "1e999", true, inf},
      {"infinity", "-inf", true, -inf},
      {"comma is no decimal point", "1,5", false, 1},
  };
  for (const DoubleCase& c : cases) {
    double value = -99;
    EXPECT_EQ(safe_strtod(c.text, &value), c.ok) << c.what;
    EXPECT_EQ(value, c.stored) << c.what;
    float f = -99;
    EXPECT_EQ(safe_strtof(c.text, &f), c.ok) << c.what;
    EXPECT_EQ(f, static_cast<float>(c.stored)) << c.what;
    double from_piece = -99;
    EXPECT_EQ(safe_strtod(StringPiece(c.text), &from_piece), c.ok) << c.what;
  }
  double value;
  // The explicit length 8 keeps the zero byte and "junk" in the string. Built from the bare
  // literal, it would end at "1.5" and parse.
  EXPECT_FALSE(safe_strtod(std::string("1.5\0junk", 8), &value));
  EXPECT_TRUE(safe_strtod("1.5", &value));
}

// A locale whose decimal point is ',', compiled with the C library's
// localedef into a temporary directory: machines often have no such locale
// installed. Empty when it cannot be made.
class CommaLocale {
 public:
  // Each early return leaves made_ false, so name() is null and the test passes over this locale.
  // dir_ is set as soon as the directory exists, so the destructor removes it even if a later step
  // fails.
  CommaLocale() {
    char dir_template[] = "/tmp/comma_locale_XXXXXX";
    if (mkdtemp(dir_template) == nullptr) return;
    dir_ = dir_template;
    const std::string source = dir_ + "/comma.src";
    FILE* f = fopen(source.c_str(), "w");
    if (f == nullptr) return;
    static const char* const kCopied[] = {"LC_CTYPE", "LC_COLLATE",
                                          "LC_MONETARY", "LC_TIME",
                                          "LC_MESSAGES"};
    for (const char* category : kCopied) {
      fprintf(f, "%s\ncopy \"POSIX\"\nEND %s\n", category, category);
    }
    // U+002C is the comma and U+002E the full stop, so a thousand and a half would be written
    // 1.000,5.
    fprintf(f, "LC_NUMERIC\ndecimal_point \"<U002C>\"\n"
               "thousands_sep \"<U002E>\"\ngrouping 3\nEND LC_NUMERIC\n");
    fclose(f);
    const std::string command = "localedef -c -i '" + source +
                                "' -f ANSI_X3.4-1968 '" + dir_ +
                                "/xx_COMMA' >/dev/null 2>&1";
    // system returns -1 when no child process could be made. A localedef that exits with an error
    // passes this check; setlocale in the test settles whether the locale can be used.
    if (system(command.c_str()) == -1) return;
    // The C library searches LOCPATH for compiled locales, so this must come before the setlocale
    // call that asks for xx_COMMA.
    setenv("LOCPATH", dir_.c_str(), 1);
    made_ = true;
  }
  ~CommaLocale() {
    unsetenv("LOCPATH");
    if (!dir_.empty()) {
      const std::string command = "rm -rf '" + dir_ + "'";
      if (system(command.c_str()) == -1) ADD_FAILURE() << command;
    }
  }
  const char* name() const { return made_ ? "xx_COMMA" : nullptr; }

 private:
  std::string dir_;
  bool made_ = false;
};

// A locale with ',' as the decimal point must change neither parsing nor
// printing.
TEST(NumbersTest, LocaleIndependent) {
  // A null name only queries the current setting. The answer is copied because later setlocale
  // calls may overwrite the library's buffer.
  const std::string saved = setlocale(LC_NUMERIC, nullptr);
  CommaLocale comma;
  const char* const locales[] = {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8",
                                 "ru_RU.UTF-8", comma.name()};
  const char* found = nullptr;
  for (const char* name : locales) {
    // Without the null check a locale that could not be made would look found, since setlocale
    // with a null name is a query that returns the current name.
    if (name != nullptr && setlocale(LC_NUMERIC, name) != nullptr) {
      found = name;
      break;
    }
  }
  if (found == nullptr) GTEST_SKIP() << "no locale with a decimal comma";
  // The locale really reads a comma as the decimal point.
  ASSERT_EQ(strtod("1,5", nullptr), 1.5) << found;
  double value = 0;
  EXPECT_TRUE(safe_strtod("1.5", &value));
  EXPECT_EQ(value, 1.5);
  // strtod has just accepted this text in the same locale, so the failure shows that safe_strtod
  // does not follow the locale.
  EXPECT_FALSE(safe_strtod("1,5", &value));
  float f = 0;
  EXPECT_TRUE(safe_strtof("0.75", &f));
  EXPECT_EQ(f, 0.75f);
  EXPECT_EQ(ParseLeadingDoubleValue("2.25 rest", 0), 2.25);
  char buf[kFastToBufferSize];
  EXPECT_STREQ(DoubleToBuffer(0.5, buf), "0.5");
  EXPECT_STREQ(FloatToBuffer(0.25f, buf), "0.25");
  EXPECT_STREQ(FloatToBuffer(0.1f, buf), "0.1");
  setlocale(LC_NUMERIC, saved.c_str());
}

// These parsers read the number at the start of the text and ignore what follows it. The second
// argument, 7 here, comes back when there is no number.
TEST(NumbersTest, ParseLeadingValues) {
  EXPECT_EQ(ParseLeadingInt32Value("  -12abc", 7), -12);
  EXPECT_EQ(ParseLeadingInt32Value("0x1f", 7), 31);
  EXPECT_EQ(ParseLeadingInt32Value("010", 7), 8);
  EXPECT_EQ(ParseLeadingInt32Value("abc", 7), 7);
  EXPECT_EQ(ParseLeadingInt32Value("", 7), 7);
  EXPECT_EQ(ParseLeadingInt32Value("99999999999", 7), 2147483647);
  EXPECT_EQ(ParseLeadingInt32Value("-99999999999", 7),
            std::numeric_limits<int32_t>::min());
  // The Dec forms read base 10 whatever the prefix: "010" is 10 here but 8 above, and "0x10" below
  // gives 0 because reading stops at the x.
  EXPECT_EQ(ParseLeadingDec32Value("010", 7), 10);
  // The minus sign wraps modulo 2^32, whereas a blank between sign and digits, as in "- 1", means
  // that there is no number.
  EXPECT_EQ(ParseLeadingUInt32Value("-1", 7), 4294967295u);
  EXPECT_EQ(ParseLeadingUInt32Value("99999999999", 7), 4294967295u);
  EXPECT_EQ(ParseLeadingUInt32Value("- 1", 7), 7u);
  EXPECT_EQ(ParseLeadingUDec32Value("42x", 7), 42u);
  EXPECT_EQ(ParseLeadingInt64Value("-0x10", 7), -16);
  EXPECT_EQ(ParseLeadingUInt64Value("18446744073709551615", 7),
            std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(ParseLeadingDec64Value("0x10", 7), 0);
  EXPECT_EQ(ParseLeadingUDec64Value("12", 7), 12u);
  EXPECT_EQ(ParseLeadingHex64Value("ff", 7), 255u);
  EXPECT_EQ(ParseLeadingDoubleValue("1.5e2x", 7), 150);
  EXPECT_EQ(ParseLeadingDoubleValue("x", 7), 7);
  EXPECT_EQ(ParseLeadingDoubleValue("1e999", 7), 7);  // Out of range.
}

// Rows for recognised words have a default opposite to the result, and the others expect their
// default, so the two outcomes cannot be confused. The word must match as a whole: "true," is
// true, but "falsey" leaves the default, and so does a lone "t".
TEST(NumbersTest, ParseLeadingBoolValue) {
  const struct {
    const char* text;
    bool deflt;
    bool expected;
  } cases[] = {
      {"  Yes please", false, true}, {"falsey", true, true},
      {"falsey", false, false},      {"t", false, false},
      {"t", true, true},             {"0", true, false},
      {"n", true, false},            {"1", false, true},
      {"Y", false, true},            {"NO", true, false},
      {"true,", false, true},        {"false", true, false},
      {"", true, true},              {"maybe", false, false},
      {"2", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseLeadingBoolValue(c.text, c.deflt), c.expected) << c.text;
  }
}

// Unlike ParseLeadingBoolValue, this accepts "T" and wants the whole text to match. A failing call
// leaves the output alone, which the last check shows.
TEST(NumbersTest, SafeStrtob) {
  const char* const trues[] = {"true", "T", "Yes", "y", "1"};
  const char* const falses[] = {"FALSE", "f", "no", "N", "0"};
  for (const char* text : trues) {
    bool value = false;
    EXPECT_TRUE(safe_strtob(text, &value)) << text;
    EXPECT_TRUE(value) << text;
  }
  for (const char* text : falses) {
    bool value = true;
    EXPECT_TRUE(safe_strtob(text, &value)) << text;
    EXPECT_FALSE(value) << text;
  }
  bool value = true;
  EXPECT_FALSE(safe_strtob("yess", &value));
  EXPECT_FALSE(safe_strtob("", &value));
  EXPECT_TRUE(value);
}

// The Left writers return a pointer to the terminating zero byte, so a caller can go on appending
// there. The table's values fit int32_t, which lets one table serve both widths.
TEST(NumbersTest, IntegerWriters) {
  char buf[kFastToBufferSize];
  const struct {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {1000000000, "1000000000"},
      {std::numeric_limits<int32_t>::min(), "-2147483648"},
      {std::numeric_limits<int32_t>::max(), "2147483647"},
  };
  for (const auto& c : cases) {
    char* end = FastInt32ToBufferLeft(static_cast<int32_t>(c.value), buf);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(end, buf + strlen(c.text));
    end = FastInt64ToBufferLeft(c.value, buf);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(*end, '\0');
  }
  FastUInt32ToBufferLeft(4294967295u, buf);
  EXPECT_STREQ(buf, "4294967295");
  FastUInt64ToBufferLeft(1000000005u, buf);
  EXPECT_STREQ(buf, "1000000005");
  FastUInt64ToBufferLeft(std::numeric_limits<uint64_t>::max(), buf);
  EXPECT_STREQ(buf, "18446744073709551615");
  // The magnitude of the minimum is one more than int64_t can hold, so negating the signed value
  // would overflow.
  FastInt64ToBufferLeft(std::numeric_limits<int64_t>::min(), buf);
  EXPECT_STREQ(buf, "-9223372036854775808");
  EXPECT_STREQ(FastHex64ToBuffer(0xabc, buf), "0000000000000abc");
  EXPECT_STREQ(FastHex32ToBuffer(0xdeadbeef, buf), "deadbeef");
}

// The short form is used when it reads back as the same value: 0.1 stays "0.1", while a third
// needs 17 digits as a double and 8 as a float.
TEST(NumbersTest, FloatingPointWriters) {
  char buf[kFastToBufferSize];
  const struct {
    double value;
    const char* text;
  } doubles[] = {
      {0.1, "0.1"},
      {1.0 / 3, "0.33333333333333331"},  // 15 digits do not read back.
      {1e100, "1e+100"},
      {-2.5, "-2.5"},
      {0, "0"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : doubles) {
    EXPECT_STREQ(DoubleToBuffer(c.value, buf), c.text) << c.text;
    EXPECT_EQ(SimpleDtoa(c.value), c.text);
  }
  const struct {
    float value;
    const char* text;
  } floats[] = {
      {0.1f, "0.1"},
      {1.0f / 3, "0.33333334"},  // 6 digits do not read back.
      {16777216.0f, "16777216"},
      {1e-10f, "1e-10"},
      {std::numeric_limits<float>::infinity(), "inf"},
  };
  for (const auto& c : floats) {
    EXPECT_STREQ(FloatToBuffer(c.value, buf), c.text) << c.text;
    EXPECT_EQ(SimpleFtoa(c.value), c.text);
  }
  EXPECT_EQ(SimpleBtoa(true), "true");
  EXPECT_EQ(SimpleBtoa(false), "false");
}

// Every double written reads back as the same double.
TEST(NumbersTest, DoubleToBufferRoundTrips) {
  char buf[kFastToBufferSize];
  double x = 1.0;
  for (int i = 0; i < 2000; ++i) {
    // The factor takes x from 1 to about 10^273 in 2000 steps, and nextafter shifts the last bit,
    // so the loop meets many magnitudes with busy low digits.
    x = std::nextafter(x * 1.37, 1e300);
    DoubleToBuffer(x, buf);
    double back = 0;
    ASSERT_TRUE(safe_strtod(buf, &back)) << buf;
    EXPECT_EQ(back, x) << buf;
    if (x > 1e290) x = 1e-300;
  }
}

// uint128 is written {high, low}. The 17-digit input carries its leading 1 into the high half, and
// 33 digits are refused because 32 fill 128 bits. The failing calls reset value to zero.
TEST(NumbersTest, HexAndBase36) {
  uint128 value;
  EXPECT_TRUE(HexStringToUint128("ff", &value));
  EXPECT_EQ(value, (uint128{0, 255}));
  EXPECT_TRUE(HexStringToUint128("1" "0000000000000002", &value));
  EXPECT_EQ(value, (uint128{1, 2}));
  EXPECT_FALSE(HexStringToUint128("", &value));
  EXPECT_FALSE(HexStringToUint128("0x1", &value));
  EXPECT_EQ(value, (uint128{0, 0}));
  EXPECT_FALSE(HexStringToUint128(std::string(33, 'f'), &value));
  EXPECT_EQ(Uint128ToHexString(uint128{1, 2}),
            "00000000000000010000000000000002");
  EXPECT_EQ(FpToString(0x1234), "0000000000001234");
  EXPECT_TRUE(HexDigitsPrefix("09afAF", 6));
  EXPECT_FALSE(HexDigitsPrefix("09g", 3));
  char buf[8];
  // The result is the number of digits without the terminator. 36 * 36 is "100" in base 36 and
  // needs 4 bytes in all, so a size of 3 gives 0.
  EXPECT_EQ(u64tostr_base36(35, sizeof(buf), buf), 1u);
  EXPECT_STREQ(buf, "z");
  EXPECT_EQ(u64tostr_base36(36 * 36, sizeof(buf), buf), 3u);
  EXPECT_STREQ(buf, "100");
  EXPECT_EQ(u64tostr_base36(0, sizeof(buf), buf), 1u);
  EXPECT_STREQ(buf, "0");
  EXPECT_EQ(u64tostr_base36(36 * 36, 3, buf), 0u);  // No room for the zero.
}

TEST(NumbersTest, KmgtAndDigitOrder) {
  EXPECT_EQ(atoi_kmgt("12"), 12u);
  EXPECT_EQ(atoi_kmgt("2k"), 2048u);
  EXPECT_EQ(atoi_kmgt("3M"), 3u << 20);
  EXPECT_EQ(atoi_kmgt("1T"), uint64_t{1} << 40);
  EXPECT_EQ(ItoaKMGT(1500), "1500");
  EXPECT_EQ(ItoaKMGT(2048), "2K");
  // 3077 prints as "3K" with the remainder dropped, so this text does not read back as the same
  // number.
  EXPECT_EQ(ItoaKMGT(3 * 1024 + 5), "3K");
  EXPECT_EQ(ItoaKMGT(-(int64_t{5} << 30)), "-5G");
  EXPECT_TRUE(AutoDigitLessThan("a2", 2, "a10", 3));
  EXPECT_FALSE(AutoDigitLessThan("a10", 3, "a2", 2));
  // 01 and 1 have the same value and compare equal here; the strict form breaks the tie and puts
  // the leading zero first.
  EXPECT_EQ(AutoDigitStrCmp("a01", 3, "a1", 2, false), 0);
  EXPECT_TRUE(StrictAutoDigitLessThan("a01", 3, "a1", 2));
  EXPECT_TRUE(AutoDigitLessThan("ab", 2, "abc", 3));
  EXPECT_TRUE(AutoDigitLessThan("x9y", 3, "x9z", 3));
  std::string s = "000";
  ConsumeStrayLeadingZeroes(&s);
  EXPECT_EQ(s, "0");
  s = "007";
  ConsumeStrayLeadingZeroes(&s);
  EXPECT_EQ(s, "7");
  s = "0";
  ConsumeStrayLeadingZeroes(&s);
  EXPECT_EQ(s, "0");
}

// EXPECT_EXIT runs the statement in a child process and matches the pattern against its stderr, so
// a fatal call does not end the test program.
TEST(NumbersDeathTest, ProgrammingErrorsAreFatal) {
  EXPECT_EXIT(atoi_kmgt("5X"), testing::ExitedWithCode(1), "Invalid mnemonic: ");
  EXPECT_EXIT(safe_strtob("true", nullptr), testing::ExitedWithCode(1),
              "FATAL: Check failed: value != NULLNULL output boolean given.");
  char buf[4];
  EXPECT_EXIT(u64tostr_base36(1, 0, buf), testing::ExitedWithCode(1),
              "FATAL: Check failed: buf_size>0\n");
  EXPECT_EXIT(u64tostr_base36(1, 4, nullptr), testing::ExitedWithCode(1),
              "FATAL: Check failed: buffer\n");
}

// A missing bound or a "?" becomes an infinity, and a lone number serves as both bounds. "<3" sets
// open, while ">=4" does not. For failing rows only the return value is compared.
TEST(NumbersTest, ParseDoubleRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const DoubleRangeOptions options;
  const struct {
    const char* text;
    bool ok;
    double from;
    double to;
    bool open;
  } cases[] = {
      {"1-5", true, 1, 5, false},   {" $2.5 - $7 ", true, 2.5, 7, false},
      {"<3", true, -inf, 3, true},  {">=4", true, 4, inf, false},
      {"?-9", true, -inf, 9, false}, {"2-?", true, 2, inf, false},
      {"6", true, 6, 6, false},     {"x", false, 0, 0, false},
      {"1-5 junk", false, 1, 5, false},
  };
  for (const auto& c : cases) {
    double from = 0;
    double to = 0;
    bool open = false;
    const char* end = nullptr;
    EXPECT_EQ(ParseDoubleRange(c.text, static_cast<int>(strlen(c.text)), &end,
                               &from, &to, &open, options),
              c.ok)
        << c.text;
    if (c.ok) {
      EXPECT_EQ(from, c.from) << c.text;
      EXPECT_EQ(to, c.to) << c.text;
      EXPECT_EQ(open, c.open) << c.text;
    }
  }
}

}  // namespace
