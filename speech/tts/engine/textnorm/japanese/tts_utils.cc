/*
 * Answers yes/no questions about Japanese text and rewrites or splits it, with one shared table of
 * compiled expressions behind the tests and the small rewrites. NormalizeString is the entry for
 * raw input: it normalises characters first and then runs the rewrites, whose patterns rely on the
 * normalised forms. The accent functions rest on SplitIntoMoras, which keeps hiragana and ー only,
 * so katakana has to pass through ToHiragana before it is counted. The shared state is the pattern
 * table and the syllable splitter, each built once and not changed afterwards.
 */
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"

#include <pthread.h>

#include <memory>
#include <set>

#include "i18n/unicode/unicode_utils.h"
#include "japanese_segmenter/text/tts_util.h"
#include "re2/re2.h"
#include "speech/tts/engine/textnorm/japanese/chunk_splitter.h"

namespace speech {
namespace tts {
namespace japanese {
namespace {

// The counter-suffix types, by index; the first match wins.
const char* const kCounterSuffixTypes[] = {
    "^(個|位|時|分|時間|歳|羽|通り|斤|層|アール|センチ|キロ|ドル|度|階|球|巡|乗|週|人目|人前|敗|着|度目|"
    "代目|貫目|日目|球目|丁目|畳|ヶ月)$",
    "^(間|台|軒|件|票|町|問|台|軒|件|票|町|艘|代|枚|名|面|本|杯|丁)$",
    "^(升)$",
    "^(年|段|番)$",
    "^(貫|版|銭|回|点|巻)$",
    "^(尺|着|角)$",
    "^(円)$",
    "^(曲|石|匹|冊|足|拍|脚|局|発|室|節)$",
    "^(合)$",
    "^(度)$",
    "^(人)$",
    "^(月|日)$",
    "^(寸)$",
};
// Adjacent string literals join into one entry, so the two-line first pattern counts once and the
// total is 13, giving indexes 0 to 12.
constexpr int kCounterSuffixTypeCount =
    static_cast<int>(sizeof(kCounterSuffixTypes) / sizeof(kCounterSuffixTypes[0]));

// Dashes that all read as a hyphen.
const char kHyphenLike[] =
    "(\u00AD|\u058A|\u05BE|\u1400|\u1806|\u2010|\u2011|\u2012|\u2013|\u2014|\u2015|\u207B|"
    "\u208B|\u2212|\u2E3A|\u2E3B|\uFE63|\uFF0D)";

// One pattern per vowel row; the group keeps the kana and the vowel after it becomes ー. The last
// two rows take two vowels each, so ケイ gives ケー and コウ gives コー just as ケエ and コオ do.
const char* const kLongVowels[] = {
    "([アカサタナハマヤラワガザダバパァャヮ])ア",
    "([イキシチニヒミリギジヂビピィ])イ",
    "([ウクスツヌフムユルヴグズヅブプゥュ])ウ",
    "([エケセテネヘメレゲゼデベペェ])[イエ]",
    "([オコソトノホモヨロヲゴゾドボポォョ])[ウオ]",
};

// Every pattern, compiled once.
struct Patterns {
  // Both ends are anchored and \S+ is greedy, so the split falls at the last underscore that is
  // followed by digits alone.
  RE2 reading{"^(\\S+)_(\\d+)$"};
  RE2 upper_latin{"[A-Z]"};
  RE2 lower_latin{"[a-z]"};
  RE2 digit{"[0-9]"};
  // ー is listed by itself because Unicode puts it in the Common script, so \p{Katakana} does not
  // match it.
  RE2 kana{"^[ー\\p{Katakana}\\p{Hiragana}]+$"};
  RE2 yoon{"[ーぁぃぅぇぉゃゅょっゎァィゥェャュッォョヮ]"};
  RE2 all_alphabets{"^[a-zA-ZāēīōūĀĒĪŌŪ]+$"};
  RE2 proper_noun_in_alphabets{"^[A-ZĀĒĪŌŪ][a-zāēīōū]+$"};
  RE2 number_pos{"(-数詞)|(名詞,数)"};
  RE2 counter_suffix_pos{"(-助数詞)|(名詞,接尾)|(接頭詞,名詞接続)"};
  RE2 special_sound{"[ゃゅょーんっ]"};
  // Filled in table order by the constructor, so the index here is the type number that
  // CounterSuffixType returns.
  std::unique_ptr<RE2> counter_suffix_types[kCounterSuffixTypeCount];
  // The group spans the whole match, part of speech included, and ends at the first character
  // outside digits, "-", "," and "@". In "動詞%F2@1,形容詞%F4@-2" it yields "動詞%F2@1," with the
  // trailing comma.
  RE2 con_type_verb{"(動詞%F[\\-\\d,@]+)"};
  RE2 con_type_adj{"(形容詞%F[\\-\\d,@]+)"};
  RE2 con_type_noun{"(名詞%F[\\-\\d,@]+)"};
  // Only the modes 1, 2 and 4 are accepted: "M4@2" parses to 4 and 2, "M3@2" does not match.
  RE2 mod_type{"^M([124])@(\\d+)$"};
  RE2 accent_labeler_output{"^([BI])\\-(\\d+)$"};
  RE2 hyphen_like{kHyphenLike};
  RE2 hyphen_around_number{"(\\d)ー(\\d)"};
  RE2 hyphen_between_alphabet_and_number{"([a-zA-Z])-(\\d)"};
  RE2 handakuten{"\u309A"};
  RE2 dot_between_digits{"(\\d)・(\\d)"};
  // The equals sign is a group of its own, which is why the rewrite joins groups 1 and 3.
  RE2 equal_around_katakana{"([\\p{Katakana}ー])(=)(\\p{Katakana})"};
  // \s in RE2 covers ASCII white space only, so an ideographic space must already have become a
  // plain one.
  RE2 whitespace_between_kanji{"(\\p{Han})\\s+(\\p{Han})"};
  std::unique_ptr<RE2> long_vowels[5];
  RE2 hiragana{"^[\\p{Hiragana}ー]+$"};
  RE2 first_accent_type{"^\\s*(\\d+)"};
  RE2 non_accent_mora{"[んーっ]"};
  RE2 suffix_ing{"[いきしちにひみりゐぎじぢびぴぃ]んぐ$"};
  RE2 symbol_or_number_pos{"^(記号)|(名詞,数)"};
  RE2 symbol_pos{"^(記号,一般)|(記号,括弧)"};
  RE2 punctuation_pos{"^(記号,読点)|(記号,句点)"};
  RE2 latin_alpha_number{"[a-zA-Z0-9 ]+"};
  RE2 proper_noun_pos{"^名詞,固有名詞,"};
  RE2 noun_pos{"^名詞,"};
  RE2 oov_pos{"^UNKNOWN,"};

