// The shipped English definitions end to end over the build's data: the
// default definition speaks clear English whole and buffered (the same
// samples), the embedded voice streams, bad requests fail or come out
// empty without harming the controller's next request, and the
// specification definitions give the engine-core utterance its phone,
// diphone or HMM-labelled specifications.
#include "speech/tts/engine/controller/english/english_speech.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/hmm/labels/hmm_label_generator.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/utterance/features/add_specification.h"
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

constexpr int kSampleRate = 32000;
// The whole wave ends with two silent frame periods (5 ms each at 32000
// Hz) that buffered generation does not send.
constexpr size_t kWholeOnlyTail = 2 * 160;

class EnglishSpeechTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    full_ = new TtsController;
    ASSERT_TRUE(full_->Init(DefaultEnglishDefinition(), EnglishDataDirectory()));
    embedded_ = new TtsController;
    ASSERT_TRUE(embedded_->Init(EmbeddedEnglishDefinition(), EnglishDataDirectory()));
  }
  static void TearDownTestSuite() {
    delete full_;
    delete embedded_;
    full_ = embedded_ = nullptr;
  }

  // Speech: long enough, loud enough, never at full scale (no clicks).
  static void ExpectClearSpeech(const SpeechResult& result, double min_seconds) {
    ASSERT_FALSE(result.failed);
    EXPECT_EQ(kSampleRate, result.sample_rate);
    EXPECT_GE(result.samples.size(), static_cast<size_t>(min_seconds * kSampleRate));
    size_t loud = 0, full_scale = 0;
    for (int16_t s : result.samples) {
      if (std::abs(s) >= 1024) ++loud;
      if (std::abs(s) >= 32767) ++full_scale;
    }
    EXPECT_GE(loud * 20, result.samples.size()) << "under 5 % of the samples are audible";
    EXPECT_EQ(0u, full_scale) << "samples at full scale";
  }

  static TtsController* full_;
  static TtsController* embedded_;
};

TtsController* EnglishSpeechTest::full_ = nullptr;
TtsController* EnglishSpeechTest::embedded_ = nullptr;

TEST_F(EnglishSpeechTest, HelloWorldWholeIsOneAudioEvent) {
  const SpeechResult result = SpeakText(*full_, "Hello world", false, 1024);
  ASSERT_TRUE(result.set_up);
  EXPECT_EQ(std::vector<TtsControllerEventType>{TTS_EVENT_AUDIO_FINISHED}, result.events);
  ExpectClearSpeech(result, 0.5);
}

// Buffered mode streams the whole run's samples (less its silent tail) in
// chunks of at most the buffer size, after one pronunciation event; a
// paragraph with numbers and out-of-lexicon words stays clear.
TEST_F(EnglishSpeechTest, BufferedStreamsTheWholeSamples) {
  for (const std::string& text :
       {std::string("Hello world"),
        "On 3 May 2021 the Zorblatt committee spent $45 on 12 quixotic gadgets. " +
            EnglishWords(40)}) {
    SCOPED_TRACE(text);
    const SpeechResult whole = SpeakText(*full_, text, false, 1024);
    const SpeechResult buffered = SpeakText(*full_, text, true, 500);
    ExpectClearSpeech(whole, 0.5);
    ASSERT_FALSE(buffered.failed);
    ASSERT_GE(buffered.events.size(), 2u);
    EXPECT_EQ(TTS_EVENT_PRONUNCIATIONS_READY, buffered.events.front());
    EXPECT_EQ(TTS_EVENT_AUDIO_FINISHED, buffered.events.back());
    EXPECT_LE(buffered.largest_chunk, 500u);
    ASSERT_EQ(whole.samples.size(), buffered.samples.size() + kWholeOnlyTail);
    EXPECT_TRUE(std::equal(buffered.samples.begin(), buffered.samples.end(),
                           whole.samples.begin()));
    for (size_t i = buffered.samples.size(); i < whole.samples.size(); ++i) {
      ASSERT_EQ(0, whole.samples[i]);
    }
  }
}

