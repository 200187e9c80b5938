/*
 * Runs the Util text functions, and some of their tts::util counterparts, on fixed inputs and
 * compares the results with written-out expectations. Most tests walk a local table of cases or a
 * range of code points, and the conversion tests often turn a result back to see that nothing was
 * lost. Utf8 turns code points into the strings these loops feed in, so the kana, width and class
 * tests lean on the encoder that the Utf8Test group checks. One test takes its expected values
 * from iconv, and is skipped when the converters are absent. The random test reseeds a stream
 * shared by the whole process.
 */
#include "japanese_segmenter/text/util.h"

#include <iconv.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "japanese_segmenter/text/tts_util.h"

namespace ruzen {
namespace {

// Goes through the appending encoder, so it takes values beyond U+10FFFF too, and Utf8(0) is the
// empty string, not a zero byte.
std::string Utf8(char32 c) {
  std::string s;
  Util::UCS4ToUTF8Append(c, &s);
  return s;
}

TEST(Utf8Test, SplitFirstChar32DecodesEveryFormAndRejectsMalformedInput) {
  // The bytes are a std::string because the "nul" case has to carry a real zero byte; a plain
  // literal would end there and become the empty case. As an example of the decoding, E3 81 8B
  // carries the bits 3, 01 and 0B: 0x3000 + 0x40 + 0x0B = 0x304B.
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    char32 code;
    size_t rest;
  } cases[] = {
      {"ascii", "a", true, 'a', 0},
      {"nul", std::string(1, '\0'), true, 0, 0},
      {"two bytes", "\xC3\xA9x", true, 0xE9, 1},
      {"three bytes", "\xE3\x81\x8B", true, 0x304B, 0},
      {"four bytes", "\xF0\xA0\x80\x80", true, 0x20000, 0},
      {"five bytes", "\xF8\x88\x80\x80\x80", true, 0x200000, 0},
      {"six bytes", "\xFC\x84\x80\x80\x80\x80", true, 0x4000000, 0},
      {"largest six", "\xFD\xBF\xBF\xBF\xBF\xBF", true, 0x7FFFFFFF, 0},
      {"empty", "", false, 0, 0},
      {"overlong nul", "\xC0\x80", false, 0, 0},
      {"overlong three", "\xE0\x80\x80", false, 0, 0},
      {"overlong four", "\xF0\x80\x80\x80", false, 0, 0},
      {"overlong five", "\xF8\x80\x80\x80\x80", false, 0, 0},
      {"overlong six", "\xFC\x80\x80\x80\x80\x80", false, 0, 0},
      {"lone continuation", "\x80", false, 0, 0},
      {"lead FE", "\xFE\x80", false, 0, 0},
      {"lead FF", "\xFF", false, 0, 0},
      {"cut short", "\xE3\x81", false, 0, 0},
      {"bad continuation", "\xE3\x41\x8B", false, 0, 0},
  };
  for (const Case& c : cases) {
    // No case expects 12345, so a call that returns true without storing a character fails the
    // comparison below.
    char32 code = 12345;
    StringPiece rest;
    EXPECT_EQ(Util::SplitFirstChar32(c.bytes, &code, &rest), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(code, c.code) << c.name;
      EXPECT_EQ(rest.size(), c.rest) << c.name;
    }
    // Starts at a value other than 0 so that the malformed cases prove the length was written, not
    // merely left alone.
    size_t mblen = 99;
    const char32 ucs4 = Util::UTF8ToUCS4(c.bytes.data(), c.bytes.data() + c.bytes.size(), &mblen);
    // A decoded U+0000 and a malformed text both return 0 here; the length is what tells a caller
    // which of the two it got.
    EXPECT_EQ(ucs4, c.ok ? c.code : 0) << c.name;
    if (!c.ok) {
      EXPECT_EQ(mblen, 0u) << c.name;
    }
  }
}

// The character must end exactly where the text ends. In "a\x81\x8B" the two continuation bytes
// have no lead byte of their own, and the "a" before them is already complete, so the split fails
// instead of falling back to "a".
TEST(Utf8Test, SplitLastChar32NeedsACharacterThatEndsTheText) {
  struct Case {
    std::string bytes;
    bool ok;
    char32 code;
    size_t rest;
  } cases[] = {
      {"ab", true, 'b', 1},
      {"a\xE3\x81\x8B", true, 0x304B, 1},
      {"\xF0\xA0\x80\x80", true, 0x20000, 0},
      {"a\x81\x8B", false, 0, 0},
      {"a\xE3\x81", false, 0, 0},
      {"\xC0\x80", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    char32 code = 0;
    StringPiece rest;
    EXPECT_EQ(Util::SplitLastChar32(c.bytes, &rest, &code), c.ok) << c.bytes;
    if (c.ok) {
      EXPECT_EQ(code, c.code);
      EXPECT_EQ(rest.size(), c.rest);
    }
  }
}

TEST(Utf8Test, EncodingRoundTripsThroughDecoding) {
  // These are the first and last code points of each encoded length, such as 0x7FF (two bytes) and
  // 0x800 (three), plus U+10FFFF inside the four-byte range. A wrong limit in the encoder gives an
  // overlong or cut form, which the decoder rejects.
  for (char32 c : {0x1u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu, 0x1FFFFFu,
                   0x200000u, 0x3FFFFFFu, 0x4000000u, 0x7FFFFFFFu}) {
    const std::string bytes = Utf8(c);
    char32 back = 0;
    StringPiece rest;
    ASSERT_TRUE(Util::SplitFirstChar32(bytes, &back, &rest)) << c;
    EXPECT_EQ(back, c);
    EXPECT_TRUE(rest.empty());
    // OneCharLen knows lengths up to 4 only, so the five- and six-byte forms, from 0x200000 on,
    // report 4. Code that steps by it does not cross such a form in one step.
    EXPECT_EQ(Util::OneCharLen(bytes.data()), std::min<size_t>(bytes.size(), 4));
  }
  // Zero is left out of the loop above because it encodes to nothing, and decoding an empty text
  // fails.
  EXPECT_EQ(Utf8(0), "");
  std::string replaced = "x";
  // The old "x" must be gone: this form replaces the output, while UCS4ToUTF8Append adds to it.
  Util::UCS4ToUTF8(0x65E5, &replaced);
  EXPECT_EQ(replaced, "日");
}

TEST(Utf8Test, CountingAndSubstrings) {
  EXPECT_EQ(Util::CharsLen("aかb日"), 4u);
  EXPECT_EQ(Util::CharsLen(""), 0u);
  // Start and length count characters, not bytes: the text is 1 + 3 + 1 + 3 = 8 bytes but 4
  // characters, and character 1 begins at byte 1 and ends before byte 4.
  EXPECT_EQ(Util::SubStringPiece("aかb日", 1, 2), "かb");
  EXPECT_EQ(Util::SubStringPiece("aかb日", 3), "日");
  EXPECT_EQ(Util::SubStringPiece("aか", 5, 2), "");
  // A last character cut short stays inside the text.
  EXPECT_EQ(Util::SubStringPiece(StringPiece("a\xE3\x81", 3), 1, 1), "\xE3\x81");
  std::string line = "\xEF\xBB\xBFtext";
  Util::StripUTF8BOM(&line);
  EXPECT_EQ(line, "text");
  EXPECT_TRUE(Util::IsUTF16BOM("\xFF\xFEx"));
  EXPECT_FALSE(Util::IsUTF16BOM("\xFF"));
  EXPECT_TRUE(Util::IsAndroidPuaEmoji(Utf8(0xFE000)));
  EXPECT_TRUE(Util::IsAndroidPuaEmoji(Utf8(0xFEEA0)));
  EXPECT_FALSE(Util::IsAndroidPuaEmoji(Utf8(0xFEEA1)));
  std::vector<std::string> chars;
  // The byte FF ends the walk, so the valid "z" behind it is lost as well; a caller cannot take
  // the pieces as the whole text.
  Util::SplitStringToUtf8Chars("aか\xFFz", &chars);
  EXPECT_EQ(chars, (std::vector<std::string>{"a", "か"}));
  std::vector<char32> forwards, backwards;
  // The iterator already stands on the first character when constructed, so Get comes before the
  // first Next.
  for (ConstChar32Iterator it("aか日"); !it.Done(); it.Next()) forwards.push_back(it.Get());
  for (ConstChar32ReverseIterator it("aか日"); !it.Done(); it.Next()) backwards.push_back(it.Get());
  EXPECT_EQ(forwards, (std::vector<char32>{'a', 0x304B, 0x65E5}));
  EXPECT_EQ(backwards, (std::vector<char32>{0x65E5, 0x304B, 'a'}));
}

TEST(KanaTest, EveryHiraganaRowConvertsBothWays) {
  // Hiragana and katakana run in parallel 0x60 apart: あ U+3042 pairs with ア U+30A2.
  for (char32 h = 0x3041; h <= 0x3096; ++h) {
    std::string out;
    Util::HiraganaToKatakana(Utf8(h), &out);
    EXPECT_EQ(out, Utf8(h + 0x60)) << h;
    Util::KatakanaToHiragana(Utf8(h + 0x60), &out);
    EXPECT_EQ(out, Utf8(h)) << h;
  }
  std::string out;
  Util::HiraganaToKatakana("かなx日", &out);
  EXPECT_EQ(out, "カナx日");
  // The long vowel mark ー has no hiragana form and is copied through.
  Util::KatakanaToHiragana("カナー", &out);
  EXPECT_EQ(out, "かなー");
  // The tts::util version takes a pointer and a length in bytes: two kana of three bytes each make
  // 6.
  tts::util::HiraganaToKatakana("ゆき", 6, &out);
  EXPECT_EQ(out, "ユキ");
  // Malformed bytes are copied, never read past.
  Util::HiraganaToKatakana(StringPiece("か\xE3\x81", 5), &out);
  EXPECT_EQ(out, "カ\xE3\x81");
}

TEST(KanaTest, RomajiOfEveryKanaReadsBack) {
  // The range ends at ゔ, U+3094, two short of the previous test, so the small ゕ and ゖ are not
  // covered here.
  for (char32 h = 0x3041; h <= 0x3094; ++h) {
    if (h == 0x3063) continue;  // っ alone reads back as xtu -> っ below
    std::string romaji, back;
    Util::HiraganaToRomanji(Utf8(h), &romaji);
    // Text without a rule is copied as it is, so a kana missing from the table would still pass
    // the round trip; this check catches it.
    EXPECT_NE(romaji, Utf8(h)) << h;
    Util::RomanjiToHiragana(romaji, &back);
    EXPECT_EQ(back, Utf8(h)) << romaji;
    // Doubled by a small tsu in front.
    Util::HiraganaToRomanji("っ" + Utf8(h), &romaji);
    // Only the way back is fixed here, not the spelling: whatever romaji stands for っ plus the
    // kana must read as both again.
    Util::RomanjiToHiragana(romaji, &back);
    EXPECT_EQ(back, "っ" + Utf8(h)) << romaji;
  }
  // These spellings must hold in both directions. きゃ has to match as one unit to give "kya", and ん
  // is written "nn", so that a following letter cannot join it when the text is read back.
  struct Case {
    const char* hiragana;
    const char* romaji;
  } cases[] = {
      {"しんぶん", "shinnbunn"}, {"きゃっと", "kyatto"}, {"ちゃ", "cha"},
      {"っゔぁ", "vva"}, {"ゔぁ", "va"}, {"てぃー", "thi-"}, {"じゃ", "ja"}, {"っ", "xtu"},
  };
  for (const Case& c : cases) {
    std::string out;
    Util::HiraganaToRomanji(c.hiragana, &out);
    EXPECT_EQ(out, c.romaji);
    Util::RomanjiToHiragana(c.romaji, &out);
    EXPECT_EQ(out, c.hiragana);
  }
  std::string out;
  // A single "n" before a consonant also reads as ん, so input is accepted in more spellings than
  // the output uses.
  Util::RomanjiToHiragana("shinbun", &out);
  EXPECT_EQ(out, "しんぶん");
  Util::RomanjiToHiragana("kka", &out);
  EXPECT_EQ(out, "っか");
  Util::RomanjiToHiragana("n", &out);
  EXPECT_EQ(out, "ん");
  Util::HiraganaToFullwidthRomanji("か", &out);
  EXPECT_EQ(out, "ｋａ");
}

TEST(WidthTest, AsciiAndKatakanaConvertBothWays) {
  // Printable ASCII maps to the full-width block by adding 0xFEE0: "!" 0x21 becomes U+FF01 and "~"
  // 0x7E becomes U+FF5E.
  for (char32 c = 0x21; c <= 0x7E; ++c) {
    std::string out;
    Util::HalfWidthAsciiToFullWidthAscii(Utf8(c), &out);
    EXPECT_EQ(out, Utf8(c + 0xFEE0));
    Util::FullWidthAsciiToHalfWidthAscii(Utf8(c + 0xFEE0), &out);
    EXPECT_EQ(out, Utf8(c));
  }
  std::string out;
  // The space does not follow that offset, which would give U+FF00; it needs a rule of its own to
  // U+3000.
  Util::HalfWidthAsciiToFullWidthAscii(" ", &out);
  EXPECT_EQ(out, "\u3000");
  // Every half-width katakana (U+FF61..U+FF9F) becomes one full-width
  // character that converts back.
  for (char32 c = 0xFF61; c <= 0xFF9F; ++c) {
    std::string full, half;
    Util::HalfWidthKatakanaToFullWidthKatakana(Utf8(c), &full);
    EXPECT_EQ(Util::CharsLen(full), 1u) << c;
    // Rules out a character that was merely copied, which the count and the way back would both
    // accept.
    EXPECT_NE(full, Utf8(c));
    Util::FullWidthKatakanaToHalfWidthKatakana(full, &half);
    EXPECT_EQ(half, Utf8(c)) << c;
  }
  // A kana and its sound mark are two half-width characters but one full-width one: ｶﾞ must match
  // as a pair, since matching ｶ alone would leave カ with a loose mark behind it.
  struct Case {
    const char* half;
    const char* full;
  } cases[] = {{"ｶﾞｷﾞ", "ガギ"}, {"ﾊﾟﾋﾟ", "パピ"}, {"ｳﾞ", "ヴ"}, {"ｱｲｳ", "アイウ"},
               {"ｺｰﾋｰ", "コーヒー"}, {"｢ﾃｽﾄ｣", "「テスト」"}};
  for (const Case& c : cases) {
    Util::HalfWidthKatakanaToFullWidthKatakana(c.half, &out);
    EXPECT_EQ(out, c.full);
    Util::FullWidthKatakanaToHalfWidthKatakana(c.full, &out);
    EXPECT_EQ(out, c.half);
  }
  Util::HalfWidthToFullWidth("aｶﾞ", &out);
  EXPECT_EQ(out, "ａガ");
  Util::FullWidthToHalfWidth("ａガ", &out);
  EXPECT_EQ(out, "aｶﾞ");
  Util::HiraganaToHalfwidthKatakana("がっこう", &out);
  EXPECT_EQ(out, "ｶﾞｯｺｳ");
  // U+3099 is the combining mark, a separate code point after う; the pair becomes the single
  // character ゔ and か passes unchanged.
  Util::NormalizeVoicedSoundMark("う\u3099か", &out);
  EXPECT_EQ(out, "ゔか");
  Util::KanjiNumberToArabicNumber("二〇一九年", &out);
  EXPECT_EQ(out, "2019年");
}

TEST(ClassTest, ScriptTypes) {
  // The mark ー has no type of its own, so it gives katakana in "カー" and hiragana in "こー". The
  // bytes E2 9C 80 are U+2700, and a malformed tail makes the whole text unknown, as in "a\xFF".
  struct Case {
    const char* text;
    Util::ScriptType type;
  } cases[] = {
      {"カー", Util::KATAKANA},  {"ひらがな", Util::HIRAGANA}, {"こー", Util::HIRAGANA},
      {"漢字", Util::KANJI},     {"々", Util::KANJI},         {"1.5", Util::NUMBER},
      {"１２", Util::NUMBER},    {"abcＡ", Util::ALPHABET},   {"a1", Util::UNKNOWN_SCRIPT},
      {"", Util::UNKNOWN_SCRIPT}, {"かカ", Util::UNKNOWN_SCRIPT}, {"ｱｲ", Util::KATAKANA},
      {"\xE2\x9C\x80", Util::EMOJI}, {"。", Util::UNKNOWN_SCRIPT},
      {"a\xFF", Util::UNKNOWN_SCRIPT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Util::GetScriptType(StringPiece(c.text)), c.type) << c.text;
  }
  // The same text gives two answers: the full-width "！" has an unknown type, which this function
  // passes over after kana and the plain one, checked next, does not.
  EXPECT_EQ(Util::GetScriptTypeWithoutSymbols("カナ！"), Util::KATAKANA);
  EXPECT_EQ(Util::GetScriptType(StringPiece("カナ！")), Util::UNKNOWN_SCRIPT);
  EXPECT_EQ(Util::GetFirstScriptType("漢a"), Util::KANJI);
  EXPECT_TRUE(Util::ContainsScriptType("abc漢", Util::KANJI));
  EXPECT_FALSE(Util::ContainsScriptType("abc", Util::KANJI));
  EXPECT_TRUE(Util::IsScriptType("あい", Util::HIRAGANA));
  EXPECT_EQ(Util::GetFormType(StringPiece("abc")), Util::HALF_WIDTH);
  EXPECT_EQ(Util::GetFormType(StringPiece("ａｂ")), Util::FULL_WIDTH);
  EXPECT_EQ(Util::GetFormType(StringPiece("aａ")), Util::UNKNOWN_FORM);
  EXPECT_EQ(Util::GetFormType(static_cast<char32>(0xFF71)), Util::HALF_WIDTH);
  std::string other;
  EXPECT_TRUE(Util::IsOpenBracket("「", &other));
  EXPECT_EQ(other, "」");
  EXPECT_TRUE(Util::IsCloseBracket("】", &other));
  EXPECT_EQ(other, "【");
  EXPECT_FALSE(Util::IsOpenBracket("」", &other));
  EXPECT_TRUE(Util::IsFullWidthSymbolInHalfWidthKatakana("、。ー"));
  EXPECT_FALSE(Util::IsFullWidthSymbolInHalfWidthKatakana("、a"));
  EXPECT_TRUE(Util::IsHalfWidthKatakanaSymbol("｡ｰ"));
  EXPECT_TRUE(Util::IsKanaSymbolContained("abｰ"));
  EXPECT_FALSE(Util::IsKanaSymbolContained("abc"));
  EXPECT_TRUE(Util::IsEnglishTransliteration("don't stop-it!"));
  EXPECT_FALSE(Util::IsEnglishTransliteration("x1"));
  EXPECT_TRUE(Util::IsLowerAscii("abc"));
  EXPECT_TRUE(Util::IsCapitalizedAscii("Abc"));
  EXPECT_FALSE(Util::IsCapitalizedAscii("ABc"));
  EXPECT_TRUE(Util::IsUpperOrCapitalizedAscii("ABC"));
  // "Abc" is neither all lower nor all upper case; capitalized words are accepted by the other
  // predicate, IsUpperOrCapitalizedAscii.
  EXPECT_FALSE(Util::IsLowerOrUpperAscii("Abc"));
}

// The named members and the boundary of every class.
TEST(ClassTest, CharacterSetsOfNamedCharacters) {
  const struct {
    const char* what;
    char32 code_point;
    Util::CharacterSet set;
  } kCases[] = {
      {"the last ASCII character", 0x7F, Util::ASCII},
      {"a C1 control", 0x80, Util::UNICODE_ONLY},
      {"hiragana a", 0x3042, Util::JISX0208},
      {"a JIS X 0212 kanji", 0x4E02, Util::JISX0212},
      {"circled one, JIS X 0213", 0x2460, Util::JISX0213},
      {"n-ary summation, a vendor symbol", 0x2211, Util::VENDOR},
      {"the first compatibility ideograph", 0xFA0E, Util::VENDOR},
      {"a compatibility ideograph of JIS X 0213", 0xFA10, Util::JISX0213},
      {"the last vendor compatibility ideograph", 0xFA2D, Util::VENDOR},
      {"full-width broken bar, an IBM extension", 0xFFE4, Util::VENDOR},
      {"before the half-width katakana, JIS X 0213", 0xFF60, Util::JISX0213},
      {"the first half-width katakana", 0xFF61, Util::JISX0201},
      {"the last half-width katakana", 0xFF9F, Util::JISX0201},
      {"the half-width hangul filler", 0xFFA0, Util::UNICODE_ONLY},
      {"a private-use character", 0xE000, Util::UNICODE_ONLY},
      {"a surrogate", 0xD800, Util::UNICODE_ONLY},
      {"the last BMP code point", 0xFFFF, Util::UNICODE_ONLY},
      {"a JIS X 0213 kanji beyond the BMP", 0x20B9F, Util::VENDOR},
      {"an emoji", 0x1F600, Util::UNICODE_ONLY},
      {"the last code point", 0x10FFFF, Util::UNICODE_ONLY},
      {"beyond Unicode", 0x110000, Util::UNICODE_ONLY},
  };
  for (const auto& c : kCases) EXPECT_EQ(Util::GetCharacterSet(c.code_point), c.set) << c.what;
  // Of the compatibility ideographs U+FA0E..U+FA2D, those outside JIS X 0213
  // are vendor characters; all are one or the other.
  int vendor = 0;
  // The range holds 32 code points, so the 16 vendor characters expected below leave 16 for JIS X
  // 0213.
  for (char32 w = 0xFA0E; w <= 0xFA2D; ++w) {
    const Util::CharacterSet set = Util::GetCharacterSet(w);
    EXPECT_TRUE(set == Util::VENDOR || set == Util::JISX0213) << std::hex << w;
    vendor += set == Util::VENDOR;
  }
  EXPECT_EQ(vendor, 16);

  // The result is the largest enum value in the text, wherever it stands: "丂あ" mixes JISX0212 (3)
  // and JISX0208 (2) and gives 3. The order of the enumerators is therefore part of the behaviour.
  const struct {
    const char* text;
    Util::CharacterSet set;
  } kTexts[] = {
      {"", Util::ASCII},         {"abc", Util::ASCII},          {"ｱa", Util::JISX0201},
      {"あｱ", Util::JISX0208},  {"丂あ", Util::JISX0212},      {"a①丂", Util::JISX0213},
      {"∑①", Util::VENDOR},     {"あ\xF0\x9F\x98\x80", Util::UNICODE_ONLY},
      {"あ\xFF", Util::UNICODE_ONLY},
  };
  for (const auto& t : kTexts) EXPECT_EQ(Util::GetCharacterSet(t.text), t.set) << t.text;
}

// Every code point against the C library's converters, the sets'
// definition (skipped where the machine has no such converters).
TEST(ClassTest, CharacterSetsAreTheConvertersSets) {
  // Owns one iconv descriptor and closes it on destruction. The objects must not be copied, since
  // both copies would close the same descriptor.
  struct Converter {
    iconv_t cd;
    explicit Converter(const char* to) : cd(iconv_open(to, "UTF-32LE")) {}
    ~Converter() {
      if (ok()) iconv_close(cd);
    }
    // iconv_open reports failure as the value -1 cast to iconv_t, not as null.
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
    // The bytes of `w`, empty when the set lacks it.
    std::string operator()(char32 w) const {
      // Lowest byte first, to match the "UTF-32LE" given to iconv_open: U+304B becomes 4B 30 00
      // 00.
      char in[4] = {static_cast<char>(w), static_cast<char>(w >> 8), static_cast<char>(w >> 16),
                    static_cast<char>(w >> 24)};
      char out[16];
      char* src = in;
      char* dst = out;
      size_t src_left = 4, dst_left = sizeof(out);
      // With null buffers iconv returns to its initial state, so nothing from the previous code
      // point, which may have failed, reaches this one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // The second call, without input, flushes the converter. EUC-JISX0213 can hold back a
      // character that might combine with the next one; without the flush such a character would
      // come out empty and look absent from the set.
      if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) ||
          iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1)) {
        return "";
      }
      return std::string(out, dst);
    }
  };
  const Converter euc_jp("EUC-JP"), jisx0213("EUC-JISX0213"), cp932("CP932");
  if (!euc_jp.ok() || !jisx0213.ok() || !cp932.ok()) GTEST_SKIP() << "no JIS converters";
  // In EUC, two bytes with a lead of 0xA1 or more are a JIS X 0208 character (plane 1 in
  // EUC-JISX0213). The limit keeps out half-width katakana, which are also two bytes but start
  // with 0x8E.
  auto two = [](const std::string& b) {
    return b.size() == 2 && static_cast<unsigned char>(b[0]) >= 0xA1;
  };
  // The prefix 0x8F marks a three-byte form: JIS X 0212 in EUC-JP, plane 2 of JIS X 0213 in
  // EUC-JISX0213.
  auto three = [](const std::string& b) {
    return b.size() == 3 && static_cast<unsigned char>(b[0]) == 0x8F;
  };
  int counts[Util::CHARACTER_SET_SIZE] = {};
  for (char32 w = 0; w < 0x110000; ++w) {
    // Surrogates are not characters in UTF-32, so the converters have no answer to compare with.
    if (w >= 0xD800 && w < 0xE000) continue;
    Util::CharacterSet want = Util::UNICODE_ONLY;
    const std::string e = euc_jp(w), x = jisx0213(w);
    const std::string v = w < 0x10000 ? cp932(w) : "";
    // Zero for anything but a two-byte result, which matches none of the vendor lead bytes tested
    // below.
    const unsigned lead = v.size() == 2 ? static_cast<unsigned char>(v[0]) : 0;
    // The order of the branches is the precedence between sets: a character in both JIS X 0208 and
    // JIS X 0213 stops at the EUC-JP test. The beyond-BMP branch comes before those tests because
    // it reports JIS X 0213 characters as VENDOR.
    if (w < 0x80) {
      want = Util::ASCII;
    } else if (w >= 0xFF61 && w <= 0xFF9F) {
      want = Util::JISX0201;
    } else if (w >= 0x10000) {
      if (two(x) || three(x)) want = Util::VENDOR;
    } else if (two(e)) {
      want = Util::JISX0208;
    } else if (three(e)) {
      want = Util::JISX0212;
    } else if (two(x) || three(x)) {
      want = Util::JISX0213;
    } else if (lead == 0x87 || lead == 0xED || lead == 0xEE || (lead >= 0xFA && lead <= 0xFC)) {
      // These CP932 lead bytes hold the NEC and IBM extensions. Leads 0xF0 to 0xF9, the
      // user-defined area, are left out, so private-use characters such as U+E000 stay
      // UNICODE_ONLY.
      want = Util::VENDOR;
    }
    // Stops at the first mismatch; a shifted table would otherwise report a failure for a great
    // many code points.
    ASSERT_EQ(Util::GetCharacterSet(w), want) << std::hex << w;
    ++counts[want];
  }
  // Every class is there in the numbers the sets have.
  EXPECT_EQ(counts[Util::ASCII], 128);
  // U+FF61 to U+FF9F is 0x3F = 63 code points. The totals also guard the test itself: converters
  // that open but convert little would fail the lower bounds.
  EXPECT_EQ(counts[Util::JISX0201], 63);
  EXPECT_GT(counts[Util::JISX0208], 6000);
  EXPECT_GT(counts[Util::JISX0212], 5000);
  EXPECT_GT(counts[Util::JISX0213], 1000);
  EXPECT_EQ(counts[Util::VENDOR], 36 + 303);
}

