// Test fixture of the LSTM stages and resources: a scratch directory with a
// phonology, a 16 kHz frame configuration (40 mel-cepstra, 5 band
// aperiodicities, log F0 and voicing: 47 outputs), vocoder parameters, a
// feature set of kFeatures values per specification, and LSTM models
// written there in either package from one set of weights; definitions are
// built from text and read event by event.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_PIPELINE_FIXTURE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_PIPELINE_FIXTURE_H_

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/neural_network/testing/lstm_chain_model.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/utterance/features/features_for_test.h"

namespace speech {
namespace tts {
namespace testing {

constexpr int kFeatures = 6;  // two bools, four ints per specification
constexpr int kCode = 3;      // the default frame-position code length
constexpr int kAcousticInputs = kFeatures + kCode + 1;
constexpr int kMcep = 40;
constexpr int kBands = 5;
constexpr int kAcousticOutputs = kMcep + kBands + 2;

constexpr char kLstmFrameConfig[] = R"pb(
  sample_rate: 16000 frame_shift: 0.005 frequency_warping: 0.42
  dsp_type: PROC_TYPE_SWOP_APR_MGC_LF0_D_A
  amplitude_spec { dimensionality: 40 windows {} }
  aperiodicity_spec { dimensionality: 5 windows {} }
  log_f0_spec { dimensionality: 1 windows {} }
  voicing_spec { dimensionality: 1 windows {} }
)pb";

constexpr char kLstmFeatureSet[] =
    "nf { stream: 'phoneme' feature: 'vowel' } nf { stream: 'phoneme' feature: 'voiced' } "
    "nf { stream: 'phoneme' feature: 'num_preceding_phonemes_in_syllable' } "
    "nf { stream: 'syllable' feature: 'stress' } nf { stream: 'word' feature: 'num_syllables' } "
    "custom: 'num_words_in_sentence'";

// The resources every LSTM definition starts with.
constexpr char kLstmBaseResources[] = R"pb(
  resource {
    name: "phonology" classname: "Phonology"
    params { [speech.tts.DataSourceParams.id] { path: "phonology.txt" } }
  }
  resource {
    name: "frame_config" classname: "AcousticFrameConfig"
    params { [speech.tts.DataSourceParams.id] { path: "frame_config.txt" } }
  }
  resource {
    name: "vocoding" classname: "Vocoding"
    params {
      [speech.tts.VocodingResourceParams.id] {
        acoustic_frame_config_ref: "frame_config" corvane_params { path: "corvane.txt" }
      }
    }
  }
  resource {
    name: "spec" classname: "AddSpecificationResource"
    params {
      [speech.tts.AddSpecificationResourceParams.id] {
        phonology_ref: "phonology" data_source { path: "features.txt" }
        feature_set_type: REGULAR specification_type: PARAMETRIC_SYNTHESIS
      }
    }
  }
)pb";

// A model resource entry of `classname` named `name` over `file`.
inline std::string LstmResource(const std::string& name, const std::string& classname,
                                const std::string& file, const std::string& extra = "") {
  return "resource { name: '" + name + "' classname: '" + classname +
         "' params { [speech.tts.LstmModelResourceParams.id] { "
         "acoustic_frame_config_ref: 'frame_config' " +
         (file.empty() ? "" : "lstm_model { path: '" + file + "' } ") + extra + "} } }\n";
}

// A duration chain predicting about `mean` seconds.
inline LstmChainModel DurationChain(int cells, float scale, uint32_t seed, float mean = 0.04f) {
  LstmChainModel chain = RandomLstmChain(kFeatures, cells, 1, scale, seed, mean);
  chain.output_std_devs[0] = 0.01f;
  return chain;
}

// An acoustic chain whose output means are a plausible voiced frame at
// 150 Hz, with small deviations around it.
inline LstmChainModel AcousticChain(int cells, float scale, uint32_t seed) {
  LstmChainModel chain = RandomLstmChain(kAcousticInputs, cells, kAcousticOutputs, scale, seed);
  for (int k = 0; k < kMcep; ++k) {
    chain.output_means[k] = k == 0 ? 5.0f : 0.9f * std::pow(-0.6f, k) / k;
    chain.output_std_devs[k] = k == 0 ? 0.3f : 0.05f;
  }
  for (int b = 0; b < kBands; ++b) {
    chain.output_means[kMcep + b] = -30.0f + 6 * b;
    chain.output_std_devs[kMcep + b] = 2.0f;
  }
  chain.output_means[kMcep + kBands] = std::log(150.0f);
  chain.output_std_devs[kMcep + kBands] = 0.1f;
  chain.output_means[kMcep + kBands + 1] = 1.0f;
  chain.output_std_devs[kMcep + kBands + 1] = 0.5f;
  return chain;
}

// sil | hi: h i (1) | kalo: k a (1) . l o (0) | sil
inline Utterance LstmTestUtterance() {
  return MakeUtterance({Sil(), {"hi", {{1, {"h", "i"}}}}, {"kalo", {{1, {"k", "a"}}, {0, {"l", "o"}}}},
                        Sil()});
}

inline std::vector<int16_t> Samples(const AudioBuffer& audio) {
  std::vector<int16_t> samples(audio.samples().size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), audio.samples().data(), samples.size() * 2);
  return samples;
}

class LstmPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("phonology.txt", kPhonologyText);
    dir_.Write("frame_config.txt", kLstmFrameConfig);
    dir_.Write("corvane.txt", "use_noise_modulation: false");
    dir_.Write("features.txt", kLstmFeatureSet);
  }

  // Writes the chain as a model file of the package, binary or text.
  void WriteModel(const std::string& file, const LstmChainModel& chain, bool portable,
                  bool binary = true) {
    if (portable) {
      WriteMessage(file, ToPortableModel(chain), binary);
    } else {
      WriteMessage(file, ToLstmModel(chain), binary);
    }
  }
  void WriteMessage(const std::string& file, const google::protobuf::Message& m, bool binary) {
    std::string bytes;
    if (binary) {
      bytes = m.SerializeAsString();
    } else {
      ASSERT_TRUE(google::protobuf::TextFormat::PrintToString(m, &bytes));
    }
    dir_.Write(file, bytes);
  }

  // Loads the definition's resources (the base ones first, then `resources`).
  Res Load(const std::string& resources, const std::string& streams = "") {
    pipeline_.reset();
    global_.reset();
    def_text_ = std::string(kLstmBaseResources) + resources + streams;
    def_ = mirel::PipelineDef();
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(def_text_, &def_)) << def_text_;
    mirel::ResourceManager* global = nullptr;
    Res res = mirel::PipelineBuilder::LoadResources(def_, {dir_.path()}, &global);
    global_.reset(global);
    return res;
  }

  // Builds the pipeline of the loaded definition (buffered when
  // `buffer_size` >= 0; 0: no limit) and connects `utterance` to "input";
  // `output` is the last stage.
  Res Build(const Utterance& utterance, int buffer_size = -1,
            const std::string& output = "vocoder") {
    return Build(std::make_shared<SingleMessageInputStream<Utterance>>(utterance), buffer_size,
                 output);
  }
  Res Build(std::shared_ptr<mirel::InputStream> source, int buffer_size = -1,
            const std::string& output = "vocoder") {
    mirel::Params request;
    SessionParams* session = request.MutableExtension(SessionParams::id);
    session->set_session_id(7);
    if (buffer_size >= 0) {
      session->set_buffered_mode(true);
      session->set_audio_buffer_size(buffer_size);
    }
    pipeline_ = std::make_unique<mirel::Pipeline>();
    Res res = mirel::PipelineBuilder::BuildPipeline(pipeline_.get(), def_, request, global_.get(),
                                                   std::make_shared<mirel::Logger>());
    if (!res.ok()) return res;
    res = pipeline_->ConnectInput(source, "input");
    if (!res.ok()) return res;
    return pipeline_->GetInputStream(output, &stage_);
  }

  // One object of the output stage, or the read's failure.
  Res Next(std::shared_ptr<const mirel::Object>* out) { return stage_->Read(out); }
  template <typename T>
  static const T* Message(const std::shared_ptr<const mirel::Object>& out) {
    const auto* message = dynamic_cast<const mirel::MessageObject<T>*>(out.get());
    return message ? &message->message() : nullptr;
  }
  Res NextEvent(TtsControllerEvent* event) {
    std::shared_ptr<const mirel::Object> out;
    Res res = Next(&out);
    if (!res.ok()) return res;
    const TtsControllerEvent* message = Message<TtsControllerEvent>(out);
    EXPECT_NE(message, nullptr);
    if (message != nullptr) *event = *message;
    return res;
  }

  // The audio of one request: the finished event's, or in buffered mode the
  // chunks' (checking the event order); `chunks` gets the chunk sizes.
  std::vector<int16_t> ReadAudio(bool buffered, std::vector<int>* chunks = nullptr) {
    TtsControllerEvent event;
    if (!NextEvent(&event).ok()) {
      ADD_FAILURE() << "read failed";
      return {};
    }
    if (!buffered) {
      EXPECT_EQ(event.event_type(), TTS_EVENT_AUDIO_FINISHED);
      EXPECT_EQ(event.audio().sample_rate(), 16000);
      return Samples(event.audio());
    }
    EXPECT_EQ(event.event_type(), TTS_EVENT_PRONUNCIATIONS_READY);
    std::vector<int16_t> all;
    while (true) {
      if (!NextEvent(&event).ok()) {
        ADD_FAILURE() << "read failed";
        return all;
      }
      const std::vector<int16_t> chunk = Samples(event.audio());
      if (event.event_type() == TTS_EVENT_AUDIO_FINISHED) {
        EXPECT_TRUE(chunk.empty());
        return all;
      }
      EXPECT_EQ(event.event_type(), TTS_EVENT_AUDIO_BUFFER_READY);
      EXPECT_GT(chunk.size(), 0u);
      if (chunks != nullptr) chunks->push_back(static_cast<int>(chunk.size()));
      all.insert(all.end(), chunk.begin(), chunk.end());
    }
  }

  file::ScratchDir dir_;
  std::string def_text_;
  mirel::PipelineDef def_;
  std::unique_ptr<mirel::ResourceManager> global_;
  std::unique_ptr<mirel::Pipeline> pipeline_;
  std::shared_ptr<mirel::InputStream> stage_;
};

}  // namespace testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_PIPELINE_FIXTURE_H_
