// Cost of filling audio events: SetAudioBuffer of one 1,024-sample chunk
// against a plain memcpy into a string, and CopySpecifications of a
// 150-specification utterance (with and without diagnostics) against a
// plain copy of the same number of protobuf fields.
#include <cstring>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"
#include "speech/tts/engine/pipeline/sonel/audio_event_helpers.h"

namespace speech {
namespace tts {
namespace {

constexpr int kChunk = 1024;
constexpr int kSpecifications = 150;

void BM_MemcpyIntoString(benchmark::State& state) {
  const std::vector<short> samples(kChunk, 1234);
  std::string bytes;
  for (auto _ : state) {
    bytes.resize(kChunk * sizeof(short));
    memcpy(&bytes[0], samples.data(), kChunk * sizeof(short));
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_MemcpyIntoString);

void BM_SetAudioBuffer(benchmark::State& state) {
  const std::vector<short> samples(kChunk, 1234);
  AudioBuffer buffer;
  for (auto _ : state) {
    SetAudioBuffer(samples.data(), kChunk, 16000, &buffer);
    benchmark::DoNotOptimize(buffer.samples().data());
  }
}
BENCHMARK(BM_SetAudioBuffer);

// One phrase of 30 words of 5 phonemes, one specification each with the
// features synthesis leaves on it; the message has the same phonemes.
void BuildUtterance(sonel::LinguisticUtterance* u, sonel::UtteranceP* message) {
  sonel::testing_util::UtteranceBuilder b(u);
  b.Simple("p", std::vector<std::string>(kSpecifications / 5, "abcde"), true);
  float t = 0.0f;
  for (sonel::LinguisticItem* s = u->specifications()->head(); s != nullptr; s = s->next()) {
    s->set("name", "a-b");
    s->set("start", t);
    s->set("mid", t + 0.04f);
    s->set("end", t + 0.08f);
    s->set("phone_num", 3);
    sonel::TreeMap* mf = s->features().add("mf");
    for (const char* key : {"name", "phon_pos", "stress", "left", "right"}) {
      mf->set_val(key, new sonel::Val(std::string("x")));
    }
    t += 0.08f;
  }
  for (int i = 0; i < u->phonemes()->size(); ++i) message->add_phonemes();
}

void BM_ProtoFieldCopy(benchmark::State& state) {
  sonel::UtteranceP message;
  for (int i = 0; i < kSpecifications; ++i) {
    message.add_phonemes();
    message.add_specifications();
  }
  std::vector<float> ends(kSpecifications, 0.5f);
  for (auto _ : state) {
    for (int i = 0; i < kSpecifications; ++i) {
      sonel::Specification* s = message.mutable_specifications(i);
      s->set_parent(i);
      s->set_end(ends[i]);
      message.mutable_phonemes(i)->set_first_daughter(i);
      message.mutable_phonemes(i)->set_last_daughter(i);
    }
    benchmark::DoNotOptimize(message.specifications_size());
  }
}
BENCHMARK(BM_ProtoFieldCopy);

void BM_CopySpecifications(benchmark::State& state) {
  const bool diagnostics = state.range(0) != 0;
  sonel::LinguisticUtterance u;
  sonel::UtteranceP message;
  BuildUtterance(&u, &message);
  for (auto _ : state) {
    benchmark::DoNotOptimize(CopySpecifications(u, diagnostics, true, &message));
  }
}
BENCHMARK(BM_CopySpecifications)->ArgName("diagnostics")->Arg(0)->Arg(1);

}  // namespace
}  // namespace tts
}  // namespace speech