TEST(CaseTest, AsciiAndFullWidthLetters) {
  std::string s = "aBｃＤ日";
  Util::UpperString(&s);
  EXPECT_EQ(s, "ABＣＤ日");
  // Lowering does not bring back the original mixed case, only all lower case; 日 has no case and
  // is untouched both times.
  Util::LowerString(&s);
  EXPECT_EQ(s, "abｃｄ日");
  s = "ｈＥＬＬＯ world";
  Util::CapitalizeString(&s);
  EXPECT_EQ(s, "Ｈｅｌｌｏ world");
  std::string out;
  Util::StripWhiteSpaces(" \t a b \n", &out);
  EXPECT_EQ(out, "a b");
  // The output still holds "a b" here, so an all-blank input has to overwrite it with the empty
  // string.
  tts::util::StripWhiteSpaces("   ", &out);
  EXPECT_EQ(out, "");
  std::string line = "x\r\n";
  EXPECT_TRUE(Util::ChopReturns(&line));
  EXPECT_EQ(line, "x");
  EXPECT_FALSE(Util::ChopReturns(&line));
}

TEST(CsvTest, SplitCSV) {
  // A std::string with an explicit length lets the last case contain a zero byte, which ends the
  // line: "a", NUL, ",b" yields just "a". A quote left open runs to the end of the line.
  struct Case {
    std::string line;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"", {}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {"  a  ,\tb", {"a  ", "b"}},
      {"\"x\"\"y\",z", {"x\"y", "z"}},
      {"\"q,r\"tail,s", {"q,r", "s"}},
      {"\"open", {"open"}},
      {"a,,b", {"a", "", "b"}},
      {std::string("a\0,b", 4), {"a"}},
  };
  for (const Case& c : cases) {
    // The leftover entry shows that the output is cleared first, even for the empty line, which
    // yields no fields.
    std::vector<std::string> fields = {"stale"};
    Util::SplitCSV(c.line, &fields);
    EXPECT_EQ(fields, c.fields) << c.line;
    tts::util::SplitCSV(c.line, &fields);
    EXPECT_EQ(fields, c.fields) << c.line;
  }
}

