// LstmVocodingStream after the layer-graph duration stage, in pipelines
// built from text definitions over models written in the test, beside
// "LstmPredictSpeechParamsStream" followed by "VocodingStream"; and a
// cancel seen inside the specification stage before it.
#include "speech/tts/engine/pipeline/neural_network/lstm_vocoding_stream.h"

#include <android/host_log_sink.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/cancel_flag.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/neural_network/lstm_pipeline_fixture.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using testing::AcousticChain;
using testing::DurationChain;
using testing::LstmResource;

// Text of one stream entry whose only parameters are a ResourceReferenceParams with `refs` as its
// body. The arguments are pasted in unescaped, so `name` and `classname` must not contain a single
// quote.
std::string Stream(const std::string& name, const std::string& classname,
                   const std::string& refs) {
  return "stream { name: '" + name + "' classname: '" + classname +
         "' params { [speech.tts.ResourceReferenceParams.id] { " + refs + " } } }\n";
}

// input -> spec -> dur, then "vocoder" (the two stages of one sequence)
// and "chunks" (LstmVocodingStream with `chunks_refs`).
std::string Streams(const std::string& chunks_refs =
                        "lstm_speech_model_ref: 'speech' vocoding_ref: 'vocoding'") {
  // 'input' takes no resource references, so it is written out by hand. Both branches hang off
  // 'dur' and by default name the same two resources, which makes their audio comparable.
  return "stream { name: 'input' classname: 'CopyStream' }\n" +
         Stream("spec", "AddSpecificationStream", "add_specification_ref: 'spec'") +
         Stream("dur", "LstmPredictDurationsStream", "lstm_dur_model_ref: 'dur'") +
         Stream("speech", "LstmPredictSpeechParamsStream", "lstm_speech_model_ref: 'speech'") +
         Stream("vocoder", "VocodingStream", "vocoding_ref: 'vocoding'") +
         Stream("chunks", "LstmVocodingStream", chunks_refs) +
         "connect { from: 'input' to: 'spec' } connect { from: 'spec' to: 'dur' } "
         "connect { from: 'dur' to: 'speech' } connect { from: 'speech' to: 'vocoder' } "
         "connect { from: 'dur' to: 'chunks' }\n";
}

class LstmVocodingStreamTest : public testing::LstmPipelineTest {
 protected:
  // The two speech models come from the same chain arguments and differ in the last argument of
  // WriteModel. The 'cpu_speech' case in InitFailures thus has a real file behind it and fails on
  // the kind of resource, not on a missing model.
  void SetUp() override {
    LstmPipelineTest::SetUp();
    WriteModel("g_dur.bin", DurationChain(3, 0.5f, 1), true);
    WriteModel("g_speech.bin", AcousticChain(8, 0.5f, 2), true);
    WriteModel("c_speech.bin", AcousticChain(8, 0.5f, 2), false);
    resources_ = LstmResource("dur", "LstmPredictDurationsResource", "g_dur.bin") +
                 LstmResource("speech", "LstmPredictSpeechParamsResource", "g_speech.bin") +
                 LstmResource("cpu_speech", "PortableLstmPredictSpeechParamsResource",
                              "c_speech.bin");
  }
  // Definition text of the three model resources; nothing is built from it until a test passes it
  // to Load.
  std::string resources_;
};

// More frames than the first chunks: whole and buffered (in chunks of 256
// samples) give the same samples, within rounding those of the two stages.
TEST_F(LstmVocodingStreamTest, ChunksSoundAsOneSequence) {
  ASSERT_TRUE(Load(resources_, Streams()).ok());
  ASSERT_TRUE(Build(testing::LstmTestUtterance()).ok());
  const std::vector<int16_t> sequence = ReadAudio(false);
  // The frame counts are scaled by 80 to compare them with a number of samples. A shorter
  // utterance could end within the first chunks, and the test would pass without reaching what
  // comes after them.
  ASSERT_GT(sequence.size(),
            static_cast<size_t>(LstmVocodingStream::kFirstChunkFrames +
                                LstmVocodingStream::kChunkFrames) * 80);
  ASSERT_TRUE(Build(testing::LstmTestUtterance(), -1, "chunks").ok());
  const std::vector<int16_t> whole = ReadAudio(false);
  ASSERT_TRUE(Build(testing::LstmTestUtterance(), 256, "chunks").ok());
  std::vector<int> chunks;
  // Equality is exact here because the same stage makes both results: the buffer size may change
  // how the samples are delivered, but not their values.
  EXPECT_EQ(ReadAudio(true, &chunks), whole);
  // Audio delivered in one piece would also equal `whole`, so the number of chunks shows that it
  // really came in parts.
  EXPECT_GT(chunks.size(), 10u);
  // The sizes must agree before the loop, which uses one index for both vectors.
  ASSERT_EQ(whole.size(), sequence.size());
  for (size_t k = 0; k < whole.size(); ++k) {
    // The samples are promoted to int before the subtraction, so even 32767 - (-32768) gives 65535
    // and does not wrap. A difference of 2 passes and 3 fails.
    ASSERT_LE(std::abs(whole[k] - sequence[k]), 2) << k;
  }
}

