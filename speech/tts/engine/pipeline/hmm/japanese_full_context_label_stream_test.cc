// The Japanese label stage in the Japanese definition the build copies
// beside the data (build/data/ja-JP/ja_pipeline.pbtxt and its embedded
// twin), over the front end, the accent model and the converted voice m001:
// the labels of the hand-checked sentence, the speech, whole and buffered,
// the same speech from the same labels through m001_labels.pbtxt, every
// label of 50 sentences against the voice's trees and questions, those
// sentences spoken without a clipped sample, short words at the level of
// sentences, and bad requests. Skipped where the build has not made the
// Japanese data.
#include "speech/tts/engine/pipeline/hmm/japanese_full_context_label_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "re2/re2.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree_registry.h"
#include "speech/sonel/engine/hmm/japanese_labels/japanese_label_fields.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"
#include "speech/tts/engine/controller/tts_controller.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/public/tts_markup.pb.h"
#include "strings/split.h"

namespace speech {
namespace tts {
namespace {

const char kSentence[] = "今日は良い天気です。";

std::string DataDir() {
  const char* build = getenv("ENGINE_BINARY_DIR");
  return std::string(build == nullptr ? "build" : build) + "/data/ja-JP";
}

std::string SourceDir() {
  const char* source = getenv("ENGINE_SOURCE_DIR");
  return source == nullptr ? "." : source;
}

bool HaveData() {
  return file::Exists(DataDir() + "/hmm/m001.voice") && file::Exists(DataDir() + "/accent.crf") &&
         file::Exists(DataDir() + "/ja_pipeline.pbtxt");
}

// What one request gave: the events' types, the samples, their rate and the
// labels of the last utterance that had specifications.
struct Spoken {
  bool ok = false;
  std::vector<TtsControllerEventType> events;
  std::vector<int16_t> samples;
  int rate = 0;
  std::vector<std::string> labels;
};

Spoken Speak(const TtsController& controller, const Sentence& sentence, bool buffered) {
  Spoken spoken;
  SessionParams session;
  session.set_buffered_mode(buffered);
  std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)> request(
      controller.SyncSetupBuffered(sentence, session), &TtsController::SyncFinalizeBuffered);
  if (request == nullptr) return spoken;
  while (true) {
    TtsControllerEvent event;
    const ReadStatus status = controller.SyncReadBuffered(request.get(), &event);
    if (status == READ_STATUS_END_OF_STREAM) break;
    if (status == READ_STATUS_ERROR) return spoken;
    spoken.events.push_back(event.event_type());
    if (event.has_utterance() && event.utterance().specifications_size() > 0) {
      spoken.labels.clear();
      for (const auto& spec : event.utterance().specifications()) {
        spoken.labels.push_back(spec.model_name());
      }
    }
    if (event.has_audio()) {
      const std::string& bytes = event.audio().samples();
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        spoken.samples.push_back(static_cast<int16_t>(
            static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
      }
      spoken.rate = event.audio().sample_rate();
    }
  }
  spoken.ok = true;
  return spoken;
}

Sentence Text(const std::string& text) {
  Sentence sentence;
  sentence.add_say()->set_text(text);
  return sentence;
}

// The 50 sentences of the tree walk: the segmenter's first 40 and the ten
// of our own.
std::vector<std::string> FiftySentences() {
  std::vector<std::string> sentences;
  SplitStringUsing(file::ReadFile(SourceDir() + "/japanese_segmenter/testdata/sentences.txt"), "\n",
                   &sentences);
  sentences.resize(40);
  std::vector<std::string> own;
  SplitStringUsing(file::ReadFile(SourceDir() +
                                  "/speech/tts/engine/pipeline/hmm/testdata/japanese_sentences.txt"),
                   "\n", &own);
  sentences.insert(sentences.end(), own.begin(), own.end());
  return sentences;
}

// The largest magnitude of the samples.
int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t sample : samples) peak = std::max(peak, std::abs(static_cast<int>(sample)));
  return peak;
}

double Rms(const std::vector<int16_t>& samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return to > from ? std::sqrt(sum / (to - from)) : 0;
}

class JapaneseSpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveData()) GTEST_SKIP() << "the Japanese data is missing (build the data targets)";
  }
};

