// The script router: scripts and romanization against their tables, the
// cutting of requests into runs, and mixed texts through the C API.
#include "api/script_router.h"

#include <cmath>
#include <string>
#include <vector>

#include "api/ttsengine/ttsengine.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

// Some cases sit where a whole block would give the wrong answer: × (U+00D7) lies among the
// accented Latin-1 letters yet is common, and the ideographic space U+3000 is common while 。 two
// code points later is Japanese.
TEST(ScriptRouterTest, ScriptsOfCodePoints) {
  const struct {
    char32_t c;
    Script script;
  } kCases[] = {
      {U'a', Script::kLatin},     {U'Z', Script::kLatin},      {U'é', Script::kLatin},
      {U'ß', Script::kLatin},     {U'ł', Script::kLatin},      {U'×', Script::kCommon},
      {U'7', Script::kCommon},    {U'?', Script::kCommon},     {U' ', Script::kCommon},
      {U'Ω', Script::kGreek},     {U'ά', Script::kGreek},      {U'Ж', Script::kCyrillic},
      {U'ё', Script::kCyrillic},  {U'あ', Script::kJapanese},  {U'ア', Script::kJapanese},
      {U'ー', Script::kJapanese}, {U'京', Script::kJapanese},  {U'。', Script::kJapanese},
      {U'Ａ', Script::kJapanese}, {U'ｱ', Script::kJapanese},   {U'\u3000', Script::kCommon},
      {U'€', Script::kCommon},
  };
  for (const auto& c : kCases) {
    // The cast shows the code point as a decimal number on failure; C++20 deletes the stream
    // operator for char32_t on ordinary streams.
    EXPECT_EQ(ScriptOf(c.c), c.script) << static_cast<uint32_t>(c.c);
  }
}

TEST(ScriptRouterTest, LanguagesReadScripts) {
  EXPECT_TRUE(LanguageReads("en-US", Script::kLatin));
  EXPECT_FALSE(LanguageReads("en-US", Script::kJapanese));
  EXPECT_TRUE(LanguageReads("ja-JP", Script::kJapanese));
  EXPECT_TRUE(LanguageReads("ja-JP", Script::kLatin));
  // "jam" starts with the letters of "ja" but is another language, so the whole primary subtag has
  // to match, not its first two letters.
  EXPECT_FALSE(LanguageReads("jam", Script::kJapanese));
  EXPECT_FALSE(LanguageReads("ja-JP", Script::kCyrillic));
}

// Many results depend on neighbouring letters, so a plain letter-for-letter table would fail. Е is
// "Ye" at the start of Ельцин and after the dropped ъ of объект; υ is "f" before χ in ευχαριστώ
// but "v" before ρ in αύριο; Ж is "Zh" before a small letter and "ZH" in ЖУК.
TEST(ScriptRouterTest, RomanizesCyrillicAndGreek) {
  const struct {
    const char* in;
    const char* out;
  } kCases[] = {
      // BGN/PCGN for Russian.
      {"Москва", "Moskva"},       {"Жуков", "Zhukov"},      {"щи", "shchi"},
      {"Ельцин", "Yeltsin"},      {"объект", "obyekt"},     {"моё", "moye"},
      {"Хабаровск", "Khabarovsk"}, {"ЖУК", "ZHUK"},         {"Юрий", "Yuriy"},
      {"Їжак", "Yizhak"},
      // ELOT 743 for Greek.
      {"Αθήνα", "Athina"},        {"ευχαριστώ", "efcharisto"}, {"αύριο", "avrio"},
      {"Άγγελος", "Angelos"},     {"μπαρ", "mpar"},          {"Ωμέγα", "Omega"},
      {"ουρανός", "ouranos"},     {"Ψ", "Ps"},               {"ΑΘΗΝΑ", "ATHINA"},
      {"Ελλάδα", "Ellada"},
      // Everything else as it is.
      {"hello, 東京 7 é", "hello, 東京 7 é"}, {"", ""},
      {"in Москва now", "in Moskva now"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Romanize(c.in), c.out) << c.in;
}

// Makes one text say per string and sets neither volumes nor marks, so tests that pass the result
// on directly also cover a request without them.
SsmlRequest Request(const std::vector<std::string>& texts) {
  SsmlRequest request;
  for (const std::string& text : texts) request.sentence.add_say()->set_text(text);
  return request;
}

const std::vector<std::string> kInstalled = {"en-US", "ja-JP"};

// Common characters stay with the run already open: the ", " after です is spoken in Japanese, and
// the cut falls at the "i" of "in". Москва opens no fourth run because it is already Latin when
// the cuts are made.
TEST(ScriptRouterTest, JapaneseInsideEnglishGoesToTheJapaneseVoice) {
  const std::vector<RequestRun> runs =
      SplitByScript(Request({"He said 今日は良い天気です, in Москва."}), "en-US", kInstalled);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].language, "");
  EXPECT_EQ(runs[0].request.sentence.say(0).text(), "He said ");
  EXPECT_EQ(runs[1].language, "ja-JP");
  EXPECT_EQ(runs[1].request.sentence.say(0).text(), "今日は良い天気です, ");
  EXPECT_EQ(runs[2].language, "");
  EXPECT_EQ(runs[2].request.sentence.say(0).text(), "in Moskva.");
}

