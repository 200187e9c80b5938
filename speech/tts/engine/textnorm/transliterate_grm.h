// speech::tts::TransliterateGrm: gives out-of-lexicon words written in plain
// lower-case Latin letters a second chance. Their spelling is rewritten by
// the transliteration rules (the parameters' translit_rule names in order,
// else "TRANS") into the script of the lexicon, normalized to NFC through the
// normaliser the controller installs (i18n/unicode/utf8_normalizers.h), and
// the word is typed again from the lexicon. The grammar must hold "TRANS"
// even when other rules are listed. Built once, then const.
//
// The engine-core form (set_form, for the module "transliterate") records
// no diagnostics, keeps the grammar's result as it is (no NFC), reports
// every failed rewrite or print as "Failed to rewrite "<input>" using rule
// "<rule>"!" and writes its messages through the engine-core logger, the
// word list ("Transliterate: Words\n%s\n\n") as a debug line whenever the
// logger admits those.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_TRANSLITERATE_GRM_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_TRANSLITERATE_GRM_H_

#include <string>
#include <vector>

#include "grammar/manager/grm_manager.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/textnorm/base/textnorm_params.pb.h"
#include "speech/tts/engine/textnorm/grm_algorithm.h"

namespace speech {
namespace tts {

class TransliterateGrm : public GrmAlgorithm {
 public:
  TransliterateGrm();

  // Keeps the lexicon (borrowed) and the rule names; requires "TRANS".
  virtual bool InitGrm(const TextnormParams& params, const Lexicon& lexicon,
                       const GrmManager& manager);

  // Transliterates every EXL word whose spelling is two or more letters a-z;
  // false only without a lexicon ("No lexicon supplied!").
  bool Run(Utterance* utterance, bool diagnostics) const override;

  // The input rewritten by the rules in order (with several, each rewrites
  // the previous rule's output lattice), then normalized to NFC (pipeline
  // form only). False after
  // "Failed to rewrite \"<input>\" using rule \"<rule>\"!", "Could not print
  // stringified fst!", or when the normalization fails.
  bool Transliterate(const std::string& input, std::string* output,
                     TextnormDiagnostics* diagnostics) const;

 private:
  const Lexicon* lexicon_ = nullptr;
  std::vector<std::string> rules_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_TRANSLITERATE_GRM_H_