TEST_F(EnglishSpeechTest, EmbeddedVoiceStreamsAndRefusesWholeRequests) {
  const SpeechResult buffered = SpeakText(*embedded_, EnglishWords(30), true, 1024);
  ExpectClearSpeech(buffered, 2.0);
  EXPECT_LE(buffered.largest_chunk, 1024u);
  // The embedded voice has no whole synthesis: a failed read, not a crash.
  const SpeechResult whole = SpeakText(*embedded_, "Hello world", false, 1024);
  EXPECT_TRUE(!whole.set_up || whole.failed);
  ExpectClearSpeech(SpeakText(*embedded_, "Hello world", true, 1024), 0.5);
}

// The loudest requests a user's sweep found: 52 letters A (one long run of
// "aa") whole and buffered, and "Wow!" on the embedded voice, whose frames
// ask for more than 16 bits. The voice's output stage limits them: no
// sample reaches full scale, and the speech stays audible.
TEST_F(EnglishSpeechTest, LoudRequestsStayBelowFullScale) {
  const std::string letters(52, 'A');
  ExpectClearSpeech(SpeakText(*full_, letters, false, 1024), 2.0);
  ExpectClearSpeech(SpeakText(*full_, letters, true, 1024), 2.0);
  ExpectClearSpeech(SpeakText(*embedded_, "Wow!", true, 1024), 0.3);
}

// The largest magnitude of a request's samples; the request must succeed.
int Peak(const SpeechResult& result) {
  EXPECT_TRUE(result.set_up);
  EXPECT_FALSE(result.failed);
  int peak = 0;
  for (int16_t s : result.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

// `text` said `times` times, separated by spaces.
std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i == 0 ? "" : " ") + text;
  return out;
}

// A short word said over and over varies far less than a sentence: the
// global variance must not make up the difference in the last word, which
// clipped ("the" 80 times: 2,852 samples at full scale) or, repeated more,
// overflowed the filter; nor may a slowed word drift in the embedded
// voice's frame-by-frame generation (dur_scale 10: 286 samples at full
// scale). Each peaks within twice the peak of the same voice's ordinary
// sentences (6 dB) and below full scale.
TEST_F(EnglishSpeechTest, RepetitionsAndSlowedWordsPeakLikeSentences) {
  constexpr double kMargin = 2.0;
  const char* const kSentences[] = {
      "Hello world, this is an ordinary sentence about the weather in London.",
      "The postman left a large parcel by the front door.",
      "We planted three apple trees at the bottom of the garden."};
  struct Voice {
    const char* name;
    const TtsController* controller;
    bool buffered;
  } voices[] = {{"full", full_, false}, {"embedded", embedded_, true}};
  for (const Voice& voice : voices) {
    SCOPED_TRACE(voice.name);
    int ordinary = 0;
    for (const char* text : kSentences) {
      ordinary = std::max(ordinary, Peak(SpeakText(*voice.controller, text, voice.buffered, 1024)));
    }
    ASSERT_GT(ordinary, 1024);
    std::vector<std::pair<std::string, Sentence>> requests;
    for (const auto& [word, times] :
         std::vector<std::pair<std::string, int>>{{"ha", 80}, {"the", 80}, {"a-", 300}, {"the", 500}}) {
      Sentence sentence;
      sentence.add_say()->set_text(Repeated(word, times));
      requests.emplace_back("\"" + word + "\" x" + std::to_string(times), sentence);
    }
    Sentence slowed;
    Say* say = slowed.add_say();
    say->set_text(kSentences[0]);
    say->mutable_voicemod()->set_dur_scale(10);
    requests.emplace_back("dur_scale 10", slowed);
    for (const auto& [name, sentence] : requests) {
      SCOPED_TRACE(name);
      const int peak = Peak(Speak(*voice.controller, sentence, voice.buffered, 1024));
      EXPECT_LT(peak, 32767);
      EXPECT_LE(peak, kMargin * ordinary) << "ordinary sentences peak at " << ordinary;
    }
  }
}

