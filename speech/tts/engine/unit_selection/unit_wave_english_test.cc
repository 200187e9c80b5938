// Unit wave generation over the English unit voice the build makes: the
// twenty-word sentence through the stage road (fill, target cost, join cost
// of set D) gives every specification a "path_0", and with joint smoothing
// and voice modification off (the voice configuration has neither map) the
// waveform is the selected units' recorded samples, tapered, laid end to
// end with each unit's last pitch period added to the start of the next.
// Whole and buffered generation give exactly these samples, on every
// platform. Skipped when the build has no English unit voice (no Debian
// data).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/unit_selection/audio/audio_collection.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"
#include "speech/sonel/engine/unit_selection/dsp/process_unit_audio.h"
#include "speech/sonel/engine/unit_selection/wave/generate_unit_wave.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"
#include "speech/tts/engine/pipeline/resources/unit_selection/composite_audio_resource.h"
#include "speech/tts/engine/pipeline/sonel/sonel1_controller_event.h"
#include "speech/tts/engine/unit_selection/english_unit_fixture.h"

namespace speech {
namespace tts {
namespace {

// input -> fill -> target -> join, with the composite audio beside the voice.
std::string SearchChain() {
  return std::string(testing::kEnglishUnitResources) +
         "resource { name: 'caf' classname: 'CompositeAudioResource' params { "
         "[speech.tts.DataSourceParams.id] { path: 'slt_unit.caf' } } }\n"
         "stream { name: 'input' classname: 'CopyStream' }\n"
         "stream { name: 'fill' classname: 'Sonel1FillSpecificationStream' " +
         testing::kEnglishUnitReferences +
         "stream { name: 'target' classname: 'Sonel1ManhattanDTargetCost' " +
         testing::kEnglishUnitReferences + "stream { name: 'join' classname: 'Sonel1JoinCostD' " +
         testing::kEnglishUnitReferences +
         "connect { from: 'input' to: 'fill' }\nconnect { from: 'fill' to: 'target' }\n"
         "connect { from: 'target' to: 'join' }\n";
}

// The oracle: unit k's samples 0 .. last_frame_end (tapered alone) start at
// the sum of the earlier units' last_frame_centre; overlapping samples add
// in 32 bits, are scaled by `gain` and saturate at +-32767.
std::vector<int16_t> Concatenated(const std::vector<std::unique_ptr<sonel::UnitAudio>>& units,
                                  float gain = 1.0f) {
  std::vector<int32_t> sum;
  size_t offset = 0;
  for (const auto& unit : units) {
    const size_t n = std::min(unit->samples.size(), static_cast<size_t>(unit->last_frame_end) + 1);
    if (sum.size() < offset + n) sum.resize(offset + n, 0);
    for (size_t i = 0; i < n; ++i) sum[offset + i] += unit->samples[i];
    offset += unit->last_frame_centre;
  }
  std::vector<int16_t> out(sum.size());
  for (size_t i = 0; i < sum.size(); ++i) {
    const float x = static_cast<float>(sum[i]) * gain;
    out[i] = x >= 32767.0f ? 32767 : x <= -32767.0f ? -32767 : static_cast<int16_t>(x);
  }
  return out;
}


// The searched utterance of `event` through SearchChain(); `buffered`, a
// buffered request, whose search is left committing in *pending.
bool Search(const std::string& dir, const TtsControllerEvent& event,
            testing::EnglishUnitPipelines* pipelines, std::unique_ptr<mirel::Pipeline>* pipeline,
            std::shared_ptr<sonel::LinguisticUtterance>* utterance, bool buffered = false,
            std::shared_ptr<sonel::PendingUnits>* pending = nullptr) {
  std::shared_ptr<mirel::InputStream> stream;
  std::shared_ptr<const mirel::Object> out;
  if (!pipelines->Build(dir, SearchChain(), pipeline, buffered).ok() ||
      !(*pipeline)
           ->ConnectInput(std::make_shared<SingleMessageInputStream<TtsControllerEvent>>(event),
                          "input")
           .ok() ||
      !(*pipeline)->GetInputStream("join", &stream).ok() || !stream->Read(&out).ok()) {
    return false;
  }
  const auto* searched =
      dynamic_cast<const mirel::MessageObject<Sonel1ControllerEvent>*>(out.get());
  if (searched == nullptr) return false;
  *utterance = searched->message().utterance();
  if (pending != nullptr) *pending = searched->message().pending_units();
  return true;
}

TEST(EnglishUnitWaveTest, TheWaveIsTheSelectedUnitsOverlapAdded) {
  const std::string data = ENGINE_DATA_DIR;
  const std::string dir = data + "/en-US/unit";
  if (!file::Exists(dir + "/slt_unit_d.voice")) GTEST_SKIP() << "no English unit voice";
  TtsControllerEvent event;
  std::string error;
  ASSERT_TRUE(testing::TwentyWordEvent(data, &event, &error)) << error;
  testing::EnglishUnitPipelines pipelines;
  std::unique_ptr<mirel::Pipeline> pipeline;
  std::shared_ptr<sonel::LinguisticUtterance> searched;
  ASSERT_TRUE(Search(dir, event, &pipelines, &pipeline, &searched));
  sonel::LinguisticUtterance* utterance = searched.get();
  const TreeMapConfigResource* config = nullptr;
  const CompositeAudioResource* caf = nullptr;
  ASSERT_TRUE(pipelines.global()->Get<TreeMapConfigResource>("config", &config).ok());
  ASSERT_TRUE(pipelines.global()->Get<CompositeAudioResource>("caf", &caf).ok());
  std::unique_ptr<sonel::AudioCollection> collection(
      sonel::NewCompositeAudioCollection(caf->composite_audio()));
  ASSERT_NE(collection, nullptr);

  // Every specification's unit, read and tapered as the generator does.
  std::vector<std::unique_ptr<sonel::UnitAudio>> units;
  sonel::ProcessUnitAudio process(&config->tree_map(), &config->linguistic_attributes(),
                                  utterance);
  for (sonel::LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next()) {
    ASSERT_TRUE(item->contains("path_0"));
    // A reader of its own for every unit: nothing decoded for an earlier
    // unit can leak into this one.
    sonel::WaveIO io;
    auto unit = std::make_unique<sonel::UnitAudio>();
    unit->SetSpec(item, "path_0");
    ASSERT_TRUE(collection->ReadSamplesAndPitchmarks(unit.get(), &io));
    ASSERT_TRUE(process.ProcessSingleUnit(false, unit.get()));
    units.push_back(std::move(unit));
  }
  ASSERT_GT(units.size(), 40u);
  const std::vector<int16_t> expected = Concatenated(units);

  const sonel::GenerateUnitWave generator(&config->tree_map(), collection.get(),
                                          &config->linguistic_attributes(),
                                          sonel::kWaveCodingLinear16);
  sonel::SynthesisOutput whole;
  whole.utterance = utterance;
  ASSERT_TRUE(generator.GenerateWhole(&whole));
  EXPECT_EQ(whole.wave->sample_rate(), 16000);
  EXPECT_EQ(testing::Difference(whole.wave->samples(), expected), "");
  // Each unit's output end in seconds; the last one ends the wave.
  float end = 0;
  ASSERT_TRUE(utterance->specifications()->tail()->GetFloat("end", &end));
  EXPECT_NEAR(end * 16000, static_cast<float>(expected.size()), 1.5f);

  // A second rendering of the same utterance (its items now carry "mid"
  // and "end"), whole and buffered: the same samples again.
  sonel::SynthesisOutput again;
  again.utterance = utterance;
  ASSERT_TRUE(generator.GenerateWhole(&again));
  again.utterance = nullptr;
  // Buffered, in buffers smaller than a unit.
  sonel::UnitSelectionSynthesisState state;
  std::vector<int16_t> buffered;
  int16_t buffer[100];
  for (int calls = 0; calls < 100000 && !state.finished() && !state.failed(); ++calls) {
    const int written = generator.GenerateBuffered(&whole, buffer, 100, &state);
    buffered.insert(buffered.end(), buffer, buffer + written);
  }
  EXPECT_TRUE(state.finished());
  EXPECT_EQ(testing::Difference(again.wave->samples(), expected), "");
  EXPECT_EQ(testing::Difference(buffered, expected), "");
  EXPECT_EQ(generator.GenerateBuffered(&whole, buffer, 100, &state), 0);
  whole.utterance = nullptr;

  // A buffered request: the stages leave the search committing units as
  // the generation reads them (the first buffers come before the last
  // items have a unit, nothing is scored ahead of the search), and the
  // samples are the same; the working data goes at the end.
  {
    std::unique_ptr<mirel::Pipeline> streamed_pipeline;
    std::shared_ptr<sonel::LinguisticUtterance> streamed;
    sonel::SynthesisOutput output;
    ASSERT_TRUE(Search(dir, event, &pipelines, &streamed_pipeline, &streamed, true,
                       &output.pending_units));
    ASSERT_NE(output.pending_units, nullptr);
    EXPECT_FALSE(streamed->specifications()->tail()->contains("model_scores"));
    output.utterance = streamed.get();
    sonel::UnitSelectionSynthesisState streaming;
    std::vector<int16_t> samples;
    for (int calls = 0; calls < 100000 && !streaming.finished() && !streaming.failed(); ++calls) {
      const int written = generator.GenerateBuffered(&output, buffer, 100, &streaming);
      if (calls == 0) EXPECT_FALSE(streamed->specifications()->tail()->contains("path_0"));
      samples.insert(samples.end(), buffer, buffer + written);
    }
    output.utterance = nullptr;
    EXPECT_TRUE(streaming.finished());
    EXPECT_EQ(testing::Difference(samples, expected), "");
    for (const sonel::LinguisticItem* item = streamed->specifications()->head(); item != nullptr;
         item = item->next()) {
      EXPECT_FALSE(item->contains("fast_mf"));
    }
  }
  // Given up after its first buffer (a cancelled request), the search
  // still takes the working data with it.
  {
    std::unique_ptr<mirel::Pipeline> cancelled_pipeline;
    std::shared_ptr<sonel::LinguisticUtterance> cancelled;
    sonel::SynthesisOutput output;
    ASSERT_TRUE(Search(dir, event, &pipelines, &cancelled_pipeline, &cancelled, true,
                       &output.pending_units));
    output.utterance = cancelled.get();
    sonel::UnitSelectionSynthesisState started;
    EXPECT_EQ(generator.GenerateBuffered(&output, buffer, 100, &started), 100);
    output.utterance = nullptr;
    EXPECT_TRUE(cancelled->specifications()->tail()->contains("fast_mf"));
    output.pending_units.reset();
    for (const sonel::LinguisticItem* item = cancelled->specifications()->head();
         item != nullptr; item = item->next()) {
      EXPECT_FALSE(item->contains("fast_mf"));
    }
  }

  // A fresh search of the same sentence with "output_gain" 8 in the
  // utterance's parameters, which win over the voice's: loud sums saturate
  // at +-32767 and never wrap.
  std::unique_ptr<mirel::Pipeline> pipeline8;
  std::shared_ptr<sonel::LinguisticUtterance> loud;
  ASSERT_TRUE(Search(dir, event, &pipelines, &pipeline8, &loud));
  sonel::Val* gain = new sonel::Val;
  gain->SetFloat(8.0f);
  loud->mutable_sentence_controls()->set_val("output_gain", gain);
  sonel::SynthesisOutput amplified;
  amplified.utterance = loud.get();
  ASSERT_TRUE(generator.GenerateWhole(&amplified));
  amplified.utterance = nullptr;
  const std::vector<int16_t> expected8 = Concatenated(units, 8.0f);
  EXPECT_EQ(testing::Difference(amplified.wave->samples(), expected8), "");
  EXPECT_GT(std::count(expected8.begin(), expected8.end(), 32767), 100);
  EXPECT_EQ(std::count(amplified.wave->samples().begin(), amplified.wave->samples().end(),
                       static_cast<int16_t>(-32768)), 0);
}

}  // namespace
}  // namespace tts
}  // namespace speech