TEST_F(JapaneseSpeechTest, SpeaksTheSentenceWithTheHandCheckedLabels) {
  TtsController controller;
  ASSERT_TRUE(controller.Init(DataDir() + "/ja_pipeline.pbtxt", DataDir()));
  const Spoken spoken = Speak(controller, Text(kSentence), false);
  ASSERT_TRUE(spoken.ok);
  std::string labels;
  for (const std::string& label : spoken.labels) labels += label + "\n";
  EXPECT_EQ(labels, file::ReadFile(SourceDir() +
                                   "/speech/sonel/engine/hmm/japanese_labels/testdata/"
                                   "kyou_wa_yoi_tenki_desu.lab"));
  // 48 kHz speech of one to four seconds: quiet at the start (the leading
  // silence), loud in its middle half.
  EXPECT_EQ(spoken.rate, 48000);
  const double seconds = spoken.samples.size() / 48000.0;
  EXPECT_GE(seconds, 1.0);
  EXPECT_LE(seconds, 4.0);
  const size_t n = spoken.samples.size();
  EXPECT_LT(Rms(spoken.samples, 0, 960), 100);
  EXPECT_GT(Rms(spoken.samples, n / 4, 3 * n / 4), 1000);
  int clipped = 0;
  for (int16_t sample : spoken.samples) clipped += sample >= 32767 || sample <= -32767;
  EXPECT_EQ(clipped, 0);
}

// Whole and buffered requests give the same samples (the whole request
// ends with up to two frames of silence more: the synthesis stage's whole
// audio keeps the last frames' zeros, as on the English road); the embedded
// voice, which serves buffered requests, speaks too. The labels given to
// m001_labels.pbtxt as say items give the full voice's samples again.
TEST_F(JapaneseSpeechTest, BufferedAndLabelRequestsGiveTheSameSamples) {
  std::vector<int16_t> full;
  std::vector<std::string> labels;
  {
    TtsController controller;
    ASSERT_TRUE(controller.Init(DataDir() + "/ja_pipeline.pbtxt", DataDir()));
    const Spoken whole = Speak(controller, Text(kSentence), false);
    const Spoken buffered = Speak(controller, Text(kSentence), true);
    ASSERT_TRUE(whole.ok);
    ASSERT_TRUE(buffered.ok);
    EXPECT_EQ(buffered.events.front(), TTS_EVENT_PRONUNCIATIONS_READY);
    EXPECT_GT(buffered.events.size(), 2u);
    EXPECT_EQ(buffered.rate, 48000);
    ASSERT_GE(whole.samples.size(), buffered.samples.size());
    EXPECT_LE(whole.samples.size() - buffered.samples.size(), 480u);
    EXPECT_TRUE(std::equal(buffered.samples.begin(), buffered.samples.end(),
                           whole.samples.begin()));
    EXPECT_TRUE(std::all_of(whole.samples.begin() + buffered.samples.size(), whole.samples.end(),
                            [](int16_t sample) { return sample == 0; }));
    full = whole.samples;
    labels = whole.labels;
  }
  {
    TtsController controller;
    ASSERT_TRUE(controller.Init(DataDir() + "/ja_embedded_pipeline.pbtxt", DataDir()));
    const Spoken buffered = Speak(controller, Text(kSentence), true);
    ASSERT_TRUE(buffered.ok);
    EXPECT_EQ(buffered.rate, 48000);
    EXPECT_GT(buffered.samples.size(), 48000u);
    EXPECT_GT(Rms(buffered.samples, buffered.samples.size() / 4, buffered.samples.size() * 3 / 4),
              1000);
  }
  // The sentence and one with a pause (punctuation, which has no phoneme
  // of its own) from text and from their labels.
  TtsController text;
  ASSERT_TRUE(text.Init(DataDir() + "/ja_pipeline.pbtxt", DataDir()));
  TtsController controller;
  ASSERT_TRUE(controller.Init(DataDir() + "/hmm/m001_labels.pbtxt", DataDir() + "/hmm"));
  for (const char* request : {kSentence, "昨日は雨でしたが、今日は晴れています。"}) {
    SCOPED_TRACE(request);
    const Spoken spoken = Speak(text, Text(request), false);
    ASSERT_TRUE(spoken.ok);
    Sentence sentence;
    for (const std::string& label : spoken.labels) sentence.add_say()->set_text(label);
    const Spoken from_labels = Speak(controller, sentence, false);
    ASSERT_TRUE(from_labels.ok);
    EXPECT_TRUE(from_labels.samples == spoken.samples)
        << from_labels.samples.size() << " samples against " << spoken.samples.size();
  }
  EXPECT_TRUE(full == Speak(text, Text(kSentence), false).samples);
}

