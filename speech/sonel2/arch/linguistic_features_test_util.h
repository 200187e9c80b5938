// Test helpers of the module-system linguistic features: module-system
// utterances made from the pipeline fixtures of
// speech/tts/engine/utterance/features, so that both calculators read the
// same structure, and a collector of engine-core log lines.
#ifndef SPEECH_SONEL2_ARCH_LINGUISTIC_FEATURES_TEST_UTIL_H_
#define SPEECH_SONEL2_ARCH_LINGUISTIC_FEATURES_TEST_UTIL_H_

#include <string>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/utterance/features/add_specification.h"
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"

namespace speech {
namespace sonel {
namespace testing_util {

constexpr tts::Specification::Type kSpecType = tts::Specification::PARAMETRIC_SYNTHESIS;

// `utt` with one specification per phoneme (per diphone with `diphone`),
// whose feature data are those of `feature_set` as the pipeline computes
// them, in module-system form. False when a step fails.
inline bool ModuleUtterance(const tts::Utterance& utt, const tts::Phonology& phonology,
                            const tts::FeatureSet& feature_set, bool diphone,
                            tts::Utterance* with_specs, UtteranceP* out) {
  tts::AddSpecification maker;
  if (!maker.Setup(phonology, feature_set)) return false;
  maker.set_diphone_mode(diphone);
  *with_specs = utt;
  if (!maker.Run(with_specs, kSpecType, false)) return false;
  return tts::ConvertToSonel2Utterance(*with_specs, out, kSpecType);
}

// Collects the engine-core log lines written while it lives.
class SonelLogCapture {
 public:
  SonelLogCapture() {
    Text().clear();
    Logger::SetCallback(&Collect);
  }
  ~SonelLogCapture() { Logger::SetCallback(nullptr); }
  SonelLogCapture(const SonelLogCapture&) = delete;
  SonelLogCapture& operator=(const SonelLogCapture&) = delete;

  static std::string& Text() {
    static std::string* text = new std::string;
    return *text;
  }

 private:
  static void Collect(LogLevel, const char*, const char* line) {
    Text() += line;
    Text() += "\n";
  }
};

}  // namespace testing_util
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_ARCH_LINGUISTIC_FEATURES_TEST_UTIL_H_
