/*
 * Checks the factory's decision table and its two late refusals. The first test builds a full
 * configuration for each row and compares the class of the voice, or the logged error, with the
 * row; the second takes parameters away to reach the failures for a missing key and for
 * Initialize().
 */
#include "speech/sonel/engine/hybrid/voice_factory.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"
#include "speech/sonel/engine/unit_selection/cost_functions/unit_selection_voices.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ParseParams;
using testing_util::ScopedSonelLog;

// The outcome a row expects: a refusal or one of the three voice classes.
enum Made { kNone, kFlexible, kD, kDI };

TEST(VoiceFactoryTest, Manufacture) {
  // Values such as "Q", "x" or "euclid" stand where a parameter is either ignored or must be
  // refused. The row with target "x" under "hmm" still expects a DI voice, which shows that the
  // target is ignored there. error is set just for kNone rows.
  const struct {
    bool fast;
    const char* synthesis;
    const char* target;
    const char* set;
    const char* prosody;
    Made made;
    const char* error;
  } kCases[] = {
      {false, "unit_selection", "manhattan", "D", "x", kFlexible, nullptr},
      {false, "hmm", "manhattan", "Q", "x", kFlexible, nullptr},
      {false, "unit_selection", "velkor", "D", "x", kNone,
       "Velkor is currently not supported on Android!"},
      {false, "unit_selection", "euclid", "D", "x", kNone,
       "Unsupported flexible target cost method \"euclid\""},
      {true, "unit_selection", "manhattan", "D", "x", kD, nullptr},
      {true, "unit_selection", "manhattan", "DI", "x", kDI, nullptr},
      {true, "unit_selection", "manhattan", "E", "x", kNone,
       "Feature set 'E' unsupported for Manhattan"},
      {true, "unit_selection", "velkor", "D", "x", kNone,
       "Velkor is currently not supported on Android!"},
      {true, "unit_selection", "euclid", "D", "x", kNone,
       "Target cost method 'euclid' unsupported"},
      {true, "hmm", "manhattan", "D", "unit_selection", kD, nullptr},
      {true, "hmm", "x", "DI", "unit_selection", kDI, nullptr},
      {true, "hmm", "manhattan", "E", "unit_selection", kNone,
       "Feature set 'E' unsupported for Pimlo"},
      {true, "hmm", "manhattan", "D", "hmm", kNone, "Invalid prosody method 'hmm' for HMM"},
      {true, "tavrin", "manhattan", "D", "x", kNone,
       "Velkor is currently not supported on Android!"},
      {true, "concat", "manhattan", "D", "x", kNone, "Synthesis method 'concat' unsupported"},
  };
  for (const auto& c : kCases) {
    TreeMap config;
    // The leading definitions are there for Initialize(), which fails without phone definitions;
    // the row's own four values follow.
    ASSERT_TRUE(ParseParams(std::string("phone_defs.all { \"a\" } ; word_type () ; "
                                        "features.stress { \"0\" } ; unit_type \"diphone\" ; ") +
                                "synthesis_method \"" + c.synthesis + "\" ; target_cost_method \"" +
                                c.target + "\" ; cost_function_set \"" + c.set +
                                "\" ; prosody_method \"" + c.prosody + "\" ;",
                            &config));
    // Opened after parsing, so it holds only what the factory logs.
    ScopedSonelLog log;
    std::unique_ptr<UnitSelectionVoice> voice(VoiceFactory::Manufacture(config, c.fast));
    const std::string what = std::string(c.synthesis) + "/" + c.target + "/" + c.set;
    switch (c.made) {
      case kNone:
        EXPECT_EQ(voice, nullptr) << what;
        EXPECT_TRUE(log.Has(c.error)) << what << "\n" << log.Text();
        // Continues the loop over the rows, skipping the checks below that need a voice.
        continue;
      case kFlexible:
        // dynamic_cast gives null both for a null voice and for another class, so one check covers
        // both.
        EXPECT_NE(dynamic_cast<FlexibleUnitSelectionVoice*>(voice.get()), nullptr) << what;
        break;
      case kD:
        EXPECT_NE(dynamic_cast<DUnitSelectionVoice*>(voice.get()), nullptr) << what;
        break;
      case kDI:
        EXPECT_NE(dynamic_cast<DIUnitSelectionVoice*>(voice.get()), nullptr) << what;
        break;
    }
    ASSERT_NE(voice, nullptr) << what;
    // The configuration asks for unit_type "diphone", which the voice reports once it is
    // initialized.
    EXPECT_TRUE(voice->diphone()) << what;  // Initialize ran
  }
}

TEST(VoiceFactoryTest, RefusedConfigurations) {
  ScopedSonelLog log;
  TreeMap config;
  // Three of the four keys; prosody_method is left out although "manhattan" would not use it.
  ASSERT_TRUE(ParseParams("synthesis_method \"unit_selection\" ; target_cost_method "
                          "\"manhattan\" ; cost_function_set \"D\" ;",
                          &config));
  EXPECT_EQ(VoiceFactory::Manufacture(config, true), nullptr);
  EXPECT_TRUE(log.Has("Feature 'prosody_method' not defined!"));
  // The attributes cannot be built without phone definitions.
  ASSERT_TRUE(ParseParams("prosody_method \"x\" ;", &config));
  // The second parse adds to the same map, so all four keys are now present and Make() succeeds;
  // the refusal has to come from Initialize(). The reset drops the earlier message.
  log.Reset();
  EXPECT_EQ(VoiceFactory::Manufacture(config, true), nullptr);
  EXPECT_TRUE(log.Has("Failed to initialize unit selection voice!"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