// Every label the stage writes for 50 sentences (the segmenter's first 40
// and ten of our own with numbers, counters, pauses, Latin words and a long
// breath group) reaches
// a leaf in every state's tree of every stream, and each field holds a form
// the questions on that field read: a phoneme of the voice's questions, a
// part-of-speech code they name, a value a pattern on the field names or
// another number, or "xx" where a unit is missing. No phoneme's duration
// comes from a leaf of the pauses.
class TreeWalkTest : public JapaneseSpeechTest {
 protected:
  // The labels of one sentence, read from the label stage of the Japanese
  // definition.
  std::vector<std::string> LabelsOf(const std::string& text) {
    if (pipeline_ == nullptr) {
      mirel::PipelineDef def;
      EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(
          file::ReadFile(DataDir() + "/ja_pipeline.pbtxt"), &def));
      mirel::ResourceManager* global = nullptr;
      EXPECT_TRUE(mirel::PipelineBuilder::LoadResources(def, {DataDir()}, &global).ok());
      global_.reset(global);
      def_ = def;
    }
    pipeline_ = std::make_unique<mirel::Pipeline>();
    EXPECT_TRUE(mirel::PipelineBuilder::BuildPipeline(pipeline_.get(), def_, mirel::Params(),
                                                      global_.get(),
                                                      std::make_shared<mirel::Logger>())
                    .ok());
    EXPECT_TRUE(pipeline_
                    ->ConnectInput(std::make_shared<SingleMessageInputStream<Sentence>>(Text(text)),
                                   "input")
                    .ok());
    std::shared_ptr<mirel::InputStream> stage;
    EXPECT_TRUE(pipeline_->GetInputStream("labels", &stage).ok());
    std::shared_ptr<const mirel::Object> out;
    std::vector<std::string> labels;
    if (!stage->Read(&out).ok()) return labels;
    const auto* utt = dynamic_cast<const mirel::MessageObject<sonel::UtteranceP>*>(out.get());
    if (utt == nullptr) return labels;
    for (const auto& spec : utt->message().specifications()) labels.push_back(spec.model_name());
    return labels;
  }

  mirel::PipelineDef def_;
  std::unique_ptr<mirel::ResourceManager> global_;
  std::unique_ptr<mirel::Pipeline> pipeline_;
};

// Fields by the text around their value in the layout: the delimiter
// before and after it, as the questions' patterns hold them.
struct FieldContext {
  std::string name, before, after;
};

std::vector<FieldContext> FieldContexts() {
  const std::vector<std::string> names = sonel::hmm::JapaneseLabelFieldNames();
  // The delimiters in layout order: one before every field and one after
  // the last.
  const std::vector<std::string> delimiters = {
      "",    "^",   "-",   "+",   "=",   "/A:", "+",   "+",   "/B:", "-",   "_",
      "/C:", "_",   "+",   "/D:", "+",   "_",   "/E:", "_",   "!",   "_",   "-",
      "/F:", "_",   "#",   "_",   "@",   "_",   "|",   "_",   "/G:", "_",   "%",
      "_",   "-",   "/H:", "_",   "/I:", "-",   "@",   "+",   "&",   "-",   "|",
      "+",   "/J:", "_",   "/K:", "+",   "-",   ""};
  std::vector<FieldContext> contexts;
  for (size_t i = 0; i < names.size(); ++i) {
    contexts.push_back({names[i], delimiters[i], delimiters[i + 1]});
  }
  return contexts;
}

