// The two forms in which an algorithm of text normalization and
// pronunciation runs: as a stage of the pipeline, and as a module of the
// engine core. The engine core's modules run the same algorithm on the
// pipeline form of the module-system utterance; what differs is where the
// messages go (the engine-core logger, with its printf texts) and the few
// behaviours each algorithm documents beside its form setter.
//
//   FORM_LOG(form_, WARNING, "Failed to rewrite input: [" << text << "]",
//            "Failed to rewrite input: [%s]", text.c_str());
//   FORM_CORE_DEBUG(form_, "Rewrite: Input %s", input.c_str());
//
// FORM_LOG takes a severity of INFO, WARNING or ERROR, a pipeline message
// (streamed into LOG) and an engine-core printf format with its arguments;
// only the one of the form is evaluated. FORM_CORE_DEBUG writes an
// engine-core debug line (nothing in the pipeline form); its arguments are
// evaluated only when the engine-core logger admits debug lines.
// FORM_VERBOSE writes a verbose line: in the pipeline an INFO line written
// only with the flag v above 0, in the engine core a debug line.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_ALGORITHM_FORM_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_ALGORITHM_FORM_H_

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace tts {

enum class AlgorithmForm { kPipeline, kEngineCore };

// True when a verbose line of `form` would be written.
inline bool VerboseLogging(AlgorithmForm form) {
  return form == AlgorithmForm::kPipeline ? compat::FLAGS_v > 0 : sonel::Logger::DebugEnabled();
}

}  // namespace tts
}  // namespace speech

#define FORM_LOG_CORE_METHOD_INFO Info
#define FORM_LOG_CORE_METHOD_WARNING Warn
#define FORM_LOG_CORE_METHOD_ERROR Error

#define FORM_LOG(form, severity, pipeline_message, core_format, ...)                  \
  do {                                                                                 \
    if ((form) == ::speech::tts::AlgorithmForm::kEngineCore) {                         \
      SONEL_LOG_AT(FORM_LOG_CORE_METHOD_##severity, core_format, ##__VA_ARGS__);       \
    } else {                                                                           \
      LOG(severity) << pipeline_message;                                               \
    }                                                                                  \
  } while (false)

#define FORM_CORE_DEBUG(form, core_format, ...)                                        \
  do {                                                                                 \
    if ((form) == ::speech::tts::AlgorithmForm::kEngineCore &&                         \
        ::speech::sonel::Logger::DebugEnabled()) {                                     \
      SONEL_DEBUG(core_format, ##__VA_ARGS__);                                         \
    }                                                                                  \
  } while (false)

#define FORM_VERBOSE(form, pipeline_message, core_format, ...)                         \
  do {                                                                                 \
    if ((form) == ::speech::tts::AlgorithmForm::kPipeline) {                           \
      if (::compat::FLAGS_v > 0) LOG(INFO) << pipeline_message;                        \
    } else {                                                                           \
      FORM_CORE_DEBUG(form, core_format, ##__VA_ARGS__);                               \
    }                                                                                  \
  } while (false)

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_ALGORITHM_FORM_H_
