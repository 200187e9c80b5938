/*
 * Produces predictable audio and unit features from the voice configuration map instead of running
 * real synthesis. Audio comes either as a whole wave from one call, or through an initialising
 * call that returns a RampState and buffer calls that advance it until its status is finished.
 * Both routes compute samples by absolute position, so the buffer size does not alter the audio.
 * Progress lives in that state, not in the generators, which look up their failure setting on each
 * call. A resource builder and two voice creators hand the fakes to the pipeline.
 */
#include "speech/tts/engine/pipeline/sonel/testing/fake_synthesis.h"

#include <algorithm>
#include <vector>

#include "speech/mirel3/core/object_registry.h"
#include "speech/sonel/engine/common/core/wave_data.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"

namespace speech {
namespace tts {
namespace testing {
namespace {

// At the default 16000 Hz this is 0.01 s, the step SetEnds uses, so by default the last "end"
// falls where the audio ends: 3 specifications make 480 samples and end at 0.03 s.
constexpr int kSamplesPerSpecification = 160;

// The progress through one utterance's ramp.
class RampState : public sonel::SynthesisState {
 public:
  // An empty utterance starts out finished, so a loop that tests the status first never asks for a
  // buffer.
  explicit RampState(int total) : total_(total) {
    set_status(total == 0 ? sonel::SYNTHESIS_FINISHED : sonel::SYNTHESIS_RUNNING);
  }
  // The last samples and the finished status come from the same call, so no empty buffer follows.
  // With 400 samples and a capacity of 300, the first call writes 300 and stays running; the
  // second writes 100 and finishes.
  unsigned int Write(short* samples, unsigned int capacity) {
    const int count = std::min(static_cast<int>(capacity), total_ - position_);
    for (int i = 0; i < count; ++i) samples[i] = RampSample(position_ + i);
    position_ += count;
    if (position_ == total_) set_status(sonel::SYNTHESIS_FINISHED);
    return static_cast<unsigned int>(count);
  }