// True when `value` matches the wildcard `pattern` ('?' one character).
bool Matches(const std::string& pattern, const std::string& value) {
  if (pattern.size() != value.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != value[i]) return false;
  }
  return true;
}

TEST_F(TreeWalkTest, EveryLabelReachesALeafInAFormTheQuestionsKnow) {
  sonel::hmm::StandardHmmVoice voice;
  SimpleFileResource file;
  ASSERT_TRUE(file.Get(DataDir() + "/hmm/m001.voice", FileResource::READ,
                       FileResource::DEFAULT_HINT));
  ASSERT_EQ(sonel::VoiceInfo().Load(&file), sonel::voiceinfo::HMM);
  ASSERT_TRUE(voice.Load(&file, nullptr));
  const sonel::hmm::ModelType kStreams[] = {sonel::hmm::kModelDur, sonel::hmm::kModelMcp,
                                            sonel::hmm::kModelLf0};
  // The values each field's patterns name: a pattern "*<before>V<after>*"
  // (or anchored at the label's start or end) names V for the field.
  const std::vector<FieldContext> contexts = FieldContexts();
  std::map<std::string, std::set<std::string>> values;
  for (sonel::hmm::ModelType type : kStreams) {
    const auto* set = voice.trees().Find(type);
    ASSERT_NE(set, nullptr);
    for (const auto* question : set->questions().questions_list()) {
      for (std::string pattern : question->patterns()) {
        const bool anchored_start = pattern.front() != '*';
        const bool anchored_end = pattern.back() != '*';
        if (!anchored_start) pattern.erase(0, 1);
        if (!anchored_end) pattern.pop_back();
        int found = 0;
        for (const FieldContext& field : contexts) {
          if (anchored_start != field.before.empty()) continue;
          if (anchored_end != field.after.empty()) continue;
          if (pattern.size() <= field.before.size() + field.after.size()) continue;
          if (pattern.compare(0, field.before.size(), field.before) != 0) continue;
          if (pattern.compare(pattern.size() - field.after.size(), field.after.size(),
                              field.after) != 0) {
            continue;
          }
          const std::string value = pattern.substr(
              field.before.size(), pattern.size() - field.before.size() - field.after.size());
          // A value holds no delimiter (a negative number its sign).
          if (value.find_first_of("^-+=/:!#@|%&_", value[0] == '-' ? 1 : 0) !=
              std::string::npos) {
            continue;
          }
          // The phoneme fields share the voice's phoneme set, the words'
          // part-of-speech fields its codes.
          const bool phoneme = field.name[0] == 'p';
          const bool pos = field.name == "b1" || field.name == "c1" || field.name == "d1";
          values[phoneme ? "p" : pos ? "pos" : field.name].insert(value);
        ++found;
        }
        EXPECT_GT(found, 0) << "a pattern of no field: " << question->name() << " " << pattern;
      }
    }
  }
  const std::vector<std::string> sentences = FiftySentences();
  ASSERT_EQ(sentences.size(), 50u);
  const sonel::hmm::RegularDecisionTreeRegistry registry;
  int labels_checked = 0;
  // The duration leaves of pauses and of phonemes: the voice clusters a
  // phoneme it has not met in such a context (the eighth phrase of a
  // breath group) with its pauses, half a second long.
  const auto* durations = voice.trees().Find(sonel::hmm::kModelDur);
  std::map<unsigned int, std::string> pause_leaves, phoneme_leaves;
  for (const std::string& sentence : sentences) {
    SCOPED_TRACE(sentence);
    const std::vector<std::string> labels = LabelsOf(sentence);
    ASSERT_GT(labels.size(), 2u);
    for (const std::string& label : labels) {
      for (sonel::hmm::ModelType type : kStreams) {
        const auto* set = voice.trees().Find(type);
        for (size_t state = 0; state < set->trees().size(); ++state) {
          unsigned int pdf = 0;
          EXPECT_TRUE(set->FindPdfId(registry, label, static_cast<unsigned short>(state), pdf,
                                     nullptr))
              << label;
        }
      }
      std::map<std::string, std::string> fields;
      ASSERT_TRUE(sonel::hmm::SplitJapaneseLabel(label, &fields)) << label;
      const bool pause = fields["p3"] == "sil" || fields["p3"] == "pau";
      unsigned int leaf = 0;
      ASSERT_TRUE(durations->FindPdfId(registry, label, 0, leaf, nullptr));
      (pause ? pause_leaves : phoneme_leaves).emplace(leaf, label);
      for (const auto& [field, value] : fields) {
        const bool phoneme = field[0] == 'p';
        const bool pos = field == "b1" || field == "c1" || field == "d1";
        const std::string name = phoneme ? "p" : pos ? "pos" : field;
        if (values.count(name) == 0) continue;  // no question reads it
        const std::set<std::string>& known = values[name];
        bool ok = false;
        for (const std::string& pattern : known) ok = ok || Matches(pattern, value);
        // A count, position, type or conjugation code the questions do not
        // single out: they answer it "no", a form they read.
        if (!ok && !phoneme && !pos) ok = RE2::FullMatch(value, "-?[0-9]+");
        // A missing unit: a neighbour (segment, word, phrase or breath
        // group) beyond the utterance, or the pause's own.
        if (!ok && value == "xx") {
          ok = pause || std::string("pbdeghj").find(field[0]) != std::string::npos;
        }
        EXPECT_TRUE(ok) << field << " = " << value << " in " << label;
      }
      ++labels_checked;
    }
  }
  EXPECT_GT(labels_checked, 1000);
  for (const auto& [leaf, label] : phoneme_leaves) {
    EXPECT_EQ(pause_leaves.count(leaf), 0u) << "a phoneme timed like a pause: " << label;
  }
}

