/*
 * Computes named linguistic features of a specification by following the utterance's links from
 * specification to phoneme, syllable, word and token. NavigateAt is the centre: it shifts along
 * the specifications, climbs to the requested level, shifts again there and hands the item to that
 * level's table of handlers. Leaving the utterance is usually no error: the handler gets a null
 * item and writes a default, whereas an unknown stream or feature name fails. Custom features are
 * functions of the whole utterance and a specification, and can be found only after Setup has
 * registered them. CalculateFeatureSet drives all of this and appends each value to the output in
 * request order.
 */
#include "speech/sonel2/arch/linguistic_features.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/utterance/features/feature_rules.h"
#include "speech/tts/engine/utterance/features/phrase_counts.h"

namespace speech {
namespace sonel {
namespace {

using Val = LinguisticFeatures::Val;
using tts::InRange;

// One spelling serves as word id, phoneme name, token name and position code for silence.
constexpr char kSil[] = "sil";

bool IsSilenceWord(const Word& word) { return word.id() == kSil; }

// `link` when it names an item of `list`, else -1: a link that leads outside
// its level is no item.
template <typename List>
int Checked(uint32_t link, const List& list) {
  // The comparison is made unsigned, before the cast, so a huge link cannot turn into a negative
  // index. With five items, link 4 gives 4, while 5 and 4294967295 give -1.
  return link < static_cast<uint32_t>(list.size()) ? static_cast<int>(link) : -1;
}

// The syllable of phoneme `i`, the word of syllable `y`, ...: -1 when an
// index or a link is out of range.
int SyllableOfPhoneme(const UtteranceP& u, int i) {
  // The -1 of one step is out of range for the next, so calls can be chained and just the final
  // result tested.
  return InRange(u.phonemes(), i) ? Checked(u.phonemes(i).parent(), u.syllables()) : -1;
}
int WordOfSyllable(const UtteranceP& u, int y) {
  return InRange(u.syllables(), y) ? Checked(u.syllables(y).parent(), u.words()) : -1;
}
int WordOfPhoneme(const UtteranceP& u, int i) {
  // Climbs two levels; a break at either one comes out as -1.
  return WordOfSyllable(u, SyllableOfPhoneme(u, i));
}
int PhonemeOfSpecification(const UtteranceP& u, int s) {
  return InRange(u.specifications(), s)
             ? Checked(u.specifications(s).parent(), u.phonemes())
             : -1;
}

// True when syllable `a` belongs to a silence word.
bool InSilenceWord(const UtteranceP& u, int a) {
  // A syllable whose word cannot be reached counts as not silent, so the counters below run on
  // past it.
  const int w = WordOfSyllable(u, a);
  return w >= 0 && IsSilenceWord(u.words(w));
}

// Does no range check: `n` must be a valid word index.
bool IsSilenceWordAt(const UtteranceP& u, int n) { return IsSilenceWord(u.words(n)); }

// The first and the last phoneme of word `w` (through its first and last
// syllable), -1 when a link leads nowhere.
int FirstPhonemeOfWord(const UtteranceP& u, int w) {
  // Goes down the daughter links, the opposite direction to the parent links used above. Each step
  // is checked on its own.
  if (!InRange(u.words(), w)) return -1;
  const int y = Checked(u.words(w).first_daughter(), u.syllables());
  return y >= 0 ? Checked(u.syllables(y).first_daughter(), u.phonemes()) : -1;
}
int LastPhonemeOfWord(const UtteranceP& u, int w) {
  if (!InRange(u.words(), w)) return -1;
  const int y = Checked(u.words(w).last_daughter(), u.syllables());
  return y >= 0 ? Checked(u.syllables(y).last_daughter(), u.phonemes()) : -1;
}

// The first (with `last` the last) phoneme of syllable `y` that the
// phonology calls a vowel, or -1.
int VowelOfSyllable(const UtteranceP& u, const tts::Phonology& phonology, int y, bool last) {
  if (!InRange(u.syllables(), y)) return -1;
  const Syllable& syllable = u.syllables(y);
  // Cuts the syllable off at the last phoneme of the utterance. With no phonemes `end` is -1 and
  // the loop does not run.
  const int end = std::min<int64_t>(syllable.last_daughter(), u.phonemes_size() - 1);
  int found = -1;
  // The daughter link is unsigned; capping it keeps the cast from going negative, and a link that
  // large simply starts beyond `end`.
  for (int i = static_cast<int>(std::min<uint32_t>(syllable.first_daughter(), INT32_MAX));
       i <= end; ++i) {
    if (phonology.vowel(u.phonemes(i).name())) {
      found = i;
      // For a syllable over phonemes 4 to 7 with vowels at 5 and 6, the search for the first stops
      // at 5, while the search for the last goes on and ends with 6.
      if (!last) break;
    }
  }
  return found;
}

// --- Syllable counters within a phrase (0 for a syllable of a silence word).

bool Qualifies(const UtteranceP& u, int a, bool accented) {
  // Plain counting accepts each positive stress. Accented counting needs stress exactly 1 and a
  // word whose prominence is set and not NONE, so a syllable with stress 2 counts as stressed but
  // not as accented. `a` must be a valid index.
  const Syllable& syllable = u.syllables(a);
  if (syllable.stress() <= 0) return false;
  if (!accented) return true;
  const int w = WordOfSyllable(u, a);
  return syllable.stress() == 1 && w >= 0 && u.words(w).has_prominence() &&
         u.words(w).prominence().prominence_level() != tts::NONE;
}

int NumSyllablesToPreviousStressed(const UtteranceP& u, int y, bool accented) {
  // Besides answering for silence, this keeps the loop sound: with y = 0 it would start at -1,
  // pass the test against 0 and read outside the list.
  if (y <= 0 || InSilenceWord(u, y)) return 0;
  // Syllable 0 is a boundary and is not examined. If 4 does not qualify and 3 does, y = 5 gives 2.
  // A result of 0 means that no such syllable lies before the phrase begins.
  for (int a = y - 1; a != 0 && !InSilenceWord(u, a); --a) {
    if (Qualifies(u, a, accented)) return y - a;
  }
  return 0;
}

int NumSyllablesToNextStressed(const UtteranceP& u, int y, bool accented) {
  if (InSilenceWord(u, y)) return 0;
  // The mirror image, which leaves out the utterance's last syllable: with 8 syllables and y = 2
  // it looks at 3 to 6 at most.
  for (int a = y + 1; a < u.syllables_size() - 1 && !InSilenceWord(u, a); ++a) {
    if (Qualifies(u, a, accented)) return a - y;
  }
  return 0;
}

int NumPrecedingStressedSyllables(const UtteranceP& u, int y, bool accented) {
  if (InSilenceWord(u, y)) return 0;
  int count = 0;
  // Unlike the distance search this goes on past a hit, up to the silence that opens the phrase.
  // The bound a >= 1 also covers y = 0, where the loop does not run.
  for (int a = y - 1; a >= 1 && !InSilenceWord(u, a); --a) {
    if (Qualifies(u, a, accented)) ++count;
  }
  return count;
}

int NumSucceedingStressedSyllables(const UtteranceP& u, int y, bool accented) {
  if (InSilenceWord(u, y)) return 0;
  int count = 0;
  // Runs toward the end under the same rule, stopping at a silence or before the last syllable.
  for (int a = y + 1; a <= u.syllables_size() - 2 && !InSilenceWord(u, a); ++a) {
    if (Qualifies(u, a, accented)) ++count;
  }
  return count;
}

int NumPrecedingSyllablesInPhrase(const UtteranceP& u, int y) {
  if (InSilenceWord(u, y)) return 0;
  // Walks left until `a` rests on the silence before the phrase or on syllable 0, so the syllables
  // strictly between `a` and `y` are the result. With y = 5 and a silence at 2 that is 5 - 1 - 2 =
  // 2, namely syllables 3 and 4. Without a silence it is 4, syllable 0 being left out.
  int a = y - 1;
  while (a > 0 && !InSilenceWord(u, a)) --a;
  return std::max(y - 1 - a, 0);
}

int NumSucceedingSyllablesInPhrase(const UtteranceP& u, int y) {
  if (InSilenceWord(u, y)) return 0;
  int count = 0;
  // `y` itself is not counted, which is why the phrase total in PhraseFeatures adds 1.
  for (int a = y + 1; a < u.syllables_size() - 1 && !InSilenceWord(u, a); ++a) ++count;
  return count;
}

// --- Word counters within a phrase.

int NumPrecedingWordsInPhrase(const UtteranceP& u, int i) {
  // The same arithmetic on words. Word `i` is not tested for silence here; WordPhraseCount and
  // PhraseFeatures do that before calling.
  int n = i - 1;
  while (n > 0 && !IsSilenceWordAt(u, n)) --n;
  return std::max(i - 1 - n, 0);
}

int NumSucceedingWordsInPhrase(const UtteranceP& u, int i) {
  int count = 0;
  // Word 0 and the last word are boundaries for the word counters, just as the outer syllables are
  // for the syllable counters.
  for (int n = i + 1; n < u.words_size() - 1 && !IsSilenceWordAt(u, n); ++n) ++count;
  return count;
}

bool IsContentWord(const Word& word) { return tts::IsContent(word.lexical_syntax()); }

// Content words from word `i` toward `step`, within 1 to W - 2, up to a
// silence word: the distance to the first one (`distance`) or their number.
int ContentWords(const UtteranceP& u, int i, int step, bool distance) {
  // Take the words sil, the, big, dog, sil with "big" and "dog" as content words. From "the" going
  // right, the distance is 1 and the number 2; from "dog" going left, both are 1.
  if (IsSilenceWordAt(u, i)) return 0;
  int count = 0;
  // The bounds sit in the loop condition, so a start next to either end just runs zero times.
  for (int n = i + step; n >= 1 && n <= u.words_size() - 2; n += step) {
    if (IsSilenceWordAt(u, n)) break;
    if (!IsContentWord(u.words(n))) continue;
    if (distance) return step > 0 ? n - i : i - n;
    ++count;
  }
  // Falling out of the loop in distance mode means that no content word was met, and 0 says so, as
  // a real distance is at least 1.
  return distance ? 0 : count;
}

// --- Phone positions.

// The position code of phoneme `i` in its syllable and word ("#i12", "v",
// "f22#", "sil"), or "" for a phoneme beyond the end of the stream.
bool PhonePosition(const Utterance& utt, const tts::Phonology& phonology, int i,
                   std::string* code) {
  const UtteranceP& u = utt.utterance_proto();
  // DiphonePosition asks for the phoneme before its own, which is -1 at the start of the
  // utterance; that request is answered with phoneme 0.
  i = std::max(i, 0);
  if (i >= u.phonemes_size()) {
    code->clear();
    return true;
  }
  if (u.phonemes(i).name() == kSil) {
    *code = kSil;
    return true;
  }
  const int y = SyllableOfPhoneme(u, i);
  const int w = WordOfSyllable(u, y);
  // Positions are measured from the last vowel of the syllable. An unreachable syllable also ends
  // up here with -1, so past the check below `y` is a valid index.
  const int c = VowelOfSyllable(u, phonology, y, /*last=*/true);
  if (c < 0) {
    SONEL_ERROR(
        "Couldn't find vowel in phon_pos for word: %s\n. Probable cause is an illegal or "
        "corrupt pronunciation for this word",
        w >= 0 ? utt.ToString(u.words(w)).c_str() : "");
    return false;
  }
  const int f = static_cast<int>(u.syllables(y).first_daughter());
  const int l = static_cast<int>(u.syllables(y).last_daughter());
  // Before the vowel the code is "i", the place in the onset and the onset's length; after it,
  // "f", the distance from the vowel and the length of the rest. For a one-syllable word over
  // phonemes 4 to 7 with its vowel at 6, the codes are "#i12", "i22", "v" and "f11#". The "#"
  // marks the word's outer phonemes, and an unknown word adds none because its ends are -1.
  std::string core;
  if (i < c) {
    core = "i" + std::to_string(i - f + 1) + std::to_string(c - f);
  } else if (i == c) {
    core = "v";
  } else {
    core = "f" + std::to_string(i - c) + std::to_string(l - c);
  }
  *code = (i == FirstPhonemeOfWord(u, w) ? "#" : "") + core +
          (i == LastPhonemeOfWord(u, w) ? "#" : "");
  return true;
}

// --- Custom features. `spec` is null when navigation left the stream.

// The phoneme, syllable and word of `spec`: false when any is absent.
struct SpecItems {
  int phoneme = -1;
  int syllable = -1;
  int word = -1;
};

bool ResolveSpec(const Utterance* utt, const Specification* spec, SpecItems* items) {
  if (spec == nullptr) return false;
  const UtteranceP& u = utt->utterance_proto();
  items->phoneme = Checked(spec->parent(), u.phonemes());
  items->syllable = SyllableOfPhoneme(u, items->phoneme);
  items->word = WordOfSyllable(u, items->syllable);
  // Testing the word is enough: a missing phoneme or syllable passes its -1 on to it.
  return items->word >= 0;
}

bool Phrasing(const LinguisticFeatures&, const Utterance* utt, const Specification* spec,
              Val* val) {
  SpecItems items;
  if (!ResolveSpec(utt, spec, &items)) {
    val->SetString(kSil);
    return true;
  }
  const UtteranceP& u = utt->utterance_proto();
  const int y = items.syllable;
  const int count = u.syllables_size();
  // The order of the tests matters. The second-to-last syllable is "s-final" whatever its stress,
  // and the last one is dealt with before y + 1 is read, so that access stays in range. With 6
  // syllables, 4 is "s-final", 5 is "sil", and 2 is "p-final" when syllable 3 has stress -1.
  if (y == count - 2) {
    val->SetString("s-final");
  } else if (y == count - 1 || u.syllables(y).stress() == -1) {
    val->SetString(kSil);
  } else if (u.syllables(y + 1).stress() == -1) {
    val->SetString("p-final");
  } else {
    val->SetString("mid");
  }
  return true;
}

bool DiphonePosition(const LinguisticFeatures& f, const Utterance* utt,
                     const Specification* spec, Val* val) {
  // A missing specification and a broken parent link both become -1 and yield an empty string, not
  // a failure.
  const int p = spec ? Checked(spec->parent(), utt->utterance_proto().phonemes()) : -1;
  if (p < 0) {
    val->SetString("");
    return true;
  }
  std::string left, right;
  // Describes the pair made of the left neighbour and the phoneme itself, for example "f11#-#i12"
  // across a word boundary. At phoneme 0 both halves describe that same phoneme. A syllable
  // without a vowel on either side fails the feature.
  if (!PhonePosition(*utt, f.phonology(), p - 1, &left) ||
      !PhonePosition(*utt, f.phonology(), p, &right)) {
    return false;
  }
  val->SetString(left + "-" + right);
  return true;
}

bool PhonemePosition(const LinguisticFeatures& f, const Utterance* utt,
                     const Specification* spec, Val* val) {
  const int p = spec ? Checked(spec->parent(), utt->utterance_proto().phonemes()) : -1;
  std::string code;
  // An absent phoneme leaves the code empty and succeeds; just a syllable without a vowel makes
  // this fail.
  if (p >= 0 && !PhonePosition(*utt, f.phonology(), p, &code)) return false;
  val->SetString(std::move(code));
  return true;
}

bool SonorantPollution(const LinguisticFeatures& f, const Utterance* utt,
                       const Specification* spec, Val* val) {
  const UtteranceP& u = utt->utterance_proto();
  const int p = spec ? Checked(spec->parent(), u.phonemes()) : -1;
  // The null test has to come before Index is asked about `spec`. The last specification gets "0"
  // without consulting the phonology.
  if (spec == nullptr || utt->Index(spec) == u.specifications_size() - 1 || p < 0) {
    val->SetString("0");
    return true;
  }
  // The phonology is asked about a phoneme together with its successor; at the end of the stream
  // the successor is an empty name.
  const std::string next = p + 1 < u.phonemes_size() ? u.phonemes(p + 1).name() : std::string();
  val->SetString(f.phonology().SonorantPollution(u.phonemes(p).name(), next));
  return true;
}

bool NumPhrasesInSentence(const LinguisticFeatures&, const Utterance* utt, const Specification*,
                          Val* val) {
  const UtteranceP& u = utt->utterance_proto();
  // Each silence between the first and last phoneme separates two phrases, so the count starts at
  // 1. The phonemes sil a b sil c sil give 2, and an utterance without phonemes still gives 1.
  int count = 1;
  for (int i = 1; i < u.phonemes_size() - 1; ++i) {
    if (u.phonemes(i).name() == kSil) ++count;
  }
  val->SetInt(count);
  return true;
}

bool NumWordsInSentence(const LinguisticFeatures&, const Utterance* utt, const Specification*,
                        Val* val) {
  const UtteranceP& u = utt->utterance_proto();
  int count = 0;
  // The outer words are skipped whatever they are, and silences between them are not counted.
  for (int i = 1; i < u.words_size() - 1; ++i) {
    if (!IsSilenceWordAt(u, i)) ++count;
  }
  val->SetInt(count);
  return true;
}

bool NumSyllablesInSentence(const LinguisticFeatures&, const Utterance* utt,
                            const Specification*, Val* val) {
  const UtteranceP& u = utt->utterance_proto();
  int count = 0;
  for (int i = 1; i < u.syllables_size() - 1; ++i) {
    // Silence is recognised by the syllable's first phoneme here, not by its word. A syllable
    // whose link leads nowhere is counted.
    const int first = Checked(u.syllables(i).first_daughter(), u.phonemes());
    if (first < 0 || u.phonemes(first).name() != kSil) ++count;
  }
  val->SetInt(count);
  return true;
}

// How loosely the word of `spec` binds to its neighbour toward `step` (-1
// left, +1 right): "low", "medium" or "high".
bool SyntacticLinkage(const Utterance* utt, const Specification* spec, int step, Val* val) {
  // Set first so that each early return below leaves "high" as the answer.
  val->SetString("high");
  SpecItems items;
  if (!ResolveSpec(utt, spec, &items)) return true;
  const UtteranceP& u = utt->utterance_proto();
  const int c = items.word + step;
  // Word 0 and the last word do not count as neighbours.
  if (c <= 0 || c >= u.words_size() - 1) return true;
  const Word& word = u.words(items.word);
  // Just the syllable that touches the neighbour can get a weaker value; syllables further inside
  // the word stay "high".
  const uint32_t edge = step > 0 ? word.last_daughter() : word.first_daughter();
  if (static_cast<uint32_t>(items.syllable) != edge) return true;
  if (IsSilenceWord(word) || IsSilenceWordAt(u, c)) return true;
  // The strength belongs to the left word of a pair and describes the boundary on its right.
  // Looking left from word 3 therefore reads word 2, and looking right reads word 3 itself.
  const Word& left = u.words(step > 0 ? items.word : c);
  if (left.has_syntax() && left.syntax().has_dependency_data() &&
      left.syntax().dependency_data().has_boundary_strength_to_right()) {
    const float x = left.syntax().dependency_data().boundary_strength_to_right();
    // The bounds are exclusive: 0.5 is "low", exactly 0.6f is "medium", and from 1.1f on it stays
    // "high".
    if (x < 0.6f) {
      val->SetString("low");
    } else if (x < 1.1f) {
      val->SetString("medium");
    }
  }
  return true;
}

bool SyntacticLinkageToLeft(const LinguisticFeatures&, const Utterance* utt,
                            const Specification* spec, Val* val) {
  return SyntacticLinkage(utt, spec, -1, val);
}

bool SyntacticLinkageToRight(const LinguisticFeatures&, const Utterance* utt,
                             const Specification* spec, Val* val) {
  return SyntacticLinkage(utt, spec, +1, val);
}

bool ContainsNucleus(const Word& word) {
  return word.has_syntax() && word.syntax().contains_nucleus();
}

bool OffsetFromNucleus(const LinguisticFeatures&, const Utterance* utt,
                       const Specification* spec, Val* val) {
  // The result is -1 before the nucleus, 0 on it and 1 after it; -1 is also the answer when
  // nothing can be decided.
  val->SetInt(-1);
  SpecItems items;
  if (!ResolveSpec(utt, spec, &items)) return true;
  const UtteranceP& u = utt->utterance_proto();
  const Word& word = u.words(items.word);
  // Within the word the nucleus is the first syllable with stress 1. If that is syllable 7, then 6
  // gives -1, 7 gives 0 and 8 gives 1. A word marked as containing the nucleus but without such a
  // syllable goes on to the search below.
  if (ContainsNucleus(word)) {
    const int last = std::min<int64_t>(word.last_daughter(), u.syllables_size() - 1);
    for (int j = static_cast<int>(word.first_daughter()); j <= last; ++j) {
      if (u.syllables(j).stress() != 1) continue;
      val->SetInt(j == items.syllable ? 0 : (j > items.syllable ? -1 : 1));
      return true;
    }
  }
  // Looks ahead to see what comes first. A nucleus means that this word precedes it, while a pause
  // means that the phrase ends without another one. Running out of words keeps -1.
  for (int n = items.word + 1; n <= u.words_size() - 2; ++n) {
    const Word& next = u.words(n);
    // Tested before the pause, so a word with the nucleus counts even if its own token carries a
    // pause length.
    if (ContainsNucleus(next)) return true;  // -1
    bool pause = IsSilenceWord(next);
    // A pause may be marked on the token instead of by a silence word. Utterances without tokens
    // rely on the silence words alone.
    if (!pause && u.tokens_size() > 0) {
      const int t = Checked(next.parent(), u.tokens());
      pause = t >= 0 && (u.tokens(t).name() == kSil || u.tokens(t).has_pause_length());
    }
    if (pause) {
      val->SetInt(1);
      return true;
    }
  }
  return true;
}

// The first word from the word of `spec` on with an intonation type, named
// by `name_of`; `none` when there is none (and for an absent specification).
bool Intonation(const Utterance* utt, const Specification* spec,
                std::string (*name_of)(tts::IntonationType), const std::string& none, Val* val) {
  // The fallback is written first and replaced on a hit.
  val->SetString(none);
  SpecItems items;
  if (!ResolveSpec(utt, spec, &items)) return true;
  const UtteranceP& u = utt->utterance_proto();
  // The search does not stop at silences. If word 6 alone has a type, words 1 to 6 report it and
  // word 7 reports `none`.
  for (int n = items.word; n < u.words_size(); ++n) {
    if (u.words(n).has_intonation_type()) {
      val->SetString(name_of(u.words(n).intonation_type()));
      break;
    }
  }
  return true;
}

bool DecideIntonationType(const LinguisticFeatures&, const Utterance* utt,
                          const Specification* spec, Val* val) {
  // Reports the broad class, with "NON_Q" as the fallback; the raw variant below names the type
  // itself and falls back to the name of UNKNOWN.
  return Intonation(utt, spec, &tts::IntonationTypeToStringBroadClass, "NON_Q", val);
}

bool RawIntonationType(const LinguisticFeatures&, const Utterance* utt,
                       const Specification* spec, Val* val) {
  return Intonation(utt, spec, &tts::IntonationTypeToString,
                    tts::IntonationTypeToString(tts::UNKNOWN), val);
}

bool Language(const LinguisticFeatures& f, const Utterance*, const Specification*, Val* val) {
  val->SetString(f.phonology().language());
  return true;
}

bool Region(const LinguisticFeatures& f, const Utterance*, const Specification*, Val* val) {
  val->SetString(f.phonology().region());
  return true;
}

// Setup copies these pairs into custom_features_. On the specification stream they are looked up
// before "name" and "index", so an entry under one of those names would hide the built-in feature.
// Two names may share a function, as "phon_pos" and "diphone_position" do.
const std::pair<const char*, LinguisticFeatures::CustomFeature> kCustomFeatures[] = {
    {"phrasing", &Phrasing},
    {"phon_pos", &DiphonePosition},
    {"diphone_position", &DiphonePosition},
    {"phone_position", &PhonemePosition},
    {"sonorant_pollution", &SonorantPollution},
    {"num_phrases_in_sentence", &NumPhrasesInSentence},
    {"num_words_in_sentence", &NumWordsInSentence},
    {"num_syllables_in_sentence", &NumSyllablesInSentence},
    {"syntactic_linkage_to_left", &SyntacticLinkageToLeft},
    {"syntactic_linkage_to_right", &SyntacticLinkageToRight},
    {"offset_from_nucleus", &OffsetFromNucleus},
    {"intonation_type", &DecideIntonationType},
    {"raw_intonation_type", &RawIntonationType},
    {"language", &Language},
    {"region", &Region},
};

// --- The catalogue of the phoneme, syllable, word and phrase levels: one
// table of named handlers per level.

template <typename T>
struct ItemArgs {
  // What a handler may look at. The references are borrowed for a single lookup, and `u` is the
  // proto of `utt`. The members are filled by position in the *Feature methods, so their order
  // must not change on its own.
  const tts::Phonology& phonology;
  const Utterance& utt;
  const UtteranceP& u;
  int index;
  const T* item;  // null when `index` lies outside the level
};

// A plain function pointer, so the lambdas in the tables cannot capture. A handler has to test
// `item` before using it; for a null item it writes a default and returns true, because false
// aborts the whole calculation.
template <typename T>
using Handler = bool (*)(const ItemArgs<T>& args, Val* val);

template <typename T>
using FeatureTable = std::unordered_map<std::string, Handler<T>>;

template <typename T>
bool RunFeature(const FeatureTable<T>& table, const char* level, const std::string& name,
                const ItemArgs<T>& args, Val* val) {
  const auto it = table.find(name);
  if (it == table.end()) {
    // `level` is the full beginning of the message, to which the requested name is appended.
    SONEL_ERROR("%s%s", level, name.c_str());
    return false;
  }
  return it->second(args, val);
}

using PhonemeArgs = ItemArgs<Phoneme>;

// The phoneme's syllable, or -1.
int SyllableOf(const PhonemeArgs& a) { return a.item ? Checked(a.item->parent(), a.u.syllables()) : -1; }

// A macro because the phonology method is chosen by name inside a lambda that cannot capture. An
// absent phoneme gives 0.
#define PHONOLOGY_INT(query)                                        \
  [](const PhonemeArgs& a, Val* v) {                                \
    v->SetInt(a.item ? a.phonology.query(a.item->name()) : 0);      \
    return true;                                                    \
  }
// The same for yes-or-no queries, with false for an absent phoneme.
#define PHONOLOGY_BOOL(query)                                       \
  [](const PhonemeArgs& a, Val* v) {                                \
    v->SetBool(a.item ? a.phonology.query(a.item->name()) : false); \
    return true;                                                    \
  }

const FeatureTable<Phoneme>& PhonemeFeatures() {
  // Built on first use and deliberately not freed, so it remains usable while other static objects
  // are being destroyed. The other tables do the same.
  static const auto* table = new FeatureTable<Phoneme>{
      {"name",
       [](const PhonemeArgs& a, Val* v) {
         v->SetString(a.item ? a.item->name() : std::string());
         return true;
       }},
      {"index",
       [](const PhonemeArgs& a, Val* v) {
         // Written as navigation left it, even when it lies outside the level, so this can be
         // negative or past the end.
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
         // Narrower than the test in VowelOfSyllable: a phoneme that the phonology calls both a
         // vowel and a syllabic consonant is false here, yet may be the vowel of its syllable.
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
         const int y = SyllableOf(a);
         // For phoneme 6 of a syllable over 4 to 7 this gives 2, and the succeeding count gives 1.
         v->SetInt(y >= 0 ? a.index - static_cast<int>(a.u.syllables(y).first_daughter()) : 0);
         return true;
       }},
      {"num_succeeding_phonemes_in_syllable",
       [](const PhonemeArgs& a, Val* v) {
         const int y = SyllableOf(a);
         v->SetInt(y >= 0 ? static_cast<int>(a.u.syllables(y).last_daughter()) - a.index : 0);
         return true;
       }},
      {"num_preceding_phonemes_in_word",
       [](const PhonemeArgs& a, Val* v) {
         // Measured from the first phoneme of the word's first syllable, so earlier syllables are
         // included. A break in the chain of links gives 0.
         const int first = FirstPhonemeOfWord(a.u, WordOfSyllable(a.u, SyllableOf(a)));
         v->SetInt(first >= 0 ? a.index - first : 0);
         return true;
       }},
      {"num_succeeding_phonemes_in_word",
       [](const PhonemeArgs& a, Val* v) {
         const int last = LastPhonemeOfWord(a.u, WordOfSyllable(a.u, SyllableOf(a)));
         v->SetInt(last >= 0 ? last - a.index : 0);
         return true;
       }},
      {"onset",
       [](const PhonemeArgs& a, Val* v) {
         // Compares with the first vowel, whereas PhonePosition works from the last. A syllable
         // without a vowel has no onset, so the answer is false.
         const int vowel = VowelOfSyllable(a.u, a.phonology, SyllableOf(a), /*last=*/false);
         v->SetBool(vowel >= 0 && a.index < vowel);
         return true;
       }},
  };
  return *table;
}

#undef PHONOLOGY_INT
#undef PHONOLOGY_BOOL

using SyllableArgs = ItemArgs<Syllable>;

// A syllable counter, 0 without a syllable.
template <int (*count)(const UtteranceP&, int, bool), bool accented>
bool StressCount(const SyllableArgs& a, Val* v) {
  // The counter is a template argument, which makes each combination a separate plain function
  // that fits the table. The null test here is what lets the counters index the syllable
  // unchecked.
  v->SetInt(a.item ? count(a.u, a.index, accented) : 0);
  return true;
}

template <int (*count)(const UtteranceP&, int)>
bool SyllableCount(const SyllableArgs& a, Val* v) {
  v->SetInt(a.item ? count(a.u, a.index) : 0);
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
         // Syllables that are absent get -1, the same stress value that Phrasing reports as
         // silence.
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
         // Both links are inclusive, hence the 1: phonemes 4 to 7 make 4.
         v->SetInt(a.item ? static_cast<int>(a.item->last_daughter()) -
                                static_cast<int>(a.item->first_daughter()) + 1
                          : 0);
         return true;
       }},
      {"vowel_of_syllable",
       [](const SyllableArgs& a, Val* v) {
         // The first vowel names the syllable's vowel; an empty string stands for none.
         const int vowel =
             a.item ? VowelOfSyllable(a.u, a.phonology, a.index, /*last=*/false) : -1;
         v->SetString(vowel >= 0 ? a.u.phonemes(vowel).name() : std::string());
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
         // A distance of 1 means that the adjacent syllable is accented. Greater distances, and
         // the 0 for none, both count as no neighbour.
         const bool left = a.item && NumSyllablesToPreviousStressed(a.u, a.index, true) == 1;
         const bool right = a.item && NumSyllablesToNextStressed(a.u, a.index, true) == 1;
         v->SetString(left && right ? "BOTH" : left ? "LEFT" : right ? "RIGHT" : "NEITHER");
         return true;
       }},
      {"num_preceding_syllables_in_phrase", &SyllableCount<&NumPrecedingSyllablesInPhrase>},
      {"num_succeeding_syllables_in_phrase", &SyllableCount<&NumSucceedingSyllablesInPhrase>},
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
         const int w = a.item ? WordOfSyllable(a.u, a.index) : -1;
         // The word's prominence is passed on to its syllables with stress 1; its other syllables
         // get 0.
         v->SetInt(a.item && a.item->stress() == 1 && w >= 0 && a.u.words(w).has_prominence()
                       ? a.u.words(w).prominence().prominence_level()
                       : 0);
         return true;
       }},
  };
  return *table;
}