 private:
  int total_;
  int position_ = 0;
};

// The value of `key`, or null.
const sonel::Val* ValOf(const sonel::TreeMap& map, const std::string& key) {
  return map.contains(key) ? map.GetVal(key) : nullptr;
}

// A value of another type counts as missing: a number given as text yields the fallback without an
// error.
int64_t IntOf(const sonel::TreeMap& map, const std::string& key, int64_t fallback) {
  const sonel::Val* value = ValOf(map, key);
  return value != nullptr && value->type() == sonel::Val::INT ? value->int_value() : fallback;
}

// One key holds one step name, so a map selects at most one failing step. The match is exact, and
// an unknown name fails nothing.
bool Fails(const sonel::TreeMap& map, const std::string& step) {
  const sonel::Val* value = ValOf(map, "fake_fail");
  return value != nullptr && value->string_value() != nullptr && *value->string_value() == step;
}

int SampleRateOf(const sonel::TreeMap& map) {
  return static_cast<int>(IntOf(map, "fake_sample_rate", 16000));
}

// A wave of `total` ramp samples.
sonel::Wave* RampWave(int total, int sample_rate) {
  std::vector<int16_t> samples(total);
  for (int i = 0; i < total; ++i) samples[i] = RampSample(i);
  sonel::WaveData data;
  data.Set(total, sample_rate, samples.data());
  auto* wave = new sonel::Wave;
  wave->copy_data(data);
  return wave;
}

// Gives specification i the "end" (i + 1) / 100 s.
void SetEnds(sonel::LinguisticUtterance* utterance) {
  int i = 0;
  for (sonel::LinguisticItem* spec = utterance->specifications()->head(); spec != nullptr;
       spec = spec->next(), ++i) {
    // The cast must come before the division: in integers the first 99 specifications would all
    // end at 0.
    spec->set("end", static_cast<float>(i + 1) / 100);
  }
}

}  // namespace

// ---- FakeSynthesizer ----

bool FakeSynthesizer::Fails(const std::string& step) const {
  // The qualifier is needed because this member hides the free function of the same name.
  return testing::Fails(*params(), step);
}

// The fallback is computed even when "fake_samples" is set, so the output must have an utterance
// in either case; it may be one without specifications.
int FakeSynthesizer::TotalSamples(const sonel::SynthesisOutput& output) const {
  return static_cast<int>(IntOf(*params(), "fake_samples",
                                kSamplesPerSpecification * output.utterance->specifications()->size()));
}

bool FakeSynthesizer::SpecificationsToUtterance(const sonel::LinguisticBuilder& /*builder*/,
                                                sonel::SynthesisOutput* output) const {
  for (sonel::LinguisticItem* spec = output->utterance->specifications()->head(); spec != nullptr;
       spec = spec->next()) {
    spec->set("built", true);
  }
  return true;
}

bool FakeSynthesizer::Synthesize(sonel::SynthesisOutput* output, int n_best, const sonel::Track*,
                                 const sonel::LinguisticUtterance*) const {
  // Counted before the failure check, so failed calls show in the counters too. The counters are
  // mutable because this method is const.
  ++synthesize_calls_;
  last_n_best_ = n_best;
  if (Fails("synthesis")) return false;
  SetEnds(output->utterance);
  return true;
}

bool FakeSynthesizer::UnitsToWaveWhole(sonel::SynthesisOutput* output) const {
  if (Fails("wave")) return false;
  output->wave = RampWave(TotalSamples(*output), SamplingRate());
  return true;
}

// The caller owns the returned state. The total is fixed here, so specifications added later do
// not lengthen the audio.
sonel::SynthesisState* FakeSynthesizer::InitStreaming(sonel::SynthesisOutput* output) const {
  if (Fails("wave")) return nullptr;
  return new RampState(TotalSamples(*output));
}

unsigned int FakeSynthesizer::UnitsToWaveStreamed(sonel::SynthesisOutput*, short* samples,
                                                  unsigned int capacity,
                                                  sonel::SynthesisState* state) const {
  // This failure shows only at the first buffer, after InitStreaming has succeeded. The status is
  // what marks it, as the return value is just a count.
  if (Fails("streaming")) {
    state->set_status(sonel::SYNTHESIS_FAILED);
    return 0;
  }
  // The cast is unchecked: the state must be a RampState, as InitStreaming makes.
  return static_cast<RampState*>(state)->Write(samples, capacity);
}

int FakeSynthesizer::SamplingRate() const { return SampleRateOf(*params()); }

Res TestSonel1HybridSynthesizerResourceBuilder::Init(
    const mirel::Params& /*params*/, const Sonel1HybridSynthesizerResourceParams& x_params,
    const mirel::ResourceManager& manager, const std::string& /*search_path*/,
    std::unique_ptr<Sonel1HybridSynthesizerResource>* out) const {
  const TreeMapConfigResource* config = nullptr;
  Res res = manager.Get<TreeMapConfigResource>(x_params.treemap_config_ref(), &config);
  if (!res.ok()) return res;
  auto synthesizer = std::make_unique<FakeSynthesizer>();
  // The synthesizer is given a pointer to the map inside the configuration resource. It must be
  // set before use, since every setting is read through params().
  synthesizer->set_params(&config->tree_map());
  *out = std::make_unique<Sonel1HybridSynthesizerResource>(x_params, std::move(synthesizer));
  return Res(0);
}

REGISTER_CLASS(TestSonel1HybridSynthesizerResourceBuilder);

// ---- FakeWaveGen ----

void FakeWaveGen::MarkUnits(sonel::LinguisticUtterance* utterance) const {
  // Specification i gets its own index as file id, not limited by "fake_file_count": with the
  // default of 2 files, the third specification still gets 2.
  SetEnds(utterance);
  const sonel::Val* text_ids = ValOf(params_, "fake_string_file_ids");
  const bool as_text = text_ids != nullptr && text_ids->bool_value();
  int i = 0;
  for (sonel::LinguisticItem* spec = utterance->specifications()->head(); spec != nullptr;
       spec = spec->next(), ++i) {
    auto* id = as_text ? new sonel::Val(std::string("x")) : new sonel::Val;
    if (!as_text) id->SetInt(i);
    sonel::TreeMap* path = spec->features().add("path_0");
    path->set_val("filename_id", id);
  }
}

// The failure check comes before the marking, so a failed call leaves the utterance as it was.
// Unlike FakeSynthesizer, the length here ignores "fake_samples".
bool FakeWaveGen::Generate(sonel::SynthesisOutput* output) const {
  if (Fails(params_, "wave")) return false;
  MarkUnits(output->utterance);
  output->wave = RampWave(kSamplesPerSpecification * output->utterance->specifications()->size(),
                          SampleRateOf(params_));
  return true;
}

// The features are set here rather than per buffer, so they are in place before the first samples
// are read.
sonel::SynthesisState* FakeWaveGen::InitBuffer(sonel::SynthesisOutput* output) const {
  if (Fails(params_, "wave")) return nullptr;
  MarkUnits(output->utterance);
  return new RampState(kSamplesPerSpecification * output->utterance->specifications()->size());
}

unsigned int FakeWaveGen::GenerateBuffer(sonel::SynthesisOutput* output, short* samples,
                                         unsigned int capacity,
                                         sonel::SynthesisState* state) const {
  // The ramp does not need the utterance, but the call fails without one, so callers must keep it
  // in the output until the last buffer.
  if (Fails(params_, "streaming") || output->utterance == nullptr) {
    state->set_status(sonel::SYNTHESIS_FAILED);
    return 0;
  }
  return static_cast<RampState*>(state)->Write(samples, capacity);
}

// ---- FakeWaveGenVoices ----

namespace {

// The generator keeps a reference to the map it is given, so the configuration must outlive the
// voice. The file count, in contrast, is read once at construction.
class FakeVoice : public WaveGenVoice {
 public:
  FakeVoice(const sonel::TreeMap& params, int sample_rate, bool with_files)
      : generator_(params),
        sample_rate_(sample_rate),
        with_files_(with_files),
        file_count_(static_cast<int>(IntOf(params, "fake_file_count", 2))) {}
  const sonel::WaveGen& generator() const override { return generator_; }
  int SampleRate() const override { return sample_rate_; }
  bool HasFileList() const override { return with_files_; }
  int FileCount() const override { return with_files_ ? file_count_ : 0; }
  // The index is not checked against FileCount(); any number gives a name.
  std::string FileName(int index) const override {
    return "file" + std::to_string(index) + ".wav";
  }

 private:
  FakeWaveGen generator_;
  int sample_rate_;
  bool with_files_;
  int file_count_;
};

}  // namespace

// The creators capture this object and update its counters. The counters are declared before the
// registrations, so they are initialised first and outlast them.
FakeWaveGenVoices::FakeWaveGenVoices()
    : hmm_("hmm",
           [this](const mirel::ResourceManager&, const Sonel1WaveGenResourceParams&,
                  const TreeMapConfigResource& config, std::unique_ptr<WaveGenVoice>* out) {
             ++hmm_made_;
             *out = std::make_unique<FakeVoice>(config.tree_map(), 22050, false);
             return Res(0);
           }),
      unit_selection_("unit_selection",
                      [this](const mirel::ResourceManager&, const Sonel1WaveGenResourceParams&,
                             const TreeMapConfigResource& config,
                             std::unique_ptr<WaveGenVoice>* out) {
                        ++usel_made_;
                        *out = std::make_unique<FakeVoice>(config.tree_map(), 16000, true);
                        return Res(0);
                      }) {}

}  // namespace testing
}  // namespace tts
}  // namespace speech
