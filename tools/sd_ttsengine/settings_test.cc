/*
 * Checks how single name=value lines change a Settings, how ChooseVoice picks one of a list of
 * voices from such settings, and how whole-number controls turn into factors. ApplySetting feeds
 * both the parser tests and the voice test, so a ChooseVoice case rests on the parser as well. The
 * cases stand in tables, and a failure prints the line or the description of the case it belongs
 * to. The factor test calls its functions directly and needs no Settings.
 */
#include "tools/sd_ttsengine/settings.h"

#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace sd_ttsengine {
namespace {

TEST(ApplySettingTest, Cases) {
  struct Case {
    const char* line;
    bool accepted;
  };
  // Refused are numbers that are empty, fractional, not numeric or out of range, a voice type or
  // mode that is not known, and a line without an equals sign. A parameter whose name is not known
  // is accepted, as some_future_parameter=1 shows, and so is NULL as a voice type.
  const Case cases[] = {
      {"rate=20", true},           {"rate=-100", true},        {"rate=101", false},
      {"rate=", false},            {"rate=1.5", false},        {"pitch=abc", false},
      {"volume=100", true},        {"pitch_range=-50", true},  {"voice=female2", true},
      {"voice=robot", false},      {"voice=NULL", true},       {"punctuation_mode=all", true},
      {"punctuation_mode=loud", false}, {"spelling_mode=on", true}, {"cap_let_recogn=spell", true},
      {"language=en-US", true},    {"synthesis_voice=x", true}, {"some_future_parameter=1", true},
      {"no equals sign", false},
  };
  for (const Case& c : cases) {
    // A fresh Settings for each line, so that no case depends on what an earlier one stored.
    Settings settings;
    EXPECT_EQ(ApplySetting(c.line, &settings), c.accepted) << c.line;
  }
}

TEST(ApplySettingTest, ValuesLandInTheirFieldsAndBadOnesChangeNothing) {
  Settings s;
  for (const char* line : {"rate=20", "pitch=-10", "pitch_range=50", "volume=-30", "voice=male2",
                           "language=ja", "synthesis_voice=v", "punctuation_mode=most",
                           "spelling_mode=on", "cap_let_recogn=icon"}) {
    // ASSERT and not EXPECT: the checks below read what these lines stored and would mean little
    // after a refused one.
    ASSERT_TRUE(ApplySetting(line, &s)) << line;
  }
  EXPECT_EQ(s.rate, 20);
  EXPECT_EQ(s.pitch, -10);
  EXPECT_EQ(s.pitch_range, 50);
  EXPECT_EQ(s.volume, -30);
  EXPECT_EQ(s.voice_type, "male2");
  EXPECT_EQ(s.language, "ja");
  EXPECT_EQ(s.synthesis_voice, "v");
  EXPECT_EQ(s.punctuation_mode, "most");
  EXPECT_EQ(s.spelling_mode, "on");
  EXPECT_EQ(s.cap_let_recogn, "icon");
  // The rate still holds 20 from the loop above, so a refused line that wrote to the field would
  // show here.
  EXPECT_FALSE(ApplySetting("rate=500", &s));
  EXPECT_EQ(s.rate, 20);
  // NULL: not set, the default.
  for (const char* line : {"language=NULL", "synthesis_voice=NULL", "voice=NULL",
                           "punctuation_mode=NULL", "spelling_mode=NULL", "cap_let_recogn=NULL"})
    ASSERT_TRUE(ApplySetting(line, &s)) << line;
  // The three modes are compared with a fresh Settings and not with literals, so their defaults
  // can change without an edit here. The language and the two voice fields must become empty.
  const Settings defaults;
  EXPECT_EQ(s.language, "");
  EXPECT_EQ(s.synthesis_voice, "");
  EXPECT_EQ(s.voice_type, "");
  EXPECT_EQ(s.punctuation_mode, defaults.punctuation_mode);
  EXPECT_EQ(s.spelling_mode, defaults.spelling_mode);
  EXPECT_EQ(s.cap_let_recogn, defaults.cap_let_recogn);
  // An empty value is refused where NULL is accepted, so the two are not the same request.
  EXPECT_FALSE(ApplySetting("voice=", &s));
}

TEST(ChooseVoiceTest, Cases) {
  // The last member is true for one voice of each language, the one the cases below expect as that
  // language's default. The order counts too: female2 is en-US-b because it is the second female
  // en-US entry.
  const std::vector<Voice> voices = {
      {"en-US-a", "en-US", "female", "hmm", true}, {"en-US-b", "en-US", "female", "hmm", false},
      {"en-US-c", "en-US", "male", "unit", false}, {"en-GB-d", "en-GB", "male", "hmm", true},
      {"ja-JP-e", "ja-JP", "male", "hmm", true},
  };
  struct Case {
    const char* what;
    Settings settings;
    const char* fallback;
    const char* voice;  // nullptr: none (the default voice speaks)
  };
  // Builds the settings of a case from lines. The result of ApplySetting is dropped, so a line
  // misspelt in a new case shows only through the voice chosen.
  auto with = [](std::vector<const char*> lines) {
    Settings s;
    for (const char* line : lines) ApplySetting(line, &s);
    return s;
  };
  // With two female en-US voices, female3 counts round to the first: (3 - 1) % 2 = 0, which is
  // en-US-a. A language that matches nothing gives way to the fallback, and an empty fallback with
  // no settings gives no voice at all.
  const Case cases[] = {
      {"nothing set: the fallback language's default", with({}), "en-US", "en-US-a"},
      {"nothing set and no fallback", with({}), "", nullptr},
      {"a voice name in any case", with({"synthesis_voice=EN-US-C", "language=ja"}), "en-US",
       "en-US-c"},
      {"an unknown voice name: the language", with({"synthesis_voice=x", "language=ja"}), "en-US",
       "ja-JP-e"},
      {"the whole tag", with({"language=en-GB"}), "en-US", "en-GB-d"},
      {"an underscore reads as a dash", with({"language=en_GB"}), "en-US", "en-GB-d"},
      {"the primary language", with({"language=ja"}), "en-US", "ja-JP-e"},
      {"an unknown language: the fallback", with({"language=xx-YY"}), "en-US", "en-US-a"},
      {"c is no language", with({"language=c"}), "ja-JP", "ja-JP-e"},
      {"female2: the second female voice", with({"language=en-US", "voice=female2"}), "",
       "en-US-b"},
      {"female3 wraps around", with({"language=en-US", "voice=female3"}), "", "en-US-a"},
      {"child_male as male", with({"language=en-US", "voice=child_male"}), "", "en-US-c"},
      {"no voice of the gender: the default", with({"language=ja", "voice=female1"}), "",
       "ja-JP-e"},
  };
  for (const Case& c : cases) {
    const Voice* voice = ChooseVoice(voices, c.settings, c.fallback);
    if (c.voice == nullptr) {
      EXPECT_EQ(voice, nullptr) << c.what;
    } else {
      // ASSERT, because the next line follows the pointer. A failure here ends the test, so the
      // cases after it do not run.
      ASSERT_NE(voice, nullptr) << c.what;
      EXPECT_EQ(voice->name, c.voice) << c.what;
    }
  }
}

TEST(ControlFactorsTest, AgreeWithTheirDefinitions) {
  // Steps of 25 meet both ends and zero. The rate doubles every 50 and the pitch every 100, so at
  // 50 the factors are 2 and about 1.41, and at 100 they are 4 and 2. Volume and pitch range are
  // linear: at 0 they are 0.5 and 1.
  for (int v = -100; v <= 100; v += 25) {
    EXPECT_DOUBLE_EQ(RateFactor(v), std::exp2(v / 50.0)) << v;
    EXPECT_DOUBLE_EQ(PitchFactor(v), std::exp2(v / 100.0)) << v;
    EXPECT_DOUBLE_EQ(VolumeFactor(v), (v + 100) / 200.0) << v;
    EXPECT_DOUBLE_EQ(PitchRangeFactor(v), (v + 100) / 100.0) << v;
  }
  // Literal values at the ends and the middle, so that the check does not rest only on the
  // formulas repeated in the loop.
  EXPECT_DOUBLE_EQ(VolumeFactor(100), 1.0);
  EXPECT_DOUBLE_EQ(VolumeFactor(0), 0.5);
  EXPECT_DOUBLE_EQ(PitchRangeFactor(-100), 0.0);
  EXPECT_DOUBLE_EQ(PitchRangeFactor(100), 2.0);
  EXPECT_DOUBLE_EQ(RateFactor(-100), 0.25);
  EXPECT_DOUBLE_EQ(RateFactor(100), 4.0);
  EXPECT_DOUBLE_EQ(VolumeFactor(-100), 0.0);
}

}  // namespace
}  // namespace sd_ttsengine
