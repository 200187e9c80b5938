// The context features of LinguisticAttributes: phone classes, stress,
// phrasing, word type, counts, positions and distances of a phoneme.
#include <string>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"

namespace speech {
namespace sonel {
namespace {

// Derives the text value of one context feature for a phoneme by climbing from it through parent
// links (syllable, word, token, phrase) and walking back down over daughters. Up and ForEachBelow
// do this navigation, and the counting, position and stress helpers are built on them. The feature
// methods fix the number of levels, write their answer to *v and return false when a needed name
// or stress is missing. Phone classes come instead from looking the phoneme's name up in named
// sets through Member, InList and IsVowel. Missing relatives usually give a neutral value such as
// "sil" or "0" rather than an error.
typedef LinguisticAttributes LA;
typedef LinguisticUtterance Utt;
typedef LinguisticItem Item;

// Marks a failed position lookup. It is far below the values a successful lookup returns, which
// start at 1, but it is still a plain int and takes part in any arithmetic done on the result.
constexpr int kNotFound = -999;

// Accepts a null item, which matters because callers report exactly the items that turned out to
// be missing.
void ItemError(const char* message, const Item* item) {
  SONEL_ERROR("%s Item dump: %s", message, item != nullptr ? item->ToString().c_str() : "NULL");
}

// The item's string feature `key` (the text form of another kind); false,
// without a log line, when absent.
bool Get(const Item* item, const char* key, std::string* value) {
  // The contains test comes first, so `value` keeps its old content when the key is absent.
  // StressCF and PhrasingCF rely on this to keep their "UNKNOWN" default.
  if (item == nullptr || !item->contains(key)) return false;
  return item->GetString(key, value);
}

// A null item or an absent key counts as a mismatch, so callers need no check of their own.
bool Is(const Item* item, const char* key, const char* value) {
  std::string text;
  return Get(item, key, &text) && text == value;
}

// P's name, or false after the item error report `message`.
bool PhoneName(const Item* p, const char* message, std::string* name) {
  // Get rejects a null item, so after a true result callers may dereference `p` without testing
  // it.
  if (Get(p, "name", name)) return true;
  ItemError(message, p);
  return false;
}

const Item* Up(const Item* item, int levels) {
  // The null test inside the loop lets callers ask for more levels than exist and get null back.
  // Zero levels returns the item itself, which the phoneme-in-syllable positions use.
  for (int i = 0; i < levels && item != nullptr; ++i) item = item->parent();
  return item;
}

// Calls f(d) for every descendant `depth` levels below `item`, in list
// order, until f returns false. Returns false when f stopped the walk.
template <typename F>
bool ForEachBelow(const Item* item, int depth, F&& f) {
  // A null item is an empty walk and counts as completed, so counts over a missing ancestor come
  // out as 0 and searches come out as not found.
  if (item == nullptr) return true;
  if (depth == 0) return f(item);
  // The bound is the successor of the last daughter, not null, so the walk stays inside this
  // parent even where next() carries on into the daughters of the following one.
  const Item* last = item->last_daughter();
  const Item* end = last != nullptr ? last->next() : nullptr;
  for (const Item* d = item->first_daughter(); d != nullptr && d != end; d = d->next()) {
    // A stop must pass up through every level. Without this return, the walk would resume with the
    // next daughter after f had asked it to end.
    if (!ForEachBelow(d, depth - 1, f)) return false;
  }
  return true;
}

// Counts only items exactly `depth` levels down, not those in between: a word with syllables of 2
// and 3 phonemes gives 2 at depth 1 and 5 at depth 2.
int CountBelow(const Item* item, int depth) {
  int n = 0;
  ForEachBelow(item, depth, [&n](const Item*) {
    ++n;
    return true;
  });
  return n;
}

// 1-based position of `item` among the items `depth` levels below its
// ancestor `depth` levels up; 0 when absent.
int PositionBelow(const Item* item, int depth) {
  int n = 0;
  bool found = false;
  ForEachBelow(Up(item, depth), depth, [&](const Item* d) {
    ++n;
    // Compares by address, so two items with the same name are kept apart. The walk ends on the
    // match, which leaves `n` as the 1-based position.
    found = d == item;
    return !found;
  });
  return found ? n : 0;
}

// The failure value depends on the depth: 0 among direct siblings, kNotFound for deeper searches.
// The position features test for the ancestor first, so a phoneme without one gets "0" with no
// error logged.
int Forward(const Item* item, int depth) {
  const int position = PositionBelow(item, depth);
  if (position == 0) {
    SONEL_ERROR("Cannot find the position of a given item.");
    return depth == 1 ? 0 : kNotFound;
  }
  return position;
}

// Counts from the end, also starting at 1. For the second of five items this is 5 - 2 + 1 = 4, and
// the last item gives 5 - 5 + 1 = 1.
int Backward(const Item* item, int depth) {
  return CountBelow(Up(item, depth), depth) - Forward(item, depth) + 1;
}

// Only the exact text "1" counts as stressed; any other value, or no value, does not.
bool IsStressed(const Item* item, const std::string& key) {
  std::string value;
  return Get(item, key.c_str(), &value) && value == "1";
}

// The item itself is included, because its stress is tested before the walk stops. With stresses
// 1, 0, 1, 0, 1 and the third item given, the result is 2.
int Before(const Item* item, const std::string& key, int depth) {
  int n = 0;
  bool found = false;
  ForEachBelow(Up(item, depth), depth, [&](const Item* d) {
    if (IsStressed(d, key)) ++n;
    found = d == item;
    return !found;
  });
  if (!found) {
    SONEL_ERROR("Cannot find the position of a given item.");
    return kNotFound;
  }
  return n;
}

int InSpan(const Item* item, const std::string& key, int depth) {
  int n = 0;
  ForEachBelow(Up(item, depth), depth, [&](const Item* d) {
    if (IsStressed(d, key)) ++n;
    return true;
  });
  return n;
}

std::string Str(int n) { return string_utils::ToString(n); }

// The first phrase of the utterance, reached from P's phrase when it has
// one.
const Item* FirstPhrase(const Utt& u, const Item* p) {
  // Up returns null for a null or detached phoneme, and the utterance's own phrase list is then
  // used instead.
  const Item* h = Up(p, 4);
  if (h == nullptr) return u.phrases()->head();
  while (h->prev() != nullptr) h = h->prev();
  return h;
}

int SumOverPhrases(const Utt& u, const Item* p, int depth) {
  int n = 0;
  // Goes through the whole phrase list from its start, so the total is the same whichever phrase
  // the phoneme is in.
  for (const Item* h = FirstPhrase(u, p); h != nullptr; h = h->next()) n += CountBelow(h, depth);
  return n;
}

// Whether `phrase` is counted as a spoken phrase; false after the item
// error report in `*ok` for a phrase without a name.
bool CountingPhrase(const Item* phrase, bool* ok) {
  // `*ok` is written only on failure, so the caller must set it to true before each call.
  std::string name;
  if (!Get(phrase, "name", &name)) {
    ItemError("Phrase does not contain name!", phrase);
    *ok = false;
    return false;
  }
  // A phrase needs at least two more after it to count. The last two phrases never do, and callers
  // make up for the final spoken one by starting their tally at 1.
  return name != "sil" && phrase->next() != nullptr && phrase->next()->next() != nullptr;
}

// These names serve both as set names and as feature values. FirstSet tries them in this order,
// and its callers pass the array length as a literal, so adding an entry means changing those
// calls too.
const char* const kHeights[] = {"close",   "nearclose", "closemid", "mid",
                                "openmid", "nearopen",  "open"};
const char* const kPositions[] = {"front", "nearfront", "central", "nearback", "back"};
const char* const kPlaces[] = {"labial",  "dental", "alveolar", "postalveolar",
                               "palatal", "velar",  "glottal"};

}  // namespace

bool LA::FirstSet(const std::string& phone, const char* const* sets, int count,
                  const std::string& prefix, bool report, std::string* value) const {
  // The first matching set wins if a phone is in several. The value is the bare name without the
  // prefix, so a match in "target_close" yields "close".
  for (int i = 0; i < count; ++i) {
    if (InList(phone, prefix + sets[i], report)) {
      *value = sets[i];
      return true;
    }
  }
  return false;
}

// The return value says whether the lookup worked; the answer itself is in `*function`. A word
// counts as a function word when its name is in the "word_type" list.
bool LA::IsFunctionWord(const Item* word, bool* function) const {
  std::string name;
  if (!Get(word, "name", &name)) {
    ItemError("Word doesn't have name!", word);
    return false;
  }
  *function = InList(name, "word_type", true);
  return true;
}

// ---- Phone classes ----

bool LA::NameCF(const Utt&, const Item* p, std::string* v) const {
  if (Get(p, "name", v)) return true;
  SONEL_ERROR("Feature 'name' not found");
  return false;
}

// An unclassified phone still leaves "none" in `*v`, although the method returns false.
bool LA::DFTypeCF(const Utt&, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme doesn't have name!", &name)) return false;
  if (name == "sil") {
    *v = "sil";
  } else if (Member(name, "vowel")) {
    *v = "vowel";
  } else if (Member(name, "consonant")) {
    *v = "consonant";
  } else {
    *v = "none";
    SONEL_ERROR("No description feature for: %s", name.c_str());
    return false;
  }
  return true;
}

// Consonants have no height and get "none". A vowel found in none of the height sets is an error,
// so the sets have to cover the whole vowel inventory.
bool LA::HeightCF(const Utt&, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme doesn't have name!", &name)) return false;
  if (name == "sil") {
    *v = "sil";
  } else if (!IsVowel(name)) {
    *v = "none";
  } else if (!FirstSet(name, kHeights, 7, "", true, v)) {
    SONEL_ERROR("Couldn't find vowel height description for \"%s\"", name.c_str());
    return false;
  }
  return true;
}

// For a diphthong this describes the end of its glide, taken from the "target_" sets. Any other
// phone has a single quality, so HeightCF answers, including for "sil" and consonants.
bool LA::TargetHeightCF(const Utt& u, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme doesn't have name!", &name)) return false;
  if (!InList(name, "diphthong", false)) return HeightCF(u, p, v);
  if (!FirstSet(name, kHeights, 7, "target_", false, v)) {
    SONEL_ERROR("Cannot find vowel height description for \"%s\"", name.c_str());
    return false;
  }
  return true;
}

bool LA::VposCF(const Utt&, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme doesn't have name!", &name)) return false;
  if (name == "sil") {
    *v = "sil";
  } else if (!IsVowel(name)) {
    *v = "none";
  } else if (!FirstSet(name, kPositions, 5, "", true, v)) {
    SONEL_ERROR("Couldn't find vowel position description for \"%s\"", name.c_str());
    return false;
  }
  return true;
}

// Works like TargetHeightCF, with the front-to-back sets: only diphthongs use the "target_" lists,
// and the rest falls through to VposCF.
bool LA::TargetVposCF(const Utt& u, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme doesn't have name!", &name)) return false;
  if (!InList(name, "diphthong", false)) return VposCF(u, p, v);
  if (!FirstSet(name, kPositions, 5, "target_", false, v)) {
    SONEL_ERROR("Couldn't find vowel target position description for \"%s\"", name.c_str());
    return false;
  }
  return true;
}

// The vowel test is the reverse of the one in HeightCF: here vowels get "none" and a consonant
// without a place is the error.
bool LA::PoaCF(const Utt&, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme doesn't have name!", &name)) return false;
  if (name == "sil") {
    *v = "sil";
  } else if (IsVowel(name)) {
    *v = "none";
  } else if (!FirstSet(name, kPlaces, 7, "", true, v)) {
    SONEL_ERROR("Couldn't find place of articulation feature for \"%s\"", name.c_str());
    return false;
  }
  return true;
}

// Silence gets no special case here; the name goes straight to Manner, which supplies both the
// value and the result.
bool LA::MannerCF(const Utt&, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme doesn't have name!", &name)) return false;
  return Manner(name, v);
}

// "sil" for a silence, else `yes` or `no` by membership of the two sets,
// else the error `message` and false.
#define SONEL_TWO_SET_FEATURE(op, yes, no, message)                             \
  bool LA::op(const Utt&, const Item* p, std::string* v) const {                \
    std::string name;                                                          \
    if (!PhoneName(p, "Phoneme doesn't have name!", &name)) return false;      \
    if (name == "sil") {                                                       \
      *v = "sil";                                                              \
    } else if (Member(name, yes)) {                                            \
      *v = yes;                                                                \
    } else if (Member(name, no)) {                                             \
      *v = no;                                                                 \
    } else {                                                                   \
      SONEL_ERROR(message, name.c_str());                                      \
      return false;                                                            \
    }                                                                          \
    return true;                                                               \
  }
// The first set is tested first, so a phone in both gets its name. No "none" exists here: vowels
// and consonants alike must be in one of the two sets, or the feature fails.
SONEL_TWO_SET_FEATURE(VoicingCF, "voiced", "unvoiced", "Couldn't find voicing feature for \"%s\"")
SONEL_TWO_SET_FEATURE(RoundingCF, "rounded", "unrounded",
                      "Couldn't find rounding feature for \"%s\"")
SONEL_TWO_SET_FEATURE(MannerGroupCF, "obstruent", "sonorant",
                      "Cannot find manner group feature for \"%s\"")
#undef SONEL_TWO_SET_FEATURE

bool LA::TargetRoundingCF(const Utt& u, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme doesn't have name!", &name)) return false;
  // Non-diphthongs are handed to RoundingCF, which also deals with "sil". The values written below
  // drop the "target_" prefix, so both methods share one vocabulary.
  if (!InList(name, "diphthong", true)) return RoundingCF(u, p, v);
  if (Member(name, "target_rounded")) {
    *v = "rounded";
  } else if (Member(name, "target_unrounded")) {
    *v = "unrounded";
  } else {
    SONEL_ERROR("Couldn't find rounding feature for \"%s\"", name.c_str());
    return false;
  }
  return true;
}

// "none" is kept for phones known to be a vowel or consonant. A name in neither set is reported,
// so an unknown phone does not pass for a plain one.
bool LA::DiphthongCF(const Utt&, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme doesn't have name!", &name)) return false;
  if (name == "sil") {
    *v = "sil";
  } else if (Member(name, "diphthong")) {
    *v = "diphthong";
  } else if (Member(name, "vowel") || Member(name, "consonant")) {
    *v = "none";
  } else {
    SONEL_ERROR("Couldn't find diphthong feature for \"%s\"", name.c_str());
    return false;
  }
  return true;
}

// Only vowels carry a length. One that is in neither "long" nor "short" makes the feature fail.
bool LA::QuantityCF(const Utt&, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme doesn't have name!", &name)) return false;
  if (name == "sil") {
    *v = "sil";
  } else if (!IsVowel(name)) {
    *v = "none";
  } else if (Member(name, "long")) {
    *v = "long";
  } else if (Member(name, "short")) {
    *v = "short";
  } else {
    SONEL_ERROR("Couldn't find quantity feature for \"%s\"", name.c_str());
    return false;
  }
  return true;
}

bool LA::TTSVoicingTypeCF(const Utt&, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme doesn't have name!", &name)) return false;
  // Silence and unvoiced phones are settled by name alone, so a "voicing_type" stored on such an
  // item is ignored. For other phones the stored value is used, or "none" without one.
  if (name == "sil" || Member(name, "unvoiced")) {
    *v = "unvoiced";
  } else if (!Get(p, "voicing_type", v)) {
    *v = "none";
  }
  return true;
}

// `*v` is input as well as output: the caller puts the name of a list in it before the call. It
// stays as it is when the phone is in that list and becomes "none" otherwise.
bool LA::YNCF(const Utt&, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme doesn't have name!", &name)) return false;
  if (!InList(name, *v, true)) *v = "none";
  return true;
}

bool LA::SonorantPollution(const Utt&, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme does not contain name!", &name)) return false;
  *v = "0";
  // Only a vowel, approximant or lateral can be affected; the rest keep "0", as does the last
  // phoneme in the list.
  if (!Member(name, "vowel") && !Member(name, "approximant") && !Member(name, "lateral")) {
    return true;
  }
  const Item* n = p->next();
  if (n == nullptr) return true;
  std::string next;
  if (!PhoneName(n, "Next phoneme does not contain name!", &next)) return false;
  // A following nasal, approximant or lateral is reported by its own name, while all vowels share
  // the value "v". Any other following phone leaves "0".
  if (Member(next, "nasal") || Member(next, "approximant") || Member(next, "lateral")) {
    *v = next;
  } else if (Member(next, "vowel")) {
    *v = "v";
  }
  return true;
}

bool LA::SyllableVowelName(const Utt&, const Item* p, std::string* v) const {
  *v = "sil";
  // The lambda returns false both when it finds a vowel and when a name is missing, so this flag
  // is what tells success from failure. With no syllable, or no vowel in it, the result stays
  // "sil".
  bool ok = true;
  ForEachBelow(Up(p, 1), 1, [&](const Item* d) {
    std::string name;
    if (!PhoneName(d, "Phoneme does not contain name!", &name)) {
      ok = false;
      return false;
    }
    if (!IsVowel(name)) return true;
    *v = name;
    return false;
  });
  return ok;
}

// A constant that reads neither argument, so it holds for a null item too.
bool LA::WordPOS(const Utt&, const Item*, std::string* v) const {
  *v = "content";
  return true;
}

bool LA::TobiEndTone(const Utt&, const Item*, std::string* v) const {
  *v = "L";
  return true;
}

// ---- Stress, emphasis, phrasing, word type ----

bool LA::StressCF(const Utt&, const Item* p, std::string* v) const {
  // A phoneme without a syllable is treated as silence. A syllable without a stress value is an
  // error, and the word's name is fetched only for that message.
  const Item* s = Up(p, 1);
  if (s == nullptr) {
    *v = "sil";
    return true;
  }
  if (Get(s, "stress", v)) return true;
  std::string word = "UNKNOWN";
  Get(Up(p, 2), "name", &word);
  SONEL_ERROR("Bad lexicon entry for word \"%s\" (no stress!)", word.c_str());
  return false;
}

bool LA::RightStressCF(const Utt& u, const Item* p, std::string* v) const {
  return StressCF(u, p, v);
}

// Uses the syllable of the preceding phoneme. Within a syllable that is normally the phoneme's
// own, so the value differs from StressCF only at a syllable's first phoneme. "-1" means nothing
// precedes it or what precedes has no syllable.
bool LA::LeftStressCF(const Utt&, const Item* p, std::string* v) const {
  const Item* prev = p != nullptr ? p->prev() : nullptr;
  const Item* s = Up(prev, 1);
  if (s == nullptr) {
    *v = "-1";
    return true;
  }
  if (Get(s, "stress", v)) return true;
  ItemError("Previous syllable does not contain stress!", s);
  return false;
}

// Never fails: a missing word or an unset emphasis both read as "false".
bool LA::EmphasisCF(const Utt&, const Item* p, std::string* v) const {
  if (!Get(Up(p, 2), "emphasis", v)) *v = "false";
  return true;
}

bool LA::PhrasingCF(const Utt&, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme doesn't have a name!", &name)) return false;
  const Item* s = Up(p, 1);
  const Item* w = Up(p, 2);
  // A non-null word implies a non-null syllable, since the word is reached through it. That is why
  // `s` can be used below without a test.
  if (name == "sil" || w == nullptr) {
    *v = "sil";
    return true;
  }
  const bool question = w->features().flag("question");
  const Item* n = s->next();
  // Two more syllables must follow for the phrase-level answer. With syllables A, B and a closing
  // C, A is judged by the stress of B, while B and C both come out as "s-final", or "s-final-q"
  // when the word is flagged as a question.
  if (n != nullptr && n->next() != nullptr) {
    std::string stress;
    if (!Get(n, "stress", &stress)) {
      std::string word = "UNKNOWN";
      Get(w, "name", &word);
      SONEL_ERROR("word \"%s\": phone \"%s\": Next syllable does not contain stress!",
                  word.c_str(), name.c_str());
      return false;
    }
    *v = stress == "sil" ? "p-final" : "mid";
  } else {
    *v = question ? "s-final-q" : "s-final";
  }
  return true;
}

// A function word is its own type, so the value is the word's name; every other word becomes
// "content".
bool LA::WordTypeCF(const Utt&, const Item* p, std::string* v) const {
  std::string name;
  if (!PhoneName(p, "Phoneme does not contain name!", &name)) return false;
  const Item* w = Up(p, 2);
  if (name == "sil" || w == nullptr) {
    *v = "sil";
    return true;
  }
  std::string word;
  if (!Get(w, "name", &word)) {
    ItemError("Word does not contain name!", p);
    return false;
  }
  *v = InList(word, "word_type", true) ? word : "content";
  return true;
}

// ---- Counts ----

int LA::NumDaughtersInt(const Item* item) { return CountBelow(item, 1); }
// The depth counts levels down from `item`; for a word, two levels reach its phonemes. A null item
// gives 0.
int LA::NumGrandDaughtersInt(const Item* item) { return CountBelow(item, 2); }
int LA::NumGreatGrandDaughtersInt(const Item* item) { return CountBelow(item, 3); }
std::string LA::NumDaughters(const Item* item) { return Str(NumDaughtersInt(item)); }
std::string LA::NumGrandDaughters(const Item* item) { return Str(NumGrandDaughtersInt(item)); }
std::string LA::NumGreatGrandDaughters(const Item* item) {
  return Str(NumGreatGrandDaughtersInt(item));
}

int LA::ForwardPositionInt(const Item* item) { return Forward(item, 1); }
// From depth 2 on, an item without the needed ancestor gives kNotFound, not the 0 that
// ForwardPositionInt returns.
int LA::ForwardPositionInt2(const Item* item) { return Forward(item, 2); }
int LA::ForwardPositionInt3(const Item* item) { return Forward(item, 3); }
int LA::BackwardPositionInt(const Item* item) { return Backward(item, 1); }
int LA::BackwardPositionInt2(const Item* item) { return Backward(item, 2); }
int LA::BackwardPositionInt3(const Item* item) { return Backward(item, 3); }
std::string LA::ForwardPosition(const Item* item) { return Str(ForwardPositionInt(item)); }
std::string LA::ForwardPosition2(const Item* item) { return Str(ForwardPositionInt2(item)); }
std::string LA::ForwardPosition3(const Item* item) { return Str(ForwardPositionInt3(item)); }
std::string LA::BackwardPosition(const Item* item) { return Str(BackwardPositionInt(item)); }
std::string LA::BackwardPosition2(const Item* item) { return Str(BackwardPositionInt2(item)); }
std::string LA::BackwardPosition3(const Item* item) { return Str(BackwardPositionInt3(item)); }

// This and the deeper variants include `item` itself when it is stressed, whatever the name
// suggests.
int LA::NumBefore(const Item* item, const std::string& key) { return Before(item, key, 1); }
int LA::NumBefore2(const Item* item, const std::string& key) { return Before(item, key, 2); }
int LA::NumBefore3(const Item* item, const std::string& key) { return Before(item, key, 3); }
int LA::NumInSpan(const Item* item, const std::string& key) { return InSpan(item, key, 1); }
int LA::NumInSpan2(const Item* item, const std::string& key) { return InSpan(item, key, 2); }
int LA::NumInSpan3(const Item* item, const std::string& key) { return InSpan(item, key, 3); }
// Since NumBefore already includes the item, the difference covers only the items after it. With
// stresses 1, 0, 1, 0, 1 and the third item, 3 - 2 = 1.
int LA::NumAfter(const Item* item, const std::string& key) {
  return NumInSpan(item, key) - NumBefore(item, key);
}
int LA::NumAfter2(const Item* item, const std::string& key) {
  return NumInSpan2(item, key) - NumBefore2(item, key);
}
int LA::NumAfter3(const Item* item, const std::string& key) {
  return NumInSpan3(item, key) - NumBefore3(item, key);
}

// A count of the descendants `depth` levels below P's relative `up` levels
// above it; "0" when P lacks that relative.
#define SONEL_COUNT_FEATURE(op, up, depth)                        \
  bool LA::op(const Utt&, const Item* p, std::string* v) const {  \
    *v = Str(CountBelow(Up(p, up), depth));                       \
    return true;                                                  \
  }
// The first number climbs from the phoneme to the container, the second goes down to the things
// counted. NumSyllablesInToken climbs 3 to the token and descends 2 to its syllables; changing one
// number without the other counts a different kind of item.
SONEL_COUNT_FEATURE(NumPhonemesInSyllable, 1, 1)
SONEL_COUNT_FEATURE(NumSyllablesInWord, 2, 1)
SONEL_COUNT_FEATURE(NumSyllablesInToken, 3, 2)
SONEL_COUNT_FEATURE(NumTokensInPhrase, 4, 1)
SONEL_COUNT_FEATURE(NumWordsInPhrase, 4, 2)
SONEL_COUNT_FEATURE(NumSyllablesInPhrase, 4, 3)
#undef SONEL_COUNT_FEATURE

bool LA::NumTokensInUtterance(const Utt& u, const Item* p, std::string* v) const {
  *v = Str(SumOverPhrases(u, p, 1));
  return true;
}
bool LA::NumWordsInUtterance(const Utt& u, const Item* p, std::string* v) const {
  *v = Str(SumOverPhrases(u, p, 2));
  return true;
}
bool LA::NumSyllablesInUtterance(const Utt& u, const Item* p, std::string* v) const {
  *v = Str(SumOverPhrases(u, p, 3));
  return true;
}

// ---- Positions ----

// The position of P's relative `up` levels above it among the items `depth`
// levels below that relative's ancestor; "0" when P lacks either.
#define SONEL_POSITION_FEATURE(forward, backward, up, depth)          \
  bool LA::forward(const Utt&, const Item* p, std::string* v) const { \
    const Item* item = Up(p, up);                                    \
    *v = Up(item, depth) == nullptr ? "0" : Str(Forward(item, depth)); \
    return true;                                                     \
  }                                                                  \
  bool LA::backward(const Utt&, const Item* p, std::string* v) const { \
    const Item* item = Up(p, up);                                    \
    *v = Up(item, depth) == nullptr ? "0" : Str(Backward(item, depth)); \
    return true;                                                     \
  }
// The first number picks the item to locate, the second its container above that. For a syllable
// in its phrase, 1 level up gives the syllable and 3 more the phrase. Both positions start at 1,
// so "0" marks a missing relative.
SONEL_POSITION_FEATURE(ForwardPositionOfPhonemeInSyllable, BackwardPositionOfPhonemeInSyllable,
                       0, 1)
SONEL_POSITION_FEATURE(ForwardPositionOfSyllableInWord, BackwardPositionOfSyllableInWord, 1, 1)
SONEL_POSITION_FEATURE(ForwardPositionOfSyllableInToken, BackwardPositionOfSyllableInToken, 1, 2)
SONEL_POSITION_FEATURE(ForwardPositionOfSyllableInPhrase, BackwardPositionOfSyllableInPhrase, 1,
                       3)
SONEL_POSITION_FEATURE(ForwardPositionOfTokenInPhrase, BackwardPositionOfTokenInPhrase, 3, 1)
SONEL_POSITION_FEATURE(ForwardPositionOfWordInPhrase, BackwardPositionOfWordInPhrase, 2, 2)
#undef SONEL_POSITION_FEATURE

bool LA::ForwardPositionOfWordInUtterance(const Utt& u, const Item* p, std::string* v) const {
  const Item* w = Up(p, 2);
  // Counts the words ahead of this one, so the result starts at 0: the third word gives "2". A
  // phoneme without a word also gives "0".
  int n = 0;
  bool found = false;
  if (w != nullptr) {
    // The `found` test ends the outer walk as well; otherwise the next phrase would reset it and
    // keep counting.
    for (const Item* h = FirstPhrase(u, p); h != nullptr && !found; h = h->next()) {
      ForEachBelow(h, 2, [&](const Item* d) {
        found = d == w;
        if (!found) ++n;
        return !found;
      });
    }
  }
  *v = Str(found ? n : 0);
  return true;
}

int LA::NumberOfPhrasesInUtterance(const Utt& u) const {
  // Starts at 1 for the final spoken phrase, which CountingPhrase leaves out. For phrases "sil",
  // A, B, "sil" only A is counted, giving 1 + 1 = 2.
  int n = 1;
  for (const Item* h = u.phrases()->head(); h != nullptr; h = h->next()) {
    bool ok = true;
    if (CountingPhrase(h, &ok)) ++n;
    // One unnamed phrase voids the whole count, so 0 stands for failure and never for an empty
    // list, which gives 1.
    if (!ok) return 0;
  }
  return n;
}

// The phoneme must have a token; the callers that produce text check this and answer "0"
// themselves. An absent token would match nothing and end in the error below.
int LA::ForwardPositionOfPhraseInUtteranceInt(const Utt& u, const Item* p) const {
  const Item* t = Up(p, 3);
  int position = 1;
  for (const Item* h = u.phrases()->head(); h != nullptr; h = h->next()) {
    // The walk returns false only when it meets the token, so the negation means this phrase holds
    // it. The position is returned before the phrase is counted: in "sil", A, B, "sil", a token in
    // A gets 1 and one in B gets 2.
    if (!ForEachBelow(h, 1, [t](const Item* d) { return d != t; })) return position;
    bool ok = true;
    if (CountingPhrase(h, &ok)) ++position;
    if (!ok) return kNotFound;
  }
  SONEL_ERROR("Failed to find token in phrase");
  return kNotFound;
}

// Mirrors the forward position using the same counting rule. With two counted phrases, the first
// gives 2 - 1 + 1 = 2 and the second 1.
int LA::BackwardPositionOfPhraseInUtteranceInt(const Utt& u, const Item* p) const {
  return NumberOfPhrasesInUtterance(u) - ForwardPositionOfPhraseInUtteranceInt(u, p) + 1;
}

bool LA::NumPhrasesInUtterance(const Utt& u, const Item*, std::string* v) const {
  *v = Str(NumberOfPhrasesInUtterance(u));
  return true;
}

bool LA::ForwardPositionOfPhraseInUtterance(const Utt& u, const Item* p, std::string* v) const {
  *v = Up(p, 3) == nullptr ? "0" : Str(ForwardPositionOfPhraseInUtteranceInt(u, p));
  return true;
}

bool LA::BackwardPositionOfPhraseInUtterance(const Utt& u, const Item* p,
                                             std::string* v) const {
  *v = Up(p, 3) == nullptr ? "0" : Str(BackwardPositionOfPhraseInUtteranceInt(u, p));
  return true;
}

// ---- Stressed syllables ----

bool LA::NumStressedSyllablesBeforeThisInPhrase(const Utt&, const Item* p,
                                                std::string* v) const {
  // The phrase lies three levels above the syllable. Testing for it first gives "0" for detached
  // phonemes and keeps kNotFound out of the text. The count includes this syllable if it is
  // stressed.
  const Item* s = Up(p, 1);
  *v = Up(s, 3) == nullptr ? "0" : Str(NumBefore3(s, "stress"));
  return true;
}

bool LA::NumStressedSyllablesAfterThisInPhrase(const Utt&, const Item* p,
                                               std::string* v) const {
  const Item* s = Up(p, 1);
  *v = Up(s, 3) == nullptr ? "0" : Str(NumAfter3(s, "stress"));
  return true;
}

bool LA::NumSyllablesToPreviousStressedSyl(const Utt&, const Item* p, std::string* v) const {
  const Item* s = Up(p, 1);
  if (s == nullptr) {
    SONEL_ERROR("Missing parent in NumSyllablesToPreviousStressedSyl");
    return false;
  }
  int steps = 0;
  *v = "0";
  // Starts at the neighbour, so an adjacent stressed syllable gives "1" and "0" can only mean that
  // none was found. The walk follows prev() to the end of the list and does not look at phrase
  // limits.
  for (const Item* x = s->prev(); x != nullptr; x = x->prev()) {
    ++steps;
    if (IsStressed(x, "stress")) {
      *v = Str(steps);
      break;
    }
  }
  return true;
}

bool LA::NumSyllablesToNextStressedSyl(const Utt&, const Item* p, std::string* v) const {
  const Item* s = Up(p, 1);
  if (s == nullptr) {
    SONEL_ERROR("Missing parent in NumSyllablesToNextStressedSyl");
    return false;
  }
  int steps = 0;
  *v = "0";
  // The same search towards the end. If the following stresses are 0, 0, 1, the answer is "3".
  for (const Item* x = s->next(); x != nullptr; x = x->next()) {
    ++steps;
    if (IsStressed(x, "stress")) {
      *v = Str(steps);
      break;
    }
  }
  return true;
}

// ---- Content words ----

// Walks the word stream from P's word (not counted) backwards or forwards
// up to the stream's end or a "sil" word (and, with `stop_at_content`, a
// content word), counting content words (`count_content`) or function
// words.
#define SONEL_CONTENT_FEATURE(op, step, stop_at_content, count_content, message) \
  bool LA::op(const Utt&, const Item* p, std::string* v) const {                 \
    const Item* w = Up(p, 2);                                                     \
    if (w == nullptr) {                                                           \
      SONEL_ERROR(message);                                                       \
      return false;                                                               \
    }                                                                             \
    int n = 0;                                                                    \
    for (const Item* x = w->step(); x != nullptr; x = x->step()) {                \
      if (Is(x, "name", "sil")) break;                                            \
      bool function = false;                                                      \
      if (!IsFunctionWord(x, &function)) return false;                            \
      if (stop_at_content && !function) break;                                    \
      if (function != count_content) ++n;                                         \
    }                                                                             \
    *v = Str(n);                                                                  \
    return true;                                                                  \
  }
// The first pair counts function words up to the nearest content word, so a content word right
// beside gives "0" and two function words before it give "2". The second pair passes over function
// words and counts content words. Silence is tested before the name lookup, and an unnamed word on
// the way makes the feature fail.
SONEL_CONTENT_FEATURE(NumWordsToPreviousContentWord, prev, true, false,
                      "Missing parent in NumWordsToPreviousContentWord")
SONEL_CONTENT_FEATURE(NumWordsToNextContentWord, next, true, false,
                      "Missing parent in NumWordsToNextContentWord.")
SONEL_CONTENT_FEATURE(NumContentWordsBeforeThisInPhrase, prev, false, true,
                      "Missing parent in NumContentWordsBeforeThisInPhrase")
SONEL_CONTENT_FEATURE(NumContentWordsAfterThisInPhrase, next, false, true,
                      "Missing parent in NumContentWordsAfterThisInPhrase")
#undef SONEL_CONTENT_FEATURE

// ---- Boundaries ----

bool LA::WordInitialPhoneme(const Item* p) {
  // Tests by address that the phoneme is the first daughter of the word's first syllable. A
  // phoneme without a word, or a null one, is not initial.
  const Item* w = Up(p, 2);
  return w != nullptr && w->first_daughter() != nullptr &&
         w->first_daughter()->first_daughter() == p;
}

bool LA::WordFinalPhoneme(const Item* p) {
  const Item* w = Up(p, 2);
  return w != nullptr && w->last_daughter() != nullptr &&
         w->last_daughter()->last_daughter() == p;
}

bool LA::SyllableFinalPhoneme(const Item* p) {
  const Item* s = Up(p, 1);
  return s != nullptr && s->last_daughter() == p;
}

std::string LA::WordInitialSymbol(const Item* p) { return WordInitialPhoneme(p) ? "#" : ""; }
std::string LA::WordFinalSymbol(const Item* p) { return WordFinalPhoneme(p) ? "#" : ""; }
// Gives the empty string where there is no boundary, so the result can be joined to a phoneme's
// text as it is.
std::string LA::SyllableInitialSymbol(const Item* p) {
  const Item* s = Up(p, 1);
  return s != nullptr && s->first_daughter() == p ? "." : "";
}
std::string LA::SyllableFinalSymbol(const Item* p) { return SyllableFinalPhoneme(p) ? "." : ""; }
std::string LA::PhonemeBoundarySymbol(const Item* p) {
  // The word test must come first: a word's last phoneme also ends its syllable and would
  // otherwise get ".". A phoneme that ends neither gets "-".
  if (WordFinalPhoneme(p)) return "#";
  return SyllableFinalPhoneme(p) ? "." : "-";
}

}  // namespace sonel
}  // namespace speech
