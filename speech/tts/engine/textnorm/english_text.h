// English text as the English grammars and the English lexicon spell it.
//
// Web and word-processor text writes the apostrophe as U+2019 (’) or
// U+02BC (ʼ), fractions as single characters (½, ⅓) and accented letters
// (café, jalapeño); the grammars read the apostrophe "'" and fractions as
// digits around "/", and the lexicon and the grapheme-to-phoneme model spell
// with the letters a to z. The tokenizer hands the grammars EnglishGrammarText
// (and maps the tokens' spans back to the text); the pronunciation looks up a
// word the lexicon lacks as EnglishLexiconSpelling spells it.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_ENGLISH_TEXT_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_ENGLISH_TEXT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace speech {
namespace tts {

// A text with the characters the English grammars do not read replaced:
// ’ and ʼ by "'", a vulgar fraction by its digits ("½" by "1/2", "⅞" by
// "7/8"; with a space before it after a digit or another fraction and after
// it before a digit: "1½" by "1 1/2", as the grammars read a mixed number,
// "½½" by "1/2 1/2"), and a fraction slash
// (U+2044) between two digits by "/". Every other byte, ill-formed UTF-8
// included, stays as it is.
class EnglishGrammarText {
 public:
  explicit EnglishGrammarText(const std::string& text);

  // The text the grammars read.
  const std::string& text() const { return text_; }
  // Whether any character was replaced.
  bool changed() const { return !start_.empty(); }

  // Maps a token span over text() to the same characters of the original
  // text. Spans count the bytes below 0xC0 (the token parser's positions);
  // [start, end] is inclusive, end = start - 1 for an empty span. A span
  // that begins or ends inside a replacement covers the whole replaced
  // character; positions past the end keep their distance from it.
  void MapSpan(uint32_t* start, uint32_t* end) const;

 private:
  std::string text_;
  // For each position boundary 0..n of text() (n = its positions): the
  // original boundary at or before it (starts) and at or after it (ends).
  // Empty when nothing was replaced.
  std::vector<uint32_t> start_;
  std::vector<uint32_t> end_;
};

// The spelling of a word as the English lexicon would write it: ’ and ʼ as
// "'", each Latin letter with a diacritic as its base letter ("café" as
// "cafe", "naïve" as "naive", "Ł" as "L"), the ligatures and letters without
// a base letter as the letters English writes for them (æ "ae", œ "oe",
// ß "ss", þ "th"), ñ as the "ny" it is read as ("jalapeño" as "jalapenyo",
// "cañon" as "canyon"), combining diacritical marks (U+0300 to U+036F)
// dropped. Other characters, ill-formed UTF-8 included, stay as they are.
std::string EnglishLexiconSpelling(const std::string& spelling);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_ENGLISH_TEXT_H_
