// Number helpers of the tokenizer library: digit tests, safe parsing,
// decimal formatting and a few other written forms of Arabic numbers.
#ifndef JAPANESE_SEGMENTER_NUMBER_NUMBER_UTIL_H_
#define JAPANESE_SEGMENTER_NUMBER_NUMBER_UTIL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "japanese_segmenter/text/string_piece.h"

namespace ruzen {

class NumberUtil {
 public:
  // One candidate written form of a number.
  struct NumberString {
    enum Style {
      DEFAULT_STYLE = 0,
      NUMBER_SEPARATED_ARABIC_HALFWIDTH = 1,
      NUMBER_ARABIC_AND_KANJI_FULLWIDTH = 2,
      NUMBER_HEX = 3,
      NUMBER_OCT = 4,
      NUMBER_BIN = 5,
      NUMBER_KANJI = 6,
      NUMBER_OLD_KANJI = 7,
      NUMBER_ROMAN_CAPITAL = 8,
      NUMBER_ROMAN_SMALL = 9,
      NUMBER_CIRCLED = 10,
      NUMBER_KANJI_ARABIC = 11,
    };
    NumberString(const std::string& value, const std::string& description, Style style)
        : value(value), description(description), style(style) {}
    std::string value;
    std::string description;
    Style style;
  };

  // Not empty, and every character an ASCII (U+0030..U+0039) or full-width
  // (U+FF10..U+FF19) digit.
  static bool IsArabicNumber(StringPiece input_string);
  // Every byte an ASCII digit (true for the empty text).
  static bool IsDecimalInteger(StringPiece str);

  // The leading decimal integer (0 when there is none).
  static int SimpleAtoi(StringPiece str);
  // Leading white space is allowed, trailing white space too; anything else
  // after the digits, no digits, or a value out of the type's range gives
  // false. The unsigned forms refuse a leading "-" and texts longer than 64
  // bytes.
  static bool SafeStrToInt16(StringPiece str, int16_t* value);
  static bool SafeStrToInt32(StringPiece str, int32_t* value);
  static bool SafeStrToInt64(StringPiece str, int64_t* value);
  static bool SafeStrToUInt16(StringPiece str, uint16_t* value);
  static bool SafeStrToUInt32(StringPiece str, uint32_t* value);
  static bool SafeStrToUInt64(StringPiece str, uint64_t* value);
  static bool SafeHexStrToUInt32(StringPiece str, uint32_t* value);
  static bool SafeOctStrToUInt32(StringPiece str, uint32_t* value);
  static bool SafeStrToDouble(StringPiece str, double* value);
  static bool SafeStrToFloat(StringPiece str, float* value);

  static std::string SimpleItoa(int32_t number);
  static std::string SimpleItoa(uint32_t number);
  static std::string SimpleItoa(int64_t number);
  static std::string SimpleItoa(uint64_t number);

  // Kanji digits to Arabic digits, character by character.
  static void KanjiNumberToArabicNumber(StringPiece input, std::string* output);

  // A number written with digits (ASCII, full-width, kanji 〇一二三四五六七八九
  // and the old forms 壱弐参), units below ten thousand (十 or 拾, 百, 千 or
  // 阡) and large units (万 or 萬, 億, 兆, 京), as its Arabic digits
  // ("%llu") and its normalised kanji text (every digit a kanji digit,
  // every unit its common form). Each unit takes the digit before it (1
  // when none); the units of a group descend, as do the large units, and
  // what follows a unit stays below it ("二十三" but not "二十三四" or
  // "一万12345"); a digit run stands before a large unit or ends the
  // number, one digit before a unit below ten thousand. Every group's value
  // is checked against 64-bit overflow. With `trim_leading_zeros` the
  // leading zeros of a run of digits are dropped from both outputs ("007":
  // 7 and 七; all zeros leave one), else kept ("007" and 〇〇七). False,
  // with the outputs cleared, for an empty text, a character that is none
  // of these, a misplaced unit or an overflow.
  static bool NormalizeNumbers(StringPiece input, bool trim_leading_zeros,
                               std::string* kanji_output, std::string* arabic_output);
  // The same for the longest start of `input` that is a number; the rest
  // (which may be empty) goes to `suffix`. False when the text does not
  // begin with a number.
  static bool NormalizeNumbersWithSuffix(StringPiece input, bool trim_leading_zeros,
                                         std::string* kanji_output, std::string* arabic_output,
                                         std::string* suffix);

  // Digits with at most one "." as the comma-separated form; a leading "0"
  // or any other character gives false.
  static bool ArabicToSeparatedArabic(StringPiece input, std::vector<NumberString>* output);
  // Full-width digits of a decimal integer.
  static bool ArabicToWideArabic(StringPiece input, std::vector<NumberString>* output);
  // Kanji forms of a decimal integer of at most 20 digits: digit by digit
  // (一二三), with units (千二百三十四, groups of 万, 億, 兆, 京), and the
  // old-style form described as "大字" (壱, 弐, 参, 拾, ...).
  static bool ArabicToKanji(StringPiece input, std::vector<NumberString>* output);
  // Special forms: "Googol" for 1 followed by 100 zeros; for values that fit
  // in 64 bits, Roman numerals (1 .. 3999) and circled digits (1 .. 20).
  static bool ArabicToOtherForms(StringPiece input, std::vector<NumberString>* output);
  // Hexadecimal ("0x%llx"), octal ("0%llo") and binary forms of a decimal
  // integer that fits in 64 bits.
  static bool ArabicToOtherRadixes(StringPiece input, std::vector<NumberString>* output);
};

}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_NUMBER_NUMBER_UTIL_H_
