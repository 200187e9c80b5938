// Fixtures of the unit-selection audio tests and benchmark: recordings
// made in code, written by the library's own composite-audio writer.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_COMPOSITE_AUDIO_TESTING_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_COMPOSITE_AUDIO_TESTING_H_

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio_writer.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {

// `n` samples of a voiced-sounding signal, pitchmarks every `spacing`
// samples from `first`, voicing bytes cycling 1, 0, 2.
inline CompositeAudioRecording TestRecording(const std::string& name, int n, int spacing,
                                             int first) {
  CompositeAudioRecording r;
  r.name = name;
  r.samples.resize(n);
  for (int i = 0; i < n; ++i) {
    const double t = i / 16000.0;
    r.samples[i] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 150 * t) +
                                        2000 * std::sin(2 * M_PI * 900 * t) + (i % 7) - 3);
  }
  int k = 0;
  for (int p = first; p < n; p += spacing, ++k) {
    r.pitchmarks.push_back(p);
    r.voicing.push_back(static_cast<uint8_t>(k % 3 == 0 ? 1 : k % 3 == 1 ? 0 : 2));
  }
  return r;
}

// `bytes` written as `name` in `dir` and opened for reading.
inline std::unique_ptr<tts::FileResource> OpenBytes(const file::ScratchDir& dir,
                                                    const std::string& name,
                                                    const std::string& bytes) {
  return std::unique_ptr<tts::FileResource>(
      tts::SimpleFileResource::Open(dir.Write(name, bytes), tts::FileResource::READ));
}

// `decoded` is `original` after coding `coding`: equal for linear samples,
// within the mu-law step for coding 2, of the same loudness (in whole
// 480-sample frames) for the compressed container.
inline void ExpectCodedLike(int coding, const std::vector<int16_t>& original,
                            const std::vector<int16_t>& decoded) {
  if (coding == 0) {
    EXPECT_EQ(decoded, original);
    return;
  }
  if (coding == 2) {
    ASSERT_EQ(decoded.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) {
      ASSERT_LE(std::abs(decoded[i] - original[i]), 8 + std::abs(original[i]) / 16) << i;
    }
    return;
  }
  ASSERT_EQ(decoded.size(), (original.size() + 479) / 480 * 480);
  double a = 0, b = 0;
  for (size_t i = 0; i < original.size(); ++i) {
    a += static_cast<double>(original[i]) * original[i];
    b += static_cast<double>(decoded[i]) * decoded[i];
  }
  EXPECT_GT(b, a / 4);
  EXPECT_LT(b, a * 4);
}

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_COMPOSITE_AUDIO_TESTING_H_
