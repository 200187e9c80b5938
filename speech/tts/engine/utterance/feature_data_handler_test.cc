/*
 * Fills FeatureData messages by hand, reads them back through a FeatureDataHandler and compares
 * the texts it returns and the lines its sanity check logs. A read moves forward only in the list
 * of the requested type, so the first test mixes the types to show that their positions do not
 * disturb each other. SanityCheck comes after the reads, because its answer depends on what they
 * have used up.
 */
#include "speech/tts/engine/utterance/feature_data_handler.h"

#include <android/host_log_sink.h>

#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;

TEST(FeatureDataHandlerTest, ReadsEachTypeInOrderAsText) {
  FeatureData data;
  data.add_bool_features(true);
  data.add_bool_features(false);
  data.add_int_features(-42);
  data.add_string_features("sil");
  data.add_float_features(0.1f);
  data.add_float_features(1.0f / 3.0f);
  data.add_float_features(2.5f);
  FeatureDataHandler handler(&data);
  // Both last values stay at -1 until a value of their type has been read.
  EXPECT_EQ(handler.last_int(), -1);
  EXPECT_EQ(handler.last_float(), -1.0f);
  EXPECT_EQ(handler.GetVal(BOOL), "1");
  EXPECT_EQ(handler.GetVal(FLOAT), "0.1");
  EXPECT_EQ(handler.GetVal(BOOL), "0");
  EXPECT_EQ(handler.GetVal(BOOL), "");  // All read: no advance.
  EXPECT_EQ(handler.GetVal(INT), "-42");
  EXPECT_EQ(handler.last_int(), -42);
  EXPECT_EQ(handler.GetVal(STRING), "sil");
  EXPECT_EQ(handler.GetVal(FLOAT), "0.33333334");  // 6 digits do not read back.
  EXPECT_EQ(handler.GetVal(FLOAT), "2.5");
  EXPECT_EQ(handler.last_float(), 2.5f);
  EXPECT_EQ(handler.GetVal(FLOAT), "");
  ScopedLogCapture capture;
  EXPECT_TRUE(handler.SanityCheck());
  EXPECT_EQ(capture.Text(), "");
}

TEST(FeatureDataHandlerTest, SanityCheckNamesTheFirstUnusedType) {
  struct Case {
    FeatureData data;
    const char* log;
  };
  // Cases 0 and 2 leave two types unread and expect one line, which pins the order of the check:
  // bool before int, string before float.
  Case cases[4];
  cases[0].data.add_bool_features(true);
  cases[0].data.add_int_features(7);
  cases[0].log = "ERROR: Unused boolean feature";
  cases[1].data.add_int_features(7);
  cases[1].log = "ERROR: Unused int feature";
  cases[2].data.add_string_features("a");
  cases[2].data.add_float_features(1.0f);
  cases[2].log = "ERROR: Unused string feature";
  cases[3].data.add_float_features(1.0f);
  cases[3].log = "ERROR: Unused float feature";
  for (const Case& c : cases) {
    FeatureDataHandler handler(&c.data);
    ScopedLogCapture capture;
    EXPECT_FALSE(handler.SanityCheck());
    EXPECT_EQ(capture.Text(), c.log);
  }
}

TEST(FeatureDataHandlerTest, NullDataAndUnknownTypeReadAsEmpty) {
  FeatureDataHandler handler(nullptr);
  EXPECT_EQ(handler.GetVal(INT), "");
  // Opened after the INT read, so the text compared below comes from the unknown type alone.
  ScopedLogCapture capture;
  EXPECT_EQ(handler.GetVal(static_cast<LinguisticFeatureValType>(9)), "");
  EXPECT_EQ(capture.Text(), "ERROR: Unknown feature value type 9");
  // Without data nothing can be left unread, so the check passes.
  EXPECT_TRUE(handler.SanityCheck());
}

}  // namespace
}  // namespace tts
}  // namespace speech
