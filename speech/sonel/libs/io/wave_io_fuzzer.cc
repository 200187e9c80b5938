// Fuzzes the audio readers: the input loaded as a WAV file of linear or
// mu-law samples and as compressed unit audio, under every coding type.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "speech/sonel/libs/io/wave_io.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    for (speech::sonel::WaveCodingType type = speech::sonel::kWaveCodingLinear16;
         type <= speech::sonel::kWaveCodingIsacLast; ++type) {
      speech::sonel::WaveIO wave_io(type);
      if (!wave_io.initialized()) continue;
      std::vector<short> samples;
      int sample_rate = 0;
      file->Seek(speech::tts::FileResource::FROM_START, 0);
      wave_io.Load(file, &samples, &sample_rate);
      file->Seek(speech::tts::FileResource::FROM_START, 0);
      samples.clear();
      wave_io.ReadAudioContainer(static_cast<int>(file->length() > 1 << 20 ? 1 << 20 : file->length()),
                                 &samples, file);
    }
  });
  return 0;
}
