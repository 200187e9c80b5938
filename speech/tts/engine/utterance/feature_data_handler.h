// FeatureDataHandler: walks the computed feature values of one
// specification (a FeatureData) in order, type by type, as text, and checks
// afterwards that every value was read.
//
//   FeatureDataHandler handler(&spec.feature_data());
//   for (each feature of the label) label += handler.GetVal(feature_type);
//   if (!handler.SanityCheck()) return false;
//
// The FeatureData is not owned and must outlive the handler; a null one
// reads as empty.
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_FEATURE_DATA_HANDLER_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_FEATURE_DATA_HANDLER_H_

#include <cstdint>
#include <string>

#include "speech/tts/engine/utterance/features.pb.h"

namespace speech {
namespace tts {

class FeatureDataHandler {
 public:
  explicit FeatureDataHandler(const FeatureData* data);

  // The next unread value of `type` as text: BOOL "1" or "0", INT decimal,
  // STRING itself, FLOAT the short float text (6 significant digits, or 8
  // when 6 do not read back to the same float). The empty string, and no
  // advance, once every value of the type has been read (or for a value
  // that is no LinguisticFeatureValType).
  std::string GetVal(LinguisticFeatureValType type);

  // True when every value of every type was read; otherwise logs, for the
  // first type in the order BOOL, INT, STRING, FLOAT whose count differs,
  // "Unused <type> feature" (or "Out of bounds <type> feature") and returns
  // false.
  bool SanityCheck() const;

  // The last INT and FLOAT values read (-1 and -1.0 before any).
  int32_t last_int() const { return last_int_; }
  float last_float() const { return last_float_; }

 private:
  const FeatureData* data_;
  int positions_[4] = {0, 0, 0, 0};  // Indexed by LinguisticFeatureValType.
  int32_t last_int_ = -1;
  float last_float_ = -1.0f;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_FEATURE_DATA_HANDLER_H_
