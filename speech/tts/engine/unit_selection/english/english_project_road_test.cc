// The engine-core project road (Synthesizer::Create over a project file)
// against the pipeline road, over the same voice files the build makes in
// build/data/en-US/unit and hmm: one pronounced sentence through the shipped
// definitions' synthesis stage, and through a synthesizer that loaded the
// same configuration, composite audio and voices itself. Unit selection
// (sets D and DI), Vantok and Pimlo must give the same samples. Skipped
// when the build has no English unit voice (no Debian data).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/sonel/engine/common/core/project_file.h"
#include "speech/sonel/engine/hybrid/hybrid_synthesizer.h"
#include "speech/sonel/engine/hybrid/wave_generators.h"
#include "speech/sonel/engine/ling_arch/linguistic_builder.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/synthesizer/synthesizer.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio_writer.h"
#include "speech/sonel/engine/text_normalizer/tarvel/utterance_converter.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"
#include "speech/tts/engine/pipeline/resources/file_resource_factory.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/unit_selection/english_unit_fixture.h"

namespace speech {
namespace tts {
namespace {

// A sentence of this test's own.
const std::vector<std::string> kWords = {"we",   "left", "the", "green", "boat",
                                         "near", "the",  "old", "mill"};

std::string EnUs() { return std::string(ENGINE_DATA_DIR) + "/en-US"; }

// The level of the 8-bit mu-law code `code` on the 14-bit scale, as the
// mu-law definition gives it: the complemented code holds the sign (bit 7),
// the segment (bits 4 to 6) and the step (bits 0 to 3); the magnitude is
// ((step * 8 + 132) * 2^segment - 132) / 4.
int16_t MulawLevel(uint8_t code) {
  const int v = ~code & 0xFF;
  const int t = (((v & 0x0F) << 3) + 132) << ((v >> 4) & 7);
  const int magnitude = (t - 132) / 4;
  return static_cast<int16_t>((v & 0x80) != 0 ? -magnitude : magnitude);
}

// The level of the 256 codes nearest to `sample`, looked up in a table of
// every 16-bit value (the test maps every sample of the voice, some 18
// million, which a search per sample made the slowest part of its run).
int16_t NearestMulawLevel(int16_t sample) {
  static const std::vector<int16_t>* const kNearest = [] {
    std::vector<int16_t> levels;
    for (int code = 0; code < 256; ++code) levels.push_back(MulawLevel(static_cast<uint8_t>(code)));
    std::sort(levels.begin(), levels.end());
    auto* nearest = new std::vector<int16_t>;
    for (int value = INT16_MIN; value <= INT16_MAX; ++value) {
      const auto above = std::lower_bound(levels.begin(), levels.end(), value);
      if (above == levels.begin()) {
        nearest->push_back(*above);
      } else if (above == levels.end()) {
        nearest->push_back(levels.back());
      } else {
        nearest->push_back(value - *(above - 1) <= *above - value ? *(above - 1) : *above);
      }
    }
    return nearest;
  }();
  return (*kNearest)[static_cast<size_t>(sample - INT16_MIN)];
}

// The voice file sections a project names, and its secondary HMM voice.
struct Road {
  const char* name;
  const char* definition;         // shipped, relative to en-US
  std::vector<const char*> voice;  // RunVoiceFile: these files' sections in turn
  const char* secondary;          // SecondaryVoiceFile, or null
};

const Road kRoads[] = {
    {"unit D", "unit/slt_unit_pipeline.pbtxt", {"unit/slt_unit_d.voice"}, nullptr},
    {"unit DI", "unit/slt_unit_di_pipeline.pbtxt", {"unit/slt_unit_di.voice"}, nullptr},
    // The HMM voice as the project's secondary voice ...
    {"Vantok", "unit/slt_vantok_pipeline.pbtxt", {"unit/slt_unit_d.voice"}, "hmm/slt.voice"},
    // ... and as the second section of one voice file.
    {"Pimlo", "unit/slt_pimlo_pipeline.pbtxt", {"unit/slt_unit_d.voice", "hmm/slt.voice"},
     nullptr},
};

std::vector<int16_t> SamplesOf(const std::vector<TtsControllerEvent>& events) {
  std::vector<int16_t> samples;
  for (const TtsControllerEvent& event : events) {
    const std::string& bytes = event.audio().samples();
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      samples.push_back(static_cast<int16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
  }
  return samples;
}

class EnglishProjectRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!file::Exists(EnUs() + "/unit/slt_unit_d.voice") ||
        !file::Exists(EnUs() + "/hmm/slt.voice")) {
      GTEST_SKIP() << "the build has no English unit-selection voice";
    }
    std::string error;
    ASSERT_TRUE(testing::EnglishWordsEvent(ENGINE_DATA_DIR, kWords, &event_, nullptr, &error))
        << error;
  }

