/*
 * Makes one full-context label per phoneme, silence and pause of a Japanese utterance. Analyse
 * checks the links of the input and gathers spoken words into accent phrases and breath groups,
 * then devoices some vowels. Write lays the result out as a flat list of segments and has Label
 * format each with its neighbours. The units refer to each other by index, with -1 for none, which
 * is printed as "xx". Analyse must succeed before Write, and a LabelMaker serves one utterance
 * because its lists are only added to.
 */
#include "speech/sonel/engine/hmm/japanese_labels/japanese_labels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "strings/strcat.h"

namespace speech {
namespace sonel {
namespace hmm {

// Names the segments at both ends of the labels, and is also the word id that marks a pause in the
// input.
const char kJapaneseSilenceName[] = "sil";
// Used only between breath groups, never at the ends.
const char kJapanesePauseName[] = "pau";

namespace {

// Whether `index` (an unsigned link) names one of `size` items.
bool Inside(uint32_t index, int size) { return index < static_cast<uint32_t>(size); }

// POS codes of the voice's questions by the leading fields of the
// dictionary's POS string; the first row whose prefix matches wins.
struct PosRow {
  const char* prefix;
  const char* code;
};
// Narrow prefixes must stay above the general one: "名詞,数" gives "05" only because its row comes
// before "名詞", which would answer "02".
const PosRow kPosCodes[] = {
    {"名詞,固有名詞", "18"},   {"名詞,代名詞", "04"},     {"名詞,数", "05"},
    {"名詞,サ変接続", "03"},   {"名詞,形容動詞語幹", "19"}, {"名詞,接尾", "15"},
    {"名詞", "02"},            {"形容詞", "01"},           {"動詞,非自立", "17"},
    {"動詞,接尾", "17"},       {"動詞", "20"},             {"助動詞", "10"},
    {"助詞,格助詞", "13"},     {"助詞,連体化", "13"},       {"助詞,副詞化", "13"},
    {"助詞,係助詞", "24"},     {"助詞,副助詞", "11"},       {"助詞,接続助詞", "12"},
    {"助詞,終助詞", "14"},     {"助詞,並立助詞", "22"},     {"助詞", "23"},
    {"副詞", "06"},            {"連体詞", "07"},           {"接続詞", "08"},
    {"感動詞", "08"},          {"フィラー", "08"},          {"その他", "08"},
    {"接頭詞", "16"},
};
// Conjugation types (fifth field) and forms (sixth field) by prefix.
const PosRow kConjugationTypes[] = {
    {"特殊", "0"}, {"五段", "1"}, {"四段", "1"}, {"一段", "2"}, {"上二", "3"},
    {"下二", "3"}, {"サ変", "4"}, {"カ変", "5"}, {"形容詞", "6"},
};
// For a field that is filled in but matches no row. An empty field or "*" never reaches the table
// and keeps the default code.
const char kOtherConjugationType[] = "7";
// Matching is from the start of the text, so "現代基本形" needs a row of its own beside "基本形".
const PosRow kConjugationForms[] = {
    {"未然", "0"},   {"連用", "1"},     {"基本形", "2"},   {"現代基本形", "2"},
    {"音便基本形", "2"}, {"文語基本形", "2"}, {"体言接続", "3"}, {"仮定", "4"},
    {"命令", "5"},
};
const char kOtherConjugationForm[] = "6";

// compare() clamps to the text's length, so a text shorter than the prefix simply does not match.
bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

// The row count is deduced from the array, so rows can be added to a table without changing a size
// elsewhere.
template <size_t N>
const char* Lookup(const PosRow (&table)[N], const std::string& text, const char* other) {
  for (const PosRow& row : table) {
    if (StartsWith(text, row.prefix)) return row.code;
  }
  return other;
}

// Keeps empty fields so that positions stay fixed: "a,,b" gives three. The result has at least one
// field, even for empty text.
std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(',', start);
    fields.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fields;
}

// Asked both of the consonant before a vowel and of the first phoneme of the following mora.
bool IsVoicelessConsonant(const std::string& phoneme) {
  static const std::set<std::string> kVoiceless = {"k",  "ky", "s",  "sh", "t", "ty", "ch",
                                                   "ts", "h",  "hy", "f",  "p", "py"};
  return kVoiceless.count(phoneme) > 0;
}

std::string Num(int value) { return std::to_string(value); }

// The analysed utterance: spoken words, their moras, accent phrases and
// breath groups, all in order.
struct Mora {
  std::vector<int> phonemes;       // indices into utt.phonemes()
  std::vector<std::string> names;  // their names, devoiced where the rule says
};
struct SpokenWord {
  JapaneseWordCodes codes;
  std::vector<Mora> moras;
  // Number of the accented mora, counted from 1 within the word; 0 means unaccented.
  int accent = 0;
  bool phrase_start = false;
  // Starts a new breath group at this word. It comes from the input or from SplitLongBreathGroups,
  // and stays false on the first word.
  bool pause_before = false;
};
struct Phrase {
  int first_word = 0, words = 0;
  int first_mora = 0, moras = 0;  // moras: utterance positions
  // Counted from 1 at the phrase's first mora, not the word's; 0 when no word of the phrase is
  // accented.
  int accent = 0;
  int group = 0;
  bool pause_before = false, pause_after = false;
};
// A run of consecutive phrases without a pause inside. The first_ values count from 0 over the
// whole utterance.
struct Group {
  int first_phrase = 0, phrases = 0;
  int first_mora = 0, moras = 0;
};

class LabelMaker {
 public:
  bool Analyse(const UtteranceP& utt, std::string* error);
  void Write(std::vector<std::string>* labels, std::vector<int>* phoneme_of_label) const;