using WordArgs = ItemArgs<Word>;

template <int step, bool distance>
bool ContentWordCount(const WordArgs& a, Val* v) {
  // Direction and mode are fixed for each table entry: -1 looks left and 1 looks right, for either
  // the distance or the number.
  v->SetInt(a.item ? ContentWords(a.u, a.index, step, distance) : 0);
  return true;
}

template <int (*count)(const UtteranceP&, int)>
bool WordPhraseCount(const WordArgs& a, Val* v) {
  // Silence is filtered out here because the word counters do not test their starting word.
  v->SetInt(a.item && !IsSilenceWord(*a.item) ? count(a.u, a.index) : 0);
  return true;
}

template <int step>
bool SilencesInSentence(const WordArgs& a, Val* v) {
  int count = 0;
  if (a.item != nullptr) {
    // Runs through to the sentence's end instead of stopping at the first silence. With 9 words
    // and silences at 0, 4 and 8, word 2 has 0 before it and 1 after it, the outer two not being
    // counted.
    for (int n = a.index + step; n >= 1 && n <= a.u.words_size() - 2; n += step) {
      if (IsSilenceWordAt(a.u, n)) ++count;
    }
  }
  v->SetInt(count);
  return true;
}

// Combines the three presence tests, so the dependency features can tell missing data from a
// stored message and write their default.
const DependencyData* Dependency(const WordArgs& a) {
  if (a.item == nullptr || !a.item->has_syntax() || !a.item->syntax().has_dependency_data()) {
    return nullptr;
  }
  return &a.item->syntax().dependency_data();
}

