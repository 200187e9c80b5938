/*
 * Moves 16-bit samples between waves, raw arrays and AudioBuffer messages, and copies timing,
 * names and diagnostics from a linguistic utterance into its message counterpart. Audio going out
 * passes through SetAudioBuffer, except for a wave without data. The utterance copy matches
 * phonemes by position, so both sides must list them in the same order. It writes as it walks, and
 * a failure leaves the message partly filled.
 */
#include "speech/tts/engine/pipeline/sonel/audio_event_helpers.h"

#include <cstring>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/wave_data.h"

namespace speech {
namespace tts {

void WaveToAudioBuffer(const sonel::Wave* wave, AudioBuffer* buffer) {
  if (wave == nullptr || wave->data() == nullptr) {
    buffer->set_samples("");
    return;
  }
  // A wave that has data but no samples still gets its rate written here, unlike one without data
  // above.
  SetAudioBuffer(wave->samples().data(), wave->num_samples(), wave->sample_rate(), buffer);
}

void AudioBufferToWave(const AudioBuffer& buffer, sonel::Wave* wave) {
  const std::string& bytes = buffer.samples();
  // The division drops an odd last byte: 9 bytes give 4 samples.
  const size_t count = bytes.size() / sizeof(int16_t);
  sonel::WaveData data;
  data.samples().resize(count);
  // Copied bytewise because a string's bytes need not be aligned for int16_t.
  if (count > 0) memcpy(data.samples().data(), bytes.data(), count * sizeof(int16_t));
  data.set_sample_rate(buffer.sample_rate());
  wave->copy_data(data);
}

void SetAudioBuffer(const short* samples, int count, int sample_rate, AudioBuffer* buffer) {
  if (samples == nullptr || count <= 0) {
    buffer->set_samples("");
  } else {
    buffer->set_samples(reinterpret_cast<const char*>(samples),
                        static_cast<size_t>(count) * sizeof(short));
  }
  buffer->set_sample_rate(sample_rate);
}

bool CopySpecifications(const sonel::LinguisticUtterance& utterance, bool copy_diagnostics,
                        bool copy_timing, sonel::UtteranceP* message) {
  if (!copy_diagnostics && !copy_timing) return true;
  const sonel::LinguisticStream* specs = utterance.specifications();
  // Reserves room without adding entries, so the loop below still has to append the missing ones.
  message->mutable_specifications()->Reserve(specs->size());

  // The specifications come in the order of their phonemes, so the phoneme
  // of each is searched from that of the one before, once round the stream
  // at most.
  const sonel::LinguisticItem* const first_phoneme = utterance.phonemes()->head();
  const int phonemes = utterance.phonemes()->size();
  const sonel::LinguisticItem* cursor = first_phoneme;
  int cursor_position = 0;
  // Gives a phoneme's position, or -1 if it is null or not in the stream, and moves the cursor on
  // success alone. With three phonemes and the cursor at 2, a search for the first steps off the
  // end, wraps to position 0 and finds it in the second step.
  auto position_of = [&](const sonel::LinguisticItem* phoneme) {
    if (phoneme == nullptr || cursor == nullptr) return -1;
    const sonel::LinguisticItem* p = cursor;
    int position = cursor_position;
    for (int steps = 0; steps < phonemes; ++steps) {
      if (p == phoneme) {
        cursor = p;
        cursor_position = position;
        return position;
      }
      p = p->next();
      ++position;
      if (p == nullptr) {
        p = first_phoneme;
        position = 0;
      }
    }
    return -1;
  };
  // Kept apart from the message, whose phonemes may arrive with daughters from earlier.
  std::vector<bool> has_spec(phonemes, false);

  int i = 0;
  for (const sonel::LinguisticItem* item = specs->head(); item != nullptr;
       item = item->next(), ++i) {
    const int p = position_of(item->parent());
    if (p < 0 || p >= message->phonemes_size()) {
      LOG(ERROR) << "Non-existing phoneme for specification #" << i;
      return false;
    }
    sonel::Specification* spec = i < message->specifications_size()
                                     ? message->mutable_specifications(i)
                                     : message->add_specifications();
    sonel::Phoneme* phoneme = message->mutable_phonemes(p);
    spec->set_parent(p);
    // The first specification sets the start and each one moves the end: 4 and 5 on one phoneme
    // give 4..5.
    if (!has_spec[p]) {
      phoneme->set_first_daughter(i);
      has_spec[p] = true;
    }
    phoneme->set_last_daughter(i);
    if (copy_diagnostics) spec->set_sonel1_diagnostics(item->ToString());
    if (copy_timing) {
      const auto& features = item->features().entries();
      const auto end = features.find("end");
      // Without an "end" the message keeps the value it had.
      if (end != features.end()) {
        // A feature may be held as an integer, so the type decides which accessor is read.
        const sonel::Val* value = end->second;
        spec->set_end(value->type() == sonel::Val::INT ? static_cast<float>(value->int_value())
                                                       : value->float_value());
      }
      // The unit's name: a diphone's ("m-ae") tells that its mid is a
      // boundary, a silence's that no word begins in it.
      const auto name = features.find("name");
      if (name != features.end() && name->second->string_value() != nullptr) {
        spec->set_name(*name->second->string_value());
      }
      // A diphone's boundary between its two phonemes, where the second
      // (its parent) begins.
      const auto mid = features.find("mid");
      if (mid != features.end()) {
        const sonel::Val* value = mid->second;
        spec->set_mid(value->type() == sonel::Val::INT ? static_cast<float>(value->int_value())
                                                       : value->float_value());
      }
    }
  }
  // A phoneme without a specification has no daughters.
  for (int p = 0; p < phonemes && p < message->phonemes_size(); ++p) {
    // Reached after a complete walk, this removes daughter links left in the message from before.
    if (has_spec[p]) continue;
    message->mutable_phonemes(p)->clear_first_daughter();
    message->mutable_phonemes(p)->clear_last_daughter();
  }
  // Counts the entries of the message, including extra ones that were not filled here.
  VLOG(1) << "Copied " << message->specifications_size() << " specification entries.";
  return true;
}

}  // namespace tts
}  // namespace speech
