// Speaks "Hello world" through ttsengine::ttsengine from C++; prints the
// version, the voice and the samples, and exits 0 when speech came.
#include <ttsengine/ttsengine.h>

#include <cstdio>
#include <vector>

int main() {
  char error[256];
  ttsengine* engine = ttsengine_open("en", nullptr, error, sizeof error);
  if (engine == nullptr) {
    std::fprintf(stderr, "%s\n", error);
    return 1;
  }
  std::vector<int16_t> audio;
  const int result = ttsengine_speak(
      engine, "Hello world", TTSENGINE_TEXT,
      [](const int16_t* samples, size_t count, void* user) {
        auto* audio = static_cast<std::vector<int16_t>*>(user);
        audio->insert(audio->end(), samples, samples + count);
        return 0;
      },
      &audio);
  std::printf("%s %s: %zu samples at %d Hz\n", ttsengine_version(), ttsengine_voice_name(engine),
              audio.size(), ttsengine_sample_rate(engine));
  ttsengine_close(engine);
  return result == 0 && !audio.empty() ? 0 : 1;
}
