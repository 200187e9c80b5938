/*
 * Pins down how number text is recognised, parsed, normalised and rewritten into other written
 * forms. Larger checks run as tables of input and expected result, and a mismatch prints the input
 * or a label. Parsers answer with a bool plus an output argument, while normalisation fills
 * strings that a failure has to leave empty. The form converters fill one vector of values and
 * descriptions that several checks share, so those checks look at the last entry or clear the
 * vector before counting. Boundary inputs sit on both sides of the 16, 32 and 64 bit limits.
 */
#include "japanese_segmenter/number/number_util.h"

#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace ruzen {
namespace {

TEST(NumberUtilTest, IsArabicNumber) {
  // ASCII and full-width digits count alike and may be mixed in one text, but kanji digits, a
  // decimal point and the empty text do not pass. The last two rows end in a lone UTF-8 lead byte:
  // valid digits before an incomplete character must not be enough.
  struct Case {
    std::string text;
    bool arabic;
  } cases[] = {
      {"", false},        {"12", true},       {"１２", true},  {"1２", true}, {"1a", false},
      {"一", false},      {"1.5", false},     {"０", true},    {"1\xEF", false},
      {"\xEF\xBC\x90\xEF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberUtil::IsArabicNumber(c.text), c.arabic) << c.text;
  // The two predicates differ on purpose-built edges: the empty text passes here but fails
  // IsArabicNumber, and a full-width digit fails here but passes there. A caller that needs at
  // least one digit has to test for emptiness itself.
  EXPECT_TRUE(NumberUtil::IsDecimalInteger(""));
  EXPECT_TRUE(NumberUtil::IsDecimalInteger("0123"));
  EXPECT_FALSE(NumberUtil::IsDecimalInteger("１"));
}

TEST(NumberUtilTest, SafeParsing) {
  // One text is parsed at two widths, so a row can succeed in one and fail in the other: 65536
  // fits int32_t but is one past uint16_t, and -7 has no unsigned value. Surrounding spaces are
  // accepted, trailing letters are not, and spaces alone are no number.
  struct Case {
    const char* text;
    bool ok32;
    int32_t value32;
    bool ok_u16;
    uint16_t value_u16;
  } cases[] = {
      {"42", true, 42, true, 42},
      {"  -7 ", true, -7, false, 0},
      {"65535", true, 65535, true, 65535},
      {"65536", true, 65536, false, 0},
      {"2147483648", false, 0, false, 0},
      {"12x", false, 0, false, 0},
      {"", false, 0, false, 0},
      {" ", false, 0, false, 0},
  };
  for (const Case& c : cases) {
    int32_t v32 = 0;
    EXPECT_EQ(NumberUtil::SafeStrToInt32(c.text, &v32), c.ok32) << c.text;
    // The value is compared after a success only, so what a failed parse leaves in the output is
    // not pinned.
    if (c.ok32) {
      EXPECT_EQ(v32, c.value32);
    }
    uint16_t vu16 = 0;
    EXPECT_EQ(NumberUtil::SafeStrToUInt16(c.text, &vu16), c.ok_u16) << c.text;
    if (c.ok_u16) {
      EXPECT_EQ(vu16, c.value_u16);
    }
  }
  uint64_t u64 = 0;
  // 2^64 - 1 still parses and the next integer does not. The 65-digit text goes far past the range
  // and must be refused as well.
  EXPECT_TRUE(NumberUtil::SafeStrToUInt64("18446744073709551615", &u64));
  EXPECT_EQ(u64, UINT64_MAX);
  EXPECT_FALSE(NumberUtil::SafeStrToUInt64("18446744073709551616", &u64));
  EXPECT_FALSE(NumberUtil::SafeStrToUInt64(std::string(65, '1'), &u64));
  int16_t i16 = 0;
  // int16_t ends at 32767, so 40000 has to fail rather than wrap to a negative value.
  EXPECT_FALSE(NumberUtil::SafeStrToInt16("40000", &i16));
  uint32_t u32 = 0;
  // The hexadecimal and octal parsers take bare digits without a prefix: ff is 15 * 16 + 15 = 255
  // and 17 is 1 * 8 + 7 = 15.
  EXPECT_TRUE(NumberUtil::SafeHexStrToUInt32("ff", &u32));
  EXPECT_EQ(u32, 255u);
  EXPECT_TRUE(NumberUtil::SafeOctStrToUInt32("17", &u32));
  EXPECT_EQ(u32, 15u);
  double d = 0;
  EXPECT_TRUE(NumberUtil::SafeStrToDouble(" 1.5 ", &d));
  EXPECT_EQ(d, 1.5);
  // The text is well formed, but 1e999 is beyond the range of a double, so overflow counts as
  // failure instead of giving infinity.
  EXPECT_FALSE(NumberUtil::SafeStrToDouble("1e999", &d));
  // Unlike the Safe parsers, SimpleAtoi stops at the first non-digit and keeps what it has read:
  // 12ab gives 12.
  EXPECT_EQ(NumberUtil::SimpleAtoi("12ab"), 12);
  EXPECT_EQ(NumberUtil::SimpleItoa(static_cast<int64_t>(-5)), "-5");
  EXPECT_EQ(NumberUtil::SimpleItoa(UINT64_MAX), "18446744073709551615");
}

// Numbers in kanji and digits, their units, leading zeros, suffixes and
// the limits of 64 bits.
TEST(NumberUtilTest, NormalizeNumbers) {
  const char kLargest[] = "18446744073709551615";  // 2^64 - 1
  const char kLargestDigits[] = "一八四四六七四四〇七三七〇九五五一六一五";
  // The groups of four are 1844, 6744, 0737, 0955 and 1615, which join to 18446744073709551615.
  // The text below differs in its last digit alone, so it overflows when the final group is added,
  // not at a large unit.
  const char kLargestKanji[] = "千八百四十四京六千七百四十四兆七百三十七億九百五十五万千六百十五";
  const char kPastLargestKanji[] = "千八百四十四京六千七百四十四兆七百三十七億九百五十五万千六百十六";
  const struct {
    const char* what;
    const char* input;
    // With trim, 007 becomes 7 and 000 shrinks to a single zero; without it both outputs keep the
    // zeros.
    bool trim;
    // Expected result of NormalizeNumbers, which needs the whole input to be a number. Rows with
    // false here and a suffix below are numbers followed by something else.
    bool ok;
    // Kanji output keeps the units the input was written with, whereas the Arabic output is the
    // computed value: 12345万 gives 一二三四五万 and 123450000. In 一万12345 the group after 万 must stay
    // below ten thousand, so 1234 is taken, giving 11234, and the final 5 becomes the suffix.
    const char* kanji;
    const char* arabic;
    const char* suffix;  // with NormalizeNumbersWithSuffix; null: it fails too
  } kCases[] = {
      {"ASCII digits", "2023", true, true, "二〇二三", "2023", ""},
      {"full-width digits", "４５", true, true, "四五", "45", ""},
      {"kanji digits", "二〇二三", true, true, "二〇二三", "2023", ""},
      {"units below ten thousand", "千二百三十四", true, true, "千二百三十四", "1234", ""},
      {"a unit without a digit", "十", true, true, "十", "10", ""},
      {"the ones after a unit", "二十三", true, true, "二十三", "23", ""},
      {"a zero after a unit", "千〇五", true, true, "千〇五", "1005", ""},
      {"digits and units mixed", "1万2千", true, true, "一万二千", "12000", ""},
      {"a run of digits before a large unit", "12345万", true, true, "一二三四五万",
       "123450000", ""},
      {"every large unit", "一京二兆三億四万五", true, true, "一京二兆三億四万五",
       "10002000300040005", ""},
      {"old forms", "壱萬弐阡参拾", true, true, "一万二千三十", "12030", ""},
      {"leading zeros trimmed", "007", true, true, "七", "7", ""},
      {"leading zeros kept", "007", false, true, "〇〇七", "007", ""},
      {"zeros trimmed to one", "000", true, true, "〇", "0", ""},
      {"zeros kept", "〇〇〇", false, true, "〇〇〇", "000", ""},
      {"a suffix", "三百円", true, false, "三百", "300", "円"},
      {"a counter after digits", "12個", true, false, "一二", "12", "個"},
      {"the largest value", "18446744073709551615", true, true, kLargestDigits, kLargest, ""},
      {"the largest value with units", kLargestKanji, true, true, kLargestKanji, kLargest, ""},
      {"one past 64 bits", "18446744073709551616", true, false, "", "", nullptr},
      {"a large unit past 64 bits", "二千京", true, false, "", "", nullptr},
      {"a sum past 64 bits", kPastLargestKanji, true, false, "", "", nullptr},
      {"units that do not descend", "百千", true, false, "百", "100", "千"},
      {"large units that do not descend", "一万一億", true, false, "一万一", "10001", "億"},
      {"ones that reach the unit", "二十三四", true, false, "二十三", "23", "四"},
      {"a group that reaches the large unit", "一万12345", true, false, "一万一二三四",
       "11234", "5"},
      {"two digits before a small unit", "12百", true, false, "一二", "12", "百"},
      {"a zero before a unit", "〇百", true, false, "〇", "0", "百"},
      {"no number", "円", true, false, "", "", nullptr},
      {"the empty text", "", true, false, "", "", nullptr},
      {"a malformed byte", "1\xFF", true, false, "一", "1", "\xFF"},
  };
  for (const auto& c : kCases) {
    // The outputs start out non-empty so that a failing call which forgets to clear them is
    // noticed.
    std::string kanji = "x", arabic = "x", suffix = "x";
    EXPECT_EQ(NumberUtil::NormalizeNumbers(c.input, c.trim, &kanji, &arabic), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(kanji, c.kanji) << c.what;
      EXPECT_EQ(arabic, c.arabic) << c.what;
    } else {
      EXPECT_EQ(kanji + arabic, "") << c.what;
    }
    // This call reuses kanji and arabic from the one above, so any earlier contents must be
    // replaced and not appended to.
    const bool with_suffix =
        NumberUtil::NormalizeNumbersWithSuffix(c.input, c.trim, &kanji, &arabic, &suffix);
    EXPECT_EQ(with_suffix, c.suffix != nullptr) << c.what;
    if (c.suffix != nullptr) {
      EXPECT_EQ(kanji, c.kanji) << c.what;
      EXPECT_EQ(arabic, c.arabic) << c.what;
      EXPECT_EQ(suffix, c.suffix) << c.what;
    } else {
      EXPECT_EQ(kanji + arabic + suffix, "") << c.what;
    }
  }
}

TEST(NumberUtilTest, OtherForms) {
  std::string arabic;
  NumberUtil::KanjiNumberToArabicNumber("三〇五", &arabic);
  EXPECT_EQ(arabic, "305");
  std::vector<NumberUtil::NumberString> forms;
  ASSERT_TRUE(NumberUtil::ArabicToSeparatedArabic("1234567.25", &forms));
  EXPECT_EQ(forms.back().value, "1,234,567.25");
  EXPECT_FALSE(NumberUtil::ArabicToSeparatedArabic("0123", &forms));
  EXPECT_FALSE(NumberUtil::ArabicToSeparatedArabic("12a", &forms));
  EXPECT_FALSE(NumberUtil::ArabicToSeparatedArabic("1.2.3", &forms));
  // The vector has not been cleared since the separator checks, so the last entry is the one to
  // read.
  ASSERT_TRUE(NumberUtil::ArabicToWideArabic("42", &forms));
  EXPECT_EQ(forms.back().value, "４２");
  // Emptied so that the count of three covers this call alone.
  forms.clear();
  ASSERT_TRUE(NumberUtil::ArabicToOtherRadixes("10", &forms));
  ASSERT_EQ(forms.size(), 3u);
  // Ten is a in base 16, 1 * 8 + 2 in base 8 and 8 + 2 in base 2, in that order.
  EXPECT_EQ(forms[0].value, "0xa");
  EXPECT_EQ(forms[0].description, "16進数");
  EXPECT_EQ(forms[1].value, "012");
  EXPECT_EQ(forms[2].value, "0b1010");
  // Twenty nines exceed 2^64 - 1, so the conversion must refuse the text instead of showing a
  // wrapped value.
  EXPECT_FALSE(NumberUtil::ArabicToOtherRadixes("99999999999999999999", &forms));
}

TEST(NumberUtilTest, KanjiAndSpecialForms) {
  // The digit form copies the text position by position, leading zeros included, while the two
  // unit forms are built from the value: 007 gives 〇〇七 but 七. Groups of zeros vanish with their
  // unit, as in 100010001. The old form writes the one before ten, 壱拾, where the plain form has
  // just 十.
  struct Case {
    const char* arabic;
    const char* digits;
    const char* kanji;
    const char* old;
  } cases[] = {
      {"0", "〇", "〇", "零"},
      {"10", "一〇", "十", "壱拾"},
      {"1234", "一二三四", "千二百三十四", "壱阡弐百参拾四"},
      {"10000", "一〇〇〇〇", "一万", "壱萬"},
      {"100010001", "一〇〇〇一〇〇〇一", "一億一万一", "壱億壱萬壱"},
      {"007", "〇〇七", "七", "七"},
  };
  for (const Case& c : cases) {
    std::vector<NumberUtil::NumberString> forms;
    ASSERT_TRUE(NumberUtil::ArabicToKanji(c.arabic, &forms)) << c.arabic;
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[0].value, c.digits);
    EXPECT_EQ(forms[1].value, c.kanji);
    EXPECT_EQ(forms[2].value, c.old);
    EXPECT_EQ(forms[2].description, "大字");
  }
  std::vector<NumberUtil::NumberString> forms;
  EXPECT_FALSE(NumberUtil::ArabicToKanji("12a", &forms));
  // Twenty-one digits are too many for the kanji forms, even though the text is all digits.
  EXPECT_FALSE(NumberUtil::ArabicToKanji(std::string(21, '1'), &forms));
  // A googol has 101 digits, far beyond 64 bits, so this form has to be found from the text and
  // not from a parsed integer.
  ASSERT_TRUE(NumberUtil::ArabicToOtherForms("1" + std::string(100, '0'), &forms));
  EXPECT_EQ(forms.back().value, "Googol");
  forms.clear();
  ASSERT_TRUE(NumberUtil::ArabicToOtherForms("14", &forms));
  ASSERT_EQ(forms.size(), 3u);
  EXPECT_EQ(forms[0].value, "XIV");
  EXPECT_EQ(forms[1].value, "xiv");
  EXPECT_EQ(forms[2].value, "⑭");
  forms.clear();
  ASSERT_TRUE(NumberUtil::ArabicToOtherForms("1999", &forms));
  // The subtractive pairs are used throughout: 1000 + 900 + 90 + 9 is M, CM, XC, IX. Zero and 4000
  // lie outside the range that gets a special form here.
  EXPECT_EQ(forms[0].value, "MCMXCIX");
  EXPECT_FALSE(NumberUtil::ArabicToOtherForms("4000", &forms));
  EXPECT_FALSE(NumberUtil::ArabicToOtherForms("0", &forms));
}

}  // namespace
}  // namespace ruzen
