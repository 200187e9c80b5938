/*
 * Computes the value of a named feature as seen from one specification, by following parent and
 * child links from it to phonemes, syllables, words and phrases. Navigate applies the offsets,
 * picks the item and passes it to a table of handlers for its level, which write a typed Val;
 * sentence-wide and other custom features come from a map that Setup fills, so Setup has to run
 * first. CalculateFeatureSet appends the values to the feature data in the order nf, custom,
 * question. An item beyond the ends of its list usually yields a default value, while an unknown
 * name makes the call return false.
 */
#include "speech/tts/engine/utterance/features/linguistic_features.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/utterance/features/feature_rules.h"
#include "speech/tts/engine/utterance/features/phrase_counts.h"
#include "speech/tts/engine/utterance/link_accessors.h"

namespace speech {
namespace tts {
namespace {

using Val = LinguisticFeatures::Val;

// The tolerance of nearly-equal floats: 32 single-precision epsilons.
constexpr float kFloatTolerance = 1.0f / (1 << 18);

// base + delta, saturated to the 32-bit range: offsets read from a feature
// set may be anything, and an index beyond either end is simply outside
// every list.
int32_t Offset(int32_t base, int32_t delta) {
  // The sum is taken in 64 bits because signed overflow in 32 bits is undefined. A base of 3 with
  // a delta of 2147483647 gives 2147483650 and is cut to 2147483647, which the range checks then
  // reject.
  const int64_t sum = static_cast<int64_t>(base) + delta;
  return static_cast<int32_t>(
      std::min<int64_t>(std::max<int64_t>(sum, INT32_MIN), INT32_MAX));
}

// What one specification hangs under: its phoneme, syllable and word.
struct SpecItems {
  // The fields can be used as indexes only after ResolveSpec has returned true; after a failure
  // they may hold -1 or a link that leads outside its list.
  int32_t phoneme = -1;
  int32_t syllable = -1;
  int32_t word = -1;
};

// Follows the parent links from `spec`; false (logged) when one leads
// outside its list.
bool ResolveSpec(const LinguisticStructure& structure,
                 const Specification& spec, SpecItems* items) {
  // Each link is checked before it is followed, so after true all three indexes are in range and
  // the custom features index the lists without checks of their own.
  items->phoneme = GetParent(spec);
  if (InRange(structure.phonemes(), items->phoneme)) {
    items->syllable = GetParent(structure.phonemes(items->phoneme));
    if (InRange(structure.syllables(), items->syllable)) {
      items->word = GetParent(structure.syllables(items->syllable));
      if (InRange(structure.words(), items->word)) return true;
    }
  }
  LOG(ERROR) << "Specification " << GetOwnIndex(spec)
             << " does not lead to a phoneme, syllable and word";
  return false;
}

// The first and last phoneme of word `w`, -1 when its links do not lead to
// one.
int32_t FirstPhonemeOfWord(const LinguisticStructure& structure, int32_t w) {
  // A word index of -1 is accepted, so callers can pass on a parent link without testing it. The
  // phoneme index returned is not itself checked against the phoneme list; callers compare it or
  // do arithmetic with it and do not index by it.
  if (!InRange(structure.words(), w)) return -1;
  const int32_t s = GetFirstChild(structure.words(w));
  return InRange(structure.syllables(), s)
             ? GetFirstChild(structure.syllables(s))
             : -1;
}

int32_t LastPhonemeOfWord(const LinguisticStructure& structure, int32_t w) {
  if (!InRange(structure.words(), w)) return -1;
  const int32_t s = GetLastChild(structure.words(w));
  return InRange(structure.syllables(), s)
             ? GetLastChild(structure.syllables(s))
             : -1;
}

// Number of children of an item: 0 without child links.
template <typename T>
int32_t NumChildren(const T& item) {
  // Both ends are inclusive, hence the + 1: first child 4 and last child 6 make three children.
  if (!HasLastChild(item) || GetFirstChild(item) < 0) return 0;
  return GetLastChild(item) - GetFirstChild(item) + 1;
}

// The first phoneme of syllable `s` that the phonology calls a vowel (the
// last one with `last`), or -1.
int32_t VowelOfSyllable(const LinguisticStructure& structure,
                        const Phonology& phonology, int32_t s, bool last) {
  if (!InRange(structure.syllables(), s)) return -1;
  const Syllable& syllable = structure.syllables(s);
  // Both ends are clamped to the phoneme list. A syllable whose links are both -1 gives first 0
  // and end -1, so the loop does not run and the result is -1.
  const int32_t first = std::max(GetFirstChild(syllable), 0);
  const int32_t end = std::min(GetLastChild(syllable),
                               structure.phonemes_size() - 1);
  int32_t found = -1;
  for (int32_t i = first; i <= end; ++i) {
    // Syllabic consonants are not filtered out here, unlike in the "vowel" feature of a phoneme,
    // so a syllable can have such a consonant as its vowel if the phonology counts it as one.
    if (phonology.vowel(structure.phonemes(i).name())) {
      found = i;
      if (!last) break;
    }
  }
  return found;
}

// The position code of phoneme `i` in its syllable and word ("#i12", "v",
// "f11#", "sil", ...).
bool PhonemePositionCode(const LinguisticStructure& structure,
                         const Phonology& phonology, int32_t i,
                         std::string* code) {
  const int32_t n = structure.phonemes_size();
  if (n == 0) {
    LOG(ERROR) << "No phonemes to compute a phoneme position for";
    return false;
  }
  // PhonPos asks for the phoneme before the current one, which is -1 at the start of the
  // utterance. Clamping turns that into phoneme 0, so both halves of the code then describe the
  // same phoneme.
  i = std::min(std::max(i, 0), n - 1);
  const Phoneme& phoneme = structure.phonemes(i);
  // Silence is settled before the search for a vowel, since a silence has none and would otherwise
  // end in the error below.
  if (IsSilPhoneme(phoneme)) {
    *code = "sil";
    return true;
  }
  const int32_t s = GetParent(phoneme);
  const int32_t w =
      InRange(structure.syllables(), s) ? GetParent(structure.syllables(s)) : -1;
  // With several vowels in a syllable the last one is the pivot, and an earlier one is coded as
  // part of the onset. The "onset" and "vowel_of_syllable" features take the first vowel instead.
  // A result of 0 or more also proves that s is in range, so the syllable can be fetched below
  // without another check.
  const int32_t v = VowelOfSyllable(structure, phonology, s, /*last=*/true);
  if (v < 0) {
    LOG(ERROR) << "Couldn't find vowel in phon_pos for word: "
               << (InRange(structure.words(), w)
                       ? structure.words(w).DebugString()
                       : std::string())
               << "\n"
               << "Probable cause is an illegal or corrupt"
               << " pronunciation for this word";
    return false;
  }
  const Syllable& syllable = structure.syllables(s);
  const int32_t f = GetFirstChild(syllable);
  const int32_t l = GetLastChild(syllable);
  std::string middle;
  // Two counts are joined without a separator: the place within the onset, from 1, and the size of
  // the onset. For phonemes k 3 and a 4 in a syllable starting at 3, k gives 3 - 3 + 1 = 1 and 4 -
  // 3 = 1, so "i11". After the vowel the first of two consonants gives "f12".
  if (i < v) {
    middle = "i" + std::to_string(i - f + 1) + std::to_string(v - f);
  } else if (i == v) {
    middle = "v";
  } else {
    middle = "f" + std::to_string(i - v) + std::to_string(l - v);
  }
  // The marks refer to the word and not to the syllable. In "kalo" the k becomes "#i11", the a
  // stays "v", the l is "i11" and the final o is "v#". A word of a single vowel gets both marks.
  const bool word_start = i == FirstPhonemeOfWord(structure, w);
  const bool word_end = i == LastPhonemeOfWord(structure, w);
  *code = (word_start ? "#" : "") + middle + (word_end ? "#" : "");
  return true;
}

// ---------------------------------------------------------------------------
// Custom features of the specification.

using Custom = LinguisticFeatures::CustomFeature;

bool Phrasing(const LinguisticFeatures&, const LinguisticStructureHelper& h,
              const Specification* s, Val* val) {
  if (s == nullptr) {
    val->SetString("sil");
    return true;
  }
  const LinguisticStructure& structure = h.structure();
  SpecItems items;
  if (!ResolveSpec(structure, *s, &items)) return false;
  const int32_t k = items.syllable;
  const int32_t count = structure.syllables_size();
  // A silent syllable is recognised here by its unspecified stress and not by its phoneme name, so
  // a spoken syllable needs a stress value to be told from a pause.
  const auto silence = [&structure](int32_t j) {
    return structure.syllables(j).stress() == UNSPECIFIED_STRESS;
  };
  // The last syllable is taken to be the closing silence, so the one before it ends the sentence.
  // For sil, hi, ka, lo, sil the count is 5 and the codes are sil, mid, mid, s-final, sil. The
  // order of the tests matters: the last syllable is dealt with before silence(k + 1) is asked,
  // which would otherwise read past the list.
  if (k == count - 2) {
    val->SetString("s-final");
  } else if (k == count - 1 || silence(k)) {
    val->SetString("sil");
  } else if (silence(k + 1)) {
    val->SetString("p-final");
  } else {
    val->SetString("mid");
  }
  return true;
}

bool PhonPos(const LinguisticFeatures& f, const LinguisticStructureHelper& h,
             const Specification* s, Val* val) {
  if (s == nullptr) {
    val->SetString("");
    return true;
  }
  // The result joins the codes of the previous phoneme and of this one, matching a unit that spans
  // the two. For the a of "kalo" it is "#i11-v". A failure of either half fails the feature.
  std::string left, right;
  if (!PhonemePositionCode(h.structure(), f.phonology(), GetParent(*s) - 1,
                           &left) ||
      !PhonemePositionCode(h.structure(), f.phonology(), GetParent(*s),
                           &right)) {
    return false;
  }
  val->SetString(left + "-" + right);
  return true;
}

bool PhonePosition(const LinguisticFeatures& f,
                   const LinguisticStructureHelper& h, const Specification* s,
                   Val* val) {
  if (s == nullptr) {
    val->SetString("");
    return true;
  }
  // Same code as in PhonPos, but for the phoneme of the specification alone, so the a of "kalo"
  // gives "v".
  std::string code;
  if (!PhonemePositionCode(h.structure(), f.phonology(), GetParent(*s),
                           &code)) {
    return false;
  }
  val->SetString(std::move(code));
  return true;
}

bool SonorantPollution(const LinguisticFeatures& f,
                       const LinguisticStructureHelper& h,
                       const Specification* s, Val* val) {
  const LinguisticStructure& structure = h.structure();
  const int32_t n = structure.phonemes_size();
  const int32_t final_child = n > 0 ? GetLastChild(structure.phonemes(n - 1)) : -1;
  // The last child of the last phoneme is the last unit of the utterance. No phoneme follows it,
  // so it gets "0" without asking the phonology. The null test has to stay in front, because
  // GetOwnIndex is given the dereferenced pointer.
  if (s == nullptr || GetOwnIndex(*s) == final_child) {
    val->SetString("0");
    return true;
  }
  // A phoneme outside the list reads as no phoneme (an empty name), so the
  // last unit of a stream without child links still reads inside the list.
  const auto name = [&structure](int32_t i) {
    return InRange(structure.phonemes(), i) ? structure.phonemes(i).name()
                                            : std::string();
  };
  val->SetString(f.phonology().SonorantPollution(name(GetParent(*s)),
                                                 name(GetParent(*s) + 1)));
  return true;
}

bool NumPhrasesInSentence(const LinguisticFeatures&,
                          const LinguisticStructureHelper& h,
                          const Specification*, Val* val) {
  const LinguisticStructure& structure = h.structure();
  // Counting starts at one phrase and adds one for each silence strictly inside the utterance. sil
  // h i sil k a sil has one such silence and gives 2; an utterance without phonemes gives 1.
  int32_t count = 1;
  for (int32_t i = 1; i < structure.phonemes_size() - 1; ++i) {
    if (IsSilPhoneme(structure.phonemes(i))) ++count;
  }
  val->SetInt(count);
  return true;
}

bool NumWordsInSentence(const LinguisticFeatures&,
                        const LinguisticStructureHelper& h,
                        const Specification*, Val* val) {
  const LinguisticStructure& structure = h.structure();
  int32_t count = 0;
  // The first and last words are left out as the bounding silences, and inner pauses are skipped.
  // Two words or fewer give 0.
  for (int32_t i = 1; i < structure.words_size() - 1; ++i) {
    if (!IsSilWord(structure.words(i))) ++count;
  }
  val->SetInt(count);
  return true;
}

bool NumSyllablesInSentence(const LinguisticFeatures&,
                            const LinguisticStructureHelper& h,
                            const Specification*, Val* val) {
  const LinguisticStructure& structure = h.structure();
  int32_t count = 0;
  for (int32_t i = 1; i < structure.syllables_size() - 1; ++i) {
    const int32_t first = GetFirstChild(structure.syllables(i));
    // A syllable is judged by its first phoneme. One whose first child is not in the list cannot
    // be shown to be silent and is counted as spoken.
    if (!InRange(structure.phonemes(), first) ||
        !IsSilPhoneme(structure.phonemes(first))) {
      ++count;
    }
  }
  val->SetInt(count);
  return true;
}

// "low", "medium" or "high": how loosely the word of `s` binds to its
// neighbour toward `step` (-1 left, +1 right).
bool SyntacticLinkage(const LinguisticStructureHelper& h,
                      const Specification* s, int32_t step, Val* val) {
  // "high" is written first so that the early returns below leave it as the answer. It thus stands
  // for a syllable inside a word, an edge next to a pause or the sentence boundary, and a word
  // without a boundary strength, as well as for a large strength.
  val->SetString("high");
  if (s == nullptr) return true;
  const LinguisticStructure& structure = h.structure();
  SpecItems items;
  if (!ResolveSpec(structure, *s, &items)) return false;
  const int32_t neighbour = items.word + step;
  // Words 0 and n - 1 are the bounding silences, so a neighbour there does not count.
  if (neighbour <= 0 || neighbour >= structure.words_size() - 1) return true;
  const Word& word = structure.words(items.word);
  const int32_t edge = step > 0 ? GetLastChild(word) : GetFirstChild(word);
  // The boundary concerns just the syllable that touches it: the last one of the word when looking
  // right, the first one when looking left.
  if (items.syllable != edge) return true;
  if (IsSilWord(word) || IsSilWord(structure.words(neighbour))) return true;
  // The strength is stored on the left word of a pair, for the boundary to its right. Looking left
  // from word 3 therefore reads word 2, and looking right from word 2 reads the same value.
  const Word& left = structure.words(step > 0 ? items.word : neighbour);
  if (left.has_syntax() && left.syntax().has_dependency_data() &&
      left.syntax().dependency_data().has_boundary_strength_to_right()) {
    const float b = left.syntax().dependency_data().boundary_strength_to_right();
    // The limits belong to the upper class: exactly 0.6f is "medium" and exactly 1.1f stays
    // "high".
    if (b < 0.6f) {
      val->SetString("low");
    } else if (b < 1.1f) {
      val->SetString("medium");
    }
  }
  return true;
}

bool SyntacticLinkageToLeft(const LinguisticFeatures&,
                            const LinguisticStructureHelper& h,
                            const Specification* s, Val* val) {
  return SyntacticLinkage(h, s, -1, val);
}

bool SyntacticLinkageToRight(const LinguisticFeatures&,
                             const LinguisticStructureHelper& h,
                             const Specification* s, Val* val) {
  return SyntacticLinkage(h, s, +1, val);
}

bool ContainsNucleus(const Word& word) {
  return word.has_syntax() && word.syntax().contains_nucleus();
}

bool OffsetFromNucleus(const LinguisticFeatures&,
                       const LinguisticStructureHelper& h,
                       const Specification* s, Val* val) {
  if (s == nullptr) {
    val->SetInt(-1);
    return true;
  }
  const LinguisticStructure& structure = h.structure();
  SpecItems items;
  if (!ResolveSpec(structure, *s, &items)) return false;
  const Word& word = structure.words(items.word);
  // Inside the nucleus word the first syllable with primary stress is the reference: 0 on it, 1
  // after it, -1 before it. A nucleus word without such a syllable gives no answer here and falls
  // through to the search below.
  if (ContainsNucleus(word)) {
    const int32_t last =
        std::min(GetLastChild(word), structure.syllables_size() - 1);
    for (int32_t j = std::max(GetFirstChild(word), 0); j <= last; ++j) {
      if (structure.syllables(j).stress() != PRIMARY) continue;
      val->SetInt(items.syllable == j ? 0 : (items.syllable > j ? 1 : -1));
      return true;
    }
  }
  // Looks right to learn on which side of the nucleus the word lies. Meeting a nucleus first means
  // it is still to come, so -1; meeting a pause first means none follows in this phrase, so 1. The
  // last word is not visited, and running out of words gives -1.
  for (int32_t j = items.word + 1; j <= structure.words_size() - 2; ++j) {
    const Word& next = structure.words(j);
    if (ContainsNucleus(next)) {
      val->SetInt(-1);
      return true;
    }
    bool pause = IsSilWord(next);
    const int32_t t = GetParent(next);
    // A pause can also be marked on the token of a word that is not itself silent, so the token is
    // consulted when there is one. The parent link is checked because an utterance may have no
    // tokens.
    if (!pause && structure.tokens_size() > 0 &&
        InRange(structure.tokens(), t)) {
      const Token& token = structure.tokens(t);
      pause = token.name() == "sil" || token.has_pause_length();
    }
    if (pause) {
      val->SetInt(1);
      return true;
    }
  }
  val->SetInt(-1);
  return true;
}

// The first word from the word of `s` rightwards with an intonation type,
// named by `name_of`; `none` when there is none.
bool Intonation(const LinguisticStructureHelper& h, const Specification* s,
                std::string (*name_of)(IntonationType), const char* none,
                Val* val) {
  val->SetString(none);
  if (s == nullptr) return true;
  const LinguisticStructure& structure = h.structure();
  SpecItems items;
  if (!ResolveSpec(structure, *s, &items)) return false;
  // The search includes the word itself and does not stop at pauses, so a word without a type can
  // take that of a later phrase. With types on words 3 and 6, words up to 3 read the first, and
  // words 4 to 6 the second.
  for (int32_t j = items.word; j < structure.words_size(); ++j) {
    if (structure.words(j).has_intonation_type()) {
      val->SetString(name_of(structure.words(j).intonation_type()));
      break;
    }
  }
  return true;
}

bool IntonationTypeFeature(const LinguisticFeatures&,
                           const LinguisticStructureHelper& h,
                           const Specification* s, Val* val) {
  // The default equals the class that an UNKNOWN type maps to, so an utterance without any type
  // and one marked UNKNOWN read alike.
  return Intonation(h, s, &IntonationTypeToStringBroadClass, "NON_Q", val);
}

bool RawIntonationTypeFeature(const LinguisticFeatures&,
                              const LinguisticStructureHelper& h,
                              const Specification* s, Val* val) {
  return Intonation(h, s, &IntonationTypeToString, "UNKNOWN", val);
}

bool Language(const LinguisticFeatures& f, const LinguisticStructureHelper&,
              const Specification*, Val* val) {
  val->SetString(f.phonology().language());
  return true;
}

bool Region(const LinguisticFeatures& f, const LinguisticStructureHelper&,
            const Specification*, Val* val) {
  val->SetString(f.phonology().region());
  return true;
}

// Setup copies these pairs into the lookup map. One function may stand under several names, as
// PhonPos does. Navigate looks here before it tries the plain specification features, so a name
// such as "name" or "index" added here would hide the one of the specification.
const std::pair<const char*, Custom> kCustomFeatures[] = {
    {"phrasing", &Phrasing},
    {"phon_pos", &PhonPos},
    {"diphone_position", &PhonPos},
    {"phone_position", &PhonePosition},
    {"sonorant_pollution", &SonorantPollution},
    {"num_phrases_in_sentence", &NumPhrasesInSentence},
    {"num_words_in_sentence", &NumWordsInSentence},
    {"num_syllables_in_sentence", &NumSyllablesInSentence},
    {"syntactic_linkage_to_left", &SyntacticLinkageToLeft},
    {"syntactic_linkage_to_right", &SyntacticLinkageToRight},
    {"offset_from_nucleus", &OffsetFromNucleus},
    {"intonation_type", &IntonationTypeFeature},
    {"raw_intonation_type", &RawIntonationTypeFeature},
    {"language", &Language},
    {"region", &Region},
};

// ---------------------------------------------------------------------------
// The catalogue of phonemes, syllables, words and phrases: one table of
// named handlers per level.

template <typename T>
struct ItemArgs {
  // The two references are borrowed for the duration of one handler call; handlers copy what they
  // need into the Val.
  const Phonology& phonology;
  const LinguisticStructure& structure;
  // Passed on even when it is outside the list, so that the "index" feature can still report where
  // the navigation ended.
  int32_t index;
  // Handlers have to test this before they use it, since offsets past the ends of the utterance
  // are ordinary input.
  const T* item;  // Null when `index` lies outside the list.
};

// A plain function pointer, so an entry can be a lambda without captures or an instance of a
// function template. Whatever a handler needs must come in through args.
template <typename T>
using Handler = bool (*)(const ItemArgs<T>& args, Val* val);

template <typename T>
using FeatureTable = std::unordered_map<std::string, Handler<T>>;

// Runs `name` from `table`; an unknown name logs `unknown` and the name.
template <typename T>
bool RunFeature(const FeatureTable<T>& table, const char* unknown,
                const std::string& name, const ItemArgs<T>& args, Val* val) {
  const auto it = table.find(name);
  // An unknown name returns false and leaves the Val as it was, unlike a missing item, for which
  // the handler runs with a null pointer.
  if (it == table.end()) {
    LOG(ERROR) << unknown << name;
    return false;
  }
  return it->second(args, val);
}

using PhonemeArgs = ItemArgs<Phoneme>;

// The syllable of the phoneme, or null.
const Syllable* SyllableOf(const PhonemeArgs& a) {
  // The item is dereferenced at once, so callers test a.item first.
  const int32_t s = GetParent(*a.item);
  return InRange(a.structure.syllables(), s) ? &a.structure.syllables(s)
                                             : nullptr;
}

// Phoneme name queries of the phonology, 0 or false without a phoneme.
#define PHONOLOGY_INT(feature)                                         \
  [](const PhonemeArgs& a, Val* v) {                                   \
    v->SetInt(a.item ? a.phonology.feature(a.item->name()) : 0);       \
    return true;                                                       \
  }
// The argument is the name of a Phonology method, pasted into a lambda without captures so that it
// converts to a Handler. Both macros are undefined again after the phoneme table.
#define PHONOLOGY_BOOL(feature)                                        \
  [](const PhonemeArgs& a, Val* v) {                                   \
    v->SetBool(a.item ? a.phonology.feature(a.item->name()) : false);  \
    return true;                                                       \
  }

const FeatureTable<Phoneme>& PhonemeFeatures() {
  // The table is built on the first call and deliberately not deleted, so it stays usable during
  // program exit. Initialisation of a function-local static runs once even when several threads
  // arrive together. The tables of the other levels work the same way.
  static const auto* table = new FeatureTable<Phoneme>{
      {"name",
       [](const PhonemeArgs& a, Val* v) {
         v->SetString(a.item ? a.item->name() : std::string());
         return true;
       }},
      {"index",
       [](const PhonemeArgs& a, Val* v) {
         v->SetInt(a.index);
         return true;
       }},
      {"poa", PHONOLOGY_INT(poa)},
      {"manner", PHONOLOGY_INT(manner)},
      {"height", PHONOLOGY_INT(height)},
      {"position", PHONOLOGY_INT(position)},
      {"length", PHONOLOGY_INT(length)},
      {"vowel",
       [](const PhonemeArgs& a, Val* v) {
         // Stricter than the vowel test used for syllables: a syllabic consonant reads false here
         // even where the phonology calls it a vowel.
         v->SetBool(a.item && a.phonology.vowel(a.item->name()) &&
                    !a.phonology.syllabic_consonant(a.item->name()));
         return true;
       }},
      {"rounded", PHONOLOGY_BOOL(rounded)},
      {"voiced", PHONOLOGY_BOOL(voiced)},
      {"closed_syllable", PHONOLOGY_BOOL(closed_syllable)},
      {"schwa", PHONOLOGY_BOOL(schwa)},
      {"num_preceding_phonemes_in_syllable",
       [](const PhonemeArgs& a, Val* v) {
         const Syllable* s = a.item ? SyllableOf(a) : nullptr;
         // Counts from the start of the syllable: for the o of "kalo", phoneme 6 in a syllable
         // starting at 5, this is 1.
         v->SetInt(s ? a.index - GetFirstChild(*s) : 0);
         return true;
       }},
      {"num_succeeding_phonemes_in_syllable",
       [](const PhonemeArgs& a, Val* v) {
         const Syllable* s = a.item ? SyllableOf(a) : nullptr;
         v->SetInt(s ? GetLastChild(*s) - a.index : 0);
         return true;
       }},
      {"num_preceding_phonemes_in_word",
       [](const PhonemeArgs& a, Val* v) {
         const Syllable* s = a.item ? SyllableOf(a) : nullptr;
         // The search goes up to the word and down again to its first phoneme, and yields -1 when
         // a link is broken, which then reads as 0. For the l of "kalo" it is 5 - 3 = 2.
         const int32_t first =
             s ? FirstPhonemeOfWord(a.structure, GetParent(*s)) : -1;
         v->SetInt(first >= 0 ? a.index - first : 0);
         return true;
       }},
      {"num_succeeding_phonemes_in_word",
       [](const PhonemeArgs& a, Val* v) {
         const Syllable* s = a.item ? SyllableOf(a) : nullptr;
         const int32_t last =
             s ? LastPhonemeOfWord(a.structure, GetParent(*s)) : -1;
         v->SetInt(last >= 0 ? last - a.index : 0);
         return true;
       }},
      {"onset",
       [](const PhonemeArgs& a, Val* v) {
         const int32_t vowel =
             a.item ? VowelOfSyllable(a.structure, a.phonology,
                                      GetParent(*a.item), /*last=*/false)
                    : -1;
         // True just for phonemes in front of the first vowel. The vowel itself, what follows it
         // and a syllable without a vowel all read false.
         v->SetBool(vowel >= 0 && a.index < vowel);
         return true;
       }},
  };
  return *table;
}

#undef PHONOLOGY_INT
#undef PHONOLOGY_BOOL

using SyllableArgs = ItemArgs<Syllable>;

// A phrase count of a syllable, 0 without a syllable.
template <int32_t (*count)(const LinguisticStructure&, int32_t, bool),
          bool accented>
bool StressCount(const SyllableArgs& a, Val* v) {
  // The counting function and the choice between stressed and accented are template arguments, so
  // each combination becomes a function of its own that fits the table and needs no captured
  // state.
  v->SetInt(a.item ? count(a.structure, a.index, accented) : 0);
  return true;
}

// A phrase count of a syllable or a word, 0 for a "sil" word or no item.
template <int32_t (*count)(const LinguisticStructure&, int32_t)>
bool SyllablePhraseCount(const SyllableArgs& a, Val* v) {
  // A syllable whose word cannot be found is still counted; just a word known to be silent forces
  // 0. The word pointer has to be tested before IsSilWord.
  const Word* word = a.item ? WordOfSyllable(a.structure, a.index) : nullptr;
  v->SetInt(a.item && !(word && IsSilWord(*word)) ? count(a.structure, a.index)
                                                  : 0);
  return true;
}

const FeatureTable<Syllable>& SyllableFeatures() {
  static const auto* table = new FeatureTable<Syllable>{
      {"name",
       [](const SyllableArgs& a, Val* v) {
         v->SetString(a.item ? a.item->name() : std::string());
         return true;
       }},
      {"index",
       [](const SyllableArgs& a, Val* v) {
         v->SetInt(a.index);
         return true;
       }},
      {"stress",
       [](const SyllableArgs& a, Val* v) {
         // 0 is a real stress value, as on the second syllable of "kalo", so a missing syllable is
         // given -1 to stay distinct from it.
         v->SetInt(a.item ? a.item->stress() : -1);
         return true;
       }},
      {"tone",
       [](const SyllableArgs& a, Val* v) {
         v->SetInt(a.item ? a.item->tone() : -1);
         return true;
       }},
      {"num_phonemes",
       [](const SyllableArgs& a, Val* v) {
         v->SetInt(a.item ? NumChildren(*a.item) : 0);
         return true;
       }},
      {"vowel_of_syllable",
       [](const SyllableArgs& a, Val* v) {
         const int32_t vowel =
             a.item ? VowelOfSyllable(a.structure, a.phonology, a.index,
                                      /*last=*/false)
                    : -1;
         v->SetString(vowel >= 0 ? a.structure.phonemes(vowel).name()
                                 : std::string());
         return true;
       }},
      {"num_syllables_to_previous_stressed_syllable_in_phrase",
       &StressCount<&NumSyllablesToPreviousStressed, false>},
      {"num_syllables_to_next_stressed_syllable_in_phrase",
       &StressCount<&NumSyllablesToNextStressed, false>},
      {"num_syllables_to_previous_accented_syllable_in_phrase",
       &StressCount<&NumSyllablesToPreviousStressed, true>},
      {"num_syllables_to_next_accented_syllable_in_phrase",
       &StressCount<&NumSyllablesToNextStressed, true>},
      {"neighboring_accented_syllables",
       [](const SyllableArgs& a, Val* v) {
         // A distance of exactly 1 means that the adjacent syllable is accented. Other distances
         // are treated as no accented neighbour on that side.
         const bool left =
             a.item &&
             NumSyllablesToPreviousStressed(a.structure, a.index, true) == 1;
         const bool right =
             a.item &&
             NumSyllablesToNextStressed(a.structure, a.index, true) == 1;
         v->SetString(left && right ? "BOTH"
                      : left        ? "LEFT"
                      : right       ? "RIGHT"
                                    : "NEITHER");
         return true;
       }},
      {"num_preceding_syllables_in_phrase",
       &SyllablePhraseCount<&NumPrecedingSyllablesInPhrase>},
      {"num_succeeding_syllables_in_phrase",
       &SyllablePhraseCount<&NumSucceedingSyllablesInPhrase>},
      {"num_preceding_stressed_syllables_in_phrase",
       &StressCount<&NumPrecedingStressedSyllables, false>},
      {"num_succeeding_stressed_syllables_in_phrase",
       &StressCount<&NumSucceedingStressedSyllables, false>},
      {"num_preceding_accented_syllables_in_phrase",
       &StressCount<&NumPrecedingStressedSyllables, true>},
      {"num_succeeding_accented_syllables_in_phrase",
       &StressCount<&NumSucceedingStressedSyllables, true>},
      {"syllable_prominence_level",
       [](const SyllableArgs& a, Val* v) {
         const Word* word =
             a.item ? WordOfSyllable(a.structure, a.index) : nullptr;
         // The prominence belongs to the word but is handed to its primary-stressed syllables
         // alone; the other syllables read 0.
         v->SetInt(a.item && a.item->stress() == PRIMARY && word &&
                           word->has_prominence()
                       ? word->prominence().prominence_level()
                       : 0);
         return true;
       }},
  };
  return *table;
}

using WordArgs = ItemArgs<Word>;

// Content words from the word on toward `step`, within 1 to n - 2, up to a
// "sil" word: the distance to the first (`distance`) or their number.
int32_t ContentWords(const WordArgs& a, int32_t step, bool distance) {
  if (a.item == nullptr || IsSilWord(*a.item)) return 0;
  // The last word is left out as the closing silence, and the loop bound of 1 leaves out the
  // opening one.
  const int32_t last = a.structure.words_size() - 2;
  int32_t count = 0;
  for (int32_t j = a.index + step; j >= 1 && j <= last; j += step) {
    const Word& word = a.structure.words(j);
    if (IsSilWord(word)) break;
    // Function words are passed over but still add to the distance. From word 1 with a function
    // word 2 and a content word 3, the distance is 3 - 1 = 2 while the number of content words is
    // 1.
    if (!IsContent(word.lexical_syntax())) continue;
    if (distance) return step > 0 ? j - a.index : a.index - j;
    ++count;
  }
  // A distance of 0 means that none was found. It cannot be mistaken for a real one, because the
  // search starts one word away.
  return distance ? 0 : count;
}

template <int32_t step, bool distance>
bool ContentWordCount(const WordArgs& a, Val* v) {
  // The direction and the kind of result are fixed at compile time, so one helper serves four
  // table entries.
  v->SetInt(ContentWords(a, step, distance));
  return true;
}

template <int32_t (*count)(const LinguisticStructure&, int32_t)>
bool WordPhraseCount(const WordArgs& a, Val* v) {
  // A silent word belongs to no phrase here and reads 0, as does a position outside the word list.
  v->SetInt(a.item && !IsSilWord(*a.item) ? count(a.structure, a.index) : 0);
  return true;
}

template <int32_t step>
bool SilencesInSentence(const WordArgs& a, Val* v) {
  int32_t count = 0;
  if (a.item != nullptr) {
    const int32_t last = a.structure.words_size() - 2;
    // Counts the pauses on one side across the whole sentence, without stopping at the first. The
    // bounding silences lie outside 1 to n - 2 and do not count: in sil A sil B sil, B has one
    // silence before it and none after it.
    for (int32_t j = a.index + step; j >= 1 && j <= last; j += step) {
      if (IsSilWord(a.structure.words(j))) ++count;
    }
  }
  v->SetInt(count);
  return true;
}

// The dependency data of the word, or null.
const DependencyData* Dependency(const WordArgs& a) {
  // The one place where the presence of syntax and of dependency data is tested. The dependency
  // features go through it and read 0 or an empty string when it returns null.
  if (a.item == nullptr || !a.item->has_syntax() ||
      !a.item->syntax().has_dependency_data()) {
    return nullptr;
  }
  return &a.item->syntax().dependency_data();
}

// Takes the name of a DependencyData getter. The cast brings the integer types of the different
// fields to the one that SetInt is given. A word without a parse reads 0, the same as a field that
// holds 0.
#define DEPENDENCY_INT(field)                                            \
  [](const WordArgs& a, Val* v) {                                        \
    const DependencyData* d = Dependency(a);                             \
    v->SetInt(d ? static_cast<int32_t>(d->field()) : 0);                 \
    return true;                                                         \
  }
// The float counterpart; which of the two macros an entry uses also decides in which typed list of
// the feature data its value ends up.
#define DEPENDENCY_FLOAT(field)                                          \
  [](const WordArgs& a, Val* v) {                                        \
    const DependencyData* d = Dependency(a);                             \
    v->SetFloat(d ? d->field() : 0.0f);                                  \
    return true;                                                         \
  }

// An LM score of the word: 0.0 without a word, a failure for a word
// without scores.
template <float (LmScore::*score)() const>
bool LmScoreFeature(const WordArgs& a, Val* v) {
  // Being beyond the ends of the utterance is normal and reads 0.0. A word that exists but was not
  // scored is an error instead, and it makes CalculateFeatureSet give up on the specification.
  if (a.item == nullptr) {
    v->SetFloat(0.0f);
    return true;
  }
  if (!a.item->has_lm_score()) {
    LOG(ERROR) << "Error: w && !w->has_lm_score()";
    compat::BreakpointOnError();
    return false;
  }
  v->SetFloat((a.item->lm_score().*score)());
  return true;
}

const FeatureTable<Word>& WordFeatures() {
  static const auto* table = new FeatureTable<Word>{
      {"id",
       [](const WordArgs& a, Val* v) {
         v->SetString(a.item ? a.item->id() : std::string());
         return true;
       }},
      {"index",
       [](const WordArgs& a, Val* v) {
         v->SetInt(a.index);
         return true;
       }},
      {"variant",
       [](const WordArgs& a, Val* v) {
         v->SetString(a.item ? a.item->variant() : std::string());
         return true;
       }},
      {"lexical_syntax",
       [](const WordArgs& a, Val* v) {
         // The absence of a lexical syntax is what marks silence for this and the next two
         // features, and a position outside the sentence reads the same as a pause.
         v->SetString(a.item && a.item->has_lexical_syntax()
                          ? LexiconSyntaxToString(a.item->lexical_syntax())
                          : "SILENCE");
         return true;
       }},
      {"word_type",
       [](const WordArgs& a, Val* v) {
         v->SetString(a.item && a.item->has_lexical_syntax()
                          ? WordTypeName(a.item->lexical_syntax())
                          : "SILENCE");
         return true;
       }},
      {"id_word_type",
       [](const WordArgs& a, Val* v) {
         if (a.item == nullptr || !a.item->has_lexical_syntax()) {
           v->SetString("SILENCE");
         } else {
           // Content words are merged into one value while the other words keep their id. Frequent
           // function words thus stay distinct without a value for every word of the language.
           v->SetString(IsContent(a.item->lexical_syntax())
                            ? "CONTENT"
                            : a.item->id());
         }
         return true;
       }},
      {"prominence_level",
       [](const WordArgs& a, Val* v) {
         // The level is tested separately, as a prominence may be present without one.
         v->SetInt(a.item && a.item->has_prominence() &&
                           a.item->prominence().has_prominence_level()
                       ? a.item->prominence().prominence_level()
                       : 0);
         return true;
       }},
      {"prominence_type",
       [](const WordArgs& a, Val* v) {
         v->SetString(a.item && a.item->has_prominence() &&
                              a.item->prominence().has_prominence_type()
                          ? ProminenceTypeCode(
                                a.item->prominence().prominence_type())
                          : "na");
         return true;
       }},
      {"num_syllables",
       [](const WordArgs& a, Val* v) {
         // Counts child links of the word: 2 for "kalo", and 0 for a word that has no syllables.
         v->SetInt(a.item ? NumChildren(*a.item) : 0);
         return true;
       }},
      {"num_words_to_previous_content_word_in_phrase",
       &ContentWordCount<-1, true>},
      {"num_words_to_next_content_word_in_phrase", &ContentWordCount<1, true>},
      {"num_preceding_content_words_in_phrase", &ContentWordCount<-1, false>},
      {"num_succeeding_content_words_in_phrase", &ContentWordCount<1, false>},
      {"num_preceding_words_in_phrase",
       &WordPhraseCount<&NumPrecedingWordsInPhrase>},
      {"num_succeeding_words_in_phrase",
       &WordPhraseCount<&NumSucceedingWordsInPhrase>},
      {"num_preceding_silences_in_sentence", &SilencesInSentence<-1>},
      {"num_succeeding_silences_in_sentence", &SilencesInSentence<1>},
      {"syntax_category",
       [](const WordArgs& a, Val* v) {
         v->SetString(a.item && a.item->has_syntax()
                          ? a.item->syntax().category()
                          : std::string());
         return true;
       }},
      {"syntax_tag",
       [](const WordArgs& a, Val* v) {
         v->SetString(a.item && a.item->has_syntax() ? a.item->syntax().tag()
                                                     : std::string());
         return true;
       }},
      {"dependency_depth", DEPENDENCY_INT(depth)},
      {"dependency_label",
       [](const WordArgs& a, Val* v) {
         const DependencyData* d = Dependency(a);
         v->SetString(d ? d->label() : std::string());
         return true;
       }},
      {"dependency_offset_from_head", DEPENDENCY_INT(offset_from_head)},
      {"dependency_size_to_left_lower_bound",
       DEPENDENCY_INT(size_to_left_lower_bound)},
      {"dependency_size_to_left_upper_bound",
       DEPENDENCY_INT(size_to_left_upper_bound)},
      {"dependency_size_to_right_lower_bound",
       DEPENDENCY_INT(size_to_right_lower_bound)},
      {"dependency_size_to_right_upper_bound",
       DEPENDENCY_INT(size_to_right_upper_bound)},
      {"dependency_crossing_links_to_right",
       DEPENDENCY_INT(crossing_links_to_right)},
      {"dependency_weighted_crossing_links_to_right",
       DEPENDENCY_FLOAT(weighted_crossing_links_to_right)},
      {"dependency_boundary_strength_to_right",
       DEPENDENCY_FLOAT(boundary_strength_to_right)},
      {"dependency_weighted_boundary_strength_to_right",
       DEPENDENCY_FLOAT(weighted_boundary_strength_to_right)},
      {"dependency_link_steps_to_right", DEPENDENCY_INT(link_steps_to_right)},
      {"word_lm_score_unigram", &LmScoreFeature<&LmScore::unigram>},
      {"word_lm_score_bigram", &LmScoreFeature<&LmScore::bigram>},
      {"word_lm_score_trigram", &LmScoreFeature<&LmScore::trigram>},
      {"word_pitch_accent",
       [](const WordArgs& a, Val* v) {
         v->SetInt(a.item ? a.item->pitch_accent() : 0);
         return true;
       }},
      {"pitch_accent_phrase_start",
       [](const WordArgs& a, Val* v) {
         // Set as a bool, not as an int like the accent itself, so it goes to another list of the
         // feature data.
         v->SetBool(a.item ? a.item->pitch_accent_phrase_start() : false);
         return true;
       }},
  };
  return *table;
}

#undef DEPENDENCY_INT
#undef DEPENDENCY_FLOAT

using PhraseArgs = ItemArgs<Word>;

const FeatureTable<Word>& PhraseFeatures() {
  // A phrase has no item of its own; it is represented by its first word, as found by PhraseStart,
  // which is why this table works on Word.
  static const auto* table = new FeatureTable<Word>{
      {"num_syllables",
       [](const PhraseArgs& a, Val* v) {
         // Counts outwards from the first syllable of the word and adds that syllable itself. From
         // the second of three syllables the sum would be 1 + 1 + 1 = 3 as well, so the result
         // does not rest on which word of the phrase was given. A word without syllables gives 0.
         const int32_t s = a.item ? GetFirstChild(*a.item) : -1;
         v->SetInt(a.item && !IsSilWord(*a.item) && s >= 0
                       ? NumPrecedingSyllablesInPhrase(a.structure, s) +
                             NumSucceedingSyllablesInPhrase(a.structure, s) + 1
                       : 0);
         return true;
       }},
      {"num_words",
       [](const PhraseArgs& a, Val* v) {
         // The same sum over words: for "hi kalo", seen from "hi", it is 0 + 1 + 1 = 2.
         v->SetInt(a.item && !IsSilWord(*a.item)
                       ? NumPrecedingWordsInPhrase(a.structure, a.index) +
                             NumSucceedingWordsInPhrase(a.structure, a.index) +
                             1
                       : 0);
         return true;
       }},
  };
  return *table;
}

// The first word of the phrase selected from word `j` (see Navigate), or -1.
int32_t PhraseStart(const LinguisticStructure& structure, int32_t j,
                    int32_t s_position) {
  // Indexes the words without a check, so j has to be in range; Navigate makes sure of it before
  // the call.
  const auto sil = [&structure](int32_t i) {
    return IsSilWord(structure.words(i));
  };
  if (s_position == 0) {
    // A silence counts as a phrase of its own. From a spoken word the search goes left to the
    // nearest silence and returns the word after it; without any silence to the left there is no
    // known start and the result is -1.
    if (sil(j)) return j;
    for (int32_t i = j - 1; i >= 0; --i) {
      if (sil(i)) return i + 1;
    }
    return -1;
  }
  if (s_position < 0) {
    // The phrase before the current one starts after the second silence to the left, hence 1 -
    // s_position. In sil A sil B sil from B with -1, the silences at 2 and 0 are counted and word
    // 1 is returned. The sum is taken in 64 bits because the lowest 32-bit offset would overflow
    // when negated.
    int64_t wanted = 1 - static_cast<int64_t>(s_position);
    for (int32_t i = j; i >= 0; --i) {
      if (sil(i) && --wanted == 0) return i + 1;
    }
    return -1;
  }
  int32_t wanted = s_position;
  // Forwards, the phrase wanted starts after the s_position-th silence. In sil A sil B sil from A
  // with 1, the silence at 2 leads to word 3. The loop stops before the last word, since no phrase
  // starts after the closing silence, so the same step from B gives -1.
  for (int32_t i = j; i < structure.words_size() - 1; ++i) {
    if (sil(i) && --wanted == 0) return i + 1;
  }
  return -1;
}

}  // namespace

// Starts with an empty Phonology so that the pointer can be dereferenced before Setup has run.
LinguisticFeatures::LinguisticFeatures() : phonology_(new Phonology) {}
LinguisticFeatures::~LinguisticFeatures() = default;

bool LinguisticFeatures::Setup(const PhonologyDefinitions& definitions) {
  // A new Phonology and an emptied map let Setup be called again without keeping entries of
  // earlier definitions.
  phonology_.reset(new Phonology);
  phonology_->Setup(definitions);
  custom_features_.clear();
  for (const auto& entry : kCustomFeatures) {
    custom_features_.emplace(entry.first, entry.second);
  }
  return true;
}

bool LinguisticFeatures::CalculateFeatureSet(
    const Utterance* utt, const SpecificationHelper& spec_helper,
    const Specification& spec, const FeatureSet& feature_set,
    FeatureData* data) const {
  // Only the pointers are checked here; the specification is taken to be one of spec_helper's, as
  // its own index is the starting point of the navigation.
  if (utt == nullptr || data == nullptr) {
    LOG(ERROR) << "No utterance or feature data to calculate features for";
    return false;
  }
  Val val;
  // The order of the three loops fixes the layout of the feature data, and readers depend on it to
  // match values to features. The first failure ends the calculation, and the values appended
  // until then stay in the data.
  for (const NavigationFeature& nf : feature_set.nf()) {
    if (!GetValue(*utt, spec_helper, spec, nf, &val) || !SetData(val, data)) {
      return false;
    }
  }
  const LinguisticStructureHelper structure(utt->linguistic());
  for (const std::string& name : feature_set.custom()) {
    if (!CalculateCustom(structure, name, &spec, &val) ||
        !SetData(val, data)) {
      return false;
    }
  }
  // The questions ask about few distinct navigation features (one phone's
  // name against every phoneme, one count against every threshold): each
  // distinct one is navigated once per specification.
  std::unordered_map<std::string, Val> values;
  // One buffer is reused for all keys, which saves an allocation for most lookups.
  std::string key;
  const auto value_of = [&](const NavigationFeature& nf, Val* v) {
    // The separator keeps stream "ab" with feature "c" apart from "a" with "bc". The numbers
    // follow in fixed width and need none. The key has to hold every field that GetValue hands to
    // Navigate: one left out would let two different features share a cached value.
    key.assign(nf.stream());
    key.push_back('\x1f');
    key.append(nf.feature());
    for (const int32_t number : {nf.position(), nf.s_position(), nf.dependency_parent(),
                                 static_cast<int32_t>(nf.diphone_direction())}) {
      key.append(reinterpret_cast<const char*>(&number), sizeof(number));
    }
    const auto it = values.find(key);
    if (it != values.end()) {
      *v = it->second;
      return true;
    }
    // Failures are not remembered, since the first one ends the whole calculation anyway.
    if (!GetValue(*utt, spec_helper, spec, nf, v)) return false;
    values.emplace(key, *v);
    return true;
  };
  for (const Question& question : feature_set.question()) {
    bool answer = false;
    if (!AnswerQuestion(question, value_of, ") ", &answer)) return false;
    // Answers go straight to the bool list, behind the bools of the nf and custom features, and
    // have no list of their own.
    data->add_bool_features(answer);
  }
  return true;
}

bool LinguisticFeatures::CalculateQuestion(
    const Utterance* utt, const SpecificationHelper& spec_helper,
    const Specification& spec, const Question& question, bool* answer) const {
  if (utt == nullptr || answer == nullptr) {
    LOG(ERROR) << "No utterance or answer for a question";
    return false;
  }
  // Works like the question loop of CalculateFeatureSet but without its cache, so a feature asked
  // for twice within the question is navigated twice.
  return AnswerQuestion(
      question,
      [&](const NavigationFeature& nf, Val* val) {
        return GetValue(*utt, spec_helper, spec, nf, val);
      },
      ") ", answer);
}

bool LinguisticFeatures::GetValue(const Utterance& utt,
                                  const SpecificationHelper& spec_helper,
                                  const Specification& spec,
                                  const NavigationFeature& nf,
                                  Val* val) const {
  // Unpacks the message field by field. A field added here for navigation also belongs in the
  // cache key of CalculateFeatureSet.
  return Navigate(utt, spec_helper, spec, nf.stream(), nf.feature(),
                  nf.position(), nf.s_position(), nf.dependency_parent(),
                  nf.diphone_direction(), val);
}

bool LinguisticFeatures::Navigate(
    const Utterance& utt, const SpecificationHelper& spec_helper,
    const Specification& spec, const std::string& stream,
    const std::string& feature, int32_t position, int32_t s_position,
    int32_t dependency_parent,
    NavigationFeature::DiphoneDirection diphone_direction, Val* val) const {
  const LinguisticStructure& structure = utt.linguistic();
  // Two positions are tracked from here on: a is the index of the specification after moving by
  // position, and b is the phoneme above it. Both are -1 when the move leaves the list.
  int32_t a = Offset(GetOwnIndex(spec), position);
  int32_t b = -1;
  if (a < 0 || a >= spec_helper.Size()) {
    a = -1;
  } else {
    b = GetParent(spec_helper.Get(a));
  }
  if (diphone_direction == NavigationFeature::DIPHONE_LEFT) {
    // The two steps differ at the start on purpose of the tests: specification 0 moves to -1 and
    // so has no left neighbour, while phoneme 0 stays at 0. Phoneme 3 becomes 2, whose syllable
    // and word are then the ones looked up below.
    if (a >= 0) --a;
    if (b > 0) --b;
  }

  // Stream names are compared as views: no length computation per call.
  const std::string_view name = stream;
  if (name.empty() || name == std::string_view("specification")) {
    const Specification* target = a >= 0 ? &spec_helper.Get(a) : nullptr;
    // Custom names are tried first, so a custom feature can also be requested for a shifted
    // specification. The target may be null then, which the custom functions have to handle.
    if (custom_features_.count(feature) > 0) {
      return CalculateCustom(LinguisticStructureHelper(structure), feature,
                             target, val);
    }
    return SpecificationFeature(target, a, feature, val);
  }
  if (name == std::string_view("phoneme")) {
    // Here s_position counts phonemes without regard to syllable or word boundaries. For the i of
    // "hi", phoneme 2, an offset of 1 reaches the k of "kalo".
    const int32_t i = Offset(b, s_position);
    return PhonemeFeature(
        utt, i, InRange(structure.phonemes(), i) ? &structure.phonemes(i)
                                                 : nullptr,
        feature, val);
  }
  // The syllable and word of phoneme b, -1 when there is none.
  const int32_t syllable =
      InRange(structure.phonemes(), b) ? GetParent(structure.phonemes(b)) : -1;
  const int32_t word = InRange(structure.syllables(), syllable)
                           ? GetParent(structure.syllables(syllable))
                           : -1;
  if (name == std::string_view("syllable")) {
    // Without the test of b, a missing syllable of -1 plus an offset of 1 would give 0 and select
    // the first syllable of the utterance.
    const int32_t i = b < 0 ? -1 : Offset(syllable, s_position);
    return SyllableFeature(
        utt, i,
        b >= 0 && InRange(structure.syllables(), i) ? &structure.syllables(i)
                                                    : nullptr,
        feature, val);
  }
  if (name == std::string_view("word")) {
    int32_t i = b < 0 ? -1 : Offset(word, s_position);
    const bool found = b >= 0 && InRange(structure.words(), i);
    // Climbs the dependency tree one head per step, starting from the word already shifted by
    // s_position. A head of 0 means that there is none, so the climb ends at the root with fewer
    // steps than asked for. Since the number of steps is bounded, heads that form a loop still
    // end.
    for (int32_t step = 0; found && step < dependency_parent; ++step) {
      const Word& current = structure.words(i);
      if (!current.has_syntax() || !current.syntax().has_dependency_data() ||
          !current.syntax().dependency_data().has_head() ||
          current.syntax().dependency_data().head() == 0) {
        break;
      }
      const uint32_t head = current.syntax().dependency_data().head();
      // The head is checked before i takes it, because i is used as an index in the next round and
      // after the loop. A bad head is an error, not a missing word.
      if (head >= static_cast<uint32_t>(structure.words_size())) {
        LOG(ERROR) << "Focused word position " << head << " is out of bounds.";
        return false;
      }
      i = static_cast<int32_t>(head);
    }
    return WordFeature(utt, i, found ? &structure.words(i) : nullptr, feature,
                       val);
  }
  if (name == std::string_view("phrase")) {
    // For phrases s_position counts whole phrases and not words, so it is resolved by PhraseStart
    // instead of being added to the word index.
    const int32_t start =
        InRange(structure.words(), word) ? PhraseStart(structure, word, s_position)
                                         : -1;
    return PhraseFeature(LinguisticStructureHelper(structure),
                         InRange(structure.words(), start)
                             ? &structure.words(start)
                             : nullptr,
                         feature, val);
  }
  LOG(ERROR) << "No such stream: " << stream;
  return false;
}

// The specification may be null, in which case each function gives its own default or ignores the
// argument. The map is empty before Setup, so every name is unknown until then.
bool LinguisticFeatures::CalculateCustom(
    const LinguisticStructureHelper& structure, const std::string& name,
    const Specification* spec, Val* val) const {
  const auto it = custom_features_.find(name);
  if (it == custom_features_.end()) {
    LOG(ERROR) << "Couldn't find definition for string feature: '" << name
               << "'";
    return false;
  }
  // This object is passed along because the functions are free functions and reach the phonology
  // through it.
  return it->second(*this, structure, spec, val);
}

bool LinguisticFeatures::SpecificationFeature(const Specification* spec,
                                              int32_t index,
                                              const std::string& name,
                                              Val* val) const {
  if (name == "name") {
    val->SetString(spec ? spec->name() : std::string());
    return true;
  }
  if (name == "index") {
    // Gives -1 for a missing specification, whereas the "index" features of the levels above
    // report the index even if it is out of range.
    val->SetInt(spec ? index : -1);
    return true;
  }
  LOG(ERROR) << "Specification does not have a feature called: " << name;
  return false;
}

bool LinguisticFeatures::SetData(const Val& val, FeatureData* data) const {
  return AppendFeatureValue(val, data);
}

bool LinguisticFeatures::PhonemeFeature(const Utterance& utt, int32_t index,
                                        const Phoneme* phoneme,
                                        const std::string& name,
                                        Val* val) const {
  // The braces build an ItemArgs for this one call. The functions for the other levels differ from
  // this one in the table, the item type and the text logged for an unknown name.
  return RunFeature(PhonemeFeatures(),
                    "Phoneme does not have a feature called: ", name,
                    {*phonology_, utt.linguistic(), index, phoneme}, val);
}

bool LinguisticFeatures::SyllableFeature(const Utterance& utt, int32_t index,
                                         const Syllable* syllable,
                                         const std::string& name,
                                         Val* val) const {
  return RunFeature(SyllableFeatures(),
                    "Syllable does not have any features called: ", name,
                    {*phonology_, utt.linguistic(), index, syllable}, val);
}

bool LinguisticFeatures::WordFeature(const Utterance& utt, int32_t index,
                                     const Word* word, const std::string& name,
                                     Val* val) const {
  return RunFeature(WordFeatures(), "Word does not have a feature called: ",
                    name, {*phonology_, utt.linguistic(), index, word}, val);
}

bool LinguisticFeatures::PhraseFeature(
    const LinguisticStructureHelper& structure, const Word* word,
    const std::string& name, Val* val) const {
  return RunFeature(PhraseFeatures(), "Phrase does not have a feature called: ",
                    name,
                    {*phonology_, structure.structure(),
                     word ? GetOwnIndex(*word) : -1, word},
                    val);
}

std::string IntonationTypeToString(IntonationType type) {
  // A number that is not a member of the enum gives an empty string, so it can be told from every
  // named type.
  return IntonationType_IsValid(type) ? IntonationType_Name(type)
                                      : std::string();
}

std::string IntonationTypeToStringBroadClass(IntonationType type) {
  switch (type) {
    case UNKNOWN:
    case FULL_STATEMENT:
    case ELLIPTICAL_STATEMENT:
    case COMMAND:
      return "NON_Q";
    case WH_QUESTION:
      return "WH_Q";
    // Everything not named above counts as another kind of question, and so will a type added to
    // the enum later. A new kind of statement therefore has to be listed with NON_Q.
    default:
      return "OTHER_Q";
  }
}

bool FloatsNearlyEqual(float a, float b) {
  // Settles equal infinities, for which the difference below would not be a number.
  if (a == b) return true;
  // Must come before the comparison by tolerance: with one infinite argument both the difference
  // and the scaled tolerance are infinite, and the two would pass as equal. NaN equals nothing,
  // itself included.
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  const float abs_a = std::fabs(a);
  const float abs_b = std::fabs(b);
  // Two values this close to zero are equal whatever their signs. The tolerance is about
  // 0.0000038, so 0.000003 and -0.000003 match here although their difference is larger than that.
  if (abs_a <= kFloatTolerance && abs_b <= kFloatTolerance) return true;
  // The tolerance is absolute up to a magnitude of 1 and grows with the larger value beyond it.
  // Near 1000 it is about 0.0038, so 1000 and 1000.003 are equal while 1000 and 1000.01 are not.
  return std::fabs(a - b) <=
         std::max(kFloatTolerance, kFloatTolerance * std::max(abs_a, abs_b));
}

}  // namespace tts
}  // namespace speech
