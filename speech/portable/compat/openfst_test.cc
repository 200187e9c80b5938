// OpenFst and the engine's log forms live side by side.
#include "speech/portable/compat/openfst.h"

#include <memory>
#include <sstream>
#include <string>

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

namespace {

// A damaged FST file must not end the process: OpenFst's errors are plain
// ERROR lines and the read fails.
TEST(OpenFstWrapperTest, ErrorsAreNotFatal) {
  EXPECT_FALSE(FLAGS_fst_error_fatal);
  std::istringstream damaged(std::string("\xd6\xfd\xb2\x7e\x06\x00\x00\x00vector", 14));
  std::unique_ptr<fst::StdFst> read(fst::StdFst::Read(damaged, fst::FstReadOptions("damaged")));
  EXPECT_EQ(read, nullptr);
}

}  // namespace