// An empty language means the engine's own voice, even where another installed voice could read
// the text too. "12, 13!" has no letters to choose a voice by, so it stays as well.
TEST(ScriptRouterTest, AVoiceThatReadsItAllKeepsOneRun) {
  const struct {
    const char* voice;
    const char* text;
    const char* spoken;
  } kCases[] = {
      {"ja-JP", "今日は Tokyo で会議です。", "今日は Tokyo で会議です。"},
      {"ja-JP", "Москваへ行く", "Moskvaへ行く"},
      {"en-US", "From Αθήνα to Москва.", "From Athina to Moskva."},
      {"en-US", "12, 13!", "12, 13!"},
  };
  for (const auto& c : kCases) {
    const std::vector<RequestRun> runs = SplitByScript(Request({c.text}), c.voice, kInstalled);
    ASSERT_EQ(runs.size(), 1u) << c.text;
    EXPECT_EQ(runs[0].language, "") << c.text;
    EXPECT_EQ(runs[0].request.sentence.say(0).text(), c.spoken);
  }
  // Without a Japanese voice installed, the voice keeps the Japanese text.
  const std::vector<RequestRun> alone = SplitByScript(Request({"a 東京"}), "en-US", {"en-US"});
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].language, "");
}

TEST(ScriptRouterTest, MarksVolumesAndPausesFollowTheirSays) {
  SsmlRequest request = Request({"Hello 東京 now", ""});
  request.sentence.mutable_say(0)->set_pause(0.25f);
  // Leaves the second say as a pause without text. With no script of its own, it joins the run
  // that is open, here the one of "now".
  request.sentence.mutable_say(1)->clear_text();
  request.sentence.mutable_say(1)->set_pause(0.5f);
  request.volume = {0.5f, 1.0f};
  // A mark's number is the say it stands before; 2, the count of says, places "end" after the last
  // one.
  request.marks = {{"start", 0}, {"before-pause", 1}, {"end", 2}};
  const std::vector<RequestRun> runs = SplitByScript(request, "en-US", kInstalled);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].language, "ja-JP");
  // "Hello " | "東京 " | "now" + the pause say.
  ASSERT_EQ(runs[2].request.sentence.say_size(), 2);
  EXPECT_FALSE(runs[0].request.sentence.say(0).has_pause());
  EXPECT_FALSE(runs[1].request.sentence.say(0).has_pause());
  EXPECT_EQ(runs[2].request.sentence.say(0).pause(), 0.25f);
  EXPECT_EQ(runs[2].request.sentence.say(1).pause(), 0.5f);
  // Volumes run parallel to says, so each part of the cut say needs its own copy of the 0.5.
  EXPECT_EQ(runs[1].request.volume, std::vector<float>({0.5f}));
  EXPECT_EQ(runs[2].request.volume, std::vector<float>({0.5f, 1.0f}));
  ASSERT_EQ(runs[0].request.marks.size(), 1u);
  EXPECT_EQ(runs[0].request.marks[0].name, "start");
  EXPECT_EQ(runs[0].request.marks[0].say, 0);
  EXPECT_TRUE(runs[1].request.marks.empty());
  ASSERT_EQ(runs[2].request.marks.size(), 2u);
  // The numbers equal the request's only because this run also holds two says: "now" is 0 and the
  // pause is 1, so "end" is again one past the last.
  EXPECT_EQ(runs[2].request.marks[0].say, 1);
  EXPECT_EQ(runs[2].request.marks[1].name, "end");
  EXPECT_EQ(runs[2].request.marks[1].say, 2);
}