// The cast brings the fields to the signed integer that Val is given. Missing data gives 0, which
// a stored 0 also gives.
#define DEPENDENCY_INT(field)                                     \
  [](const WordArgs& a, Val* v) {                                 \
    const DependencyData* d = Dependency(a);                      \
    v->SetInt(d ? static_cast<int32_t>(d->field()) : 0);          \
    return true;                                                  \
  }
#define DEPENDENCY_FLOAT(field)                                   \
  [](const WordArgs& a, Val* v) {                                 \
    const DependencyData* d = Dependency(a);                      \
    v->SetFloat(d ? d->field() : 0.0f);                           \
    return true;                                                  \
  }

// An LM score: 0 without a word; a word without scores fails.
template <float (LmScore::*score)() const>
bool LmScoreFeature(const WordArgs& a, Val* v) {
  if (a.item == nullptr) {
    v->SetFloat(0.0f);
    return true;
  }
  // The exception to writing defaults: a word that exists but has no scores fails, and so stops
  // the feature set it was requested in.
  if (!a.item->has_lm_score()) {
    LOG(ERROR) << "Error: w && !w->has_lm_score()";
    compat::BreakpointOnError();
    return false;
  }
  // The accessor is a template argument, so one body serves unigram, bigram and trigram.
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
         // "SILENCE" depends on the lexical syntax being unset, not on the word's id, so it covers
         // an absent word as well.
         v->SetString(a.item && a.item->has_lexical_syntax()
                          ? tts::LexiconSyntaxToString(a.item->lexical_syntax())
                          : "SILENCE");
         return true;
       }},
      {"word_type",
       [](const WordArgs& a, Val* v) {
         v->SetString(a.item && a.item->has_lexical_syntax()
                          ? tts::WordTypeName(a.item->lexical_syntax())
                          : "SILENCE");
         return true;
       }},
      {"id_word_type",
       [](const WordArgs& a, Val* v) {
         if (a.item == nullptr || !a.item->has_lexical_syntax()) {
           v->SetString("SILENCE");
         } else {
           // Merges the content words into one value but keeps function words apart by id: a
           // function word with id "the" yields "the".
           v->SetString(IsContentWord(*a.item) ? "CONTENT" : a.item->id());
         }
         return true;
       }},
      {"prominence_level",
       [](const WordArgs& a, Val* v) {
         // Requires both the prominence message and the level inside it to be set.
         v->SetInt(a.item && a.item->has_prominence() &&
                           a.item->prominence().has_prominence_level()
                       ? a.item->prominence().prominence_level()
                       : 0);
         return true;
       }},
      {"prominence_type",
       [](const WordArgs& a, Val* v) {
         // "na" covers an absent word, a word without prominence and a prominence without a type.
         v->SetString(a.item && a.item->has_prominence() &&
                              a.item->prominence().has_prominence_type()
                          ? tts::ProminenceTypeCode(a.item->prominence().prominence_type())
                          : "na");
         return true;
       }},
      {"num_syllables",
       [](const WordArgs& a, Val* v) {
         // First and last syllable are both included, so a one-syllable word gives 1.
         v->SetInt(a.item ? static_cast<int>(a.item->last_daughter()) -
                                static_cast<int>(a.item->first_daughter()) + 1
                          : 0);
         return true;
       }},
      {"num_words_to_previous_content_word_in_phrase", &ContentWordCount<-1, true>},
      {"num_words_to_next_content_word_in_phrase", &ContentWordCount<1, true>},
      {"num_preceding_content_words_in_phrase", &ContentWordCount<-1, false>},
      {"num_succeeding_content_words_in_phrase", &ContentWordCount<1, false>},
      {"num_preceding_words_in_phrase", &WordPhraseCount<&NumPrecedingWordsInPhrase>},
      {"num_succeeding_words_in_phrase", &WordPhraseCount<&NumSucceedingWordsInPhrase>},
      {"num_preceding_silences_in_sentence", &SilencesInSentence<-1>},
      {"num_succeeding_silences_in_sentence", &SilencesInSentence<1>},
      {"syntax_category",
       [](const WordArgs& a, Val* v) {
         v->SetString(a.item && a.item->has_syntax() ? a.item->syntax().category()
                                                     : std::string());
         return true;
       }},
      {"syntax_tag",
       [](const WordArgs& a, Val* v) {
         v->SetString(a.item && a.item->has_syntax() ? a.item->syntax().tag() : std::string());
         return true;
       }},
      {"dependency_depth", DEPENDENCY_INT(depth)},
      {"dependency_label",
       [](const WordArgs& a, Val* v) {
         // The text counterpart of the dependency macros, with an empty string for missing data.
         const DependencyData* d = Dependency(a);
         v->SetString(d ? d->label() : std::string());
         return true;
       }},
      {"dependency_offset_from_head", DEPENDENCY_INT(offset_from_head)},
      {"dependency_size_to_left_lower_bound", DEPENDENCY_INT(size_to_left_lower_bound)},
      {"dependency_size_to_left_upper_bound", DEPENDENCY_INT(size_to_left_upper_bound)},
      {"dependency_size_to_right_lower_bound", DEPENDENCY_INT(size_to_right_lower_bound)},
      {"dependency_size_to_right_upper_bound", DEPENDENCY_INT(size_to_right_upper_bound)},
      {"dependency_crossing_links_to_right", DEPENDENCY_INT(crossing_links_to_right)},
      {"dependency_weighted_crossing_links_to_right",
       DEPENDENCY_FLOAT(weighted_crossing_links_to_right)},
      {"dependency_boundary_strength_to_right", DEPENDENCY_FLOAT(boundary_strength_to_right)},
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
         v->SetBool(a.item ? a.item->pitch_accent_phrase_start() : false);
         return true;
       }},
  };
  return *table;
}