  // The shipped definition's resources and its synthesis stage, fed the
  // event; the samples of its audio events. `config_files` gets the data
  // sources of its voice configuration.
  std::vector<int16_t> PipelineRoad(const Road& road, std::vector<std::string>* config_files) {
    std::string text;
    mirel::PipelineDef shipped, def;
    EXPECT_TRUE(file::ReadFileToString(EnUs() + "/" + road.definition, &text));
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &shipped));
    *def.mutable_resource() = shipped.resource();
    for (const auto& resource : shipped.resource()) {
      if (resource.name() != "voice_config") continue;
      for (const auto& source :
           resource.params().GetExtension(TreeMapConfigResourceParams::id).data_sources()) {
        config_files->push_back(source.path());
      }
    }
    def.add_stream()->set_name("input");
    def.mutable_stream(0)->set_classname("CopyStream");
    for (const auto& stream : shipped.stream()) {
      if (stream.name() == "controller_events") *def.add_stream() = stream;
    }
    auto* connect = def.add_connect();
    connect->set_from("input");
    connect->set_to("controller_events");
    EXPECT_EQ(def.stream_size(), 2) << road.name;

    mirel::ResourceManager* global = nullptr;
    Res res = mirel::PipelineBuilder::LoadResources(def, {EnUs()}, &global);
    EXPECT_TRUE(res.ok()) << road.name << ": " << res.message();
    global_.reset(global);
    if (!res.ok()) return {};
    mirel::Pipeline pipeline;
    mirel::Params params;
    params.MutableExtension(SessionParams::id)->set_session_id(1);
    res = mirel::PipelineBuilder::BuildPipeline(&pipeline, def, params, global_.get(),
                                                std::make_shared<mirel::Logger>());
    EXPECT_TRUE(res.ok()) << road.name << ": " << res.message();
    EXPECT_TRUE(
        pipeline
            .ConnectInput(std::make_shared<SingleMessageInputStream<TtsControllerEvent>>(event_),
                          "input")
            .ok());
    std::shared_ptr<mirel::InputStream> stream;
    EXPECT_TRUE(pipeline.GetInputStream("controller_events", &stream).ok());
    std::vector<TtsControllerEvent> events;
    for (int i = 0; i < 1000 && stream != nullptr; ++i) {
      std::shared_ptr<const mirel::Object> object;
      if (!stream->Read(&object).ok()) break;
      const auto* event =
          dynamic_cast<const mirel::MessageObject<TtsControllerEvent>*>(object.get());
      if (event != nullptr) events.push_back(event->message());
    }
    return SamplesOf(events);
  }

  // A project over the same files: the engine parameters name the
  // synthesizer, the voice configuration is the data parameters and, read
  // last, the speaker parameters (its synthesis method may be "hmm"
  // though the synthesizer is the hybrid one).
  std::unique_ptr<sonel::Synthesizer> ProjectRoad(const Road& road,
                                                  const std::vector<std::string>& config_files,
                                                  sonel::ProjectResourceHolder* holder) {
    std::string config, voice, text;
    for (const std::string& name : config_files) {
      EXPECT_TRUE(file::ReadFileToString(EnUs() + "/" + name, &text)) << name;
      config += text + "\n";
    }
    for (const char* name : road.voice) {
      EXPECT_TRUE(file::ReadFileToString(EnUs() + "/" + name, &text)) << name;
      voice += text;
    }
    dir_.Write("engine.params", "synthesis_method \"unit_selection\" ;\n");
    dir_.Write("compile.params", "# Nothing compiled.\n");
    dir_.Write("voice.params", config);
    dir_.Write("voice.bin", voice);
    // The synthesizer speaks specifications; the lexicon it must have is
    // not read.
    dir_.Write("lexicon.textproto", "header: \"CombinedLexicon\"\n"
                                    "w { id: \"sil\" p { id: \"en.1\" v: \"sil\" } c: \"\" }\n");
    std::string project = "EngineParamsFile \"engine.params\" ;\n"
                          "DataParamsFile \"voice.params\" ;\n"
                          "CompileParamsFile \"compile.params\" ;\n"
                          "SpeakerParamsFile \"voice.params\" ;\n"
                          "ActiveLexicon \"lexicon.textproto\" ;\nRunVoiceFile \"voice.bin\" ;\n"
                          "CompositeAudioFile \"@" + EnUs() + "/unit/slt_unit.caf\" ;\n";
    if (road.secondary != nullptr) {
      project += "SecondaryVoiceFile \"@" + EnUs() + "/" + road.secondary + "\" ;\n";
    }
    std::unique_ptr<FileResource> file(
        SimpleFileResource::Open(dir_.Write("voice.project", project), FileResource::READ));
    sonel::ProjectFile loaded;
    EXPECT_TRUE(file != nullptr && loaded.Load(file.get()));
    loaded.set_prefix(dir_.path());
    return std::unique_ptr<sonel::Synthesizer>(
        sonel::Synthesizer::Create(loaded, false, holder, &files_, &memory_));
  }

  // What the pipeline's synthesis stage does with the event on
  // `synthesizer`, up to the wave: the event's utterance with its
  // specifications filled, synthesized with `n_best` (the configuration's
  // when 0).
  void Synthesize(const sonel::Synthesizer& synthesizer, int n_best,
                  sonel::SynthesisOutput* output) {
    output->utterance = new sonel::LinguisticUtterance;
    const sonel::TreeMap& params = *synthesizer.params();
    const bool diphone = params.contains("unit_type") &&
                         *params.GetVal("unit_type")->string_value() == "diphone";
    EXPECT_TRUE(sonel::Convert(diphone, event_.utterance(), output->utterance));
    const sonel::LinguisticBuilder builder(params, *synthesizer.linguistic_attributes());
    EXPECT_TRUE(synthesizer.SpecificationsToUtterance(builder, output));
    if (n_best == 0) {
      n_best = params.contains("n_best") ? static_cast<int>(params.GetVal("n_best")->int_value())
                                         : 1;
    }
    EXPECT_TRUE(synthesizer.Synthesize(output, n_best, nullptr, nullptr));
  }

  std::vector<int16_t> Speak(const sonel::Synthesizer& synthesizer) {
    sonel::SynthesisOutput output;
    Synthesize(synthesizer, 0, &output);
    EXPECT_TRUE(synthesizer.UnitsToWaveWhole(&output));
    return output.wave == nullptr ? std::vector<int16_t>() : output.wave->samples();
  }

  TtsControllerEvent event_;
  file::ScratchDir dir_;
  std::unique_ptr<mirel::ResourceManager> global_;
  sonel::PlainFileResourceFactory files_;
  sonel::MmapFileResourceFactory memory_;
};

