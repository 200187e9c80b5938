// The wave generators over the converted English voice slt (HMM), without
// their sources, and the unit-selection generator's calls of the installed
// operations; the unit-selection generator over the English unit voice is
// tested with the project road
// (speech/tts/engine/unit_selection/english/english_project_road_test.cc).
#include "speech/sonel/engine/hybrid/wave_generators.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/hybrid/english_hmm_fixture.h"
#include "speech/sonel/engine/hybrid/hybrid_synthesizer.h"
#include "speech/sonel/engine/hybrid/unit_selection_operations.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/unit_selection/audio/audio_collection.h"

namespace speech {
namespace sonel {
namespace {

// Buffers of `chunk` samples from `generator` until the state finishes.
std::vector<int16_t> Buffered(const WaveGen& generator, SynthesisOutput* output,
                              unsigned chunk) {
  std::unique_ptr<SynthesisState> state(generator.InitBuffer(output));
  EXPECT_NE(state, nullptr);
  std::vector<int16_t> samples;
  if (state == nullptr) return samples;
  std::vector<short> buffer(chunk);
  for (int calls = 0; !state->finished() && !state->failed() && calls < 100000; ++calls) {
    const unsigned got = generator.GenerateBuffer(output, buffer.data(), chunk, state.get());
    EXPECT_LE(got, chunk);
    samples.insert(samples.end(), buffer.begin(), buffer.begin() + got);
  }
  EXPECT_TRUE(state->finished());
  return samples;
}

// The HMM generator speaks what the hybrid synthesizer's HMM road speaks,
// whole and in buffers of any size.
TEST(HmmWaveGenTest, SpeaksTheVoicesSamplesWholeAndBuffered) {
  testing_util::EnglishHmmFixture fixture;
  std::string error;
  if (!fixture.Load(ENGINE_DATA_DIR, "a green boat sailed past the mill", &error)) {
    GTEST_SKIP() << error;
  }
  HybridSynthesizer synthesizer;
  synthesizer.set_params(&fixture.config);
  synthesizer.set_own_hmm_voice(false);
  synthesizer.set_hmm_voice(fixture.voice.get());
  SynthesisOutput reference;
  reference.utterance = fixture.NewUtterance();
  ASSERT_TRUE(synthesizer.Hmm(&reference));
  ASSERT_NE(reference.wave, nullptr);
  const std::vector<int16_t>& expected = reference.wave->samples();
  ASSERT_GT(expected.size(), 16000u);
  // Whole synthesis ends with two silent frames that buffers leave out.
  const size_t tail = 2 * fixture.voice->frame_period();
  std::vector<int16_t> streamed(expected.begin(), expected.end() - tail);
  for (size_t i = streamed.size(); i < expected.size(); ++i) ASSERT_EQ(expected[i], 0) << i;

  // The HMM voice reads no linguistic attributes.
  const HmmWaveGen generator(&fixture.config, nullptr, fixture.voice.get());
  SynthesisOutput whole;
  whole.utterance = fixture.NewUtterance();
  ASSERT_TRUE(generator.Generate(&whole));
  ASSERT_NE(whole.wave, nullptr);
  EXPECT_EQ(whole.wave->samples(), expected);
  for (unsigned chunk : {1u, 999u, 1u << 20}) {
    SynthesisOutput output;
    output.utterance = fixture.NewUtterance();
    EXPECT_TRUE(Buffered(generator, &output, chunk) == streamed) << chunk;
  }
}

// Without their voice or collection the generators answer false, null
// and 0, and touch nothing.
TEST(WaveGeneratorsTest, WithoutTheirSourceTheyRefuse) {
  TreeMap config;
  SynthesisOutput output;
  output.utterance = new LinguisticUtterance;
  short buffer[16];
  UnitSelectionSynthesisState state;
  const HmmWaveGen hmm(&config, nullptr, nullptr);
  const UnitSelectionWaveGen units(&config, nullptr, nullptr);
  for (const WaveGen* generator : {static_cast<const WaveGen*>(&hmm),
                                   static_cast<const WaveGen*>(&units)}) {
    EXPECT_FALSE(generator->Generate(&output));
    EXPECT_EQ(generator->InitBuffer(&output), nullptr);
    EXPECT_EQ(generator->GenerateBuffer(&output, buffer, 16, &state), 0u);
    EXPECT_EQ(output.wave, nullptr);
  }
}

// What the unit-selection generator passed to the operations it called.
struct WaveCall {
  std::string form;  // "whole" or "buffered"
  int coding = -1;
  int path_index = -1;
};
std::vector<WaveCall>& WaveCalls() {
  static std::vector<WaveCall> calls;
  return calls;
}

bool RecordWhole(const TreeMap&, const AudioCollection*, const LinguisticAttributes*, int coding,
                 SynthesisOutput* output) {
  WaveCalls().push_back({"whole", coding, output->path_index});
  return true;
}

unsigned int RecordBuffered(const TreeMap&, const AudioCollection*, const LinguisticAttributes*,
                            int coding, SynthesisOutput* output, short*, unsigned int,
                            SynthesisState* state) {
  WaveCalls().push_back({"buffered", coding, output->path_index});
  state->set_status(SYNTHESIS_FINISHED);
  return 0;
}

// The unit-selection generator passes coding 2 (8-bit mu-law) for buffers
// when "waveform_coding" is "ulaw8" and 0 otherwise, and 0 for the whole
// wave whatever the configuration; only whole generation takes its path
// from "spec_path_id".
TEST(UnitSelectionWaveGenTest, PassesTheConfiguredCodingForBuffersOnly) {
  UnitSelectionOperations operations;
  operations.generate_whole = &RecordWhole;
  operations.generate_buffered = &RecordBuffered;
  struct Installed {
    ~Installed() { SetUnitSelectionOperations(before); }
    const UnitSelectionOperations* before;
  } installed{SetUnitSelectionOperations(&operations)};
  const struct {
    const char* name;
    const char* config;
    int buffered_coding;
  } kCases[] = {
      {"ulaw8", "waveform_coding \"ulaw8\" ; spec_path_id 2 ;", 2},
      {"isac", "waveform_coding \"isac\" ; spec_path_id 2 ;", 0},
      {"absent", "spec_path_id 2 ;", 0},
  };
  // The recording operations read no recordings.
  const AudioCollection empty;
  const AudioCollection* collection = &empty;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TreeMap config;
    ASSERT_TRUE(TreeMap::StringToTreeMap(c.config, &config, nullptr));
    const UnitSelectionWaveGen generator(&config, nullptr, collection);
    WaveCalls().clear();
    SynthesisOutput buffered;
    buffered.utterance = new LinguisticUtterance;
    std::unique_ptr<SynthesisState> state(generator.InitBuffer(&buffered));
    ASSERT_NE(state, nullptr);
    short samples[4];
    EXPECT_EQ(generator.GenerateBuffer(&buffered, samples, 4, state.get()), 0u);
    SynthesisOutput whole;
    whole.utterance = new LinguisticUtterance;
    EXPECT_TRUE(generator.Generate(&whole));
    ASSERT_EQ(WaveCalls().size(), 2u);
    EXPECT_EQ(WaveCalls()[0].form, "buffered");
    EXPECT_EQ(WaveCalls()[0].coding, c.buffered_coding);
    EXPECT_EQ(WaveCalls()[0].path_index, 0);
    EXPECT_EQ(WaveCalls()[1].form, "whole");
    EXPECT_EQ(WaveCalls()[1].coding, 0);
    EXPECT_EQ(WaveCalls()[1].path_index, 2);
  }
  // Without the operations both forms fail, the buffered state with them.
  SetUnitSelectionOperations(nullptr);
  TreeMap config;
  const UnitSelectionWaveGen generator(&config, nullptr, collection);
  SynthesisOutput output;
  output.utterance = new LinguisticUtterance;
  std::unique_ptr<SynthesisState> state(generator.InitBuffer(&output));
  short samples[4];
  EXPECT_EQ(generator.GenerateBuffer(&output, samples, 4, state.get()), 0u);
  EXPECT_TRUE(state->failed());
  EXPECT_FALSE(generator.Generate(&output));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