#undef DEPENDENCY_INT
#undef DEPENDENCY_FLOAT

// A phrase has no message of its own; a word inside it stands for it. Silence words belong to no
// phrase and give 0.
const FeatureTable<Word>& PhraseFeatures() {
  static const auto* table = new FeatureTable<Word>{
      {"num_syllables",
       [](const WordArgs& a, Val* v) {
         const int y = a.item ? Checked(a.item->first_daughter(), a.u.syllables()) : -1;
         // The word's first syllable is the starting point, and whatever lies on both sides up to
         // the silences is added. In a phrase over syllables 3 to 7, starting at 3 gives 0 + 4 + 1
         // = 5, and starting at 5 gives 2 + 2 + 1, the same total.
         v->SetInt(a.item && !IsSilenceWord(*a.item) && y >= 0
                       ? NumPrecedingSyllablesInPhrase(a.u, y) +
                             NumSucceedingSyllablesInPhrase(a.u, y) + 1
                       : 0);
         return true;
       }},
      {"num_words",
       [](const WordArgs& a, Val* v) {
         // The same sum over words, which does not depend on which word of the phrase was handed
         // in.
         v->SetInt(a.item && !IsSilenceWord(*a.item)
                       ? NumPrecedingWordsInPhrase(a.u, a.index) +
                             NumSucceedingWordsInPhrase(a.u, a.index) + 1
                       : 0);
         return true;
       }},
  };
  return *table;
}

