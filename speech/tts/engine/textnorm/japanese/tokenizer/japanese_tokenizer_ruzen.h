// speech::tts::JapaneseTokenizerRuzen: the Japanese tokenizer. Each text
// piece of a sentence is normalised (TTSUtils::NormalizeString, then Latin
// letters with a diacritic as their base letter, but for the vowels with
// macron), segmented by the dictionary segmenter (with no boundaries
// inside Latin, digit and kana-plus-small-kana runs, and a piece's
// pronunciation as a reading span), and every node becomes a token:
//   - words with a kana reading: WORD, wordid "<hiragana>_<accent>",
//     spelling the hiragana, user_features the node's POS string;
//   - nodes without one: PUNCT with a phrase break;
//   - runs of number, symbol, unknown and unreadable Latin nodes: the rule
//     "TOKENIZE" of the grammar (when the run holds a number or symbol),
//     else one token per node; each then gets the POS string of its name
//     (or "UNKNOWN"), readable symbols stay words, Latin and unknown words
//     become SEMIOTIC_CLASS with verbatim, tokens of the grammar keep their
//     semiotic class. An unknown Latin node is split at white space; a
//     Latin word the dictionary knows capitalised, in lower or in upper case
//     (computer as Computer) is that word. The grammar reads a kanji number
//     with the zero 〇 in Arabic digits (一〇〇 100, 二〇二四 2024), white
//     space inside it aside (一 〇 〇 100); a number of more than 16
//     digits, more than the verbalizer reads, is read digit by digit.
// A run of 〇 beside no other numeral is no digit string: one 〇 before a
// counter is the number zero (〇歳 as 0歳), 〇印 the word まるじるし_3, 〇×
// the pair まるばつ_0, any other 〇 the mark まる_0 (〇をつける) and more of
// them a placeholder read まる each (〇〇さん まるまる_0), before which 様 is
// the name's さま; common nouns. A × beside such a mark, or across と か や
// も 、 ・ from it, is the mark ばつ_1 (〇と×).
// 行 after a place name (or a place name and a noun) reads ゆき_0.
// The tokens of a piece that names its say item link to it as their parent.
//
// The dictionary bytes are copied into 4-aligned storage the segmenter reads
// in place. The segmenter's parse writes its cost cache, so parses are
// serialised by a lock: one tokenizer may serve several pipelines. Errors
// (logged): a null utterance, a piece that is not valid UTF-8, a failed
// segmentation; the tokens appended before stay.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_TOKENIZER_JAPANESE_TOKENIZER_RUZEN_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_TOKENIZER_JAPANESE_TOKENIZER_RUZEN_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "japanese_segmenter/tts/japanese_segmenter.h"
#include "speech/tts/engine/textnorm/japanese/tokenizer/tokenizer_grm.h"

namespace speech {
namespace tts {

class JapaneseTokenizerRuzen : public TokenizerGrm {
 public:
  JapaneseTokenizerRuzen();
  ~JapaneseTokenizerRuzen() override;

  // Loads the dictionary data set (copied; ignored when a segmenter exists)
  // and requires "TOKENIZE" of the grammar. False (logged) when either fails.
  bool InitGrm(const GrmManager& grm, const std::vector<char>& dictionary);

  bool TokenizeText(const std::vector<japanese::InputText>& pieces, Utterance* utterance,
                    TextnormDiagnostics* diagnostics) const override;

  // The constraints for `text`: no boundary inside Latin-letter (vowels with
  // macron among them) and digit runs or before a small kana or long mark
  // after kana; a boundary after the last digit of a run.
  void GetSegmentationConstraint(
      const std::string& text,
      std::vector<ruzen::tokenizer::SegmentationConstraint>* constraints) const;
  // The node's hiragana pronunciation and accent: from its reading, else
  // from a kana surface; false when neither gives valid hiragana.
  bool GetPronunciationAndAccent(const ruzen::tokenizer::Node& node, std::string* pron,
                                 int* accent) const;
  // The reading, accent and POS string of the Latin word `word` written
  // capitalised, in lower or in upper case, the first of them that is one
  // dictionary word with a reading; false when none is.
  bool LookUpLatinWord(const std::string& word, std::string* features, std::string* pron,
                       int* accent) const;
  // The POS string of `text` when it segments as one node.
  bool GetFeature(const std::string& text, std::string* features) const;

 private:
  bool Parse(const std::string& text,
             const std::vector<ruzen::tokenizer::SegmentationConstraint>& constraints,
             std::vector<ruzen::tokenizer::Node>* nodes) const;
  bool RewriteNodes(std::vector<ruzen::tokenizer::Node>* nodes) const;
  bool IsNodeForGRM(const ruzen::tokenizer::Node& node) const;
  bool VerbalizeNode(const japanese::InputText* piece, const ruzen::tokenizer::Node& node,
                     Utterance* utterance) const;
  bool TokenizeWithGRM(const japanese::InputText* piece,
                       const std::vector<const ruzen::tokenizer::Node*>& nodes,
                       Utterance* utterance, TextnormDiagnostics* diagnostics) const;

  std::unique_ptr<ruzen::tts::JapaneseSegmenter> segmenter_;
  // The data set the segmenter reads, in 4-aligned words.
  std::vector<uint32_t> dictionary_;
  mutable std::mutex parse_lock_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_TOKENIZER_JAPANESE_TOKENIZER_RUZEN_H_
