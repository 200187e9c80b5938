// What the grammar algorithms of this directory share for their two forms
// (algorithm_form.h): verbose lines and the set-up checks of GrmAlgorithm
// with the messages of the form.
//
//   FORM_VERBOSE(form_, "Tokenize: Tokens\n" << tokens << "\n\n",
//                "Tokenize: Tokens\n%s\n\n", tokens.c_str());
//
// A verbose line is an INFO line of the pipeline written only with the flag
// v above 0, and in the engine core a debug line (written whenever the
// engine-core logger admits debug lines). Only the arguments of the form
// are evaluated, and only when the line is written.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_FORM_SUPPORT_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_FORM_SUPPORT_H_

#include <string>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/textnorm/grm_algorithm.h"

namespace speech {
namespace tts {

// True when a verbose line of `form` would be written.
bool VerboseLogging(AlgorithmForm form);

// Sets the required rule of `algorithm` and runs the base checks of
// GrmAlgorithm::Init with the messages of `form`: in the engine core "No
// grammar manager supplied!" and "Grammar must contain FST [<rule>]".
bool InitInForm(AlgorithmForm form, const std::string& required_rule, GrmAlgorithm* algorithm);
// GrmAlgorithm::CheckRule and CheckOptionalRule with the messages of
// `form` (in the engine core "Grammar doesn't contain required rule <rule>").
bool CheckRuleInForm(AlgorithmForm form, const GrmAlgorithm& algorithm, const std::string& rule);
bool CheckOptionalRuleInForm(AlgorithmForm form, const GrmAlgorithm& algorithm,
                             const std::string& rule);

}  // namespace tts
}  // namespace speech

#define FORM_VERBOSE(form, pipeline_message, core_format, ...)                  \
  do {                                                                         \
    if ((form) == ::speech::tts::AlgorithmForm::kPipeline) {                   \
      if (::compat::FLAGS_v > 0) LOG(INFO) << pipeline_message;        \
    } else {                                                                   \
      FORM_CORE_DEBUG(form, core_format, ##__VA_ARGS__);                       \
    }                                                                          \
  } while (false)

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_FORM_SUPPORT_H_
