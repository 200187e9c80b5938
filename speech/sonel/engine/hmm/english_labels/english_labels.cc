/*
 * Turns an utterance's linked words, syllables and phonemes into one text label per segment.
 * LabelMaker works in two steps that must run in order: Analyse checks the links, copies the
 * speech into phrases and flattens these into utterance-wide lists and a segment sequence; Emit
 * then formats each segment from those tables. Fields about neighbours read the flat lists, so
 * they cross phrase limits, while stress, accent and content-word counts come from tables built
 * per phrase. Since these tables are filled once, formatting a label needs no scan of its phrase.
 */
#include "speech/sonel/engine/hmm/english_labels/english_labels.h"

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "strings/strcat.h"

namespace speech {
namespace sonel {
namespace hmm {

// A const at namespace scope has internal linkage by default; the extern declaration in the
// included header is what lets other files link to this name.
const char kEnglishPauseName[] = "pau";

namespace {

// English function words by the class names the voice's questions use.
struct WordClassRow {
  const char* word_class;
  const char* words;
};
// Adjacent literals are joined into one string, so a line that continues must end in a space.
// Without it "before" and "behind" would merge into the single key "beforebehind".
const WordClassRow kFunctionWords[] = {
    {"in",
     "about above across after against along among around as at before "
     "behind below beneath beside between beyond by despite down during "
     "except for from if in inside into like near of off on onto out outside "
     "over past since than that though through throughout till toward "
     "towards under underneath unless until up upon whether while with "
     "within without"},
    {"to", "to"},
    {"det",
     "a an another any both each either every neither no some the these "
     "this those"},
    {"md", "can cannot could may might must ought shall should will would"},
    {"cc", "and but nor or plus so yet"},
    {"wp", "how what when where which who whom whose why"},
    {"pps", "her his its mine my our ours their theirs your yours"},
    {"aux", "am are be been being did do does had has have having is was were"},
};

const std::map<std::string, std::string>& FunctionWordTable() {
  // Built on the first call, which C++ makes thread-safe for a local static, and never deleted, so
  // the returned reference stays valid even while other statics are destroyed at exit.
  static const auto* table = [] {
    auto* map = new std::map<std::string, std::string>;
    for (const WordClassRow& row : kFunctionWords) {
      const std::string words = row.words;
      size_t start = 0;
      while (start < words.size()) {
        size_t end = words.find(' ', start);
        // The last word has no space after it. Its end becomes the string's size, and start then
        // moves one past that, which ends the loop.
        if (end == std::string::npos) end = words.size();
        // The first class listed for a word wins ("that" is "in").
        map->emplace(words.substr(start, end - start), row.word_class);
        start = end + 1;
      }
    }
    return map;
  }();
  return *table;
}

// Backs up the phoneme's own vowel flag in Analyse. Names must be lower case and without a stress
// digit: "ax" matches, "ax0" does not. The names "el", "em" and "en" count as vowels too, so a
// syllable built on one of them still has a vowel name.
bool IsEnglishVowel(const std::string& phone) {
  static const auto* vowels = new std::set<std::string>{
      "aa", "ae", "ah", "ao", "aw", "ax", "axr", "ay", "eh", "el", "em",
      "en",  "er", "ey", "ih", "ix", "iy",  "ow", "oy", "uh", "uw"};
  return vowels->count(phone) > 0;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    // The cast to unsigned char matters for bytes above 127: where char is signed they would be
    // negative, and tolower is undefined for such values.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// The analysed utterance: phrases of words of syllables of phones.
struct LabelSyllable {
  bool stressed = false;
  bool accented = false;
  // Runs parallel to phone_indexes: entry k of both describes the same phoneme, and Segment::phone
  // is that k.
  std::vector<std::string> phones;
  std::vector<int> phone_indexes;  // into UtteranceP.phonemes
  std::string vowel;
};

struct LabelWord {
  std::string word_class;
  bool content = true;
  std::vector<LabelSyllable> syllables;
};

// Where the flagged items of a sequence lie from one item: how many before
// and after it, and how far the nearest one before and after is (0: none).
struct FlagContext {
  int before = 0, after = 0, from = 0, to = 0;
};

// The FlagContext of every item of `flags`, in two passes.
std::vector<FlagContext> FlagContexts(const std::vector<bool>& flags) {
  const int n = static_cast<int>(flags.size());
  std::vector<FlagContext> contexts(n);
  int count = 0, last = -1;
  for (int i = 0; i < n; ++i) {
    // Each item is written before its own flag is counted, so an item never counts itself. For
    // flags 1, 0, 1 the middle item gets before 1, after 1, from 1, to 1; the first gets before 0,
    // from 0, after 1, to 2.
    contexts[i].before = count;
    contexts[i].from = last < 0 ? 0 : i - last;
    if (flags[i]) {
      ++count;
      last = i;
    }
  }
  // The backward pass starts afresh, or the flags counted going forward would be added to every
  // "after".
  count = 0;
  last = -1;
  for (int i = n - 1; i >= 0; --i) {
    contexts[i].after = count;
    contexts[i].to = last < 0 ? 0 : last - i;
    if (flags[i]) {
      ++count;
      last = i;
    }
  }
  return contexts;
}

// The three context tables and first_syllable are derived from words, and go stale if a word is
// added or changed after IndexNeighbours has run.
struct LabelPhrase {
  std::vector<LabelWord> words;
  int num_syllables = 0;
  // Per word, the phrase position of its first syllable.
  std::vector<int> first_syllable;
  // Per syllable of the phrase (in order): its stressed and accented
  // neighbours; per word: its content-word neighbours.
  std::vector<FlagContext> stressed, accented, content;

  void IndexNeighbours() {
    std::vector<bool> stress, accent, contents;
    first_syllable.clear();
    for (const LabelWord& word : words) {
      // Taken before this word's syllables are added, so it counts those of the earlier words.
      // Words of 2, 1 and 3 syllables start at 0, 2 and 3.
      first_syllable.push_back(static_cast<int>(stress.size()));
      contents.push_back(word.content);
      for (const LabelSyllable& syllable : word.syllables) {
        stress.push_back(syllable.stressed);
        accent.push_back(syllable.accented);
      }
    }
    stressed = FlagContexts(stress);
    accented = FlagContexts(accent);
    content = FlagContexts(contents);
  }
};

// Position of one syllable in the utterance.
struct SyllableRef {
  int phrase, word, syllable;
};

// One segment of the label sequence: a pause, or one phone of a syllable.
struct Segment {
  // The defaults describe the leading pause: no place in any phrase, no phrase before it and no
  // phoneme.
  bool pause = true;
  int phrase = -1, word = -1, syllable = -1, phone = -1;
  // For pauses: the number of phrases before the pause.
  int phrases_before = 0;
  int phoneme_index = -1;
};

// Serves one utterance: Analyse appends to the tables without clearing them, and Emit relies on an
// Analyse that returned true.
class LabelMaker {
 public:
  explicit LabelMaker(const std::string& pause_name) : pause_name_(pause_name) {}
  bool Analyse(const UtteranceP& utt, std::string* error);
  void Emit(std::vector<std::string>* labels, std::vector<int>* phoneme_of_label);

 private:
  const LabelSyllable& Syl(const SyllableRef& ref) const {
    return phrases_[ref.phrase].words[ref.word].syllables[ref.syllable];
  }
  const LabelWord& WordAt(int phrase, int word) const {
    return phrases_[phrase].words[word];
  }
  // Index in syllables_ of the segment's syllable, or for a pause the index
  // of the first syllable after it.
  int SyllableIndex(const Segment& s) const;
  // Index in words_ likewise.
  int WordIndex(const Segment& s) const;
  std::string PhoneName(int segment) const;
  std::string Label(int segment) const;

  const std::string pause_name_;
  std::vector<LabelPhrase> phrases_;
  std::vector<SyllableRef> syllables_;            // utterance order
  std::vector<std::pair<int, int>> words_;        // (phrase, word)
  // The inverse of syllables_: the entry at {p, w, s} is the position where that triple stands in
  // the list. word_index_ does the same for words_.
  std::map<std::vector<int>, int> syllable_index_;  // {p, w, s} -> index
  std::map<std::pair<int, int>, int> word_index_;
  std::vector<Segment> segments_;
};

// The first loop validates and groups words into phrases; the rest numbers everything in utterance
// order. On failure the maker is left half filled and must not be used for Emit.
bool LabelMaker::Analyse(const UtteranceP& utt, std::string* error) {
  bool in_phrase = false;
  for (int w = 0; w < utt.words_size(); ++w) {
    const Word& word = utt.words(w);
    // A word named "sil" is a pause even if it has syllables, and these then get no labels. A word
    // lacking either link is a pause whatever its name.
    const bool pause = word.id() == "sil" || !word.has_first_daughter() ||
                       !word.has_last_daughter();
    if (pause) {
      // Only marks the phrase as ended. The next spoken word opens a new one, so several pauses in
      // a row, or pauses at either end, create no empty phrase.
      in_phrase = false;
      continue;
    }
    // Daughter ranges include their last element. A reversed range is refused because it would
    // give a word without syllables, and the lookup of a phrase's first syllable in SyllableIndex
    // would then throw.
    if (word.first_daughter() > word.last_daughter() ||
        static_cast<int>(word.last_daughter()) >= utt.syllables_size()) {
      *error = StrCat("word ", w, " has syllables outside the utterance");
      return false;
    }
    LabelWord label_word;
    // A spelling that is set wins over the id, even when it is empty; an empty one is classed as
    // "content".
    const std::string spelling =
        Lower(word.has_spelling() ? word.spelling() : word.id());
    label_word.word_class = EnglishWordClass(spelling);
    label_word.content = label_word.word_class == "content";
    for (uint32_t s = word.first_daughter(); s <= word.last_daughter(); ++s) {
      const Syllable& syllable = utt.syllables(s);
      // Unlike a word, a syllable with a missing link is an error and not a pause.
      if (!syllable.has_first_daughter() || !syllable.has_last_daughter()) {
        *error = StrCat("syllable ", s, " has no phonemes");
        return false;
      }
      if (syllable.first_daughter() > syllable.last_daughter() ||
          static_cast<int>(syllable.last_daughter()) >= utt.phonemes_size()) {
        *error = StrCat("syllable ", s, " has phonemes outside the utterance");
        return false;
      }
      LabelSyllable label_syllable;
      label_syllable.stressed = syllable.stress() == 1 || syllable.stress() == 2;
      label_syllable.accented = label_syllable.stressed && label_word.content;
      for (uint32_t p = syllable.first_daughter(); p <= syllable.last_daughter(); ++p) {
        const Phoneme& phoneme = utt.phonemes(p);
        label_syllable.phones.push_back(phoneme.name());
        label_syllable.phone_indexes.push_back(static_cast<int>(p));
        // Only the first vowel is kept. If a syllable has none, "novowel" fills the field, so that
        // it is never left empty.
        if (label_syllable.vowel.empty() &&
            (phoneme.vowel() || IsEnglishVowel(phoneme.name()))) {
          label_syllable.vowel = phoneme.name();
        }
      }
      if (label_syllable.vowel.empty()) label_syllable.vowel = "novowel";
      label_word.syllables.push_back(label_syllable);
    }
    // The phrase is opened only once a word has passed its checks, so every phrase holds at least
    // one word. The lookups for pauses depend on this.
    if (!in_phrase) phrases_.emplace_back();
    in_phrase = true;
    phrases_.back().num_syllables += static_cast<int>(label_word.syllables.size());
    phrases_.back().words.push_back(label_word);
  }

  for (LabelPhrase& phrase : phrases_) phrase.IndexNeighbours();

  // Utterance-wide indexes and the segment sequence.
  segments_.push_back(Segment());  // leading pause
  for (int p = 0; p < static_cast<int>(phrases_.size()); ++p) {
    if (p > 0) {
      Segment pause;
      // This pause lies between phrases p - 1 and p, so the count of phrases before it is also the
      // index of the phrase after it.
      pause.phrases_before = p;
      segments_.push_back(pause);
    }
    for (int w = 0; w < static_cast<int>(phrases_[p].words.size()); ++w) {
      // The size is read before the push, so it is the index the new entry will get.
      word_index_[{p, w}] = static_cast<int>(words_.size());
      words_.push_back({p, w});
      const LabelWord& word = phrases_[p].words[w];
      for (int s = 0; s < static_cast<int>(word.syllables.size()); ++s) {
        syllable_index_[{p, w, s}] = static_cast<int>(syllables_.size());
        syllables_.push_back({p, w, s});
        for (int k = 0; k < static_cast<int>(word.syllables[s].phones.size()); ++k) {
          Segment segment;
          segment.pause = false;
          segment.phrase = p;
          segment.word = w;
          segment.syllable = s;
          segment.phone = k;
          segment.phoneme_index = word.syllables[s].phone_indexes[k];
          segments_.push_back(segment);
        }
      }
    }
  }
  Segment trailing;
  // Equal to the number of phrases, which the index functions take to mean that nothing follows.
  // With no speech at all, the leading pause meets the same condition, since both counts are 0.
  trailing.phrases_before = static_cast<int>(phrases_.size());
  segments_.push_back(trailing);
  return true;
}

int LabelMaker::SyllableIndex(const Segment& s) const {
  if (s.pause) {
    // The first syllable of the phrase after the pause.
    if (s.phrases_before >= static_cast<int>(phrases_.size())) {
      // One past the end, so this must not be used as an index unchecked; the summary helpers in
      // Label test the range.
      return static_cast<int>(syllables_.size());
    }
    return syllable_index_.at({s.phrases_before, 0, 0});
  }
  return syllable_index_.at({s.phrase, s.word, s.syllable});
}

int LabelMaker::WordIndex(const Segment& s) const {
  if (s.pause) {
    if (s.phrases_before >= static_cast<int>(phrases_.size())) {
      return static_cast<int>(words_.size());
    }
    return word_index_.at({s.phrases_before, 0});
  }
  return word_index_.at({s.phrase, s.word});
}

std::string LabelMaker::PhoneName(int segment) const {
  // Label asks for two segments on either side of its own, so near the ends of the sequence the
  // index may fall outside it.
  if (segment < 0 || segment >= static_cast<int>(segments_.size())) return "x";
  const Segment& s = segments_[segment];
  if (s.pause) return pause_name_;
  return phrases_[s.phrase].words[s.word].syllables[s.syllable].phones[s.phone];
}

std::string LabelMaker::Label(int index) const {
  const Segment& s = segments_[index];
  std::string label = StrCat(PhoneName(index - 2), "^", PhoneName(index - 1), "-",
                             PhoneName(index), "+", PhoneName(index + 1), "=",
                             PhoneName(index + 2));

  // p6, p7: phone in syllable.
  if (s.pause) {
    label += "@x_x";
  } else {
    const int phones = static_cast<int>(
        WordAt(s.phrase, s.word).syllables[s.syllable].phones.size());
    // In "l ow", "l" gives "1_2" and "ow" gives "2_1"; the two numbers add up to the phone count
    // plus one.
    label += StrCat("@", s.phone + 1, "_", phones - s.phone);
  }

  // A, B, C: previous, current and next syllable in the utterance.
  const int current_syllable = SyllableIndex(s);
  const int previous_syllable = current_syllable - 1;
  // For a pause, "current" is already the syllable after it, so it serves as the next one without
  // a step. With two syllables before the pause, current and next are 2 and previous is 1.
  const int next_syllable = s.pause ? current_syllable : current_syllable + 1;
  auto syllable_summary = [this](int index, const char* sep) {
    if (index < 0 || index >= static_cast<int>(syllables_.size())) {
      return StrCat("0", sep, "0", sep, "0");
    }
    const LabelSyllable& syl = Syl(syllables_[index]);
    return StrCat(syl.stressed ? 1 : 0, sep, syl.accented ? 1 : 0, sep,
                  static_cast<int>(syl.phones.size()));
  };
  label += StrCat("/A:", syllable_summary(previous_syllable, "_"));
  if (s.pause) {
    label += "/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x";
  } else {
    const LabelSyllable& syl = Syl(syllables_[current_syllable]);
    const LabelWord& word = WordAt(s.phrase, s.word);
    const int syllables_in_word = static_cast<int>(word.syllables.size());
    const LabelPhrase& phrase = phrases_[s.phrase];
    const int n = phrase.num_syllables;
    // Counted from 0 within the phrase. The third of three syllables has position 2 and is written
    // as "3-1".
    const int position = phrase.first_syllable[s.word] + s.syllable;
    const FlagContext& stress = phrase.stressed[position];
    const FlagContext& accent = phrase.accented[position];
    // Counts get 1 added, but the distances after "!" and ";" are written as they are, so 0 there
    // means no such neighbour.
    label += StrCat("/B:", syl.stressed ? 1 : 0, "-", syl.accented ? 1 : 0, "-",
              static_cast<int>(syl.phones.size()), "@", s.syllable + 1, "-",
              syllables_in_word - s.syllable, "&", position + 1, "-", n - position,
              "#", stress.before + 1, "-", stress.after + 1, "$", accent.before + 1, "-",
              accent.after + 1, "!", stress.from, "-", stress.to, ";", accent.from, "-",
              accent.to, "|", syl.vowel);
  }
  label += StrCat("/C:", syllable_summary(next_syllable, "+"));

  // D, E, F: previous, current and next word in the utterance.
  const int current_word = WordIndex(s);
  const int previous_word = current_word - 1;
  const int next_word = s.pause ? current_word : current_word + 1;
  auto word_summary = [this](int index) {
    // The explicit std::string gives both returns of the lambda the same type, which its deduced
    // return type requires.
    if (index < 0 || index >= static_cast<int>(words_.size())) return std::string("0_0");
    const LabelWord& word = WordAt(words_[index].first, words_[index].second);
    return StrCat(word.word_class, "_", static_cast<int>(word.syllables.size()));
  };
  label += StrCat("/D:", word_summary(previous_word));
  if (s.pause) {
    label += "/E:x+x@x+x&x+x#x+x";
  } else {
    const LabelPhrase& phrase = phrases_[s.phrase];
    const int n = static_cast<int>(phrase.words.size());
    const FlagContext& content = phrase.content[s.word];
    const LabelWord& word = phrase.words[s.word];
    // Only the count of content words before gets 1 added. For the first of two content words this
    // part reads "&1+1", for the second "&2+0".
    label += StrCat("/E:", word.word_class, "+", static_cast<int>(word.syllables.size()),
              "@", s.word + 1, "+", n - s.word, "&", content.before + 1, "+",
              content.after, "#", content.from, "+", content.to);
  }
  label += StrCat("/F:", word_summary(next_word));

  // G, H, I: previous, current and next phrase.
  const int num_phrases = static_cast<int>(phrases_.size());
  // For the trailing pause this is one past the last phrase, so the next phrase is summarised as
  // "0=0" and the previous one is the last phrase.
  const int current_phrase = s.pause ? s.phrases_before : s.phrase;
  const int previous_phrase = current_phrase - 1;
  const int next_phrase = s.pause ? current_phrase : current_phrase + 1;
  auto phrase_summary = [this, num_phrases](int index, const char* sep) {
    if (index < 0 || index >= num_phrases) return StrCat("0", sep, "0");
    return StrCat(phrases_[index].num_syllables, sep,
                  static_cast<int>(phrases_[index].words.size()));
  };
  label += StrCat("/G:", phrase_summary(previous_phrase, "_"));
  if (s.pause) {
    label += "/H:x=x@x=x|x";
  } else {
    label += StrCat("/H:", phrase_summary(current_phrase, "="), "@",
              current_phrase + 1, "=", num_phrases - current_phrase, "|",
              current_phrase + 1 == num_phrases ? "L-L%" : "L-H%");
  }
  label += StrCat("/I:", phrase_summary(next_phrase, "="));

  // J: the utterance.
  label += StrCat("/J:", static_cast<int>(syllables_.size()), "+",
            static_cast<int>(words_.size()), "-", num_phrases);
  return label;
}

void LabelMaker::Emit(std::vector<std::string>* labels,
                      std::vector<int>* phoneme_of_label) {
  labels->clear();
  // Both outputs are emptied first, so a caller may reuse its vectors. Entry i of one belongs to
  // entry i of the other.
  if (phoneme_of_label != nullptr) phoneme_of_label->clear();
  for (int i = 0; i < static_cast<int>(segments_.size()); ++i) {
    labels->push_back(Label(i));
    if (phoneme_of_label != nullptr) {
      phoneme_of_label->push_back(segments_[i].phoneme_index);
    }
  }
}

}  // namespace

std::string EnglishWordClass(const std::string& word) {
  const std::map<std::string, std::string>& table = FunctionWordTable();
  std::string key = Lower(word);
  auto it = table.find(key);
  if (it == table.end()) {
    // Lexicon ids may carry a part-of-speech suffix ("that_dt").
    const size_t underscore = key.find('_');
    // The whole word is tried first, then the part before its first underscore: "that_dt" becomes
    // "that" and gives "in". A leading underscore leaves nothing to look up, so "_" stays
    // "content".
    if (underscore != std::string::npos && underscore > 0) {
      it = table.find(key.substr(0, underscore));
    }
  }
  return it == table.end() ? "content" : it->second;
}

bool MakeEnglishFullContextLabels(const UtteranceP& utt,
                                  std::vector<std::string>* labels,
                                  std::vector<int>* phoneme_of_label,
                                  std::string* error,
                                  const std::string& pause_name) {
  LabelMaker maker(pause_name);
  std::string local_error;
  // Analyse writes its message without a null check, hence the local string when the caller passes
  // no error. On failure Emit is not reached and the caller's output vectors keep their old
  // contents.
  if (!maker.Analyse(utt, error != nullptr ? error : &local_error)) return false;
  maker.Emit(labels, phoneme_of_label);
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
