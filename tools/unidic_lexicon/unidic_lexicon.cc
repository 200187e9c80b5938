/*
 * Reads UniDic lexicon lines, ranks candidate entries for a word by word class, and works out
 * where the accent falls as words are joined into a phrase. ForEachLine parses the CSV text; the
 * two ClassOf functions map IPADIC and UniDic part-of-speech strings to one WordClass, so Choose
 * can compare them through MatchRank. Moras cuts kana into the units in which accents are counted.
 * A phrase begins with StartPhrase and grows through JoinFunctionWord or JoinCompound. Its nucleus
 * is a 1-based mora number, 0 when flat, and these functions end in Joined, which corrects it
 * against the new mora list.
 */
#include "tools/unidic_lexicon/unidic_lexicon.h"

#include <cstdlib>
#include <cstring>
#include <tuple>

namespace unidic {
namespace {

// Zero-based columns of a line. The four part-of-speech levels, columns 4 to 7, have no constant
// and are handled by number in ForEachLine.
constexpr size_t kFields = 33, kCost = 3, kPron = 13, kKana = 24, kAType = 28, kAConType = 29,
                 kAModType = 30, kCType = 8, kCForm = 9;

bool StartsWith(const std::string& s, const char* prefix) {
  // compare clips to the length of s, so a string shorter than the prefix is just unequal.
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The i-th comma-separated field of a POS string (empty when absent).
std::string PosField(const std::string& pos, int i) {
  size_t start = 0;
  for (int k = 0; k < i; ++k) {
    start = pos.find(',', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  // When no comma follows, substr clips the huge length to the end of the string, so the last
  // field comes out whole.
  return pos.substr(start, pos.find(',', start) - start);
}

bool IsNounFamily(WordClass c) {
  return c == WordClass::kCommonNoun || c == WordClass::kVerbalNoun ||
         c == WordClass::kAdjectivalNoun || c == WordClass::kAdverbialNoun ||
         c == WordClass::kPronoun || c == WordClass::kNumber;
}

bool IsProperFamily(WordClass c) {
  return c == WordClass::kPersonName || c == WordClass::kPlaceName || c == WordClass::kProperNoun;
}

bool IsSuffixFamily(WordClass c) {
  return c == WordClass::kCounter || c == WordClass::kNounSuffix;
}

// Suffixes and counters count as function words, so MatchRank gives a noun suffix and a particle
// 1, but a noun suffix and a common noun 0.
bool IsFunction(WordClass c) {
  return c == WordClass::kParticle || c == WordClass::kAuxiliary || IsSuffixFamily(c) ||
         c == WordClass::kSymbol || c == WordClass::kOther;
}

// Whether the last kana of `mora` is in `row` (hiragana and katakana).
bool EndsInRow(const std::string& mora, const char* const* row) {
  for (; *row != nullptr; ++row) {
    const size_t n = std::strlen(*row);
    // Comparing the tail lets a mora of two kana match by its last one: "きょ" ends in "ょ".
    if (mora.size() >= n && mora.compare(mora.size() - n, n, *row) == 0) return true;
  }
  return false;
}

// A mora that cannot carry the nucleus: ん, っ, ー, and the second half of a
// long vowel written with a kana (よう, せい, ごお: う after the o and u rows,
// い after the e row, お after the o row).
bool IsSpecialMora(const std::string& previous, const std::string& mora) {
  // The o row comes first, then the u row. A kana added to the o row must go before "う" and raise
  // the 30 in the loop below.
  static const char* const kORow[] = {"お", "こ", "そ", "と", "の", "ほ", "も", "よ", "ろ", "ご",
                                      "ぞ", "ど", "ぼ", "ぽ", "ょ", "オ", "コ", "ソ", "ト", "ノ",
                                      "ホ", "モ", "ヨ", "ロ", "ゴ", "ゾ", "ド", "ボ", "ポ", "ョ",
                                      "う", "く", "す", "つ", "ぬ", "ふ", "む", "ゆ", "る", "ぐ",
                                      "ず", "づ", "ぶ", "ぷ", "ゅ", "ウ", "ク", "ス", "ツ", "ヌ",
                                      "フ", "ム", "ユ", "ル", "グ", "ズ", "ヅ", "ブ", "プ", "ュ",
                                      nullptr};
  static const char* const kERow[] = {"え", "け", "せ", "て", "ね", "へ", "め", "れ", "げ", "ぜ",
                                      "で", "べ", "ぺ", "エ", "ケ", "セ", "テ", "ネ", "ヘ", "メ",
                                      "レ", "ゲ", "ゼ", "デ", "ベ", "ペ", nullptr};
  if (mora == "ん" || mora == "っ" || mora == "ー" || mora == "ン" || mora == "ッ") return true;
  if ((mora == "う" || mora == "ウ") && EndsInRow(previous, kORow)) return true;
  // The o row is the first 30 entries of kORow.
  if (mora == "お" || mora == "オ") {
    // Stopping at 30 leaves the u row out: お after く is a full mora, while う after く lengthens it.
    for (int i = 0; i < 30; ++i) {
      const size_t n = std::strlen(kORow[i]);
      if (previous.size() >= n && previous.compare(previous.size() - n, n, kORow[i]) == 0) return true;
    }
  }
  return (mora == "い" || mora == "イ") && EndsInRow(previous, kERow);
}

// Brings a nucleus into 0..n, then steps it back off special moras. In せ, ん, せ, い a nucleus of 9
// is cut to 4 and moves to 3, because い lengthens せ; 2 moves to 1. The walk stops at mora 1, so an
// accented phrase never turns flat here.
int Clamp(int nucleus, const std::vector<std::string>& moras) {
  const int n = static_cast<int>(moras.size());
  if (nucleus <= 0 || n == 0) return 0;
  if (nucleus > n) nucleus = n;
  while (nucleus > 1 && IsSpecialMora(moras[nucleus - 2], moras[nucleus - 1])) --nucleus;
  return nucleus;
}

// Clamps after appending, against the whole phrase, so a nucleus on the new word's first mora can
// slip back into the old part: か plus ん with nucleus 2 gives 1.
Phrase Joined(const Phrase& phrase, const std::vector<std::string>& word_moras, int nucleus) {
  Phrase out = phrase;
  out.moras.insert(out.moras.end(), word_moras.begin(), word_moras.end());
  out.nucleus = Clamp(nucleus, out.moras);
  return out;
}

}  // namespace

// Calls visit for each non-empty line in order and stops at the first malformed or refused one,
// which is the only time error is written. The same Line is refilled for every call, so a visitor
// must copy what it wants to keep.
bool ForEachLine(const std::string& text, const std::function<bool(const Line&)>& visit,
                 std::string* error) {
  Line line;
  std::string cost, skipped;
  // A hand-rolled scan: the lexicon holds nearly a million lines.
  for (size_t pos = 0; pos < text.size();) {
    // Counted before the empty-line check, so reported numbers match the text.
    ++line.line_number;
    size_t stop = text.find('\n', pos);
    if (stop == std::string::npos) stop = text.size();
    const char* p = text.data() + pos;
    const char* const end = text.data() + stop;
    pos = stop + 1;
    if (p == end) continue;  // an empty line
    line.pos.clear();
    size_t count = 0;
    while (count < kFields) {
      const size_t index = count++;
      std::string* field = &skipped;
      switch (index) {
        case 0: field = &line.surface; break;
        case kCost: field = &cost; break;
        case 4: case 5: case 6: case 7: field = &skipped; break;
        case kPron: field = &line.pron; break;
        case kKana: field = &line.kana; break;
        case kAType: field = &line.a_type; break;
        case kAConType: field = &line.a_con_type; break;
        case kAModType: field = &line.a_mod_type; break;
        case kCType: field = &line.c_type; break;
        case kCForm: field = &line.c_form; break;
        default: break;
      }
      field->clear();
      // Inside quotes a comma is plain text and a doubled quote stands for one. The line was
      // already cut at '\n', so a quoted field cannot span lines.
      if (p < end && *p == '"') {
        for (++p; p < end; ++p) {
          if (*p != '"') {
            *field += *p;
          } else if (p + 1 < end && p[1] == '"') {
            *field += '"';
            ++p;
          } else {
            ++p;
            break;
          }
        }
      }
      // For a quoted field p is already past the closing quote, so commas inside the quotes are
      // not taken as separators.
      const char* comma = static_cast<const char*>(std::memchr(p, ',', end - p));
      const char* field_end = comma == nullptr ? end : comma;
      field->append(p, field_end);
      // Empty levels still get their comma, so PosField can find a level by its index, 0 to 3.
      if (index >= 4 && index <= 7) {
        if (index > 4) line.pos += ',';
        line.pos += *field;
      }
      if (comma == nullptr) {
        p = end;
        break;
      }
      p = comma + 1;
    }
    // A short line ends with count below 33; text left over after 33 fields leaves p before end.
    if (count != kFields || p != end) {
      *error = "line " + std::to_string(line.line_number) + " does not have " +
               std::to_string(kFields) + " fields";
      return false;
    }
    line.cost = std::atoi(cost.c_str());
    if (!visit(line)) {
      *error = "line " + std::to_string(line.line_number) + " was refused";
      return false;
    }
  }
  return true;
}

// "1,0" gives 1, as atoi stops at the comma. Empty text or a non-digit such as "*" gives -1, which
// keeps an unknown accent apart from 0, the flat one.
int FirstAccentType(const std::string& a_type) {
  if (a_type.empty() || a_type[0] < '0' || a_type[0] > '9') return -1;
  return std::atoi(a_type.c_str());
}

// An unlisted finer level falls back to the broader class: 名詞,固有名詞,組織 becomes kProperNoun and
// 名詞,一般 becomes kCommonNoun.
WordClass ClassOfIpadicPos(const std::string& pos) {
  const std::string top = PosField(pos, 0), second = PosField(pos, 1),
                    third = PosField(pos, 2);
  if (top == "名詞") {
    if (second == "サ変接続") return WordClass::kVerbalNoun;
    if (second == "形容動詞語幹") return WordClass::kAdjectivalNoun;
    if (second == "副詞可能") return WordClass::kAdverbialNoun;
    if (second == "代名詞") return WordClass::kPronoun;
    if (second == "数") return WordClass::kNumber;
    if (second == "接尾") return third == "助数詞" ? WordClass::kCounter : WordClass::kNounSuffix;
    if (second == "固有名詞") {
      if (third == "人名") return WordClass::kPersonName;
      if (third == "地域") return WordClass::kPlaceName;
      return WordClass::kProperNoun;
    }
    return WordClass::kCommonNoun;
  }
  if (top == "動詞") return WordClass::kVerb;
  if (top == "形容詞") return WordClass::kAdjective;
  if (top == "副詞") return WordClass::kAdverb;
  if (top == "連体詞") return WordClass::kAdnominal;
  if (top == "接続詞") return WordClass::kConjunction;
  if (top == "感動詞" || top == "フィラー") return WordClass::kInterjection;
  if (top == "助詞") return WordClass::kParticle;
  if (top == "助動詞") return WordClass::kAuxiliary;
  if (top == "接頭詞") return WordClass::kPrefix;
  if (top == "記号") return WordClass::kSymbol;
  return WordClass::kOther;
}

// UniDic has 代名詞 and 形状詞 at the top level where IPADIC files their counterparts under 名詞; both
// schemes must land on the same classes for MatchRank to work.
WordClass ClassOfUnidicPos(const std::string& pos) {
  const std::string top = PosField(pos, 0), second = PosField(pos, 1),
                    third = PosField(pos, 2);
  if (top == "名詞") {
    if (second == "固有名詞") {
      if (third == "人名") return WordClass::kPersonName;
      if (third == "地名") return WordClass::kPlaceName;
      return WordClass::kProperNoun;
    }
    if (second == "数詞") return WordClass::kNumber;
    if (second == "助動詞語幹") return WordClass::kAuxiliary;
    // The prefix also catches サ変形状詞可能, which therefore counts as a verbal noun, not an adjectival
    // one.
    if (StartsWith(third, "サ変")) return WordClass::kVerbalNoun;
    if (third == "形状詞可能") return WordClass::kAdjectivalNoun;
    if (third == "副詞可能") return WordClass::kAdverbialNoun;
    if (third == "助数詞可能") return WordClass::kCounter;
    return WordClass::kCommonNoun;
  }
  if (top == "代名詞") return WordClass::kPronoun;
  if (top == "形状詞") {
    return second == "助動詞語幹" ? WordClass::kAuxiliary : WordClass::kAdjectivalNoun;
  }
  if (top == "動詞") return WordClass::kVerb;
  if (top == "形容詞") return WordClass::kAdjective;
  if (top == "副詞") return WordClass::kAdverb;
  if (top == "連体詞") return WordClass::kAdnominal;
  if (top == "接続詞") return WordClass::kConjunction;
  if (top == "感動詞") return WordClass::kInterjection;
  if (top == "助詞") return WordClass::kParticle;
  if (top == "助動詞") return WordClass::kAuxiliary;
  if (top == "接頭辞") return WordClass::kPrefix;
  if (top == "接尾辞") return third == "助数詞" ? WordClass::kCounter : WordClass::kNounSuffix;
  if (top == "補助記号" || top == "記号" || top == "空白") return WordClass::kSymbol;
  return WordClass::kOther;
}

int MatchRank(WordClass word, WordClass line) {
  if (word == line) return 3;
  if ((IsNounFamily(word) && IsNounFamily(line)) || (IsProperFamily(word) && IsProperFamily(line)) ||
      (IsSuffixFamily(word) && IsSuffixFamily(line))) {
    return 2;
  }
  // Different families still score 1 when both are function words or both are content words: verb
  // and common noun give 1, verb and particle 0.
  return IsFunction(word) == IsFunction(line) ? 1 : 0;
}

// Returns an index, or -1 only for an empty list; even a candidate of rank 0 can win. Rank
// outweighs the rest, so an exact class without an accent beats a family match with one.
int Choose(WordClass word, const std::vector<Candidate>& candidates) {
  int best = -1;
  std::tuple<int, int, int> best_key;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    // Larger is better: rank, typed, then the lower cost.
    const std::tuple<int, int, int> key(MatchRank(word, c.word_class), c.accent >= 0 ? 1 : 0,
                                        -c.cost);
    // The strict comparison keeps the earlier candidate on a tie. The first is taken
    // unconditionally, since best_key holds no real key yet.
    if (best < 0 || key > best_key) best = static_cast<int>(i), best_key = key;
  }
  return best;
}

// "シャッター" becomes シャ, ッ, タ, ー: small vowels and glides join the kana before them, while ッ, ン and ー
// are not in kSmall and count as moras.
std::vector<std::string> Moras(const std::string& kana) {
  static const char* const kSmall[] = {"ゃ", "ゅ", "ょ", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "ゎ",
                                       "ャ", "ュ", "ョ", "ァ", "ィ", "ゥ", "ェ", "ォ", "ヮ"};
  std::vector<std::string> moras;
  for (size_t i = 0; i < kana.size();) {
    size_t length = 1;
    const unsigned char c = static_cast<unsigned char>(kana[i]);
    // The lead byte gives the length of the UTF-8 character; anything below 0xc0 is taken as one
    // byte.
    if (c >= 0xf0) length = 4;
    else if (c >= 0xe0) length = 3;
    else if (c >= 0xc0) length = 2;
    const std::string character = kana.substr(i, length);
    i += length;
    bool small = false;
    for (const char* s : kSmall) small = small || character == s;
    // A small kana at the very start has nothing to attach to and becomes its own mora.
    if (small && !moras.empty()) {
      moras.back() += character;
    } else {
      moras.push_back(character);
    }
  }
  return moras;
}

// An own accent of -1 ends up flat, the same as 0, because Clamp turns negatives into 0.
Phrase StartPhrase(const std::vector<std::string>& word_moras, int own) {
  return Joined(Phrase(), word_moras, own);
}

// With 3 moras, "M1@1" gives 2 whatever the accent was; "M2@1" gives 2 only for a flat word;
// "M4@1" turns 3 into 2 but leaves -1, 0 and 1 alone. The result is not range-checked here.
int ModifiedAccent(int accent, const std::string& mod_type, int moras) {
  if (mod_type.size() < 4 || mod_type[0] != 'M' || mod_type[2] != '@') return accent;
  const int v = std::atoi(mod_type.c_str() + 3);
  switch (mod_type[1]) {
    case '1': return moras - v;
    case '2': return accent == 0 ? moras - v : accent;
    case '4': return accent == -1 || accent == 0 || accent == 1 ? accent : accent - v;
    default: return accent;
  }
}

// Tries the F rules in order and takes the first whose part of speech equals that of the previous
// word. Failing that, a C type joins as a compound, then a known own accent joins as C1, and
// otherwise the phrase keeps its nucleus.
Phrase JoinFunctionWord(const Phrase& phrase, const std::string& previous_pos,
                        const std::vector<std::string>& word_moras, int own,
                        const std::string& con_type, const std::string& mod_type) {
  std::string previous = PosField(previous_pos, 0);
  // Adjectival nouns and pronouns follow the rules written for 名詞.
  if (previous == "形状詞" || previous == "代名詞") previous = "名詞";
  const int length = static_cast<int>(phrase.moras.size());
  // The rule for the previous word: "POS%Fk@m", rules separated by ",".
  size_t start = 0;
  while (start < con_type.size()) {
    size_t stop = con_type.find(',', start);
    if (stop == std::string::npos) stop = con_type.size();
    const std::string rule = con_type.substr(start, stop - start);
    start = stop + 1;
    const size_t percent = rule.find('%');
    // Pieces without a percent sign, such as a plain "C1", are skipped here and left to the checks
    // after the loop.
    if (percent == std::string::npos || rule.compare(0, percent, previous) != 0 ||
        percent + 2 >= rule.size() || rule[percent + 1] != 'F') {
      continue;
    }
    const int kind = rule[percent + 2] - '0';
    const size_t at = rule.find('@', percent);
    const int m = at == std::string::npos ? 0 : std::atoi(rule.c_str() + at + 1);
    // m counts from the end of the phrase: after 4 moras, 1 is the new word's first mora, 0 the
    // phrase's last and -1 the third.
    int on_word = length + m;
    if (m > 0) {
      // The form's own accent, from the lemma's mora m.
      const int n = static_cast<int>(word_moras.size());
      const int modified = ModifiedAccent(m, mod_type, n);
      // Example: m = 2 with "M4@1" becomes 1, so the nucleus is length + 1. A result outside the
      // word is dropped and length + m stands.
      if (modified > 0 && modified <= n) on_word = length + modified;
    }
    switch (kind) {
      case 1: return Joined(phrase, word_moras, phrase.nucleus);
      // Kinds 2 and 6 place an accent only on a flat phrase; kind 3 does the reverse, moving an
      // existing accent and leaving a flat phrase flat.
      case 2: case 6:
        return Joined(phrase, word_moras, phrase.nucleus == 0 ? on_word : phrase.nucleus);
      case 3: return Joined(phrase, word_moras, phrase.nucleus == 0 ? 0 : on_word);
      case 4: return Joined(phrase, word_moras, on_word);
      case 5: return Joined(phrase, word_moras, 0);
      default: return Joined(phrase, word_moras, phrase.nucleus);
    }
  }
  if (con_type.compare(0, 1, "C") == 0) return JoinCompound(phrase, word_moras, own, con_type);
  // No rule matched, but the word has an accent of its own, possibly 0, so it decides the result
  // as in C1.
  if (own >= 0) return JoinCompound(phrase, word_moras, own, "C1");
  return Joined(phrase, word_moras, phrase.nucleus);
}

// For a phrase of 3 moras, C2 puts the nucleus on 4, the word's first mora, and C3 on 3, the
// phrase's last; C4 flattens and C5 keeps the old nucleus.
Phrase JoinCompound(const Phrase& phrase, const std::vector<std::string>& word_moras, int own,
                    const std::string& con_type) {
  const int length = static_cast<int>(phrase.moras.size());
  const std::string type = con_type.substr(0, 2);  // the first of "C3,C1"
  if (type == "C2") return Joined(phrase, word_moras, length + 1);
  if (type == "C3") return Joined(phrase, word_moras, length);
  if (type == "C4") return Joined(phrase, word_moras, 0);
  if (type == "C5") return Joined(phrase, word_moras, phrase.nucleus);
  // C1 and unlisted types follow the word: own accent 2 after 3 moras gives 5, while 0 or -1 makes
  // the whole phrase flat.
  return Joined(phrase, word_moras, own > 0 ? length + own : 0);
}

}  // namespace unidic
