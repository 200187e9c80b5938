// LinguisticUtteranceUtils: edits and texts over a LinguisticUtterance that
// the synthesis stages and the synthesizer facade use: copying word
// features down to the specifications, one specification per phoneme,
// inserting a silence after a phoneme, removing a silence phrase, and a
// diagnostic text.
//
// Errors are logged through the engine-core logger and reported by a false
// result; nothing here ends the process.
#ifndef SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_UTTERANCE_UTILS_H_
#define SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_UTTERANCE_UTILS_H_

#include <string>

#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {

class LinguisticUtteranceUtils {
 public:
  // The word features that the stages copy down to the specifications.
  static constexpr const char* kUnitControlKeys = "unit_exclude,model_exclude,unit_include";

  // For every word from the second on (the first is left out) and every key
  // of the comma-separated `keys` that the word holds: stores a copy of the
  // word's value under that key on every specification from the first one
  // of its first phoneme to the last one of its last phoneme, replacing a
  // value already there. A word without syllables, phonemes or
  // specifications below it is skipped. Always true.
  static bool PropagateFeaturesFromWordToSpecification(const std::string& keys,
                                                       LinguisticUtterance* u);

  // Appends one new, empty specification per phoneme (from the second one
  // when `skip_first_phoneme`), each the phoneme's only daughter. False,
  // changing nothing, after "There are no phonemes in the utterance".
  static bool CreateSpecification(LinguisticUtterance* u, bool skip_first_phoneme);

  // Inserts the new phoneme `silence` (in no list yet) after the phoneme
  // `segment`, inside a new syllable (stress "0"), word (name "sil",
  // variant "1"), token (name "sil", phrase_break true) and phrase (name
  // "sil"), each inserted after the item of its level above `segment`.
  // When `segment` is not the last phoneme of its phrase, the phrase is
  // split: the tokens after the silence go to a new phrase named "phrase".
  // When two "sil" phrases then meet, the first such pair in the utterance
  // is merged: the second takes the first's "end" (when both have one) and
  // the first is removed with everything below it.
  //
  // Ownership: the utterance takes `silence`, unless the merge removes the
  // very phrase just made for it; `silence` then comes back free-standing
  // (stream() null) and the caller still owns it. The other removed items
  // are freed.
  //
  // False, changing nothing, after "No elements" (no phrase above
  // `segment`), "Failed to get syllable or word elements" or "Failed to
  // get token".
  static bool InsertSilenceAfterSegment(LinguisticUtterance* u, LinguisticItem* segment,
                                        LinguisticItem* silence);

  // Unlinks `phrase` (see LinguisticItem::Remove) and frees it with every
  // item below it. False, changing nothing, after "Not a silence phrase"
  // when it has no token with a word below it.
  static bool RemoveSilPhrase(LinguisticItem* phrase);

  // A text of the utterance: for an empty `kind` the diagnostic TL text
  // (LinguisticUtterance::ToString); for "specifications" one line
  // " / SPECIFICATION <features> ;" per specification and a final ".";
  // for "text" each token's name and a blank (tokens without a name left
  // out), then ".\n". Any other kind: the warning "unrecognized
  // information type `<kind>`" and "".
  static std::string ToDiagnosticsString(const LinguisticUtterance& u, const std::string& kind);
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_UTTERANCE_UTILS_H_
