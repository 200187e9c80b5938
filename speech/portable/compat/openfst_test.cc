// OpenFst and the engine's log forms live side by side.
#include "speech/portable/compat/openfst.h"

#include <android/host_log_sink.h>

#include "gtest/gtest.h"

namespace {

TEST(OpenFstWrapperTest, EngineFormsWinAfterTheWrapper) {
  android_host::ScopedLogCapture capture;
  LOG(ERROR) << "engine";
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text, "ERROR: engine");
}

TEST(OpenFstWrapperTest, OpenFstStillWorks) {
  fst::StdVectorFst fst;
  const auto s = fst.AddState();
  fst.SetStart(s);
  fst.SetFinal(s, fst::TropicalWeight::One());
  EXPECT_EQ(fst.NumStates(), 1);
  EXPECT_TRUE(fst::Verify(fst));
}

}  // namespace
