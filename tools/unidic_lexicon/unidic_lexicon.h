// unidic_lexicon: what the Japanese data tools take from unidic-mecab's
// text lexicon lex_3_1.csv (UTF-8, 33 fields a line, a field holding a comma
// quoted), how a word of the IPADIC-based dictionary chooses the lexicon
// line whose accent it takes, and how accents combine inside an accent
// phrase (the lexicon's aConType field).
//
// A surface and reading often has several lines: 雪 ゆき is a common noun
// (type 2) and a given name (type 1). A word takes the line of its own word
// class (MatchRank), then one that gives an accent type, then the most
// frequent one: the lexicon's word cost is lowest for the most frequent
// sense.
#ifndef TOOLS_UNIDIC_LEXICON_UNIDIC_LEXICON_H_
#define TOOLS_UNIDIC_LEXICON_UNIDIC_LEXICON_H_

#include <functional>
#include <string>
#include <vector>

namespace unidic {

// The fields of a lexicon line the tools use.
struct Line {
  std::string surface;     // field 0
  int cost = 0;            // field 3, the word cost
  std::string pos;         // fields 4 to 7 joined with ","
  std::string c_type;      // field 8, the conjugation type, e.g. "五段-カ行"
  std::string c_form;      // field 9, the conjugated form, e.g. "連用形-一般"
  std::string pron;        // field 13, katakana pronunciation
  std::string kana;        // field 24, katakana reading
  std::string a_type;      // field 28, e.g. "2" or "1,0" or "*"
  std::string a_con_type;  // field 29, e.g. "C2" or "動詞%F4@1,名詞%F1"
  std::string a_mod_type;  // field 30, e.g. "M4@1"
  int line_number = 0;
};

// Calls `visit` for every non-empty line of the lexicon text, in order;
// false (with `error` naming the line) when a line does not have 33 fields
// or `visit` returns false.
bool ForEachLine(const std::string& text, const std::function<bool(const Line&)>& visit,
                 std::string* error);

// The first accent type of an aType field ("1,0" gives 1); -1 when it
// holds none.
int FirstAccentType(const std::string& a_type);

// Word classes shared by both dictionaries' part-of-speech names.
enum class WordClass {
  kOther,
  kCommonNoun,
  kVerbalNoun,      // サ変接続 / サ変可能
  kAdjectivalNoun,  // 形容動詞語幹 / 形状詞
  kAdverbialNoun,   // 副詞可能
  kPronoun,
  kNumber,
  kCounter,
  kNounSuffix,
  kPersonName,
  kPlaceName,
  kProperNoun,
  kVerb,
  kAdjective,
  kAdverb,
  kAdnominal,
  kConjunction,
  kInterjection,
  kParticle,
  kAuxiliary,
  kPrefix,
  kSymbol,
};

// The class of an IPADIC POS string ("名詞,一般,*,*,*,*,*") and of a
// lexicon POS ("名詞,普通名詞,一般,*").
WordClass ClassOfIpadicPos(const std::string& pos);
WordClass ClassOfUnidicPos(const std::string& pos);

// How well a lexicon line of class `line` fits a word of class `word`: 3
// the same class, 2 the same family (common nouns of any kind; proper
// nouns; counters and suffixes), 1 both content words or both function
// words, 0 otherwise.
int MatchRank(WordClass word, WordClass line);

// A lexicon line as a candidate for a word.
struct Candidate {
  WordClass word_class = WordClass::kOther;
  int cost = 0;
  int accent = -1;  // FirstAccentType, -1 for none
};

// The index of the candidate a word of class `word` takes (better rank,
// then an accent type over none, then lower cost, then the earlier line);
// -1 for an empty list.
int Choose(WordClass word, const std::vector<Candidate>& candidates);

// The moras of a kana reading: small kana (ゃ ゅ ょ ぁ ぃ ぅ ぇ ぉ ゎ and
// their katakana) join the mora before.
std::vector<std::string> Moras(const std::string& kana);

// An accent phrase as its words join it: its moras and its nucleus (the
// mora, from 1, after which the pitch falls; 0 for none). The nucleus never
// rests on a mora that cannot carry one (ん, っ, ー, the second half of a
// long vowel written with a kana: よう, せい): it moves to the mora before.
struct Phrase {
  std::vector<std::string> moras;
  int nucleus = 0;
};

// A phrase of one word of accent type `own` (-1 for none: no nucleus).
Phrase StartPhrase(const std::vector<std::string>& word_moras, int own);

// The phrase after a function word (particle, auxiliary, suffix) of accent
// type `own` (-1 for none) and combination field `con_type` joins a phrase
// whose last content word has the lexicon POS `previous_pos`. Rules
// "POS%Fk@m" (the first whose POS begins the previous word's; 形状詞 and
// 代名詞 count as 名詞): F1 keeps the phrase's nucleus; F2 puts it on the
// word's mora m when the phrase has none, F3 when it has one, F4 always; F5
// removes it; F6 is F2. m below 0 counts back from the phrase's end, m = 0
// gives no nucleus. Without a rule for the previous word, a word whose
// field is a compound type ("C3": a counter, a noun-like suffix) joins as a
// compound part of that type, one with an accent type of its own as C1,
// any other keeps the phrase's nucleus. When the rule puts the nucleus on
// the word, the word's accent modification field `mod_type` (aModType, a
// conjugated form's own accent) moves it: M1@v and M2@v to the word's mora
// n - v of its n, M4@v v moras back (ましょ M1@0: いきましょ\う).
Phrase JoinFunctionWord(const Phrase& phrase, const std::string& previous_pos,
                        const std::vector<std::string>& word_moras, int own,
                        const std::string& con_type, const std::string& mod_type = "");

// The accent type of a conjugated form of `moras` moras whose lemma has
// type `accent` (-1 for none) and whose aModType field is `mod_type`: M1@v
// gives moras - v; M2@v moras - v for an unaccented lemma; M4@v accent - v
// unless accent is -1, 0 or 1 (閉め M4@1: し\めて). Any other field keeps it.
int ModifiedAccent(int accent, const std::string& mod_type, int moras);

// The phrase after a content word of accent type `own` and compound type
// `con_type` joins it as the next part of a compound: C1 keeps the new
// part's nucleus (none when it has none), C2 puts the nucleus on the new
// part's first mora, C3 on the last mora before it, C4 removes it, C5 keeps
// the phrase's. Another field counts as C1.
Phrase JoinCompound(const Phrase& phrase, const std::vector<std::string>& word_moras, int own,
                    const std::string& con_type);

}  // namespace unidic

#endif  // TOOLS_UNIDIC_LEXICON_UNIDIC_LEXICON_H_