// Every bad request ends in a failed setup, a failed read or a finished
// request (never a crash), and the controller then speaks the next one.
TEST_F(EnglishSpeechTest, BadRequestsLeaveTheControllerServing) {
  struct Case {
    const char* name;
    Sentence sentence;
  };
  std::vector<Case> cases;
  auto text_case = [&cases](const char* name, const std::string& text) {
    Case c{name, Sentence()};
    c.sentence.add_say()->set_text(text);
    cases.push_back(c);
  };
  text_case("empty text", "");
  text_case("only punctuation", "?!... ;:,-- ()");
  text_case("invalid UTF-8", "Hello \xff\xfe wor\xc3(ld \xe2\x82");
  text_case("text-form markup that does not parse", "say { bogus_markup: 1 }");
  {
    Case c{"unknown word ids", Sentence()};
    c.sentence.add_say()->set_words("zzqx_not_a_word another_unknown_id");
    cases.push_back(c);
  }
  {
    Case c{"a say item without content", Sentence()};
    c.sentence.add_say();
    cases.push_back(c);
  }
  {
    // Fields this engine does not know, as a newer host might send them.
    Case c{"unknown fields", Sentence()};
    std::string bytes;
    Sentence known;
    known.add_say()->set_text("hello");
    known.SerializeToString(&bytes);
    bytes += std::string("\xf8\x3e\x01", 3);  // field 1000, varint 1
    ASSERT_TRUE(c.sentence.ParseFromString(bytes));
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool buffered : {false, true}) {
      const SpeechResult result = Speak(*full_, c.sentence, buffered, 1024);
      if (result.set_up && !result.failed) {
        for (int16_t s : result.samples) ASSERT_LT(std::abs(s), 32767);
      }
      const SpeechResult next = SpeakText(*full_, "Hello world", buffered, 1024);
      ASSERT_TRUE(next.set_up);
      ExpectClearSpeech(next, 0.5);
    }
  }
}

// A 10,000-word text runs through the whole front end and starts to
// stream with the embedded voice; the request is finalized after a few
// chunks (whole synthesis of its hour of audio is too long for a test) and
// both controllers serve the next request.
TEST_F(EnglishSpeechTest, TenThousandWordsStream) {
  Sentence sentence;
  sentence.add_say()->set_text(EnglishWords(10000));
  const SpeechResult result = Speak(*embedded_, sentence, true, 1024, 3);
  ASSERT_TRUE(result.set_up);
  EXPECT_FALSE(result.failed);
  EXPECT_EQ(3u * 1024, result.samples.size());
  ExpectClearSpeech(SpeakText(*embedded_, "Hello world", true, 1024), 0.5);
  ExpectClearSpeech(SpeakText(*full_, "Hello world", false, 1024), 0.5);
}