// The word that phrase navigation hands on from word `w` with `k` =
// s_position: the first word of the chosen phrase, or a silence word; -1
// for none.
int PhraseWord(const UtteranceP& u, int w, int k) {
  // A silence asked for its own phrase stays where it is, and the phrase features then report 0
  // for it.
  if (k == 0 && IsSilenceWordAt(u, w)) return w;
  if (k <= 0) {
    // Going back means passing 1 - k silences and taking the word after the last one. With
    // silences at 0, 4 and 8 and w = 6, k = 0 stops at 4 and gives 5, k = -1 stops at 0 and gives
    // 1, and k = -2 finds too few and gives -1. The wider type keeps 1 - k from overflowing for
    // the smallest k.
    int64_t wanted = 1 - static_cast<int64_t>(k);
    for (int j = w; j >= 0; --j) {
      if (IsSilenceWordAt(u, j) && --wanted == 0) return j + 1;
    }
    return -1;
  }
  int wanted = k;
  // Going forward counts k silences. With the same words, w = 2 and k = 1 gives 5, while k = 2
  // gives -1. The last word is left out, so j + 1 is a valid index.
  for (int j = w; j < u.words_size() - 1; ++j) {
    if (IsSilenceWordAt(u, j) && --wanted == 0) return j + 1;
  }
  return -1;
}