TEST(SplitTest, IteratorsAndJoins) {
  std::vector<std::string> pieces;
  Util::SplitStringUsing(",a,,b;c,", ",;", &pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "c"}));
  pieces.clear();
  Util::SplitStringAllowEmpty(",a,,b", ",", &pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"", "a", "", "b"}));
  std::vector<StringPiece> views;
  // The double space counts as one gap because SkipEmpty is the default. The pieces point into the
  // text itself, here a literal, so they stay valid after the loop and the iterator are gone.
  for (SplitIterator<SingleDelimiter> it("x y  z", " "); !it.Done(); it.Next()) {
    views.push_back(it.Get());
  }
  EXPECT_EQ(views, (std::vector<StringPiece>{"x", "y", "z"}));
  std::string joined;
  Util::JoinStrings({"a", "b", "c"}, "--", &joined);
  EXPECT_EQ(joined, "a--b--c");
  Util::JoinStringPieces(views, ",", &joined);
  EXPECT_EQ(joined, "x,y,z");
  Util::ConcatStrings("ab", "cd", &joined);
  EXPECT_EQ(joined, "abcd");
  std::string list;
  // The list is empty on the first call, so no delimiter is written; the second call adds ",b".
  Util::AppendStringWithDelimiter(",", "a", &list);
  Util::AppendStringWithDelimiter(",", "b", &list);
  EXPECT_EQ(list, "a,b");
  std::string replaced;
  Util::StringReplace("aXbXc", "X", "--", true, &replaced);
  EXPECT_EQ(replaced, "a--b--c");
  Util::StringReplace("aXbXc", "X", "", false, &replaced);
  EXPECT_EQ(replaced, "abXc");
  EXPECT_EQ(Util::StringPrintf("%d-%s", 7, "x"), "7-x");
}

