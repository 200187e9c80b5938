// LinguisticBuilder: turns words into a complete LinguisticUtterance, and
// fills the specifications of an utterance with their names, phone
// positions, context features and times.
//
// The builder points to, and never owns, a voice's parameter tree, its
// main lexicon, a user lexicon (consulted first for the words it holds) and
// its LinguisticAttributes; the caller keeps them alive. A default-built
// builder serves only the WordID text operations; every other operation
// needs the parameters, and the specification operations the attributes.
//
// Parameter keys read:
//   unit_type              "diphone" for diphone units, anything else phones
//   specification          the context features of each specification:
//                          relation > position > { feature names } for
//                          phones, group > relation > position > { ... }
//                          for diphones (groups "left", "joint", others)
//   stress                 present: compute every phoneme's "stress" first
//   silence_normalisation  true: shorten a leading / trailing silence
//                          longer than 0.1 s when times are set
//   language               prefix of variant names in a text lexicon
//
// A pronunciation is phones separated by blanks, "." between syllables, a
// stress symbol (a value of the attributes' stress table) inside a phone.
//
// Errors are logged at ERROR through the engine-core logger and reported
// by false or null; nothing is rolled back, nothing ends the process.
#ifndef SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_BUILDER_H_
#define SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_BUILDER_H_

#include <string>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/phonology/lexicon/lexicon.h"

namespace speech {
namespace sonel {

class LinguisticBuilder {
 public:
  LinguisticBuilder() = default;
  LinguisticBuilder(const TreeMap& params, const LinguisticAttributes& attributes)
      : params_(&params), attributes_(&attributes) {}
  LinguisticBuilder(const TreeMap& params, const Lexicon* lexicon,
                    const LinguisticAttributes& attributes)
      : params_(&params), lexicon_(lexicon), attributes_(&attributes) {}
  LinguisticBuilder(const TreeMap& params, const Lexicon* lexicon, Lexicon* user_lexicon,
                    const LinguisticAttributes& attributes)
      : params_(&params), lexicon_(lexicon), user_lexicon_(user_lexicon),
        attributes_(&attributes) {}
  virtual ~LinguisticBuilder() = default;

  // Builds the syllables and phonemes of `word` (appended to `utt`'s
  // streams) from its "pron", or else, unless the sentence controls hold
  // "tarvel_prons", from the lexicons by its "name" and "variant" (the user
  // lexicon when it holds the word, else the main one; a text lexicon's
  // pronunciation id is "<language>.<variant>"). Copies
  // the word's "voicing_type" and "duration_factor" to the phonemes, and a
  // "sil" word's "pause" into each phoneme's "voicemod_command". False,
  // adding nothing, after "Wordid "<name>" does not have a variant set!" or
  // "Didn't find wordid "<name>" variant "<variant>" in lexicon " (also
  // when there is no lexicon to ask).
  virtual bool FillPronFromLexicon(LinguisticUtterance* utt, LinguisticItem* word) const;

  // Strips the stress symbol from `phone` and records it as the syllable's
  // "stress" ("sil" for the phone "sil"); when several occur, the last in
  // table order wins. Returns the phone without it.
  std::string SetStress(const std::string& phone, LinguisticItem* syllable) const;

  // Pronounces every word of `utt`, adds its specifications (one per
  // phoneme; for diphones none under the utterance's first phoneme) and
  // fills them without times.
  bool WordIdsToUtterance(LinguisticUtterance* utt) const;

  // A new utterance (owned by the caller) read from TL text: a name line,
  // then one phoneme per line with "/ PHRASE", "/ WORDID", "/ SYLLABLE",
  // "/ PHONEME" and "/ SPECIFICATION" blocks. With `make_specifications`,
  // specifications are made and filled with times. Null after an ERROR
  // line, for an empty text, or when the first phoneme line does not open
  // a phrase, a word and a syllable.
  LinguisticUtterance* FillSpecificationFromTL(const std::string& text, bool make_specifications,
                                               bool use_state_boundaries) const;

  // The parameter tree (an empty one for a default-built builder).
  const TreeMap& params() const;
  // The attributes; their absence is a programming error (fatal).
  const LinguisticAttributes* cf() const;

  // ---- Specification filling ----
  // Fills the specifications below the phonemes of `utt` (which must
  // exist: one per phoneme, or for diphones one per phoneme but the
  // first): "name", "phone_num", "mf" with "name", "phon_pos" and the
  // configured context features, and with `set_times` "filename", "start",
  // "end" (and for diphones "mid" and "phone_boundary").
  bool FillSpecification(LinguisticUtterance* utt, bool set_times,
                         bool use_state_boundaries) const;
  bool FillPhoneSpecification(LinguisticUtterance* utt, bool set_times) const;
  bool FillDiphoneSpecification(LinguisticUtterance* utt, bool set_times,
                                bool use_state_boundaries) const;
  // The phoneme a context feature of `item` is read from: climbs to the
  // relation ("segment", "syllable", "word", "token", "phrase";
  // "utterance" only with "this"), steps to the position ("this", "prev",
  // "next", "prev_prev", "next_next"; a "sil" phrase is skipped), then
  // descends to the nearest phoneme (the last one on the left, the first
  // otherwise). A missing neighbour falls back to `item`. Null after an
  // ERROR line for an unknown relation or position.
  LinguisticItem* NavigateUtterance(const LinguisticItem* item, const std::string& relation,
                                    const std::string& position) const;

  // ---- WordID text ----
  // The WordID text of `utt` (header, then one line per word with its
  // WORDID block and, on a phrase's first word, its PHRASE block), keeping
  // the (level, feature) pairs of `kept_features` ("word:emphasis,..."). ""
  // after an ERROR line for a bad list or a missing feature.
  std::string ToWLString(const LinguisticUtterance& utt, const std::string& kept_features) const;
  // A new utterance (owned by the caller) of phrases, tokens and words read
  // from WordID text; null after an ERROR line. With the header, a text of
  // fewer than three lines is refused.
  LinguisticUtterance* WLStringToWordIds(const std::string& text, bool with_header) const;
  // Parses the block `stream_name` of `line` into the item's features.
  static bool ParseStreamInfo(const std::string& stream_name, const std::string& line,
                              LinguisticItem* item);

 private:
  // The pronunciation id of `variant` in the main lexicon.
  std::string LookupVariant(const std::string& variant) const;
  bool OpenSpecification(LinguisticUtterance* utt, bool diphone, const char* missing) const;

  const TreeMap* params_ = nullptr;
  const Lexicon* lexicon_ = nullptr;
  Lexicon* user_lexicon_ = nullptr;
  const LinguisticAttributes* attributes_ = nullptr;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_BUILDER_H_
