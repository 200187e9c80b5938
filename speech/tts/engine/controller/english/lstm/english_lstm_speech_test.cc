// The English LSTM voice the build made, through the controller: both of its
// definitions speak three sentences at 16 kHz, audibly and without clipping,
// about as long as the HMM road says them; the layer-graph definition's
// chunks are its whole audio, its frames predicted chunk by chunk sound as
// the whole sequence's, and the streaming definition sends one event per
// frame that gives samples.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/controller/english/english_speech.h"

namespace speech {
namespace tts {
namespace {

constexpr int kRate = 16000;
constexpr size_t kFramePeriod = kRate / 200;  // 5 ms

// The sanitizer and emulated builds speak the first sentence only
// (ENGLISH_LSTM_SENTENCES, 1 there).
const char* const kAllSentences[] = {
    "Hello world.",
    "The restoration looked exactly like the original.",
    "On 3 May the committee spent $45 on twelve quixotic gadgets.",
};
const std::vector<std::string> kSentences(kAllSentences, kAllSentences + ENGLISH_LSTM_SENTENCES);

std::string LstmDefinition(const std::string& name) {
  return EnglishDataDirectory() + "/lstm/" + name;
}

class EnglishLstmSpeechTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!file::Exists(LstmDefinition("acoustics.model"))) return;
    // The tiny voice (ENGINE_LSTM_VOICE=tiny) speaks, but softly, and is not
    // trained enough to be held to the HMM road's level and lengths.
    std::string provenance;
    tiny_ = file::ReadFileToString(LstmDefinition("lstm_voice.provenance"), &provenance) &&
            provenance.find("LSTM voice (tiny)") != std::string::npos;
    hmm_ = new TtsController;
    graph_ = new TtsController;
    streaming_ = new TtsController;
    ASSERT_TRUE(hmm_->Init(DefaultEnglishDefinition(), EnglishDataDirectory()));
    ASSERT_TRUE(graph_->Init(LstmDefinition("lstm_pipeline.pbtxt"), EnglishDataDirectory()));
    ASSERT_TRUE(
        streaming_->Init(LstmDefinition("lstm_streaming_pipeline.pbtxt"), EnglishDataDirectory()));
  }
  static void TearDownTestSuite() {
    delete hmm_;
    delete graph_;
    delete streaming_;
    hmm_ = graph_ = streaming_ = nullptr;
  }
  void SetUp() override {
    if (graph_ == nullptr) GTEST_SKIP() << "the build made no English LSTM voice";
  }

  // Speech at 16 kHz: at least 5 % of the samples audible (the tiny voice:
  // not silent), none at full scale, and (full voice) within 20 % of the HMM
  // road's length.
  static void ExpectSpeech(const SpeechResult& result, double hmm_seconds) {
    ASSERT_TRUE(result.set_up);
    ASSERT_FALSE(result.failed);
    EXPECT_EQ(result.sample_rate, kRate);
    ASSERT_FALSE(result.samples.empty());
    size_t loud = 0, clipped = 0;
    for (int16_t s : result.samples) {
      if (std::abs(s) >= (tiny_ ? 64 : 1024)) ++loud;
      if (s >= 32767 || s <= -32767) ++clipped;
    }
    EXPECT_GE(loud * 20, result.samples.size()) << "under 5 % of the samples are audible";
    EXPECT_EQ(clipped, 0u) << "clipped samples";
    const double seconds = static_cast<double>(result.samples.size()) / kRate;
    if (!tiny_) {
      EXPECT_NEAR(seconds, hmm_seconds, 0.2 * hmm_seconds) << "the HMM road: " << hmm_seconds
                                                           << " s";
    }
  }

  // The HMM road's length of `text` and the layer-graph definition's whole
  // run, each made once.
  static double HmmSeconds(const std::string& text) {
    static std::map<std::string, double> seconds;
    if (seconds.count(text) == 0) {
      const SpeechResult hmm = SpeakText(*hmm_, text, false, 1024);
      EXPECT_FALSE(hmm.failed);
      seconds[text] =
          hmm.sample_rate > 0 ? static_cast<double>(hmm.samples.size()) / hmm.sample_rate : 0;
    }
    return seconds[text];
  }
  static const SpeechResult& GraphWhole(const std::string& text) {
    static std::map<std::string, SpeechResult> results;
    if (results.count(text) == 0) results[text] = SpeakText(*graph_, text, false, 1024);
    return results[text];
  }

  static bool tiny_;
  static TtsController* hmm_;
  static TtsController* graph_;
  static TtsController* streaming_;
};

bool EnglishLstmSpeechTest::tiny_ = false;
TtsController* EnglishLstmSpeechTest::hmm_ = nullptr;
TtsController* EnglishLstmSpeechTest::graph_ = nullptr;
TtsController* EnglishLstmSpeechTest::streaming_ = nullptr;