// "Hello world" through the specification definitions: one pronunciation
// event whose engine-core utterance has a specification per phone (or per
// pair of phones) named after its phonemes, each with the feature values of
// its feature set, and with the HMM feature set the model names that the
// pipeline-utterance stage gives the same utterance.
TEST(EnglishSpecificationTest, HelloWorldGetsItsSpecifications) {
  const std::string diphone_definition =
      EnglishDefinition("english_specification_pipeline.pbtxt");
  std::string phone_text = file::ReadFile(diphone_definition);
  const std::string diphones = "path: \"english_diphone_features.textproto\"";
  const size_t at = phone_text.find(diphones);
  ASSERT_NE(at, std::string::npos);
  phone_text.replace(at, diphones.size(), "path: \"english_phone_features.textproto\"");
  const file::ScratchDir dir;
  const struct {
    const char* what;
    std::string definition;
    bool diphone;
    bool hmm;
  } kCases[] = {
      {"phones", dir.Write("english_phone_pipeline.pbtxt", phone_text), false, false},
      {"diphones", diphone_definition, true, false},
      {"HMM", EnglishDefinition("english_hmm_specification_pipeline.pbtxt"), true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TtsController controller;
    ASSERT_TRUE(controller.Init(c.definition, EnglishDataDirectory()));
    const SpeechResult result = SpeakText(controller, "Hello world", false, 1024);
    ASSERT_TRUE(result.set_up);
    ASSERT_FALSE(result.failed);
    EXPECT_EQ(std::vector<TtsControllerEventType>{TTS_EVENT_PRONUNCIATIONS_READY}, result.events);
    ASSERT_EQ(result.utterances.size(), 1u);
    const sonel::UtteranceP& utterance = result.utterances[0];
    std::vector<std::string> words;
    for (const sonel::Word& word : utterance.words()) words.push_back(word.id());
    EXPECT_EQ((std::vector<std::string>{"sil", "hello", "world", "sil"}), words);
    const int phonemes = utterance.phonemes_size();
    ASSERT_EQ(utterance.specifications_size(), c.diphone ? phonemes - 1 : phonemes);
    const sonel::Specification& first = utterance.specifications(0);
    for (int s = 0; s < utterance.specifications_size(); ++s) {
      const sonel::Specification& spec = utterance.specifications(s);
      const std::string name = utterance.phonemes(spec.parent()).name();
      EXPECT_EQ(spec.name(),
                c.diphone ? utterance.phonemes(spec.parent() - 1).name() + "-" + name : name);
      EXPECT_EQ(static_cast<int>(spec.parent()), c.diphone ? s + 1 : s);
      // Every specification has a value for each feature of the set.
      EXPECT_GT(spec.f().int_features_size(), 0) << s;
      EXPECT_EQ(spec.f().int_features_size(), first.f().int_features_size()) << s;
      EXPECT_EQ(spec.f().string_features_size(), first.f().string_features_size()) << s;
      EXPECT_EQ(spec.f().bool_features_size(), c.hmm ? 0 : 2) << s;
      EXPECT_EQ(spec.has_model_name(), c.hmm) << s;
    }
    if (!c.hmm) continue;

    // The pipeline-utterance stage's labels for the same phonemes.
    Phonology phonology;
    ASSERT_TRUE(phonology.Setup(file::ReadFile(EnglishDataDirectory() + "/phonology.textproto")));
    HmmFeatures hmm_features;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
        file::ReadFile(EnglishDataDirectory() + "/english_hmm_features.textproto"),
        &hmm_features));
    FeatureSet feature_set;
    ASSERT_TRUE(HmmLabelGenerator::ToFeatureSet(hmm_features, &feature_set));
    sonel::UtteranceP bare = utterance;
    bare.clear_specifications();
    for (sonel::Phoneme& phoneme : *bare.mutable_phonemes()) {
      phoneme.clear_first_daughter();
      phoneme.clear_last_daughter();
    }
    Utterance pipeline;
    ASSERT_TRUE(ConvertFromSonel2Utterance(bare, &pipeline, Specification::NONE));
    AddSpecification step;
    step.set_diphone_mode(true);
    ASSERT_TRUE(step.Setup(phonology, feature_set));
    ASSERT_TRUE(step.Run(&pipeline, Specification::PARAMETRIC_SYNTHESIS, false));
    ASSERT_TRUE(HmmLabelGenerator::Add(hmm_features, Specification::PARAMETRIC_SYNTHESIS,
                                       &pipeline));
    const SpecificationHelper helper(pipeline, Specification::PARAMETRIC_SYNTHESIS);
    ASSERT_EQ(helper.Size(), utterance.specifications_size());
    for (int s = 0; s < helper.Size(); ++s) {
      EXPECT_EQ(utterance.specifications(s).model_name(), helper.Get(s).model_name()) << s;
    }
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