  Patterns() {
    for (int i = 0; i < kCounterSuffixTypeCount; ++i) {
      counter_suffix_types[i].reset(new RE2(kCounterSuffixTypes[i]));
    }
    // The 5 must stay equal to the number of entries in kLongVowels and to the size of the member
    // array.
    for (int i = 0; i < 5; ++i) long_vowels[i].reset(new RE2(kLongVowels[i]));
  }
};

// The local static is initialised once even when threads race for it, and it also works for a
// caller that runs before kPatternsReady is set. The table is never deleted, so it stays usable
// while other statics are being destroyed at exit.
const Patterns& P() {
  static const Patterns* const patterns = new Patterns;
  return *patterns;
}

// Made before any stage runs, so that the first request pays nothing.
[[maybe_unused]] const bool kPatternsReady = (P(), true);

// The hiragana syllables of SplitIntoSyllables: single kana, kana with small
// kana, then syllables with the long mark.
const char* const kSyllables[] = {
    "あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ", "さ", "し", "す", "せ", "そ", "た", "ち", "つ",
    "て", "と", "な", "に", "ぬ", "ね", "の", "は", "ひ", "ふ", "へ", "ほ", "ま", "み", "む", "め", "も", "や",
    "ゆ", "よ", "ら", "り", "る", "れ", "ろ", "わ", "ゐ", "ゑ", "を", "ん", "っ", "ゔ", "が", "ぎ", "ぐ", "げ",
    "ご", "ざ", "じ", "ず", "ぜ", "ぞ", "だ", "ぢ", "づ", "で", "ど", "ば", "び", "ぶ", "べ", "ぼ", "ぱ", "ぴ",
    "ぷ", "ぺ", "ぽ", "いぇ", "うぁ", "うぃ", "うぅ", "うぇ", "うぉ", "きゃ", "きぃ", "きゅ", "きゅぅ", "きぇ", "きょ",
    "くぁ", "くぃ", "くぅ", "くぇ", "くぉ", "くゎ", "しゃ", "しゅ", "しぇ", "しょ", "すぃ", "ちゃ", "ちゅ", "ちぇ", "ちょ",
    "つぁ", "つぃ", "つぇ", "つぉ", "てぃ", "てゅ", "とぅ", "にゃ", "にゅ", "にぇ", "にょ", "はぁ", "ひゃ", "ひゅ", "ひぇ",
    "ひょ", "ふぁ", "ふぃ", "ふぇ", "ふぉ", "ふゃ", "ふゅ", "ふょ", "みぃ", "みゃ", "みゅ", "みぇ", "みょ", "むぅ", "りゃ",
    "りゅ", "りぇ", "りぉ", "りょ", "るぇ", "ゔぁ", "ゔぃ", "ゔぇ", "ゔぉ", "ゔゃ", "ゔゅ", "ゔょ", "ぎゃ", "ぎゅ", "ぎぇ",
    "ぎょ", "ぐぁ", "ぐぃ", "ぐぅ", "ぐぇ", "ぐぉ", "じゃ", "じゅ", "じぇ", "じょ", "ずぃ", "ぢゃ", "ぢゅ", "ぢぇ", "ぢょ",
    "づぁ", "づぃ", "づぇ", "づぉ", "でぃ", "でゅ", "どぅ", "ばぁ", "びぃ", "びゃ", "びゅ", "びぇ", "ぶぁ", "ぶぃ", "ぶぇ",
    "ぶぉ", "ぶゃ", "ぶゅ", "ぶょ", "ぼぅ", "ぼぉ", "ぴゃ", "ぴゅ", "ぴぇ", "ぴょ", "わぁ", "あー", "いー", "うー", "えー",
    "おー", "かー", "きー", "くー", "けー", "こー", "さー", "しー", "すー", "せー", "そー", "たー", "ちー", "つー", "てー",
    "とー", "なー", "にー", "ぬー", "ねー", "のー", "はー", "ひー", "ふー", "へー", "ほー", "まー", "みー", "むー", "めー",
    "もー", "やー", "ゆー", "よー", "らー", "りー", "るー", "れー", "ろー", "わー", "をー", "んー", "っー", "ゔー", "がー",
    "ぎー", "ぐー", "げー", "ごー", "ざー", "じー", "ずー", "ぜー", "ぞー", "だー", "ぢー", "づー", "でー", "どー", "ばー",
    "びー", "ぶー", "べー", "ぼー", "ぱー", "ぴー", "ぷー", "ぺー", "ぽー", "いぇー", "うぁー", "うぃー", "うぇー", "うぉー",
    "きゃー", "きゅー", "きぇー", "きょー", "くぁー", "くぃー", "くぅー", "くぇー", "くぉー", "くゎー", "しゃー", "しゅー", "しぇー",
    "しょー", "すぃー", "ちゃー", "ちゅー", "ちぇー", "ちょー", "つぁー", "つぃー", "つぇー", "つぉー", "てぃー", "てゅー", "とぅー",
    "にゃー", "にゅー", "にぇー", "にょー", "ひゃー", "ひゅー", "ひぇー", "ひょー", "ふぁー", "ふぃー", "ふぇー", "ふぉー", "ふゃー",
    "ふゅー", "ふょー", "みゃー", "みゅー", "みぇー", "みょー", "りゃー", "りゅー", "りぇー", "りょー", "ゔぁー", "ゔぃー", "ゔぇー",
    "ゔぉー", "ぎゃー", "ぎゅー", "ぎぇー", "ぎょー", "ぐぁー", "ぐぃー", "ぐぅー", "ぐぇー", "ぐぉー", "じゃー", "じゅー", "じぇー",
    "じょー", "ぢゃー", "ぢゅー", "ぢぇー", "ぢょー", "ずぃー", "づぁー", "づぃー", "づぇー", "づぉー", "でぃー", "でゅー", "どぅー",
    "ぶぁー", "ぶぃー", "ぶぇー", "ぶぉー", "びゃー", "びゅー", "びぇー", "びょー", "ぴゃー", "ぴゅー", "ぴぇー", "ぴょー", "わぁー",
    "ゔゃー", "ゔゅー", "ゔょー",
};

// Guards the building of g_syllables, which is null until SplitIntoSyllables is first called.
pthread_once_t g_syllables_once = PTHREAD_ONCE_INIT;
const ChunkSplitter* g_syllables = nullptr;

// Runs through pthread_once only; a direct second call would replace the pointer and leak the
// first splitter. The set also drops any repeated syllable.
void MakeSyllableSplitter() {
  std::set<std::string> chunks;
  for (const char* syllable : kSyllables) chunks.insert(syllable);
  g_syllables = new ChunkSplitter(chunks);
}

// Converts into a temporary string, so the text already in `out` is kept whatever the converter
// does with its output argument.
void AppendUtf8(char32_t code_point, std::string* out) {
  std::string character;
  ruzen::tts::util::UCS4ToUTF8(code_point, &character);
  out->append(character);
}

// Half-width katakana U+FF66..U+FF9D as full-width katakana.
const char16_t kHalfWidthKatakana[] =
    u"ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";

// The voiced (mark 1) or semi-voiced (mark 2) form of a full-width katakana,
// or 0 when it has none.
char32_t ComposeKatakana(char32_t base, int mark) {
  if (mark == 1) {
    // From カ to ヂ each plain kana is followed directly by its voiced form, so an even offset marks
    // a plain one: カ U+30AB gives ガ U+30AC.
    if (base >= 0x30AB && base <= 0x30C2 && (base - 0x30AB) % 2 == 0) return base + 1;  // カ..チ
    // The small ッ at U+30C3 shifts the pairs by one, so ツ, テ and ト fail the even-offset test above
    // and are named singly.
    if (base == 0x30C4 || base == 0x30C6 || base == 0x30C8) return base + 1;            // ツテト
    // The voiced forms of ウ, ワ and ヲ lie apart from their bases and need explicit code points.
    if (base == 0x30A6) return 0x30F4;                                                   // ウ
    if (base == 0x30EF) return 0x30F7;                                                   // ワ
    if (base == 0x30F2) return 0x30FA;                                                   // ヲ
  }
  // The ハ row comes in threes, plain, voiced, semi-voiced, so the mark is itself the offset: ハ
  // U+30CF gives バ with 1 and パ with 2.
  if (base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0) return base + mark;  // ハ..ホ
  return 0;
}

}  // namespace

bool TTSUtils::IsUpperLatinAlpha(const std::string& text) {
  return RE2::FullMatch(text, P().upper_latin);
}
bool TTSUtils::IsLowerLatinAlpha(const std::string& text) {
  return RE2::FullMatch(text, P().lower_latin);
}
bool TTSUtils::IsDigit(const std::string& text) { return RE2::FullMatch(text, P().digit); }
bool TTSUtils::IsKana(const std::string& text) { return RE2::FullMatch(text, P().kana); }
bool TTSUtils::IsYoon(const std::string& text) { return RE2::FullMatch(text, P().yoon); }
bool TTSUtils::IsAllAlphabets(const std::string& text) {
  // The pattern is anchored at both ends, so a partial match here still tests the whole string;
  // empty text fails because of the +.
  return RE2::PartialMatch(text, P().all_alphabets);
}
bool TTSUtils::IsProperNounInAlphabets(const std::string& text) {
  return RE2::FullMatch(text, P().proper_noun_in_alphabets);
}
bool TTSUtils::IsNumberPos(const std::string& pos) {
  return RE2::PartialMatch(pos, P().number_pos);
}
bool TTSUtils::IsCounterSuffixPos(const std::string& pos) {
  return RE2::PartialMatch(pos, P().counter_suffix_pos);
}
bool TTSUtils::IsSpecialSound(const std::string& text) {
  return RE2::PartialMatch(text, P().special_sound);
}
bool TTSUtils::IsAccentLabelerOutput(const std::string& label) {
  return RE2::PartialMatch(label, P().accent_labeler_output);
}
bool TTSUtils::IsHiragana(const std::string& text) {
  return RE2::PartialMatch(text, P().hiragana);
}
bool TTSUtils::IsValidPron(const std::string& text) { return IsHiragana(text); }
bool TTSUtils::IsNonAccentMora(const std::string& text) {
  return RE2::PartialMatch(text, P().non_accent_mora);
}
bool TTSUtils::IsSuffixIng(const std::string& text) {
  return RE2::PartialMatch(text, P().suffix_ing);
}
bool TTSUtils::IsSymbolOrNumberPos(const std::string& pos) {
  return RE2::PartialMatch(pos, P().symbol_or_number_pos);
}
bool TTSUtils::IsSymbolPos(const std::string& pos) {
  return RE2::PartialMatch(pos, P().symbol_pos);
}
bool TTSUtils::IsPunctuationPos(const std::string& pos) {
  return RE2::PartialMatch(pos, P().punctuation_pos);
}
bool TTSUtils::IsLatinAlphaNumber(const std::string& text) {
  return RE2::FullMatch(text, P().latin_alpha_number);
}
bool TTSUtils::IsPartiallyLatinAlphaNumber(const std::string& text) {
  // The same pattern as above without anchors: one letter, digit or even a single space anywhere
  // is enough.
  return RE2::PartialMatch(text, P().latin_alpha_number);
}
bool TTSUtils::IsProperNounPos(const std::string& pos) {
  return RE2::PartialMatch(pos, P().proper_noun_pos);
}
bool TTSUtils::IsNounPos(const std::string& pos) { return RE2::PartialMatch(pos, P().noun_pos); }
bool TTSUtils::IsOOVPos(const std::string& pos) { return RE2::PartialMatch(pos, P().oov_pos); }

bool TTSUtils::IsCounterSuffixType(const std::string& suffix, int index) {
  // The range check also keeps -1 out, which would otherwise equal the "no match" result and
  // return true.
  if (index < 0 || index >= kCounterSuffixTypeCount) return false;
  // Compares with the first matching type, so a suffix listed under several types belongs only to
  // the lowest of them.
  return CounterSuffixType(suffix) == index;
}

// Patterns are tried in index order and match the whole suffix: 時間 is type 0 while 間 alone is type
// 1, and 円 fails types 0 to 5 and gives 6.
int TTSUtils::CounterSuffixType(const std::string& suffix) {
  for (int i = 0; i < kCounterSuffixTypeCount; ++i) {
    if (RE2::PartialMatch(suffix, *P().counter_suffix_types[i])) return i;
  }
  return -1;
}

bool TTSUtils::GetPronunciationAndAccent(const std::string& reading, std::string* pron,
                                         int* accent) {
  // Parsing goes into locals because RE2 can fill the string and then fail on a number too large
  // for an int; the caller's values are written only after full success. "いぬ_2" gives "いぬ" and 2.
  std::string p;
  int a = 0;
  if (!RE2::PartialMatch(reading, P().reading, &p, &a)) return false;
  *pron = p;
  *accent = a;
  return true;
}

bool TTSUtils::GetAccentBoundaryAndAccent(const std::string& label, std::string* boundary,
                                          int* accent) {
  // Locals again keep the outputs untouched on failure; "B-3" gives "B" and 3.
  std::string b;
  int a = 0;
  if (!RE2::PartialMatch(label, P().accent_labeler_output, &b, &a)) return false;
  *boundary = b;
  *accent = a;
  return true;
}

bool TTSUtils::ModTypeParser(const std::string& text, int* mod, int* value) {
  int m = 0, v = 0;
  if (!RE2::PartialMatch(text, P().mod_type, &m, &v)) return false;
  *mod = m;
  *value = v;
  return true;
}

bool TTSUtils::GetConTypeVerb(const std::string& text, std::string* con_type) {
  // Without a match RE2 leaves `con_type` as it was, so the caller must look at the result before
  // using it.
  return RE2::PartialMatch(text, P().con_type_verb, con_type);
}
bool TTSUtils::GetConTypeAdj(const std::string& text, std::string* con_type) {
  return RE2::PartialMatch(text, P().con_type_adj, con_type);
}
bool TTSUtils::GetConTypeNoun(const std::string& text, std::string* con_type) {
  return RE2::PartialMatch(text, P().con_type_noun, con_type);
}

bool TTSUtils::GetFirstAccenttype(const std::string& text, int* accent) {
  int a = 0;
  if (!RE2::PartialMatch(text, P().first_accent_type, &a)) return false;
  *accent = a;
  return true;
}

int TTSUtils::GetFirstAccentType(const std::string& text) {
  int accent = -1;
  // -1 cannot be mistaken for a parsed value, since the pattern accepts digits without a sign.
  return GetFirstAccenttype(text, &accent) ? accent : -1;
}

int TTSUtils::ReplaceHyphenLike(std::string* text) {
  // ー is not among these dashes, as it is normally a long vowel; only between digits is it turned
  // into a hyphen, by ReplaceHyphenAroundNumber.
  return RE2::GlobalReplace(text, P().hyphen_like, "-");
}
int TTSUtils::ReplaceHyphenAroundNumber(std::string* text) {
  return RE2::GlobalReplace(text, P().hyphen_around_number, "\\1-\\2");
}
int TTSUtils::ReplaceHyphenBetweenAlphabetAndNumber(std::string* text) {
  return RE2::GlobalReplace(text, P().hyphen_between_alphabet_and_number, "\\1\\2");
}
int TTSUtils::ReplaceHandakutenDakuten(std::string* text) {
  // After NFKC the mark has already merged with any kana that has a composed form, so what is
  // dropped here are the marks left over.
  return RE2::GlobalReplace(text, P().handakuten, "");
}
int TTSUtils::ReplaceDotBetweenDigits(std::string* text) {
  return RE2::GlobalReplace(text, P().dot_between_digits, "\\1-\\2");
}
int TTSUtils::ReplaceEqualAroundKatakana(std::string* text) {
  return RE2::GlobalReplace(text, P().equal_around_katakana, "\\1・\\3");
}
int TTSUtils::ReplaceWhitespaceBetweenKanji(std::string* text) {
  return RE2::GlobalReplace(text, P().whitespace_between_kanji, "\\1\\2");
}
int TTSUtils::ReplaceLongVowel(std::string* text) {
  int count = 0;
  // Each row makes its own pass over the result of the one before. トウキョウ becomes トーキョー with a
  // count of 2, both from the last row.
  for (const auto& pattern : P().long_vowels) count += RE2::GlobalReplace(text, *pattern, "\\1ー");
  return count;
}

std::string TTSUtils::ToHiragana(const std::string& text) {
  std::string out;
  ruzen::tts::util::KatakanaToHiragana(text.data(), text.size(), &out);
  return out;
}

std::string TTSUtils::ToKatakana(const std::string& text) {
  std::string out;
  ruzen::tts::util::HiraganaToKatakana(text.data(), text.size(), &out);
  return out;
}

std::string TTSUtils::ToLongVowelizedKatakana(const std::string& text) {
  // Works on a copy; hiragana comes back unchanged because the patterns hold katakana only.
  std::string out = text;
  ReplaceLongVowel(&out);
  return out;
}

std::string TTSUtils::NormalizeCompatibilitySubset(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    size_t length = 0;
    const char32_t c = ruzen::tts::util::UTF8ToUCS4(p, end, &length);
    // A zero length from the decoder would stop the loop from advancing, so at least one byte is
    // consumed.
    if (length == 0) length = 1;
    // The next character, for the half-width voiced marks.
    char32_t next = 0;
    size_t next_length = 0;
    // At the end of the text `next` stays 0, which matches neither voiced mark.
    if (p + length < end) next = ruzen::tts::util::UTF8ToUCS4(p + length, end, &next_length);
    if (c >= 0xFF01 && c <= 0xFF5E) {
      // Full-width ASCII lies exactly 0xFEE0 above ASCII: U+FF21 becomes 0x41, "A".
      out.push_back(static_cast<char>(c - 0xFEE0));
    } else if (c == 0x3000) {
      out.push_back(' ');
    } else if (c >= 0xFF61 && c <= 0xFF65) {
      // In code point order from U+FF61: 。「」、・.
      static const char32_t kPunct[] = {0x3002, 0x300C, 0x300D, 0x3001, 0x30FB};
      AppendUtf8(kPunct[c - 0xFF61], &out);
    } else if (c >= 0xFF66 && c <= 0xFF9D) {
      const char32_t full = kHalfWidthKatakana[c - 0xFF66];
      const int mark = next == 0xFF9E ? 1 : next == 0xFF9F ? 2 : 0;
      const char32_t composed = mark != 0 ? ComposeKatakana(full, mark) : 0;
      AppendUtf8(composed != 0 ? composed : full, &out);
      // The mark is consumed only if it was merged: ｶﾞ becomes the single ガ. After a kana with no
      // such form, the mark stays for the next round and comes out as a combining mark.
      if (composed != 0) length += next_length;
    } else if (c == 0xFF9E || c == 0xFF9F) {
      AppendUtf8(c == 0xFF9E ? 0x3099 : 0x309A, &out);
    } else if (c >= 0x2460 && c <= 0x2473) {
      // U+2460 gives "1" and U+2473 gives "20", so one character may become two digits.
      out += std::to_string(c - 0x2460 + 1);
    } else if (c == 0x2070 || (c >= 0x2074 && c <= 0x2079) || (c >= 0x2080 && c <= 0x2089)) {
      // The low hex digit of the code point is the value: U+2075 gives 5 and U+2080 gives 0.
      out.push_back(static_cast<char>('0' + (c & 0xF) % 10));
    } else if (c == 0x00B9 || c == 0x00B2 || c == 0x00B3) {
      // Superscript 1, 2 and 3 sit in Latin-1, with 1 placed after 2 and 3, so they are mapped one
      // by one.
      out.push_back(c == 0x00B9 ? '1' : c == 0x00B2 ? '2' : '3');
    } else if (c >= 0xFFE0 && c <= 0xFFE6 && c != 0xFFE3) {
      // The 0 fills the slot of U+FFE3, which the condition excludes, and keeps the later signs at
      // their right index.
      static const char32_t kSigns[] = {0xA2, 0xA3, 0xAC, 0, 0xA6, 0xA5, 0x20A9};
      AppendUtf8(kSigns[c - 0xFFE0], &out);
    } else {
      out.append(p, length);
    }
    p += length;
  }
  return out;
}

std::string TTSUtils::NormalizeString(const std::string& text) {
  std::string stripped;
  ruzen::tts::util::StripWhiteSpaces(text, &stripped);
  std::string out;
  if (!UnicodeUtils::Utf8NormalizeToNFKC(stripped, &out)) {
    // Assigns the whole string, so nothing a failed normaliser may have written remains.
    out = NormalizeCompatibilitySubset(stripped);
  }
  // Must come before the other hyphen rewrites, whose patterns know only "-": "A–1" first becomes
  // "A-1" and then "A1". All the rewrites follow normalisation, because full-width digits and
  // letters would not match them.
  ReplaceHyphenLike(&out);
  ReplaceHyphenAroundNumber(&out);
  ReplaceHyphenBetweenAlphabetAndNumber(&out);
  ReplaceHandakutenDakuten(&out);
  ReplaceDotBetweenDigits(&out);
  ReplaceEqualAroundKatakana(&out);
  ReplaceWhitespaceBetweenKanji(&out);
  return out;
}

std::string TTSUtils::ReadingToPron(const std::string& text) {
  static const char* const kChanges[][2] = {
      {"ヅ", "ズ"}, {"づ", "ず"}, {"ヂ", "ジ"}, {"ぢ", "じ"}, {"ゑ", "え"}, {"ヱ", "エ"}, {"ゐ", "い"},
      {"ヰ", "イ"}, {"ヲ", "お"}, {"を", "お"}, {"ヷ", "ワ"}, {"ヸ", "イ"}, {"ヹ", "エ"}, {"ヺ", "オ"},
  };
  std::string out = text;
  for (const auto& change : kChanges) {
    const std::string from = change[0], to = change[1];
    // The search resumes after the inserted text, so the loop ends. No replacement is itself a
    // source in the table, so the order of the entries does not matter.
    for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
      out.replace(at, from.size(), to);
    }
  }
  return out;
}

void TTSUtils::SplitCSV(const std::string& text, std::vector<std::string>* fields) {
  ruzen::tts::util::SplitCSV(text, fields);
}

std::vector<std::string> TTSUtils::SplitIntoMoras(const std::string& text) {
  std::vector<std::string> moras;
  // Nonzero after ー, っ, ん or a small kana, the cases that cannot take a following small kana. 0
  // means the last mora is still open, or that there is none yet.
  char32_t prev = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    size_t length = 0;
    const char32_t c = ruzen::tts::util::UTF8ToUCS4(p, end, &length);
    if (length == 0) length = 1;
    const std::string character(p, length);
    p += length;
    // Skipped characters leave `prev` alone, so a small kana after one still joins the mora before
    // it. Katakana is skipped too, and katakana text yields at most its ー marks.
    if (!((c >= 0x3041 && c <= 0x3096) || c == 0x30FC)) continue;
    // っ is left out on purpose of the count: it is a mora of its own and takes the other branch.
    const bool small = c == 0x3041 || c == 0x3043 || c == 0x3045 || c == 0x3047 ||
                       c == 0x3049 || c == 0x3083 || c == 0x3085 || c == 0x3087 || c == 0x308E;
    if (small) {
      if (prev == 0 && !moras.empty()) {
        moras.back() += character;
      } else {
        moras.push_back(character);
      }
      // Closes the mora, so a second small kana starts a new one: きゅぅ gives きゅ and ぅ.
      prev = c;
    } else {
      moras.push_back(character);
      prev = (c == 0x30FC || c == 0x3063 || c == 0x3093) ? c : 0;
    }
  }
  return moras;
}