// base + delta, saturated to the int range.
int Offset(int base, int delta) {
  // Offsets come from the feature request and may be extreme. Saturating keeps 3 + INT32_MAX at
  // INT32_MAX, which the range checks turn down, instead of overflowing.
  const int64_t sum = static_cast<int64_t>(base) + delta;
  return static_cast<int>(std::min<int64_t>(std::max<int64_t>(sum, INT32_MIN), INT32_MAX));
}

}  // namespace

// Starts with an empty phonology, so that phonology_ can be dereferenced before Setup has run.
LinguisticFeatures::LinguisticFeatures() : phonology_(new tts::Phonology) {}
LinguisticFeatures::~LinguisticFeatures() = default;

bool LinguisticFeatures::Setup(const tts::PhonologyDefinitions& definitions) {
  // A new object instead of a second Setup on the old one, so a repeated call keeps nothing of
  // earlier definitions.
  phonology_.reset(new tts::Phonology);
  const bool ok = phonology_->Setup(definitions);
  custom_features_.clear();
  // Done even when the definitions were refused; the return value reports on the phonology alone.
  for (const auto& entry : kCustomFeatures) custom_features_.emplace(entry.first, entry.second);
  return ok;
}

bool LinguisticFeatures::CalculateFeatureSet(const Utterance* utt, const Specification& spec,
                                             const tts::FeatureSet& feature_set,
                                             tts::FeatureData* data) const {
  // The position is looked up once and passed to NavigateAt and QuestionAt, which work on indices.
  const int index = utt->Index(&spec);
  if (index < 0) {
    SONEL_ERROR("Specification is not part of the utterance");
    return false;
  }
  Val val;
  // Values are appended in a fixed order: navigation features, then custom ones, then questions.
  // The first failure ends the call, and what was appended before it remains in `data`.
  for (const tts::NavigationFeature& nf : feature_set.nf()) {
    if (!NavigateAt(*utt, index, nf.stream(), nf.feature(), nf.position(), nf.s_position(),
                    nf.dependency_parent(), nf.diphone_direction(), &val) ||
        !SetData(val, data)) {
      return false;
    }
  }
  for (const std::string& name : feature_set.custom()) {
    // Custom features receive the given specification itself, with no position shift.
    if (!CalculateCustom(utt, name, spec, &val) || !SetData(val, data)) return false;
  }
  for (const tts::Question& question : feature_set.question()) {
    bool answer = false;
    if (!QuestionAt(*utt, index, question, &answer)) return false;
    // Answers go straight to the boolean list without passing through a Val.
    data->add_bool_features(answer);
  }
  return true;
}

