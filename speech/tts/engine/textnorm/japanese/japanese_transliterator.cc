/*
 * Finds tokens whose verbatim text is a Latin word and replaces them with a word token carrying a
 * hiragana reading. A word is first tried as romanised Japanese; only when that gives nothing is
 * it taken as English and passed through phonemes. InitGrm must come before Run, since the
 * rewrites use the grammar.
 */
#include "speech/tts/engine/textnorm/japanese/japanese_transliterator.h"

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"

namespace speech {
namespace tts {

using japanese::TTSUtils;

JapaneseTransliterator::JapaneseTransliterator() : GrmAlgorithm("japanese_transliterator") {}
JapaneseTransliterator::~JapaneseTransliterator() = default;

bool JapaneseTransliterator::InitGrm(const GrmManager& grm) {
  set_grm(&grm);
  return Init();
}

bool JapaneseTransliterator::Run(Utterance* utterance, bool diagnostics) const {
  TextnormDiagnostics* record = GetDiagnostics(utterance, diagnostics);
  LinguisticStructure* structure = utterance->mutable_linguistic();
  for (Token& token : *structure->mutable_tokens()) {
    if (token.type() != Token::SEMIOTIC_CLASS || token.skip() || !token.has_verbatim() ||
        !ShouldTransliterate(token.verbatim())) {
      continue;
    }
    std::string pron;
    // An empty reading counts as a failure, as it would give a wordid with nothing before the
    // underscore.
    if (Transliterate(token.verbatim(), &pron, record) && !pron.empty()) {
      SetPron(pron, &token);
    } else {
      LOG(WARNING) << "Could not transliterate [" << token.verbatim() << "]";
    }
  }
  return true;
}

bool JapaneseTransliterator::ShouldTransliterate(const std::string& word) {
  // Sizes are bytes, not letters. "tokyo" (5) is long enough in lower case and "cafe" (4) is not,
  // while a capitalised "Ken" (3) passes the second test. A letter with a macron counts as two or
  // more bytes.
  return (word.size() > 4 && TTSUtils::IsAllAlphabets(word)) ||
         (word.size() > 2 && TTSUtils::IsProperNounInAlphabets(word));
}

bool JapaneseTransliterator::Transliterate(const std::string& word, std::string* out,
                                           TextnormDiagnostics* diagnostics) const {
  std::string lower = word;
  for (char& c : lower) {
    // Only ASCII letters are lowered; the bytes of a macron letter pass unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // The input is a chain with one arc per byte: "ken" gives states 0 to 3, with state 3 final.
  nlp_fst::StdVectorFst input;
  input.AddState();
  input.SetStart(0);
  for (size_t i = 0; i < lower.size(); ++i) {
    // Without the unsigned cast, bytes above 127 could become negative labels.
    const int label = static_cast<unsigned char>(lower[i]);
    input.AddState();
    input.AddArc(static_cast<int>(i),
                 nlp_fst::StdArc(label, label, nlp_fst::StdArc::Weight::One(), static_cast<int>(i) + 1));
  }
  input.SetFinal(static_cast<int>(lower.size()), nlp_fst::StdArc::Weight::One());
  nlp_fst::StdVectorFst output;
  if (Rewrite("ROMAJI", input, "", "", &output, diagnostics) && output.NumStates() > 0) {
    // Once ROMAJI has given states its result is final: a failure to turn them into a string does
    // not lead on to the English rules.
    return FstToString(output, out);
  }
  std::string phonemes;
  if (!RewriteBytes("EN_TO_JA_PHONEMES", lower, "", &phonemes, diagnostics)) return false;
  return RewriteBytes("JA_PHONEMES_TO_HIRAGANA", phonemes, "", out, diagnostics);
}

void JapaneseTransliterator::SetPron(const std::string& pron, Token* token) const {
  token->set_type(Token::WORD);
  token->set_next_space(true);
  token->set_wordid(pron + "_" + std::to_string(TTSUtils::AccentTypeOfAdoptedWord(pron)));
  token->set_spelling(pron);
}

}  // namespace tts
}  // namespace speech