// The layer-graph definition: whole, one audio event; buffered, its chunks
// are the whole audio bit for bit.
TEST_F(EnglishLstmSpeechTest, LayerGraphSpeaksWholeAndBuffered) {
  for (const std::string& text : kSentences) {
    SCOPED_TRACE(text);
    const SpeechResult& whole = GraphWhole(text);
    EXPECT_EQ(whole.events, std::vector<TtsControllerEventType>{TTS_EVENT_AUDIO_FINISHED});
    ExpectSpeech(whole, HmmSeconds(text));
    const SpeechResult buffered = SpeakText(*graph_, text, true, 1024);
    ASSERT_FALSE(buffered.failed);
    EXPECT_EQ(buffered.samples, whole.samples);
    EXPECT_LE(buffered.largest_chunk, 1024u);
  }
}

// The streaming definition over the CPU chain: whole, N frames give N frame
// periods; buffered (1024-sample chunks), one event per frame that gives
// samples (the vocoder releases whole pitch periods, so some frames give
// none and an event holds at most a few periods), the same samples, about
// as long as the layer-graph definition's (the same weights).
TEST_F(EnglishLstmSpeechTest, StreamingSendsOneFrameOfAudioPerEvent) {
  for (const std::string& text : kSentences) {
    SCOPED_TRACE(text);
    const SpeechResult whole = SpeakText(*streaming_, text, false, 1024);
    ExpectSpeech(whole, HmmSeconds(text));
    EXPECT_EQ(whole.samples.size() % kFramePeriod, 0u);
    const size_t frames = whole.samples.size() / kFramePeriod;
    const SpeechResult buffered = SpeakText(*streaming_, text, true, 1024);
    ASSERT_FALSE(buffered.failed);
    EXPECT_EQ(buffered.samples, whole.samples);
    size_t audio_events = 0;
    for (TtsControllerEventType type : buffered.events) {
      audio_events += type == TTS_EVENT_AUDIO_BUFFER_READY;
    }
    EXPECT_GE(audio_events, frames / 2);
    EXPECT_LE(audio_events, frames + 1);
    EXPECT_LE(buffered.largest_chunk, 4 * kFramePeriod);
    const SpeechResult& graph = GraphWhole(text);
    EXPECT_NEAR(static_cast<double>(graph.samples.size()),
                static_cast<double>(frames * kFramePeriod), 0.02 * graph.samples.size());
  }
}

