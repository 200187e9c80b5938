// speech::tts::japanese::TTSUtils: static helpers of the Japanese stages:
// tests of text and of dictionary part-of-speech strings by regular
// expression, the normalisation of input text, kana conversion, splitting of
// kana into moras and syllables, and the accent type of loanwords.
//
// POS strings are the dictionary's comma-separated features ("名詞,数,*,...").
// Word ids and readings are "<hiragana>_<accent type>". All functions are
// reentrant; the compiled patterns and the syllable splitter are made once
// and only read afterwards.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_TTS_UTILS_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_TTS_UTILS_H_

#include <string>
#include <vector>

namespace speech {
namespace tts {
namespace japanese {

class TTSUtils {
 public:
  // One ASCII capital / small letter / digit (whole string).
  static bool IsUpperLatinAlpha(const std::string& text);
  static bool IsLowerLatinAlpha(const std::string& text);
  static bool IsDigit(const std::string& text);
  // Katakana, hiragana and the long mark only, at least one character.
  static bool IsKana(const std::string& text);
  // One small kana or the long mark.
  static bool IsYoon(const std::string& text);
  // Latin letters with or without macron only.
  static bool IsAllAlphabets(const std::string& text);
  // One capital followed by small letters (macrons allowed).
  static bool IsProperNounInAlphabets(const std::string& text);
  static bool IsNumberPos(const std::string& pos);
  static bool IsCounterSuffixPos(const std::string& pos);
  // Holds ゃ, ゅ, ょ, ー, ん or っ.
  static bool IsSpecialSound(const std::string& text);
  // "B-<n>" or "I-<n>".
  static bool IsAccentLabelerOutput(const std::string& label);
  // Hiragana and the long mark only, at least one character.
  static bool IsHiragana(const std::string& text);
  // A reading usable as a pronunciation: the same test as IsHiragana.
  static bool IsValidPron(const std::string& text);
  // Holds ん, ー or っ.
  static bool IsNonAccentMora(const std::string& text);
  // Ends in a syllable like -ing (きんぐ, りんぐ, ...).
  static bool IsSuffixIng(const std::string& text);
  // Note the anchor binds to the first alternative only (as the patterns
  // have always been used): "^(記号)|(名詞,数)".
  static bool IsSymbolOrNumberPos(const std::string& pos);
  static bool IsSymbolPos(const std::string& pos);
  static bool IsPunctuationPos(const std::string& pos);
  // ASCII letters, digits and spaces only / anywhere.
  static bool IsLatinAlphaNumber(const std::string& text);
  static bool IsPartiallyLatinAlphaNumber(const std::string& text);
  static bool IsProperNounPos(const std::string& pos);
  static bool IsNounPos(const std::string& pos);
  // An unknown word's POS string ("UNKNOWN,...").
  static bool IsOOVPos(const std::string& pos);
  // Whether the counter suffix matches the type `index` (0..12); false for
  // an index out of range.
  static bool IsCounterSuffixType(const std::string& suffix, int index);
  // The first type the suffix matches, or -1.
  static int CounterSuffixType(const std::string& suffix);

  // Splits "<pron>_<accent>"; false (outputs unchanged) otherwise.
  static bool GetPronunciationAndAccent(const std::string& reading, std::string* pron,
                                        int* accent);
  // Splits "B-<n>" / "I-<n>".
  static bool GetAccentBoundaryAndAccent(const std::string& label, std::string* boundary,
                                         int* accent);
  // "M<1|2|4>@<n>".
  static bool ModTypeParser(const std::string& text, int* mod, int* value);
  static bool GetConTypeVerb(const std::string& text, std::string* con_type);
  static bool GetConTypeAdj(const std::string& text, std::string* con_type);
  static bool GetConTypeNoun(const std::string& text, std::string* con_type);
  // The leading decimal number of `text` ("1,2" gives 1).
  static bool GetFirstAccenttype(const std::string& text, int* accent);
  // GetFirstAccenttype, or -1.
  static int GetFirstAccentType(const std::string& text);

  // Rewrites in place; each returns the number of replacements (matches do
  // not overlap).
  static int ReplaceHyphenLike(std::string* text);                      // dashes -> "-"
  static int ReplaceHyphenAroundNumber(std::string* text);              // 1ー2 -> 1-2
  static int ReplaceHyphenBetweenAlphabetAndNumber(std::string* text);  // A-1 -> A1
  static int ReplaceHandakutenDakuten(std::string* text);  // drops U+309A
  static int ReplaceDotBetweenDigits(std::string* text);   // 1・2 -> 1-2
  static int ReplaceEqualAroundKatakana(std::string* text);     // カ=カ -> カ・カ
  static int ReplaceWhitespaceBetweenKanji(std::string* text);  // 漢 字 -> 漢字
  static int ReplaceLongVowel(std::string* text);  // カア -> カー (katakana only)

  static std::string ToHiragana(const std::string& text);
  static std::string ToKatakana(const std::string& text);
  static std::string ToLongVowelizedKatakana(const std::string& text);
  // Strips white space, normalises to NFKC, then applies the Replace*
  // rewrites above (not ReplaceLongVowel). NFKC goes through the host's
  // normaliser; where none is installed (a plain C++ process) a built-in
  // subset stands in: full-width ASCII and the ideographic space, half-width
  // katakana (with their voiced marks composed), the full-width currency
  // signs, circled numbers 1-20 and superscript and subscript digits.
  static std::string NormalizeString(const std::string& text);
  // The built-in subset alone.
  static std::string NormalizeCompatibilitySubset(const std::string& text);
  // Reading to pronunciation: ヅ/づ -> ず, ヂ/ぢ -> じ, ゑ -> え, ゐ -> い,
  // を/ヲ -> お, and the rare katakana ヷヸヹヺ.
  static std::string ReadingToPron(const std::string& text);

  // The tokenizer library's CSV split.
  static void SplitCSV(const std::string& text, std::vector<std::string>* fields);

  // The moras of a hiragana string: きゃっきゅ -> きゃ, っ, きゅ. Characters
  // other than hiragana and ー are skipped; a small kana after ー, っ, ん,
  // another small kana or at the start stands alone.
  static std::vector<std::string> SplitIntoMoras(const std::string& text);
  // Greedy longest match over the hiragana syllable table.
  static std::vector<std::string> SplitIntoSyllables(const std::string& text);
  // Moras of the text converted to hiragana.
  static int LengthInMora(const std::string& text);
  // 0 <= accent <= the moras of `text` (not converted).
  static bool IsValidAccentType(const std::string& text, int accent);
  // The accent type of a loanword: 1 below four moras, else the
  // antepenultimate mora moved left past ん, ー and っ (one further left
  // after a final special mora other than ーん); five or more moras ending
  // in -ing are unaccented.
  static int AccentTypeOfAdoptedWord(const std::string& text);
};

}  // namespace japanese
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_TTS_UTILS_H_
