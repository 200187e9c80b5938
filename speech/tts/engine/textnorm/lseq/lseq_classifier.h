// speech::tts::LseqClassifier (diagnostic name "lseq_classifier"): decides
// for every EXL token whether it is read as a word, spelled as letters, or
// split into a spelled and a read part, and re-cases the parts of telephone
// numbers (spelled parts upper case, read parts lower case).
//
// The tagging comes from a LinearLseqRanker over the "ABSTRACTIFY" rule of
// the grammar, a CompactRankerModel and the lexicon. A token tagged wholly L
// becomes a SEMIOTIC_CLASS token whose `letters` is its name; a mixed one is
// split in two tokens at the tag boundary (names are pieces of the
// spelling), the spelled part a letters token and the read part typed from
// the lexicon. Per-token failures leave the token as it is.
//
// The ranker scores 2n candidates of n features each, a cost that grows
// with the square of a word's length: a token of more than
// kMaxWordCharacters characters is first cut into pieces of near-equal
// length of at most that many (EXL tokens of their own, indexes split),
// each classified alone, so a long run of letters costs time in proportion
// to its length. A telephone part that long is left as it is.
//
// Set up once; Run is const. Grammar manager, phonology and lexicon are
// borrowed and must outlive the classifier.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_LSEQ_LSEQ_CLASSIFIER_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_LSEQ_LSEQ_CLASSIFIER_H_

#include <memory>
#include <string>

#include "grammar/manager/grm_manager.h"
#include "i18n/unicode/utf8_case_converter.h"
#include "re2/re2.h"
#include "speech/tts/engine/nlp/maxent_ranker/linear_lseq_ranker.h"
#include "speech/tts/engine/nlp/maxent_ranker/ranker_model.pb.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/textnorm/grm_algorithm.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class LseqClassifier : public GrmAlgorithm {
 public:
  LseqClassifier();
  ~LseqClassifier() override;

  // Longer than any word of a lexicon, short enough that a piece's
  // candidates cost little.
  static constexpr int kMaxWordCharacters = 64;

  // False when the grammar lacks "ABSTRACTIFY" (the base Init's messages)
  // or the model cannot be loaded ("Failed to load model for
  // LinearLseqRanker." after the ranker's message).
  bool Setup(const CompactRankerModel& model, const Phonology& phonology, const Lexicon* lexicon,
             const GrmManager* grm);

  // Classifies every token; always true.
  bool Run(Utterance* utterance, bool diagnostics) const override;

  // The best tagging of the word, and the word cut where the tags change
  // (`second` empty for a tagging of one kind). False when there is none or
  // it is not admissible.
  bool PredictTagging(const std::string& word, std::string* tagging, std::string* first,
                      std::string* second) const;
  // Cuts the EXL token at `index` into pieces of at most
  // kMaxWordCharacters characters (the token itself the first, the others
  // inserted after it); the number of tokens it now spans.
  int SplitLongToken(int index, LinguisticStructureHelper* helper) const;
  // Rewrites the token at `index` by its tagging.
  void ClassifyToken(int index, const std::string& tagging, const std::string& first,
                     const std::string& second, LinguisticStructureHelper* helper) const;
  // Re-cases a telephone part: the A part lower case, the L part upper case.
  void ClassifyTelephonePart(const std::string& tagging, const std::string& first,
                             const std::string& second, std::string* part) const;
  // Lower- or upper-cases the bytes [pos, end) of *text; pos -1 does nothing.
  void ConvertCase(int pos, int end, bool lower, std::string* text) const;

 private:
  std::unique_ptr<LinearLseqRanker> ranker_;
  std::unique_ptr<Utf8CaseConverter> converter_;
  std::unique_ptr<RE2> tagging_pattern_;
  const Lexicon* lexicon_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_LSEQ_LSEQ_CLASSIFIER_H_