// --- through the C API ---

int Take(const int16_t* samples, size_t count, void* user) {
  auto* all = static_cast<std::vector<int16_t>*>(user);
  all->insert(all->end(), samples, samples + count);
  return 0;
}

// Seconds of speech: 10 ms frames whose RMS is above -40 dBFS.
double SpeechSeconds(const std::vector<int16_t>& samples, int rate) {
  // At 16,000 Hz a frame is 160 samples, and a shorter tail is not counted. The rate must be at
  // least 100, or the frame would be empty and the loop would not advance.
  const size_t frame = rate / 100;
  int frames = 0;
  for (size_t k = 0; k + frame <= samples.size(); k += frame) {
    double sum = 0;
    for (size_t j = k; j < k + frame; ++j) sum += double(samples[j]) * samples[j];
    // The comparison adds 1 or 0; -40 dBFS is a hundredth of full scale, an RMS of 327.68.
    frames += std::sqrt(sum / frame) > 32768 * 0.01;
  }
  return frames * 0.01;
}

double Spoken(const char* voice, const char* text, int flags = TTSENGINE_TEXT) {
  char error[512];
  ttsengine* engine = ttsengine_open(voice, nullptr, error, sizeof error);
  EXPECT_NE(engine, nullptr) << error;
  // ASSERT macros need a function returning void, so a failed open is reported by EXPECT and
  // leaves here, before the null engine is used.
  if (engine == nullptr) return 0;
  std::vector<int16_t> audio;
  EXPECT_EQ(ttsengine_speak(engine, text, flags, Take, &audio), 0)
      << text << ": " << ttsengine_last_error(engine);
  const double seconds = SpeechSeconds(audio, ttsengine_sample_rate(engine));
  ttsengine_close(engine);
  return seconds;
}

TEST(ScriptRouterTest, EveryPartOfAMixedMessageIsSpoken) {
  // Each part alone, in the voice that reads it; then the whole, which
  // falls short of their sum by more than a fifth when a part is silent.
  const double english = Spoken("en-US", "Tomorrow she flies home.");
  const double japanese = Spoken("ja-JP", "今日は良い天気です。");
  const double russian = Spoken("en-US", "Moskva i Peterburg.");
  // These floors keep the later comparison meaningful: a part silent on its own would lower the
  // sum and let a whole that lacks it pass.
  ASSERT_GT(english, 0.3);
  ASSERT_GT(japanese, 0.3);
  ASSERT_GT(russian, 0.6);
  const struct {
    const char* voice;
    const char* text;
    int flags;
  } kCases[] = {
      {"en-US", "Tomorrow she flies home. 今日は良い天気です。 Москва и Петербург.", TTSENGINE_TEXT},
      {"en-US-slt-hmm-16k", "Tomorrow she flies home. 今日は良い天気です。 Москва и Петербург.", TTSENGINE_TEXT},
      {"en-US",
       "<speak>Tomorrow she flies home. <s>今日は良い天気です。</s><mark name=\"m\"/>"
       "<s>Москва и Петербург.</s></speak>",
       TTSENGINE_SSML},
  };
  for (const auto& c : kCases) {
    const double whole = Spoken(c.voice, c.text, c.flags);
    // With parts of 1.5, 1.5 and 1.2 s the whole must exceed 3.36 s, while losing even the
    // shortest leaves 3.0 s. Pauses do not count, since SpeechSeconds skips quiet frames.
    EXPECT_GT(whole, 0.8 * (english + japanese + russian))
        << c.voice << ": " << c.text << " (alone: " << english << " + " << japanese << " + "
        << russian << " s)";
  }
  // The Japanese voice reads the Russian word romanized.
  EXPECT_GT(Spoken("ja-JP", "Москва"), 0.2);
}