// No sentence clips: every sample of the 50 sentences, and of words whose
// nasal before a voiced stop (ん g in りんご) once drove the MLSA filter
// past its stable range, stays below full scale, with the full voice and
// (buffered, the short words) with the embedded one. The output stage
// saturates at 32767, so a clipped sample shows as a peak of 32767 or more.
TEST_F(JapaneseSpeechTest, NoSentenceClips) {
  const char* const kNasalStops[] = {"りんご", "りんごを三個ください。", "です。りんご"};
  std::vector<std::string> sentences = FiftySentences();
  ASSERT_EQ(sentences.size(), 50u);
  sentences.insert(sentences.end(), std::begin(kNasalStops), std::end(kNasalStops));
  TtsController controller;
  ASSERT_TRUE(controller.Init(DataDir() + "/ja_pipeline.pbtxt", DataDir()));
  int loudest = 0;
  for (const std::string& sentence : sentences) {
    SCOPED_TRACE(sentence);
    const Spoken spoken = Speak(controller, Text(sentence), false);
    ASSERT_TRUE(spoken.ok);
    ASSERT_GT(spoken.samples.size(), 4800u);
    const int peak = Peak(spoken.samples);
    EXPECT_LT(peak, 32767);
    loudest = std::max(loudest, peak);
  }
  // Speech, not silence: the loudest sentence reaches a third of full scale.
  EXPECT_GT(loudest, 10000);
  TtsController embedded;
  ASSERT_TRUE(embedded.Init(DataDir() + "/ja_embedded_pipeline.pbtxt", DataDir()));
  for (const char* word : kNasalStops) {
    SCOPED_TRACE(word);
    const Spoken spoken = Speak(embedded, Text(word), true);
    ASSERT_TRUE(spoken.ok);
    ASSERT_GT(spoken.samples.size(), 4800u);
    EXPECT_LT(Peak(spoken.samples), 32767);
  }
}

