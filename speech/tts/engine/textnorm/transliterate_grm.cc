/*
 * Rewrites the spelling of words the lexicon does not know through grammar rules, then looks the
 * new spelling up. InitGrm comes first and keeps pointers to the lexicon and the manager, which
 * must outlive this object. Run picks the words, Transliterate applies the rules, and SetWordType
 * gives each rewritten word its new type. The form decides the log, the diagnostics and whether
 * the result is normalized.
 */
#include "speech/tts/engine/textnorm/transliterate_grm.h"

#include "i18n/unicode/unicode_utils.h"
#include "speech/portable/compat/logging.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/textnorm/tokenize_and_classify_grm.h"

namespace speech {
namespace tts {
namespace {

const char kTransRule[] = "TRANS";

// Works on bytes: "ab" passes, while "a", "Ab", "a-b" and anything with a non-ASCII letter do not.
bool IsPlainLowerLatin(const std::string& spelling) {
  if (spelling.size() < 2) return false;
  for (char c : spelling) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

}  // namespace

TransliterateGrm::TransliterateGrm() : GrmAlgorithm("transliterate_grm") {}

bool TransliterateGrm::InitGrm(const TextnormParams& params, const Lexicon& lexicon,
                               const GrmManager& manager) {
  lexicon_ = &lexicon;
  // Cleared so that a second initialisation does not add to the rules of the first.
  rules_.clear();
  for (const auto& rule : params.translit_rule()) rules_.push_back(rule.name());
  if (rules_.empty()) rules_.push_back(kTransRule);
  set_grm(&manager);
  // TRANS is required even when the parameters name other rules.
  return InitRequiring(kTransRule);
}

bool TransliterateGrm::Transliterate(const std::string& input, std::string* output,
                                     TextnormDiagnostics* diagnostics) const {
  const auto rewrite_failed = [this, &input](const std::string& rule) {
    FORM_LOG(form_, ERROR, "Failed to rewrite \"" << input << "\" using rule \"" << rule << "\"!",
             "Failed to rewrite \"%s\" using rule \"%s\"!", input.c_str(), rule.c_str());
    return false;
  };
  std::string result;
  if (rules_.size() == 1) {
    if (!RewriteBytes(rules_[0], input, "", &result, diagnostics)) return rewrite_failed(rules_[0]);
  } else {
    // With several rules, each takes the FST the one before it produced, and a string is read only
    // after the last.
    nlp_fst::StdVectorFst lattice;
    StringToFst(input, &lattice);
    for (const std::string& rule : rules_) {
      nlp_fst::StdVectorFst next;
      if (!Rewrite(rule, lattice, "", "", &next, diagnostics)) return rewrite_failed(rule);
      lattice = next;
    }
    if (!FstToString(lattice, &result, false)) {
      // The engine core names the last rule of the cascade.
      if (form_ == AlgorithmForm::kEngineCore) return rewrite_failed(rules_.back());
      LOG(ERROR) << "Could not print stringified fst!";
      return false;
    }
  }
  // The engine core returns the rewritten bytes as they are; the pipeline returns NFC and fails if
  // normalizing fails.
  if (form_ == AlgorithmForm::kEngineCore) {
    *output = result;
    return true;
  }
  return UnicodeUtils::Utf8NormalizeToNFC(result, output);
}

bool TransliterateGrm::Run(Utterance* utterance, bool diagnostics) const {
  TextnormDiagnostics* record =
      GetDiagnostics(utterance, diagnostics && form_ == AlgorithmForm::kPipeline);
  LinguisticStructure* structure = utterance->mutable_linguistic();
  if (lexicon_ == nullptr) {
    FORM_LOG(form_, ERROR, "No lexicon supplied!", "No lexicon supplied!");
    return false;
  }
  for (Word& word : *structure->mutable_words()) {
    if (word.type() != Word::EXL || !IsPlainLowerLatin(word.spelling())) continue;
    std::string transliterated;
    // A failed rewrite is logged and leaves the word as it was; Run goes on and still returns
    // true.
    if (!Transliterate(word.spelling(), &transliterated, record)) continue;
    word.set_spelling(transliterated);
    // Must follow set_spelling, as the lookup uses the spelling. With no match the word stays EXL
    // but keeps the new spelling.
    SetWordType(*lexicon_, &word);
  }
  if (VerboseLogging(form_)) {
    std::string words;
    for (const Word& word : structure->words()) words += WordToString(word) + "\n";
    FORM_VERBOSE(form_, "Transliterate: Words\n" << words << "\n\n",
                 "Transliterate: Words\n%s\n\n", words.c_str());
  }
  return true;
}

}  // namespace tts
}  // namespace speech