bool LinguisticFeatures::CalculateQuestion(const Utterance* utt, const Specification& spec,
                                           const tts::Question& question, bool* answer) const {
  const int index = utt->Index(&spec);
  // Refused up front, as in CalculateFeatureSet; Navigate, by contrast, would answer with
  // defaults.
  if (index < 0) {
    SONEL_ERROR("Specification is not part of the utterance");
    return false;
  }
  return QuestionAt(*utt, index, question, answer);
}

bool LinguisticFeatures::QuestionAt(const Utterance& utt, int spec_index,
                                    const tts::Question& question, bool* answer) const {
  // The question logic asks for values through the callback, which resolves each navigation
  // feature relative to the same specification.
  return tts::AnswerQuestion(
      question,
      [&](const tts::NavigationFeature& nf, Val* val) {
        return NavigateAt(utt, spec_index, nf.stream(), nf.feature(), nf.position(),
                          nf.s_position(), nf.dependency_parent(), nf.diphone_direction(), val);
      },
      ")", answer);
}

bool LinguisticFeatures::GetValue(const Utterance& utt, const Specification& spec,
                                  const tts::NavigationFeature& nf, Val* val) const {
  return Navigate(utt, spec, nf.stream(), nf.feature(), nf.position(), nf.s_position(),
                  nf.dependency_parent(), nf.diphone_direction(), val);
}

bool LinguisticFeatures::Navigate(const Utterance& utt, const Specification& spec,
                                  const std::string& stream, const std::string& feature,
                                  int position, int s_position, int dependency_parent,
                                  tts::NavigationFeature::DiphoneDirection direction,
                                  Val* val) const {
  // An index below 0 is not refused here: NavigateAt treats it as lying outside the stream, so the
  // features give their defaults.
  return NavigateAt(utt, utt.Index(&spec), stream, feature, position, s_position,
                    dependency_parent, direction, val);
}