// Short words whose silences outlast their speech stay at the level of
// ordinary sentences on both voices: below full scale and within twice
// (6 dB) the peak of the loudest of eight sentences. The silences once
// counted in the global variance of such a word, which then took its
// spectra far from them ("本" reached full scale in 193 samples), and a
// single mora, asked the variance of a sentence, clipped on the embedded
// voice ("う"; "い" in 979 samples once the silences were left out).
TEST_F(JapaneseSpeechTest, ShortWordsStayAtTheLevelOfSentences) {
  const char* const kShortWords[] = {"本", "パン", "猫", "い", "う", "え", "アイウエオ ガギグ パピ"};
  std::vector<std::string> sentences = FiftySentences();
  sentences.resize(8);
  for (const bool embedded : {false, true}) {
    SCOPED_TRACE(embedded ? "embedded voice" : "full voice");
    TtsController controller;
    ASSERT_TRUE(controller.Init(
        DataDir() + (embedded ? "/ja_embedded_pipeline.pbtxt" : "/ja_pipeline.pbtxt"), DataDir()));
    int loudest = 0;
    for (const std::string& sentence : sentences) {
      const Spoken spoken = Speak(controller, Text(sentence), embedded);
      ASSERT_TRUE(spoken.ok) << sentence;
      loudest = std::max(loudest, Peak(spoken.samples));
    }
    ASSERT_GT(loudest, 5000);
    for (const char* word : kShortWords) {
      SCOPED_TRACE(word);
      const Spoken spoken = Speak(controller, Text(word), embedded);
      ASSERT_TRUE(spoken.ok);
      const int peak = Peak(spoken.samples);
      EXPECT_LT(peak, 32767);
      EXPECT_LE(peak, 2 * loudest) << "the loudest sentence: " << loudest;
    }
  }
}

// Bad requests fail through the controller's error path or speak nothing
// bad; a text of no spoken word (empty too) speaks the voice's silence (it
// failed before); the next request is served.
// A say's pause lasts as long as it asks (a second more is a second more
// audio, in whole frames), and text split into says sounds as it does in
// one, its pause at the comma as the voice's model gives it.
TEST_F(JapaneseSpeechTest, ASaysPauseLastsAsItAsks) {
  TtsController controller;
  ASSERT_TRUE(controller.Init(DataDir() + "/ja_pipeline.pbtxt", DataDir()));
  auto paused = [&](float pause) {
    Sentence sentence;
    sentence.add_say()->set_text("今日は");
    sentence.add_say()->set_pause(pause);
    sentence.add_say()->set_text("良い天気です。");
    return Speak(controller, sentence, false);
  };
  const Spoken half = paused(0.5f), longer = paused(1.5f);
  ASSERT_TRUE(half.ok && longer.ok);
  EXPECT_EQ(longer.samples.size(), half.samples.size() + static_cast<size_t>(half.rate));
  Sentence split;
  split.add_say()->set_text("今日は、");
  split.add_say()->set_text("良い天気です。");
  const Spoken apart = Speak(controller, split, false);
  const Spoken whole = Speak(controller, Text("今日は、良い天気です。"), false);
  ASSERT_TRUE(apart.ok && whole.ok);
  EXPECT_EQ(apart.samples, whole.samples);
}

TEST_F(JapaneseSpeechTest, BadRequestsFailAndTheNextIsServed) {
  TtsController controller;
  ASSERT_TRUE(controller.Init(DataDir() + "/ja_pipeline.pbtxt", DataDir()));
  std::string long_text;  // 10,000 characters, 10,000 moras
  for (int i = 0; i < 1000; ++i) long_text += "今日は良い天気です。";
  const struct {
    const char* what;
    std::string text;
    bool speaks;
    int peak;  // the loudest sample allowed
  } kCases[] = {
      {"empty", "", true, 1024},
      {"punctuation only", "。、！？", true, 1024},
      {"a symbol only", "\xf0\x9f\x98\x80", true, 1024},
      {"Latin only", "abc", true, 32766},
      {"invalid UTF-8", "\xff\xfe\x80", false, 0},
      {"truncated UTF-8", "今日\xe3\x81", false, 0},
      {"10,000 characters", long_text, false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    for (bool buffered : {false, true}) {
      const Spoken spoken = Speak(controller, Text(c.text), buffered);
      EXPECT_EQ(spoken.ok, c.speaks) << buffered;
      if (c.speaks) {
        EXPECT_GT(spoken.samples.size(), 4800u);
        EXPECT_LE(Peak(spoken.samples), c.peak);
      }
    }
    const Spoken next = Speak(controller, Text(kSentence), false);
    ASSERT_TRUE(next.ok);
    EXPECT_GT(next.samples.size(), 48000u);
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