 private:
  void SplitLongBreathGroups();
  void Devoice();
  std::string Label(const std::string& p1, const std::string& p2, const std::string& p3,
                    const std::string& p4, const std::string& p5, int word, int mora_in_phrase,
                    int phrase, int group, int previous_word, int next_word,
                    int previous_phrase, int next_phrase, int previous_group,
                    int next_group) const;
  std::string PhraseFields(int phrase) const;
  std::string GroupFields(int group) const;

  std::vector<SpokenWord> words_;
  std::vector<Phrase> phrases_;
  std::vector<Group> groups_;
  // Used first to enforce the limit while reading, then reset and used as the running start
  // position of phrases and groups. It ends as the utterance total.
  int moras_ = 0;
};

// Works in two passes: the first validates and copies the spoken words, the second groups them. A
// pause is not stored as an item but as a flag on the word after it.
bool LabelMaker::Analyse(const UtteranceP& utt, std::string* error) {
  // Marks tokens that own a word, so that a wordless token with a phrase break, such as
  // punctuation, can be read as a pause.
  std::vector<bool> token_has_word(utt.tokens_size(), false);
  for (const Word& word : utt.words()) {
    if (word.has_parent() && Inside(word.parent(), utt.tokens_size())) {
      token_has_word[word.parent()] = true;
    }
  }
  bool pending_pause = false;
  int next_token = 0;
  for (int w = 0; w < utt.words_size(); ++w) {
    const Word& word = utt.words(w);
    if (word.has_parent() && Inside(word.parent(), utt.tokens_size())) {
      const int parent = static_cast<int>(word.parent());
      // Looks at the tokens passed over since the last word. With words on tokens 0 and 2, a
      // phrase break on the wordless token 1 puts a pause before the second word.
      for (int t = next_token; t < parent; ++t) {
        if (!token_has_word[t] && utt.tokens(t).phrase_break()) pending_pause = true;
      }
      // The maximum keeps the position from moving back when several words share a token, so no
      // token is examined twice.
      next_token = std::max(next_token, parent + 1);
    }
    // Silences and words without syllables are not spoken. Several in a row leave the one flag set
    // and so make a single pause.
    if (word.id() == kJapaneseSilenceName || !word.has_first_daughter() ||
        !word.has_last_daughter()) {
      pending_pause = true;
      continue;
    }
    // With first <= last established, checking the last index covers the whole range.
    if (word.first_daughter() > word.last_daughter() ||
        !Inside(word.last_daughter(), utt.syllables_size())) {
      *error = StrCat("word ", w, " has syllables outside the utterance");
      return false;
    }
    SpokenWord spoken;
    if (word.has_parent() && Inside(word.parent(), utt.tokens_size())) {
      spoken.codes = JapaneseWordCodesFromPos(utt.tokens(word.parent()).user_features());
    } else {
      spoken.codes = JapaneseWordCodesFromPos("");
    }
    // An explicit accent wins. Otherwise the digits after the last underscore of the id count, so
    // an id ending in "_2" gives 2; without an underscore the word is unaccented.
    if (word.has_pitch_accent()) {
      spoken.accent = word.pitch_accent();
    } else {
      const size_t underscore = word.id().rfind('_');
      if (underscore != std::string::npos) spoken.accent = atoi(word.id().c_str() + underscore + 1);
    }
    if (spoken.accent < 0) {
      *error = StrCat("word ", w, " has the accent type ", spoken.accent);
      return false;
    }
    spoken.phrase_start = word.pitch_accent_phrase_start();
    // A pause before the first spoken word is dropped, since Write opens with a silence anyway.
    // One after the last word is likewise never used, because Write closes with one.
    spoken.pause_before = pending_pause && !words_.empty();
    pending_pause = false;
    for (uint32_t s = word.first_daughter(); s <= word.last_daughter(); ++s) {
      const Syllable& syllable = utt.syllables(s);
      if (!syllable.has_first_daughter() || !syllable.has_last_daughter()) {
        *error = StrCat("syllable ", s, " has no phonemes");
        return false;
      }
      // An inverted range is refused, so each mora has at least one phoneme; Devoice relies on
      // this when it takes the front of the next mora's names.
      if (syllable.first_daughter() > syllable.last_daughter() ||
          !Inside(syllable.last_daughter(), utt.phonemes_size())) {
        *error = StrCat("syllable ", s, " has phonemes outside the utterance");
        return false;
      }
      Mora mora;
      for (uint32_t p = syllable.first_daughter(); p <= syllable.last_daughter(); ++p) {
        mora.phonemes.push_back(static_cast<int>(p));
        mora.names.push_back(utt.phonemes(p).name());
      }
      spoken.moras.push_back(std::move(mora));
    }
    moras_ += static_cast<int>(spoken.moras.size());
    // Checked after each word, so an overlong text is refused before the later words are read.
    if (moras_ > kMaxJapaneseLabelMoras) {
      *error = StrCat("more than ", kMaxJapaneseLabelMoras, " moras");
      return false;
    }
    words_.push_back(std::move(spoken));
  }
  // No spoken word (a text of punctuation or symbols only): one silence.
  if (words_.empty()) return true;
  moras_ = 0;
  // Must come before the grouping loop, because it works only by setting pause_before, which that
  // loop reads.
  SplitLongBreathGroups();
  // Breath groups and accent phrases.
  for (int w = 0; w < static_cast<int>(words_.size()); ++w) {
    const SpokenWord& word = words_[w];
    const bool new_group = w == 0 || word.pause_before;
    if (new_group) {
      Group group;
      group.first_phrase = static_cast<int>(phrases_.size());
      group.first_mora = moras_;
      groups_.push_back(group);
    }
    if (new_group || word.phrase_start) {
      // A phrase learns of the pause after it only when the next one starts; the last phrase keeps
      // false.
      if (!phrases_.empty()) phrases_.back().pause_after = word.pause_before;
      Phrase phrase;
      phrase.first_word = w;
      phrase.first_mora = moras_;
      phrase.group = static_cast<int>(groups_.size()) - 1;
      phrase.pause_before = word.pause_before;
      phrases_.push_back(phrase);
      ++groups_.back().phrases;
    }
    Phrase& phrase = phrases_.back();
    const int moras = static_cast<int>(word.moras.size());
    if (phrase.accent == 0 && word.accent > 0) {
      // The first accented word decides and later accents are ignored. After 3 moras, a 4-mora
      // word with accent 2 puts the phrase accent on 5. An accent past the word's end is held to
      // its last mora: 9 would give 3 + 4 = 7.
      phrase.accent = std::min(phrase.moras + word.accent, phrase.moras + moras);
    }
    ++phrase.words;
    phrase.moras += moras;
    groups_.back().moras += moras;
    moras_ += moras;
  }
  // Runs last because it needs the finished phrase accents and breath groups.
  Devoice();
  return true;
}

// Cuts a group with too many phrases into nearly equal parts, always at the start of a phrase, so
// no accent phrase is broken.
void LabelMaker::SplitLongBreathGroups() {
  // The phrase-start words of each breath group.
  std::vector<std::vector<int>> groups;
  for (int w = 0; w < static_cast<int>(words_.size()); ++w) {
    if (w == 0 || words_[w].pause_before) groups.emplace_back();
    // The first word of a group counts as a phrase start even without its flag, the same rule
    // Analyse uses when it builds phrases.
    if (groups.back().empty() || words_[w].phrase_start) groups.back().push_back(w);
  }
  for (const std::vector<int>& starts : groups) {
    const int phrases = static_cast<int>(starts.size());
    if (phrases <= kMaxJapanesePhrasesPerBreathGroup) continue;
    // Rounds up. If the limit were 4, 10 phrases would make 3 parts, with new groups at phrases 3
    // and 6 counted from 0, so sizes of 3, 3 and 4.
    const int parts = (phrases + kMaxJapanesePhrasesPerBreathGroup - 1) /
                      kMaxJapanesePhrasesPerBreathGroup;
    for (int part = 1; part < parts; ++part) words_[starts[part * phrases / parts]].pause_before = true;
  }
}

// Rewrites a final "i" or "u" as "I" or "U" in the stored names only. It goes left to right
// because each decision depends on the one before.
void LabelMaker::Devoice() {
  // Moras in utterance order with their phrase and position in it.
  struct Place {
    Mora* mora;
    int phrase, position;  // position from 1
  };
  std::vector<Place> places;
  int phrase = -1, position = 0;
  for (int w = 0; w < static_cast<int>(words_.size()); ++w) {
    if (phrase + 1 < static_cast<int>(phrases_.size()) && phrases_[phrase + 1].first_word == w) {
      ++phrase;
      position = 0;
    }
    // Points into words_, so no word or mora may be added while `places` is in use.
    for (Mora& mora : words_[w].moras) places.push_back({&mora, phrase, ++position});
  }
  bool previous_devoiced = false;
  for (size_t m = 0; m < places.size(); ++m) {
    Mora& mora = *places[m].mora;
    const int group = phrases_[places[m].phrase].group;
    const bool group_end = m + 1 == places.size() || phrases_[places[m + 1].phrase].group != group;
    bool devoice = false;
    const size_t n = mora.names.size();
    // The vowel must close the mora right after a voiceless consonant. The accented mora stays
    // voiced, and two moras in a row are never devoiced: in an unaccented "k i sh i t a" the first
    // vowel becomes "I", and the second stays "i".
    if (n >= 2 && (mora.names[n - 1] == "i" || mora.names[n - 1] == "u") &&
        IsVoicelessConsonant(mora.names[n - 2]) && !previous_devoiced &&
        places[m].position != phrases_[places[m].phrase].accent) {
      if (!group_end) {
        // Within a group the next mora must also begin with a voiceless consonant, even if it
        // belongs to another word or phrase.
        devoice = IsVoicelessConsonant(places[m + 1].mora->names.front());
      } else {
        // At the end of a group nothing voiceless follows, and only the mora "s u" is devoiced, as
        // in a final "d e s u".
        devoice = n == 2 && mora.names[0] == "s" && mora.names[1] == "u";
      }
    }
    if (devoice) mora.names[n - 1] = mora.names[n - 1] == "i" ? "I" : "U";
    previous_devoiced = devoice;
  }
}

std::string LabelMaker::PhraseFields(int phrase) const {
  if (phrase < 0) return "xx_xx";
  return Num(phrases_[phrase].moras) + "_" + Num(phrases_[phrase].accent);
}

std::string LabelMaker::GroupFields(int group) const {
  if (group < 0) return "xx_xx";
  return Num(groups_[group].phrases) + "_" + Num(groups_[group].moras);
}

// Formats one label from unit indices. For a silence or pause, word, phrase and group are -1,
// which turns the fields of the current units into "xx" while those of its neighbours are still
// filled.
std::string LabelMaker::Label(const std::string& p1, const std::string& p2,
                              const std::string& p3, const std::string& p4,
                              const std::string& p5, int word, int mora_in_phrase, int phrase,
                              int group, int previous_word, int next_word, int previous_phrase,
                              int next_phrase, int previous_group, int next_group) const {
  std::string label = p1 + "^" + p2 + "-" + p3 + "+" + p4 + "=" + p5;
  // A: the mora in its accent phrase.
  if (phrase >= 0) {
    const Phrase& current = phrases_[phrase];
    // An unaccented phrase is measured from its last mora. In 5 moras without accent, mora 2 gives
    // "/A:-3+2+4": 2 - 5, the position from the front, and the position from the back.
    const int nucleus = current.accent > 0 ? current.accent : current.moras;
    label += "/A:" + Num(mora_in_phrase - nucleus) + "+" + Num(mora_in_phrase) + "+" +
             Num(current.moras - mora_in_phrase + 1);
  } else {
    label += "/A:xx+xx+xx";
  }
  // B, C, D: the words.
  auto codes = [&](int w) { return w >= 0 ? words_[w].codes : JapaneseWordCodes(); };
  const JapaneseWordCodes b = codes(previous_word), c = codes(word), d = codes(next_word);
  label += "/B:" + b.pos + "-" + b.conjugation_type + "_" + b.conjugation_form;
  label += "/C:" + c.pos + "_" + c.conjugation_type + "+" + c.conjugation_form;
  label += "/D:" + d.pos + "+" + d.conjugation_type + "_" + d.conjugation_form;
  // E, F, G: the accent phrases.
  const bool has_phrase = phrase >= 0;
  // The last E field tells whether a pause separates the previous phrase from this one, so it
  // needs both phrases; the last G field does the same for the next phrase.
  label += "/E:" + PhraseFields(previous_phrase) + "!" +
           (previous_phrase >= 0 ? "0" : "xx") + "_xx-" +
           (previous_phrase >= 0 && has_phrase ? Num(phrases_[phrase].pause_before ? 1 : 0)
                                               : "xx");
  if (has_phrase) {
    const Phrase& current = phrases_[phrase];
    const Group& own = groups_[current.group];
    const int in_group = phrase - own.first_phrase + 1;
    // Position of the phrase's first mora, not of the current one. A phrase starting after 4 of
    // its group's 10 moras gives "5_6".
    const int mora_in_group = current.first_mora - own.first_mora + 1;
    label += "/F:" + PhraseFields(phrase) + "#0_xx@" + Num(in_group) + "_" +
             Num(own.phrases - in_group + 1) + "|" + Num(mora_in_group) + "_" +
             Num(own.moras - mora_in_group + 1);
  } else {
    label += "/F:xx_xx#xx_xx@xx_xx|xx_xx";
  }
  label += "/G:" + PhraseFields(next_phrase) + "%" + (next_phrase >= 0 ? "0" : "xx") + "_xx-" +
           (next_phrase >= 0 && has_phrase ? Num(phrases_[phrase].pause_after ? 1 : 0) : "xx");
  // H, I, J: the breath groups; K: the utterance.
  label += "/H:" + GroupFields(previous_group);
  if (group >= 0) {
    const Group& current = groups_[group];
    const int groups = static_cast<int>(groups_.size());
    const int phrases = static_cast<int>(phrases_.size());
    // Positions come in pairs, from the front and from the back, both counting the unit itself:
    // the first of 2 groups gives "1+2".
    label += "/I:" + Num(current.phrases) + "-" + Num(current.moras) + "@" + Num(group + 1) +
             "+" + Num(groups - group) + "&" + Num(current.first_phrase + 1) + "-" +
             Num(phrases - current.first_phrase) + "|" + Num(current.first_mora + 1) + "+" +
             Num(moras_ - current.first_mora);
  } else {
    label += "/I:xx-xx@xx+xx&xx-xx|xx+xx";
  }
  label += "/J:" + GroupFields(next_group);
  // The totals are numbers on each label, silences included; with no spoken word they are all 0.
  label += "/K:" + Num(static_cast<int>(groups_.size())) + "+" +
           Num(static_cast<int>(phrases_.size())) + "-" + Num(moras_);
  return label;
}

// Lists the segments before formatting any, because a label names two segments on each side.
// phoneme_of_label may be null; otherwise it runs parallel to the labels.
void LabelMaker::Write(std::vector<std::string>* labels, std::vector<int>* phoneme_of_label) const {
  // The segments: name, phoneme index, and the units they belong to (-1
  // for a silence or pause, whose neighbours are recorded instead).
  struct Segment {
    std::string name;
    int phoneme = -1;
    int word = -1, mora_in_phrase = 0, phrase = -1, group = -1;
    int previous_word = -1, next_word = -1;
    int previous_phrase = -1, next_phrase = -1;
    int previous_group = -1, next_group = -1;
  };
  std::vector<Segment> segments;
  const int last_word = static_cast<int>(words_.size()) - 1;
  const int last_phrase = static_cast<int>(phrases_.size()) - 1;
  const int last_group = static_cast<int>(groups_.size()) - 1;
  // Callers pass the units that follow. The previous ones are one less, or the last of each kind
  // when nothing follows. At the opening 0 - 1 gives -1, so no neighbour is recorded on that side.
  auto pause = [&](const char* name, int next_word, int next_phrase, int next_group) {
    Segment segment;
    segment.name = name;
    segment.previous_word = next_word < 0 ? last_word : next_word - 1;
    segment.next_word = next_word;
    segment.previous_phrase = next_phrase < 0 ? last_phrase : next_phrase - 1;
    segment.next_phrase = next_phrase;
    segment.previous_group = next_group < 0 ? last_group : next_group - 1;
    segment.next_group = next_group;
    segments.push_back(segment);
  };
  // With no word the one silence has no neighbours.
  if (last_word >= 0) pause(kJapaneseSilenceName, 0, 0, 0);
  int phrase = -1, mora_in_phrase = 0;
  for (int w = 0; w <= last_word; ++w) {
    if (phrase < last_phrase && phrases_[phrase + 1].first_word == w) {
      ++phrase;
      mora_in_phrase = 0;
      // The phrase index has already moved on, so the pause lies between phrase - 1 and phrase,
      // and between their two groups.
      if (words_[w].pause_before) pause(kJapanesePauseName, w, phrase, phrases_[phrase].group);
    }
    for (const Mora& mora : words_[w].moras) {
      ++mora_in_phrase;
      for (size_t p = 0; p < mora.phonemes.size(); ++p) {
        Segment segment;
        segment.name = mora.names[p];
        segment.phoneme = mora.phonemes[p];
        segment.word = w;
        segment.mora_in_phrase = mora_in_phrase;
        segment.phrase = phrase;
        segment.group = phrases_[phrase].group;
        segment.previous_word = w - 1;
        segment.next_word = w < last_word ? w + 1 : -1;
        segment.previous_phrase = phrase - 1;
        segment.next_phrase = phrase < last_phrase ? phrase + 1 : -1;
        segment.previous_group = segment.group - 1;
        segment.next_group = segment.group < last_group ? segment.group + 1 : -1;
        segments.push_back(segment);
      }
    }
  }
  // Always written, so an utterance without spoken words still gets one label; all the last_
  // indices are then -1, which leaves its neighbours "xx".
  pause(kJapaneseSilenceName, -1, -1, -1);
  labels->clear();
  if (phoneme_of_label != nullptr) phoneme_of_label->clear();
  const int count = static_cast<int>(segments.size());
  // Gives "xx" past either end, which fills the outer phoneme names of the first and last two
  // labels.
  auto name = [&](int i) { return i >= 0 && i < count ? segments[i].name : std::string("xx"); };
  for (int i = 0; i < count; ++i) {
    const Segment& s = segments[i];
    labels->push_back(Label(name(i - 2), name(i - 1), s.name, name(i + 1), name(i + 2), s.word,
                            s.mora_in_phrase, s.phrase, s.group, s.previous_word, s.next_word,
                            s.previous_phrase, s.next_phrase, s.previous_group, s.next_group));
    // Holds the index into utt.phonemes(), or -1 for a silence or pause.
    if (phoneme_of_label != nullptr) phoneme_of_label->push_back(s.phoneme);
  }
}

}  // namespace

// Reads the comma-separated POS text. "動詞,自立,*,*,五段・ラ行,基本形" gives POS "20", type "1" and form "2".
// The POS falls back to "02" when no row matches, and missing trailing fields leave the
// conjugation codes at their defaults.
JapaneseWordCodes JapaneseWordCodesFromPos(const std::string& pos) {
  JapaneseWordCodes codes;
  codes.pos = Lookup(kPosCodes, pos, "02");
  const std::vector<std::string> fields = SplitFields(pos);
  if (fields.size() > 4 && !fields[4].empty() && fields[4] != "*") {
    codes.conjugation_type = Lookup(kConjugationTypes, fields[4], kOtherConjugationType);
  }
  if (fields.size() > 5 && !fields[5].empty() && fields[5] != "*") {
    codes.conjugation_form = Lookup(kConjugationForms, fields[5], kOtherConjugationForm);
  }
  return codes;
}

bool MakeJapaneseFullContextLabels(const UtteranceP& utt, std::vector<std::string>* labels,
                                   std::vector<int>* phoneme_of_label, std::string* error) {
  LabelMaker maker;
  std::string local_error;
  // `error` may be null, but Analyse writes through its pointer, so a local string stands in. On
  // failure the outputs are left untouched, because only Write changes them.
  if (!maker.Analyse(utt, error != nullptr ? error : &local_error)) return false;
  maker.Write(labels, phoneme_of_label);
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
