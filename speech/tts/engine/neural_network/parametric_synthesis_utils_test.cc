// ParametricSynthesisUtils: frame counts, frame creation with links, frame
// configuration checks and voicing.
#include "speech/tts/engine/neural_network/parametric_synthesis_utils.h"

#include <android/host_log_sink.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "google/protobuf/text_format.h"

namespace speech {
namespace tts {
namespace {

// Stops before the printed duration, so that the NaN row does not depend on how NaN is written.
constexpr char kOverwriting[] = "Overwriting num frames to minimum required=1";

// Covers both ways through NumFrames: a positive quotient is rounded, raised to 1 or held at the
// maximum without a log line, while input that is not positive gives 1 and an ERROR line. At a
// shift of 0.005 s, 0.0125 s is 2.5 frames and gives 3.
TEST(ParametricSynthesisUtilsTest, NumFramesRoundsHalvesAwayFromZeroWithOneAtLeast) {
  struct Case {
    const char* what;
    float frame_shift;
    float duration;
    // The infinite row expects 2147483520, which is 2^31 - 128, the largest float below 2^31;
    // converting 2^31 itself to int would overflow.
    int frames;
    const char* log;  // The ERROR line expected, or "" for none.
  } cases[] = {
      {"a tenth of a second", 0.005f, 0.1f, 20, ""},
      {"half a frame rounds up", 0.005f, 0.0025f, 1, ""},
      {"2.5 frames round away from zero", 0.005f, 0.0125f, 3, ""},
      {"2.4 frames round down", 0.005f, 0.012f, 2, ""},
      {"0.2 frames are raised to one, silently", 0.005f, 0.001f, 1, ""},
      {"a zero duration", 0.005f, 0.0f, 1,
       "ERROR: Overwriting num frames to minimum required=1 (ignoring duration=0, "
       "frame_shift=0.005)"},
      {"a negative duration", 0.005f, -0.01f, 1,
       "ERROR: Overwriting num frames to minimum required=1 (ignoring duration=-0.01, "
       "frame_shift=0.005)"},
      {"a zero frame shift", 0.0f, 0.1f, 1,
       "ERROR: Overwriting num frames to minimum required=1 (ignoring duration=0.1, "
       "frame_shift=0)"},
      {"a NaN duration", 0.005f, std::nanf(""), 1, kOverwriting},
      {"an infinite duration is held at the int range", 0.005f,
       std::numeric_limits<float>::infinity(), 2147483520, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    android_host::ScopedLogCapture log;
    // The frame shift is fixed at construction, so each row builds its own object.
    EXPECT_EQ(ParametricSynthesisUtils(c.frame_shift).NumFrames(c.duration), c.frames);
    if (*c.log == '\0') {
      // Raising 0.2 frames to 1 and holding an infinite duration at the maximum are not reported,
      // so any output here is a failure.
      EXPECT_EQ(log.Text(), "");
    } else {
      EXPECT_NE(log.Text().find(c.log), std::string::npos) << log.Text();
    }
  }
}

// An utterance with one PARAMETRIC_SYNTHESIS specification per entry,
// holding those durations.
Utterance WithDurations(const std::vector<std::vector<float>>& durations) {
  Utterance utterance;
  // Asking for the mutable input creates it even when the list is empty, so the case without
  // specifications still has an input message.
  auto* input = utterance.mutable_parametric_synthesis_data()->mutable_input();
  for (size_t s = 0; s < durations.size(); ++s) {
    Specification* spec = input->add_target_spec();
    // Gives each specification its position, the same number its frames must later carry as
    // parent.
    spec->mutable_links()->set_own_index(static_cast<int>(s));
    // An empty inner list leaves a specification without durations, which AddFrame refuses.
    for (float d : durations[s]) spec->add_durations(d);
  }
  return utterance;
}

// With 0.005 s per frame, the row of three specifications gives 1 + 1, 4 and 1 + 2 frames, hence
// the ranges 0 to 1, 2 to 5 and 6 to 8. Its zero duration still makes one frame, because NumFrames
// never returns less than 1.
TEST(ParametricSynthesisUtilsTest, AddFrameCountsAndLinksEveryDuration) {
  struct Case {
    const char* what;
    std::vector<std::vector<float>> durations;
    // Both ends are inclusive, so {2, 2} is a specification with a single frame.
    std::vector<std::pair<int, int>> children;  // (first_child, last_child)
  } cases[] = {
      {"one duration each: 2, 1 and 3 frames", {{0.01f}, {0.005f}, {0.015f}},
       {{0, 1}, {2, 2}, {3, 5}}},
      {"several durations of one specification add up", {{0.01f, 0.02f}}, {{0, 5}}},
      {"several specifications of several durations",
       {{0.005f, 0.005f}, {0.02f}, {0.0f, 0.01f}},
       {{0, 1}, {2, 5}, {6, 8}}},
      {"no specification gives an output without frames", {}, {}},
  };
  const ParametricSynthesisUtils utils(0.005f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Utterance utterance = WithDurations(c.durations);
    ASSERT_TRUE(utils.AddFrame(&utterance));
    ASSERT_EQ(utterance.parametric_synthesis_data().output_size(), 1);
    const auto& frames = utterance.parametric_synthesis_data().output(0).frame();
    const auto& specs = utterance.parametric_synthesis_data().input().target_spec();
    int expected_frames = 0;
    for (size_t s = 0; s < c.children.size(); ++s) {
      EXPECT_EQ(specs.Get(s).links().first_child(), c.children[s].first) << s;
      EXPECT_EQ(specs.Get(s).links().last_child(), c.children[s].second) << s;
      for (int f = c.children[s].first; f <= c.children[s].second; ++f) {
        // Ends the test before Get is asked for a frame that does not exist, should AddFrame make
        // too few.
        ASSERT_LT(f, frames.size());
        EXPECT_EQ(frames.Get(f).links().parent(), static_cast<int>(s)) << f;
      }
      // The ranges follow each other without gaps from 0, so the last inclusive end plus 1 is the
      // total; without specifications it stays 0.
      expected_frames = c.children[s].second + 1;
    }
    // The loop above looks only at frames inside the expected ranges; this comparison catches
    // surplus ones.
    ASSERT_EQ(frames.size(), expected_frames);
    for (int f = 0; f < frames.size(); ++f) {
      // Frames are numbered through the whole output and do not start again at each specification.
      EXPECT_EQ(frames.Get(f).links().own_index(), f);
      // AddFrame creates and links frames but leaves their vocoder parameters unset.
      EXPECT_FALSE(frames.Get(f).has_vocoder_param());
    }
  }
}

TEST(ParametricSynthesisUtilsTest, AddFrameRefusals) {
  const ParametricSynthesisUtils utils(0.005f);
  {
    SCOPED_TRACE("an utterance that has an output already is left unchanged");
    Utterance utterance = WithDurations({{0.01f}});
    utterance.mutable_parametric_synthesis_data()->add_output();
    // Comparing the serialized bytes covers the whole message, links included. AddFrame has to
    // test for an existing output before it adds its own, or this would differ.
    const std::string before = utterance.SerializeAsString();
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(utils.AddFrame(&utterance));
    EXPECT_EQ(utterance.SerializeAsString(), before);
    EXPECT_NE(log.Text().find("ERROR: condition failed: "
                              "utterance->parametric_synthesis_data().output_size() (1) == 0 "
                              "(0)."),
              std::string::npos)
        << log.Text();
  }
  {
    SCOPED_TRACE("a specification without durations leaves output 0 without frames");
    // The first specification would give two frames, but the counting pass reaches the empty
    // second one before any frame is appended, so no partial list is left behind.
    Utterance utterance = WithDurations({{0.01f}, {}});
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(utils.AddFrame(&utterance));
    // The output is added before the durations are counted, so it outlives the failure. A second
    // AddFrame on this utterance would then be refused for having an output already.
    ASSERT_EQ(utterance.parametric_synthesis_data().output_size(), 1);
    EXPECT_EQ(utterance.parametric_synthesis_data().output(0).frame_size(), 0);
    EXPECT_NE(log.Text().find("ERROR: condition failed: spec_helper.Get(s).durations_size() "
                              "(0) > 0 (0)."),
              std::string::npos)
        << log.Text();
  }
}

// Accepts text that leaves out required fields, so a row can set just what the checks read.
// Malformed text still returns false.
bool ParsePartial(const char* text, google::protobuf::Message* message) {
  google::protobuf::TextFormat::Parser parser;
  parser.AllowPartialMessage(true);
  return parser.ParseFromString(text, message);
}

SpeechParamSpec Spec(const char* text) {
  SpeechParamSpec spec;
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
  // void. After a parse failure the caller gets whatever was read.
  EXPECT_TRUE(ParsePartial(text, &spec)) << text;
  return spec;
}

// The window count is checked first because it divides the dimensionality: a remainder by zero
// windows would be undefined. 121 values over 3 windows leave 1, the number in the expected line.
TEST(ParametricSynthesisUtilsTest, SpeechParamSpecAndFrameConfigChecks) {
  struct Case {
    const char* what;
    const char* spec;
    const char* log;  // "" when valid.
  } cases[] = {
      {"120 values over 3 windows", "dimensionality: 120 windows {} windows {} windows {}", ""},
      {"no values over one window", "dimensionality: 0 windows {}", ""},
      {"121 values over 3 windows", "dimensionality: 121 windows {} windows {} windows {}",
       "ERROR: condition failed: s.dimensionality() % s.windows_size() (1) == 0 (0)."},
      {"no windows", "dimensionality: 120",
       "ERROR: condition failed: s.windows_size() (0) > 0 (0)."},
      {"a negative dimensionality", "dimensionality: -3 windows {}",
       "ERROR: condition failed: s.dimensionality() (-3) >= 0 (0)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    android_host::ScopedLogCapture log;
    EXPECT_EQ(IsValidSpeechParamSpec(Spec(c.spec)), *c.log == '\0');
    // The whole text is compared, so a second line would fail too: IsValidSpeechParamSpec returns
    // at its first failed check.
    EXPECT_EQ(log.Text(), c.log);
  }

  struct ConfigCase {
    const char* what;
    const char* config;
    const char* log;  // "" when valid.
  } configs[] = {
      {"no blocks and any frame shift", "frame_shift: -1", ""},
      {"valid blocks",
       "amplitude_spec { dimensionality: 6 windows {} windows {} } "
       "log_f0_spec { dimensionality: 3 windows {} windows {} windows {} }",
       ""},
      {"a bad amplitude block",
       "amplitude_spec { dimensionality: 5 windows {} windows {} }",
       "Error: !(IsValidSpeechParamSpec(f.amplitude_spec()))"},
      {"a bad aperiodicity block", "aperiodicity_spec { dimensionality: 5 }",
       "Error: !(IsValidSpeechParamSpec(f.aperiodicity_spec()))"},
      {"a bad log-f0 block", "log_f0_spec { dimensionality: 1 }",
       "Error: !(IsValidSpeechParamSpec(f.log_f0_spec()))"},
      {"a bad voicing block after good ones",
       "amplitude_spec { dimensionality: 2 windows {} } voicing_spec { dimensionality: 1 }",
       "Error: !(IsValidSpeechParamSpec(f.voicing_spec()))"},
  };
  const ParametricSynthesisUtils utils(0.005f);
  for (const ConfigCase& c : configs) {
    SCOPED_TRACE(c.what);
    AcousticFrameConfig config;
    // A mistyped row ends the test here and is not judged on the part that happened to parse.
    ASSERT_TRUE(ParsePartial(c.config, &config));
    android_host::ScopedLogCapture log;
    // Blocks that are not set are skipped, which is why a configuration holding only a frame shift
    // passes, even with -1.
    EXPECT_EQ(utils.IsValid(config), *c.log == '\0');
    if (*c.log == '\0') {
      EXPECT_EQ(log.Text(), "");
    } else {
      // Searched and not compared, because a bad block logs twice: first the failed condition
      // inside IsValidSpeechParamSpec, then the line from IsValid that names the block.
      EXPECT_NE(log.Text().find(c.log), std::string::npos) << log.Text();
    }
  }
}

TEST(ParametricSynthesisUtilsTest, Voicing) {
  const ParametricSynthesisUtils utils(0.005f);
  // The threshold is 0 and belongs to voiced. Negative zero compares equal to 0 and is voiced as
  // well, while NaN of either sign fails the comparison and is unvoiced.
  struct Case {
    float value;
    bool voiced;
  } values[] = {{0.0f, true},
                {-0.0f, true},
                {0.3f, true},
                {-1e-7f, false},
                {-2.0f, false},
                {std::numeric_limits<float>::infinity(), true},
                {-std::numeric_limits<float>::infinity(), false},
                {std::nanf(""), false},
                {-std::nanf(""), false}};
  for (const Case& c : values) EXPECT_EQ(utils.IsVoiced(c.value), c.voiced) << c.value;

  // The overload for frames needs both the parameters and their flag, so the steps go from no
  // parameters, through parameters with the flag unset, to the flag set to true and then to false.
  ParametricSynthesisOutput_AcousticFrame frame;
  EXPECT_FALSE(utils.IsVoiced(frame)) << "no parameters";
  // The mutable accessor alone makes the parameters present, with the voiced flag still at its
  // default.
  frame.mutable_vocoder_param();
  EXPECT_FALSE(utils.IsVoiced(frame)) << "parameters without voicing";
  frame.mutable_vocoder_param()->set_voiced(true);
  EXPECT_TRUE(utils.IsVoiced(frame));
  frame.mutable_vocoder_param()->set_voiced(false);
  EXPECT_FALSE(utils.IsVoiced(frame));
}

}  // namespace
}  // namespace tts
}  // namespace speech