// Cases of a user's sweep: "Yes." speaks without a clipped sample on both
// definitions, and a text of no spoken word (only pauses) stays near
// silence, as on the HMM road, instead of a voiced hum. The tiny voice is
// not trained enough to be held to either.
TEST_F(EnglishLstmSpeechTest, ShortAndWordlessTexts) {
  if (tiny_) GTEST_SKIP() << "the tiny voice";
  for (TtsController* controller : {graph_, streaming_}) {
    {
      // One short word, mostly pauses: audible, and no sample at full scale.
      const SpeechResult yes = SpeakText(*controller, "Yes.", true, 1024);
      ASSERT_FALSE(yes.failed);
      int peak = 0;
      for (int16_t s : yes.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
      EXPECT_GE(peak, 1024) << "\"Yes.\" is silent";
      EXPECT_LT(peak, 32767) << "\"Yes.\" clips";
    }
    for (const std::string& text : {std::string("..."), std::string("?!?!"),
                                    std::string("\xe2\x80\x8b\xe2\x80\x8b")}) {
      SCOPED_TRACE(text);
      const SpeechResult result = SpeakText(*controller, text, true, 1024);
      ASSERT_TRUE(result.set_up);
      ASSERT_FALSE(result.failed);
      double energy = 0;
      int peak = 0;
      for (int16_t s : result.samples) {
        energy += static_cast<double>(s) * s;
        peak = std::max(peak, std::abs(static_cast<int>(s)));
      }
      const double rms =
          result.samples.empty() ? 0 : std::sqrt(energy / static_cast<double>(result.samples.size()));
      EXPECT_LE(rms, 100.0) << "a hum, not silence";
      EXPECT_LT(peak, 1024);
    }
  }
}

// A request of many sentences is one sentence to the features, whose
// sentence counts then lie far beyond the training sentences': its pace
// must stay the HMM road's. The same 30 sentences in every build.
TEST_F(EnglishLstmSpeechTest, ALongRequestKeepsThePace) {
  if (tiny_) GTEST_SKIP() << "the tiny voice";
  std::string text;
  for (int i = 0; i < 30; ++i) {
    text += std::string(kAllSentences[i % 3]) + " ";
  }
  const double hmm_seconds = HmmSeconds(text);
  const SpeechResult& lstm = GraphWhole(text);
  ASSERT_FALSE(lstm.failed);
  ASSERT_GT(hmm_seconds, 0);
  const double seconds = static_cast<double>(lstm.samples.size()) / kRate;
  EXPECT_NEAR(seconds / hmm_seconds, 1.0, 0.05) << seconds << " s against " << hmm_seconds << " s";
}

// The layer-graph definition predicts its frames chunk by chunk, the
// network's state carried between chunks; the same definition with the
// frames predicted as one sequence ("LstmPredictSpeechParamsStream", then
// "VocodingStream") gives the same audio but for the rounding of the
// matrix products: on 20 sentences of our own (natively; the first in the
// slow builds) the same length, no sample more than 4 apart (1 measured
// here, 3 on a sentence of 1,500 bytes) and the difference at least 60 dB
// below the speech (95 to 97 dB measured on 120 words and 1,500 bytes).
TEST_F(EnglishLstmSpeechTest, ChunkedFramesSoundAsTheWholeSequence) {
  std::string definition;
  ASSERT_TRUE(file::ReadFileToString(LstmDefinition("lstm_pipeline.pbtxt"), &definition));
  const std::string chunked = "classname: \"LstmVocodingStream\"";
  const size_t stage = definition.find(chunked);
  ASSERT_NE(stage, std::string::npos);
  // The stage's stream block, and the connection into it.
  const size_t begin = definition.rfind("stream {", stage);
  const size_t end = definition.find("\n}\n", stage) + 3;
  definition.replace(begin, end - begin, R"(stream {
  name: "speech_params"
  classname: "LstmPredictSpeechParamsStream"
  params { [speech.tts.ResourceReferenceParams.id] { lstm_speech_model_ref: "lstm_speech" } }
}
stream {
  name: "controller_events"
  classname: "VocodingStream"
  params { [speech.tts.ResourceReferenceParams.id] { vocoding_ref: "lstm_vocoding" } }
}
)");
  const std::string into = "connect { from: \"durations\" to: \"controller_events\" }";
  const size_t connect = definition.find(into);
  ASSERT_NE(connect, std::string::npos);
  definition.replace(connect, into.size(),
                     "connect { from: \"durations\" to: \"speech_params\" }\n"
                     "connect { from: \"speech_params\" to: \"controller_events\" }");
  const file::ScratchDir dir;
  TtsController whole_sequence;
  ASSERT_TRUE(whole_sequence.Init(dir.Write("whole_sequence.pbtxt", definition),
                                  EnglishDataDirectory()));
  const char* const kOwnSentences[] = {
      "Hello world.",
      "A small boat drifted slowly past the harbour lights.",
      "Please call me back after four in the afternoon.",
      "The garden was full of tall yellow flowers this spring.",
      "Nobody expected the old clock to start ticking again.",
      "We walked along the river until the path ran out.",
      "Her brother keeps seven noisy parrots in the kitchen.",
      "Is the train to the coast leaving on time today?",
      "Three cups of tea cost less than one cup of coffee.",
      "The library opens at nine and closes at half past six.",
      "Mountains rose behind the village like a grey wall.",
      "Could you pass the salt and the pepper, please?",
      "The children laughed when the puppy chased its tail.",
      "A cold wind blew across the empty football field.",
      "They painted the front door a bright shade of green.",
      "My neighbour repairs bicycles in his spare time.",
      "The museum keeps a map drawn more than four hundred years ago.",
      "Bring a warm coat, because the evenings get chilly.",
      "The pilot announced a short delay before landing.",
      "Quiet music played while the guests found their seats.",
  };
  const int count = ENGLISH_LSTM_SENTENCES == 1 ? 1 : 20;
  for (int i = 0; i < count; ++i) {
    const std::string text = kOwnSentences[i];
    SCOPED_TRACE(text);
    const SpeechResult& chunks = GraphWhole(text);
    const SpeechResult sequence = SpeakText(whole_sequence, text, false, 1024);
    ASSERT_FALSE(chunks.failed);
    ASSERT_FALSE(sequence.failed);
    ASSERT_EQ(chunks.samples.size(), sequence.samples.size());
    int largest = 0;
    double speech = 0, difference = 0;
    for (size_t k = 0; k < chunks.samples.size(); ++k) {
      const int d = chunks.samples[k] - sequence.samples[k];
      largest = std::max(largest, std::abs(d));
      speech += static_cast<double>(sequence.samples[k]) * sequence.samples[k];
      difference += static_cast<double>(d) * d;
    }
    EXPECT_LE(largest, 4);
    EXPECT_LE(difference, speech * 1e-6) << "the difference is less than 60 dB below the speech";
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