TEST_F(EnglishProjectRoadTest, TheProjectSpeaksThePipelinesSamples) {
  for (const Road& road : kRoads) {
    std::vector<std::string> config_files;
    const std::vector<int16_t> pipeline = PipelineRoad(road, &config_files);
    ASSERT_GT(pipeline.size(), 8000u) << road.name;
    sonel::ProjectResourceHolder holder;
    std::unique_ptr<sonel::Synthesizer> synthesizer = ProjectRoad(road, config_files, &holder);
    ASSERT_NE(synthesizer, nullptr) << road.name;
    const auto* hybrid = dynamic_cast<const sonel::HybridSynthesizer*>(synthesizer.get());
    ASSERT_NE(hybrid, nullptr) << road.name;
    EXPECT_NE(hybrid->usel_voice(), nullptr) << road.name;
    EXPECT_NE(hybrid->caf(), nullptr) << road.name;
    EXPECT_EQ(hybrid->hmm_voice() != nullptr, road.secondary != nullptr || road.voice.size() > 1)
        << road.name;
    EXPECT_EQ(testing::Difference(Speak(*synthesizer), pipeline), "") << road.name;
  }
}

// The unit-selection wave generator over the project's composite audio
// speaks the units the synthesizer chose: its whole wave, the same in
// buffers (also with "waveform_coding" "ulaw8"); "spec_path_id" picks the
// path of whole generation only. A "ulaw8" voice whose audio is stored in
// mu-law speaks the levels of its codes.
TEST_F(EnglishProjectRoadTest, UnitWaveGeneratorSpeaksTheChosenUnits) {
  sonel::ProjectResourceHolder holder;
  std::unique_ptr<sonel::Synthesizer> made = ProjectRoad(
      kRoads[0], {"unit/slt_unit.config", "unit/slt_unit_synthesis.params"}, &holder);
  const auto* synthesizer = dynamic_cast<const sonel::HybridSynthesizer*>(made.get());
  ASSERT_NE(synthesizer, nullptr);
  const sonel::TreeMap& params = *synthesizer->params();
  const sonel::LinguisticAttributes* attributes = synthesizer->linguistic_attributes();
  // Two paths: the second differs somewhere.
  auto whole = [&](int path) {
    sonel::SynthesisOutput output;
    Synthesize(*synthesizer, 2, &output);
    output.path_index = path;
    EXPECT_TRUE(synthesizer->UnitsToWaveWhole(&output));
    return output.wave == nullptr ? std::vector<int16_t>() : output.wave->samples();
  };
  const std::vector<int16_t> first = whole(0), second = whole(1);
  ASSERT_GT(first.size(), 8000u);
  ASSERT_NE(first, second);

  const sonel::UnitSelectionWaveGen generator(&params, attributes,
                                              synthesizer->audio_collection());
  sonel::SynthesisOutput output;
  Synthesize(*synthesizer, 2, &output);
  ASSERT_TRUE(generator.Generate(&output));
  EXPECT_EQ(testing::Difference(output.wave->samples(), first), "");

  sonel::TreeMap chosen, ulaw;
  ASSERT_TRUE(chosen.DeepCopy(params));
  ASSERT_TRUE(ulaw.DeepCopy(params));
  auto* path = new sonel::Val;
  path->SetInt(1);
  chosen.set_val("spec_path_id", path);
  ulaw.set_val("waveform_coding", new sonel::Val(std::string("ulaw8")));
  const sonel::UnitSelectionWaveGen second_path(&chosen, attributes,
                                                synthesizer->audio_collection());
  const sonel::UnitSelectionWaveGen coded(&ulaw, attributes, synthesizer->audio_collection());
  sonel::SynthesisOutput other;
  Synthesize(*synthesizer, 2, &other);
  ASSERT_TRUE(second_path.Generate(&other));
  EXPECT_EQ(testing::Difference(other.wave->samples(), second), "");

  auto buffered = [&](const sonel::WaveGen& wave_gen, unsigned chunk) {
    sonel::SynthesisOutput out;
    Synthesize(*synthesizer, 2, &out);
    std::unique_ptr<sonel::SynthesisState> state(wave_gen.InitBuffer(&out));
    std::vector<int16_t> samples;
    std::vector<short> buffer(chunk);
    for (int calls = 0; state != nullptr && !state->finished() && !state->failed() &&
                        calls < 100000;
         ++calls) {
      const unsigned got = wave_gen.GenerateBuffer(&out, buffer.data(), chunk, state.get());
      samples.insert(samples.end(), buffer.begin(), buffer.begin() + got);
    }
    EXPECT_TRUE(state != nullptr && state->finished());
    return samples;
  };
  for (unsigned chunk : {160u, 4096u}) {
    EXPECT_EQ(testing::Difference(buffered(generator, chunk), first), "") << chunk;
    // Buffers read no "spec_path_id": path 0.
    EXPECT_EQ(testing::Difference(buffered(second_path, chunk), first), "") << chunk;
  }
  // "ulaw8" names the coding of the unit audio to the wave generation; the
  // composite audio's own coding (linear here) decides how units are read.
  EXPECT_EQ(testing::Difference(buffered(coded, 4096), first), "");

  // A "ulaw8" voice, whose recordings are stored as 8-bit mu-law codes,
  // speaks the levels the mu-law definition gives those codes: the same
  // samples as a linear voice whose recordings hold exactly those levels,
  // and not the samples of the voice it was made from.
  file::ScratchDir dir;
  const sonel::CompositeAudio& linear = *synthesizer->caf();
  std::string caf_bytes;
  ASSERT_TRUE(file::ReadFileToString(linear.file()->filename(), &caf_bytes));
  // The recordings are read independently, a few threads sharing them out
  // (decoding the voice's 18 million samples on one took most of this
  // test's time under the emulator).
  std::vector<sonel::CompositeAudioRecording> levels(static_cast<size_t>(linear.size()));
  std::vector<char> decoded(levels.size(), 0);
  constexpr int kThreads = 4;
  std::vector<std::thread> readers;
  for (int t = 0; t < kThreads; ++t) {
    readers.emplace_back([&, t] {
      for (int i = t; i < linear.size(); i += kThreads) {
        const sonel::CompositeAudioValueVersion3& record = linear.records()[i];
        std::unique_ptr<sonel::WaveData> wave(linear.GetWave(i));
        if (wave == nullptr) continue;
        sonel::CompositeAudioRecording& recording = levels[i];
        recording.name = record.name;
        // On the codes' 14-bit scale.
        for (int16_t sample : wave->samples()) {
          recording.samples.push_back(NearestMulawLevel(static_cast<int16_t>(sample / 4)));
        }
        for (uint64_t at = record.pm_offset; at + 4 <= record.vuv_offset; at += 4) {
          int32_t pitchmark = 0;
          std::memcpy(&pitchmark, caf_bytes.data() + at, 4);
          recording.pitchmarks.push_back(pitchmark);
          recording.voicing.push_back(
              static_cast<uint8_t>(caf_bytes[record.vuv_offset + recording.voicing.size()]));
        }
        decoded[i] = 1;
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  for (size_t i = 0; i < decoded.size(); ++i) ASSERT_TRUE(decoded[i]) << i;
  auto voice_audio = [&](int coding, const std::string& name,
                         std::unique_ptr<tts::FileResource>* file) {
    sonel::CompositeAudioOptions options;
    options.version = linear.version();
    options.coding = coding;
    options.sample_rate_code = linear.sample_rate_code();
    EXPECT_TRUE(sonel::WriteCompositeAudio(dir.Path(name), options, levels));
    file->reset(tts::SimpleFileResource::Open(dir.Path(name), tts::FileResource::READ));
    auto caf = std::make_unique<sonel::CompositeAudio>();
    EXPECT_TRUE(*file != nullptr && caf->LoadIndex(file->get()));
    EXPECT_EQ(caf->coding_type(), coding);
    return caf;
  };
  std::unique_ptr<tts::FileResource> mulaw_file, levels_file;
  const auto mulaw_caf = voice_audio(2, "mulaw.caf", &mulaw_file);
  const auto levels_caf = voice_audio(0, "levels.caf", &levels_file);
  const std::unique_ptr<sonel::AudioCollection> mulaw_units(mulaw_caf->NewAudioCollection());
  const std::unique_ptr<sonel::AudioCollection> level_units(levels_caf->NewAudioCollection());
  const sonel::UnitSelectionWaveGen mulaw_voice(&ulaw, attributes, mulaw_units.get());
  const sonel::UnitSelectionWaveGen level_voice(&params, attributes, level_units.get());
  const std::vector<int16_t> spoken = buffered(mulaw_voice, 4096);
  ASSERT_EQ(spoken.size(), first.size());
  EXPECT_EQ(testing::Difference(spoken, buffered(level_voice, 4096)), "");
  EXPECT_NE(spoken, first);
}

}  // namespace
}  // namespace tts
}  // namespace speech