struct Marks {
  std::vector<std::string> names;
  std::vector<uint64_t> samples;
  // Static, so that it fits the C callback type; the Marks object arrives through user. Both
  // vectors grow together, so one index gives a mark's name and its position.
  static void Take(const char* name, uint64_t sample, void* user) {
    static_cast<Marks*>(user)->names.push_back(name);
    static_cast<Marks*>(user)->samples.push_back(sample);
  }
};

TEST(ScriptRouterTest, MarksAndCancelAcrossVoices) {
  char error[512];
  ttsengine* engine = ttsengine_open("en-US", nullptr, error, sizeof error);
  ASSERT_NE(engine, nullptr) << error;
  Marks marks;
  ttsengine_set_mark_callback(engine, &Marks::Take, &marks);
  std::vector<int16_t> audio;
  ASSERT_EQ(ttsengine_speak(engine,
                            "<speak>Hello <mark name=\"a\"/>東京へ<mark name=\"b\"/>行きます "
                            "<mark name=\"c\"/>again.</speak>",
                            TTSENGINE_SSML, Take, &audio),
            0)
      << ttsengine_last_error(engine);
  ASSERT_THAT(marks.names, ::testing::ElementsAre("a", "b", "c"));
  // Positions count from the start of the whole request. Counted within each run, "a" and "c",
  // which stand where a new voice takes over, would both fall near 0 and break the rising order.
  EXPECT_LT(marks.samples[0], marks.samples[1]);
  EXPECT_LT(marks.samples[1], marks.samples[2]);
  EXPECT_LT(marks.samples[2], audio.size());
  // A stop while the Japanese voice speaks stops both.
  struct Stop {
    ttsengine* engine;
    std::vector<int16_t> audio;
    size_t at;
  } stop{engine, {}, static_cast<size_t>(ttsengine_sample_rate(engine)) / 2};
  // A cancelled request returns 1, where a finished one returns 0. The cancel goes to the English
  // engine, the only one the caller holds, and has to reach the Japanese voice speaking for it.
  ASSERT_EQ(ttsengine_speak(engine, "Hi. 今日は良い天気です。明日も晴れるでしょう。 Then more English.",
                            TTSENGINE_TEXT,
                            [](const int16_t* samples, size_t count, void* user) {
                              auto* s = static_cast<Stop*>(user);
                              s->audio.insert(s->audio.end(), samples, samples + count);
                              // Called from inside the running speak. The callback still returns
                              // 0, so the stop comes from the cancel alone.
                              if (s->audio.size() > s->at) ttsengine_cancel(s->engine);
                              return 0;
                            },
                            &stop),
            1);
  // Allows a fifth of a second past the threshold, which covers the chunk that crossed it: at
  // 16,000 Hz, fewer than 8,000 + 3,200 samples.
  EXPECT_LT(stop.audio.size(), stop.at + static_cast<size_t>(ttsengine_sample_rate(engine)) / 5);
  ttsengine_close(engine);
}

}  // namespace
}  // namespace tts
}  // namespace speech