TEST(EscapeTest, HexUriAndHtml) {
  std::string out;
  // The literal is split before "a" because a hex escape takes every hex digit that follows it:
  // "\xABa" would be read as one escape.
  Util::Escape("\x01\xAB" "a", &out);
  EXPECT_EQ(out, "\\x01\\xAB\\x61");
  Util::EncodeURI("a b/か", &out);
  EXPECT_EQ(out, "a%20b%2F%E3%81%8B");
  std::string back;
  Util::DecodeURI(out, &back);
  EXPECT_EQ(back, "a b/か");
  // An escape cut short, "%2" at the end, is copied as it stands.
  Util::DecodeURI("a+b%2", &back);
  EXPECT_EQ(back, "a b%2");
  std::string url = "http://x/";
  Util::AppendCGIParams({{"q", "a b"}, {"n", "1"}}, &url);
  EXPECT_EQ(url, "http://x/?q=a%20b&n=1");
  Util::EscapeHtml("<a href=\"x\">'&'</a>", &out);
  EXPECT_EQ(out, "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  // One pass must suffice: an unescaped "&" is not to be read again as the start of another
  // entity.
  Util::UnescapeHtml(out, &back);
  EXPECT_EQ(back, "<a href=\"x\">'&'</a>");
  Util::EscapeCss("a<b>", &out);
  EXPECT_EQ(out, "a&lt;b>");
}

TEST(RandomTest, RangeAndSeed) {
  // Both runs draw from the same process-wide stream, so any other lrand48 use between a seeding
  // and its draws would shift the sequence and break the comparison.
  Util::SetRandomSeed(5);
  std::vector<int> first;
  for (int i = 0; i < 1000; ++i) {
    // The largest lrand48 value is 2^31 - 1, so the scaled result stays below 10 and rounds down
    // to 9 at most.
    const int r = Util::Random(10);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 10);
    first.push_back(r);
  }
  Util::SetRandomSeed(5);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(Util::Random(10), first[i]);
  char buf[64];
  // An assertion, because on failure the buffer may not have been filled. All 64 bytes are checked
  // below, so there is no room for a terminating zero.
  ASSERT_TRUE(Util::GetRandomAsciiSequence(buf, sizeof(buf)));
  for (char c : buf) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
}

}  // namespace
}  // namespace ruzen
