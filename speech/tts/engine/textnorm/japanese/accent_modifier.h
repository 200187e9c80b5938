// speech::tts::AccentModifier: writes the accent labeller's labels into the
// words of a Japanese utterance: the accent type replaces the one in the
// word id ("<pron>_<type>") and the phrase start goes to
// pitch_accent_phrase_start. The words must begin and end with "sil"; an
// utterance with one word between them is left alone, and silences inside
// keep their ids.
//
// A labelling run that fails, or gives a label count other than the word
// count, leaves the utterance as it was: a warning, a note in the
// utterance's text-normalization diagnostics (component
// "JapaneseAccentModifier") and one more in failed_runs().
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_ACCENT_MODIFIER_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_ACCENT_MODIFIER_H_

#include <atomic>
#include <cstdint>

#include "speech/tts/engine/textnorm/japanese/crf_accent_labeler.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class AccentModifier {
 public:
  // `labeler` is borrowed and must outlive the modifier.
  explicit AccentModifier(const japanese::AccentLabelerInterface* labeler) : labeler_(labeler) {}

  // False for an utterance not framed by "sil" and for a malformed label
  // (words before it are already changed).
  bool Run(Utterance* utterance) const;

  // Runs whose labels were not applied.
  int64_t failed_runs() const { return failed_runs_.load(); }

 private:
  const japanese::AccentLabelerInterface* labeler_;
  mutable std::atomic<int64_t> failed_runs_{0};
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_ACCENT_MODIFIER_H_