std::vector<std::string> TTSUtils::SplitIntoSyllables(const std::string& text) {
  // Concurrent first callers wait here until the splitter exists, so the pointer below is never
  // null.
  pthread_once(&g_syllables_once, &MakeSyllableSplitter);
  return g_syllables->Split(text);
}

int TTSUtils::LengthInMora(const std::string& text) {
  // Converting first makes katakana count: トーキョー has the moras と, ー, きょ, ー, so 4.
  return static_cast<int>(SplitIntoMoras(ToHiragana(text)).size());
}

bool TTSUtils::IsValidAccentType(const std::string& text, int accent) {
  if (accent < 0) return false;
  // The text must already be hiragana. For きゃく, with two moras, 0, 1 and 2 are accepted.
  return accent <= static_cast<int>(SplitIntoMoras(text).size());
}

// Returns a one-based mora position, or 0 for unaccented. アクセント has five moras, its third from the
// end is せ, and the result is 3.
int TTSUtils::AccentTypeOfAdoptedWord(const std::string& text) {
  const std::string hiragana = ToHiragana(text);
  const std::vector<std::string> moras = SplitIntoMoras(hiragana);
  const int n = static_cast<int>(moras.size());
  // Also covers empty text, and guarantees that n - 4 below is not negative.
  if (n < 4) return 1;
  // トレーニング, with six moras, gives 0; the four-mora スイング goes on to the general rule and gives 2.
  if (n != 4 && IsSuffixIng(hiragana)) return 0;
  static const std::string kLongN = "ーん";
  // The size test comes first because the unsigned subtraction would wrap on shorter text.
  const bool ends_long_n = hiragana.size() >= kLongN.size() &&
                           hiragana.compare(hiragana.size() - kLongN.size(), kLongN.size(), kLongN) == 0;
  int i = n - 3;
  // カレンダー ends in ー, so the start moves from ん to れ and the result is 2. バレーン ends in ーん, keeps
  // the start at れ and also gives 2.
  if (!ends_long_n && IsNonAccentMora(moras[n - 1])) i = n - 4;
  while (i > 0 && IsNonAccentMora(moras[i])) --i;
  // Turns the zero-based index into an accent type; the loop stops at index 0, so the result is at
  // least 1.
  return i + 1;
}

}  // namespace japanese
}  // namespace tts
}  // namespace speech