// Load accepts each of these definitions; the bad or absent reference shows only when Build makes
// the 'chunks' stage.
TEST_F(LstmVocodingStreamTest, InitFailures) {
  struct Case {
    const char* name;
    std::string refs;
    int code;
  } cases[] = {
      {"a CPU-chain resource", "lstm_speech_model_ref: 'cpu_speech' vocoding_ref: 'vocoding'",
       mirel::RESOURCE_TYPE_MISMATCH},
      {"no model", "vocoding_ref: 'vocoding'", mirel::RESOURCE_NOT_DEFINED},
      {"no vocoder", "lstm_speech_model_ref: 'speech'", mirel::RESOURCE_NOT_DEFINED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Load(resources_, Streams(c.refs)).ok());
    EXPECT_EQ(Build(testing::LstmTestUtterance(), -1, "chunks").code(), c.code);
  }
  // Stream() always writes a ResourceReferenceParams, so the stage without any parameters needs
  // its own text. It fails with a different code from a stage whose parameters merely lack one
  // reference.
  ASSERT_TRUE(Load(resources_,
                   "stream { name: 'input' classname: 'CopyStream' }\n"
                   "stream { name: 'chunks' classname: 'LstmVocodingStream' }\n"
                   "connect { from: 'input' to: 'chunks' }\n")
                  .ok());
  const Res res = Build(testing::LstmTestUtterance(), -1, "chunks");
  EXPECT_EQ(res.code(), TTS_RUNTIME_ERROR);
  EXPECT_THAT(std::string(res.message()),
              ::testing::HasSubstr("This stream expects resource reference params!"));
}

// A source whose read sets the request's cancel flag: the stage after it
// sees the cancel inside its own work.
class CancellingSource : public SingleMessageInputStream<Utterance> {
 public:
  CancellingSource(const Utterance& utterance, std::atomic<bool>* flag)
      : SingleMessageInputStream<Utterance>(utterance), flag_(flag) {}
  Res Read(std::shared_ptr<const mirel::Object>* out) override {
    // The flag is set before the message is handed on, so the read itself still delivers the
    // utterance and the next stage starts its work with the cancel already raised.
    flag_->store(true);
    return SingleMessageInputStream<Utterance>::Read(out);
  }

 private:
  // Not owned: it points at the test's `stop`, which must live as long as this source may be read.
  std::atomic<bool>* flag_;
};

TEST_F(LstmVocodingStreamTest, ACancelStopsTheSpecificationsQuietly) {
  ASSERT_TRUE(Load(resources_, Streams()).ok());
  // Still false while the pipeline is built, so Build runs without a cancel; only the source's
  // Read raises it.
  std::atomic<bool> stop{false};
  ASSERT_TRUE(Build(std::make_shared<CancellingSource>(testing::LstmTestUtterance(), &stop), -1,
                    "spec")
                  .ok());
  const mirel::ScopedCancelFlag cancel(&stop);
  // Capturing starts after Build, so the check for an empty log covers only the cancelled read.
  ScopedLogCapture log;
  std::shared_ptr<const mirel::Object> out;
  // This one call pulls the utterance through the source, which raises the flag, and then runs the
  // specification stage, which must report the cancel and not a result or an error of its own.
  EXPECT_EQ(Next(&out).code(), mirel::STREAM_CANCELED);
  EXPECT_EQ(log.Text(), "");
}

}  // namespace
}  // namespace tts
}  // namespace speech
