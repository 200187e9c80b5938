// Test fixture of the LSTM stages and resources: a scratch directory with
// the files of lstm_pipeline_data.h (phonology, frame configuration, vocoder
// parameters, feature set) and LSTM models written there in either package
// from one set of weights; definitions are built from text and read event
// by event.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_PIPELINE_FIXTURE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_PIPELINE_FIXTURE_H_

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
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/neural_network/lstm_pipeline_data.h"

namespace speech {
namespace tts {
namespace testing {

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
