// The vocoding stage per 5 ms frame at 16 kHz: an utterance read in
// buffered mode (chunks of 37 and 1024 samples) beside the same utterance
// in one non-buffered event and beside Vocoding::Run alone (the baseline).
// The buffered reads hand out slices of the pending samples without
// copying what remains, so their cost per frame stays that of the vocoder
// whatever the chunk size. Counter: RTF, seconds of work per second of audio.
#include <cmath>
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/mirel3/core/object.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/pipeline/vocoder/vocoding_stream.h"

namespace speech {
namespace tts {
namespace {

constexpr int kFrames = 400;

// Hands out the same utterance on every read.
class RepeatingSource : public mirel::InputStream {
 public:
  explicit RepeatingSource(const Utterance& utt) : utt_(utt) {}
  Res Read(std::shared_ptr<const mirel::Object>* out) override {
    out->reset(new mirel::MessageObject<Utterance>(new Utterance(utt_)));
    return Res(0);
  }

 private:
  const Utterance utt_;
};

Utterance MakeUtterance() {
  Utterance utt;
  auto* output = utt.mutable_parametric_synthesis_data()->add_output();
  for (int t = 0; t < kFrames; ++t) {
    auto* param = output->add_frame()->mutable_vocoder_param();
    param->set_voiced(t >= 20 && t < kFrames - 20);
    param->set_log_f0(std::log(120.0f + 0.1f * t));
    for (int k = 0; k < 40; ++k) param->add_amplitude(k == 0 ? 5.0f : 0.3f / (k + 1));
    for (int b = 0; b < 5; ++b) param->add_aperiodicity(-25.0f + 4.0f * b);
  }
  return utt;
}

mirel::ResourceManager* Manager() {
  static mirel::ResourceManager* manager = [] {
    auto* m = new mirel::ResourceManager;
    AcousticFrameConfig config;
    config.set_dsp_type(PROC_TYPE_SWOP_APR_MGC_LF0_D_A);
    config.mutable_amplitude_spec()->set_dimensionality(40);
    config.mutable_amplitude_spec()->add_windows();
    config.mutable_aperiodicity_spec()->set_dimensionality(5);
    config.mutable_aperiodicity_spec()->add_windows();
    auto* data = new VocodingData;
    data->Init(config, sonel::CorvaneParams(), sonel::SpeechMorphingTransformPalette());
    m->Set<VocodingData>("vocoding", data);
    return m;
  }();
  return manager;
}

void SetRtf(benchmark::State& state) {
  state.counters["RTF"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames * 0.005,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// range(0): audio_buffer_size, 0 for non-buffered.
void BM_VocodingStream(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  VocodingStream stream;
  stream.set_resource_manager(Manager());
  mirel::Params params;
  params.MutableExtension(ResourceReferenceParams::id)->set_vocoding_ref("vocoding");
  if (size > 0) {
    params.MutableExtension(SessionParams::id)->set_buffered_mode(true);
    params.MutableExtension(SessionParams::id)->set_audio_buffer_size(size);
  }
  if (!stream.Init(params).ok()) {
    state.SkipWithError("Init failed");
    return;
  }
  stream.Connect(std::make_shared<RepeatingSource>(MakeUtterance()));
  std::shared_ptr<const mirel::Object> out;
  for (auto _ : state) {
    while (true) {
      if (!stream.Read(&out).ok()) {
        state.SkipWithError("Read failed");
        return;
      }
      const auto& event =
          static_cast<const mirel::MessageObject<TtsControllerEvent>*>(out.get())->message();
      if (event.event_type() == TTS_EVENT_AUDIO_FINISHED) break;
    }
  }
  SetRtf(state);
}

void BM_VocodingRunBaseline(benchmark::State& state) {
  const VocodingData* data = nullptr;
  Manager()->Get<VocodingData>("vocoding", &data);
  Vocoding vocoding;
  vocoding.Initialize(data);
  Utterance utt = MakeUtterance();
  for (auto _ : state) {
    vocoding.Run(&utt);
    benchmark::DoNotOptimize(utt.audio().samples().data());
  }
  SetRtf(state);
}

BENCHMARK(BM_VocodingRunBaseline);
BENCHMARK(BM_VocodingStream)->Arg(0)->Arg(1024)->Arg(37);

}  // namespace
}  // namespace tts
}  // namespace speech