bool LinguisticFeatures::NavigateAt(const Utterance& utt, int spec_index,
                                    const std::string& stream, const std::string& feature,
                                    int position, int s_position, int dependency_parent,
                                    tts::NavigationFeature::DiphoneDirection direction,
                                    Val* val) const {
  const UtteranceP& u = utt.utterance_proto();
  // `position` counts specifications; `s_position` is applied later, at the requested level.
  int s = Offset(spec_index, position);
  int p = -1;
  // Both tests are needed, because a positive shift could bring a negative starting index back
  // into range.
  if (spec_index >= 0 && InRange(u.specifications(), s)) {
    p = PhonemeOfSpecification(u, s);
    // Selects the left half of the diphone by stepping back one phoneme and one specification.
    // From s = 5 and p = 5 that is 4 and 4. At the start they differ: phoneme 0 stays 0, while
    // specification 0 becomes -1, meaning absent.
    if (direction == tts::NavigationFeature::DIPHONE_LEFT) {
      if (p > 0) --p;
      s = s > 0 ? s - 1 : -1;
    }
  } else {
    s = -1;
  }

  if (stream.empty() || stream == "specification") {
    const Specification* item = s >= 0 ? &u.specifications(s) : nullptr;
    // Custom names take precedence over the built-in ones. Neither kind uses `s_position` or
    // `dependency_parent`.
    const auto custom = custom_features_.find(feature);
    if (custom != custom_features_.end()) return custom->second(*this, &utt, item, val);
    return SpecificationFeature(s, item, feature, val);
  }
  if (stream == "phoneme") {
    const int i = Offset(p, s_position);
    return PhonemeFeature(&utt, i, InRange(u.phonemes(), i) ? &u.phonemes(i) : nullptr, feature,
                          val);
  }
  if (stream == "syllable") {
    // Climbs first and shifts afterwards, so -1 means the previous syllable however long the
    // current one is. The test on `y` keeps a missing start from being shifted onto a real
    // syllable.
    const int y = SyllableOfPhoneme(u, p);
    const int i = y >= 0 ? Offset(y, s_position) : -1;
    return SyllableFeature(&utt, i, InRange(u.syllables(), i) ? &u.syllables(i) : nullptr,
                           feature, val);
  }
  if (stream == "word") {
    const int w = WordOfPhoneme(u, p);
    int i = w >= 0 ? Offset(w, s_position) : -1;
    const bool found = InRange(u.words(), i);
    // Follows at most `dependency_parent` heads, so even a loop in the links ends. Zero or less
    // means no climb.
    for (int step = 0; found && step < dependency_parent; ++step) {
      const Word& current = u.words(i);
      // A head of 0 marks the top, and the climb stays at the current word. If word 5 has head 3
      // and word 3 has head 0, two steps from 5 end at 3.
      if (!current.has_syntax() || !current.syntax().has_dependency_data() ||
          current.syntax().dependency_data().head() == 0) {
        break;
      }
      const uint32_t head = current.syntax().dependency_data().head();
      // A head outside the word list is an error, whereas a shift outside it merely gives an
      // absent word. As `i` takes just checked heads, it stays valid while `found` is true.
      if (head >= static_cast<uint32_t>(u.words_size())) {
        SONEL_ERROR("Focused word position %d is out of bounds.", static_cast<int>(head));
        return false;
      }
      i = static_cast<int>(head);
    }
    return WordFeature(&utt, i, found ? &u.words(i) : nullptr, feature, val);
  }
  if (stream == "phrase") {
    // `s_position` counts phrases on this stream, not words, which is why it goes to PhraseWord
    // and is not added to `w`.
    const int w = WordOfPhoneme(u, p);
    return PhraseFeatureAt(utt, w >= 0 ? PhraseWord(u, w, s_position) : -1, feature, val);
  }
  SONEL_ERROR("No such stream %s", stream.c_str());
  return false;
}

bool LinguisticFeatures::CalculateCustom(const Utterance* utt, const std::string& name,
                                         const Specification& spec, Val* val) const {
  const auto it = custom_features_.find(name);
  // Before Setup has filled the map, each name ends up here.
  if (it == custom_features_.end()) {
    SONEL_ERROR("Couldn't find definition for string feature: '%s'", name.c_str());
    return false;
  }
  return it->second(*this, utt, &spec, val);
}

bool LinguisticFeatures::SetData(const Val& val, tts::FeatureData* data) const {
  return tts::AppendFeatureValue(val, data);
}

int LinguisticFeatures::MaxValue(const std::string& name) {
  // Holds the five phoneme features whose values are enum numbers, the ones entered through
  // PHONOLOGY_INT. A feature added there needs a row here to have a maximum.
  static const auto* kMax = new std::unordered_map<std::string, int>{
      {"poa", tts::PhonemeDefinition::PlaceOfArticulation_MAX}, {"manner", tts::PhonemeDefinition::Manner_MAX},
      {"height", tts::PhonemeDefinition::Height_MAX},           {"position", tts::PhonemeDefinition::Position_MAX},
      {"length", tts::PhonemeDefinition::Length_MAX}};
  const auto it = kMax->find(name);
  if (it == kMax->end()) {
    SONEL_ERROR("Cannot find MAX for feature called: %s", name.c_str());
    // Unknown names are logged and give 0, so the return value alone does not signal the error.
    return 0;
  }
  return it->second;
}

bool LinguisticFeatures::SpecificationFeature(int index, const Specification* spec,
                                              const std::string& name, Val* val) const {
  if (name == "name") {
    val->SetString(spec ? spec->name() : std::string());
    return true;
  }
  if (name == "index") {
    // Gives -1 when navigation has left the stream.
    val->SetInt(index);
    return true;
  }
  SONEL_ERROR("Specification does not have a feature called: %s", name.c_str());
  return false;
}

bool LinguisticFeatures::PhonemeFeature(const Utterance* utt, int index, const Phoneme* phoneme,
                                        const std::string& name, Val* val) const {
  // The braces build the ItemArgs for this one call, and `phoneme` may be null when `index` is
  // outside the level.
  return RunFeature(PhonemeFeatures(), "Phoneme does not have a feature called: ", name,
                    {*phonology_, *utt, utt->utterance_proto(), index, phoneme}, val);
}

bool LinguisticFeatures::SyllableFeature(const Utterance* utt, int index,
                                         const Syllable* syllable, const std::string& name,
                                         Val* val) const {
  return RunFeature(SyllableFeatures(), "Syllable does not have any features called: ", name,
                    {*phonology_, *utt, utt->utterance_proto(), index, syllable}, val);
}

bool LinguisticFeatures::WordFeature(const Utterance* utt, int index, const Word* word,
                                     const std::string& name, Val* val) const {
  return RunFeature(WordFeatures(), "Word does not have a feature called: ", name,
                    {*phonology_, *utt, utt->utterance_proto(), index, word}, val);
}

bool LinguisticFeatures::PhraseFeature(const Utterance* utt, const Word* word,
                                       const std::string& name, Val* val) const {
  // Goes through the index because the phrase counters need the word's place among its neighbours.
  // A null word becomes -1 and so gives 0.
  return PhraseFeatureAt(*utt, word ? utt->Index(word) : -1, name, val);
}

bool LinguisticFeatures::PhraseFeatureAt(const Utterance& utt, int index, const std::string& name,
                                         Val* val) const {
  const UtteranceP& u = utt.utterance_proto();
  // Turns the -1 of PhraseWord, or another index outside the list, into a null word, which the
  // handlers answer with 0.
  const Word* word = InRange(u.words(), index) ? &u.words(index) : nullptr;
  return RunFeature(PhraseFeatures(), "Phrase does not have a feature called: ", name,
                    {*phonology_, utt, u, index, word}, val);
}

}  // namespace sonel
}  // namespace speech
