/*
 * Checks that the logging macros write only to the log of the form they are given, and that the
 * arguments of an unwritten line are not evaluated. Both tests walk a table of cases and count
 * evaluations through an argument with a side effect.
 */
#include "speech/tts/engine/textnorm/algorithm_form.h"

#include <android/host_log_sink.h>

#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace tts {
namespace {

// The fixed 7 makes the logged text predictable, while the counter reveals whether a macro
// evaluated its argument.
int Counted(int* calls) {
  ++*calls;
  return 7;
}

TEST(AlgorithmFormTest, EachFormLogsThroughItsOwnLoggerAndEvaluatesOnlyItsOwnMessage) {
  struct Case {
    AlgorithmForm form;
    const char* pipeline_line;  // null: nothing in the pipeline log
    const char* core_line;      // null: nothing in the engine-core log
  };
  const Case cases[] = {
      {AlgorithmForm::kPipeline, "WARNING: pipeline 7", nullptr},
      {AlgorithmForm::kEngineCore, nullptr, "core 7"},
  };
  for (const Case& c : cases) {
    int pipeline_calls = 0;
    int core_calls = 0;
    android_host::ScopedLogCapture pipeline_log;
    sonel::testing_util::ScopedSonelLog core_log;
    FORM_LOG(c.form, WARNING, "pipeline " << Counted(&pipeline_calls), "core %d",
             Counted(&core_calls));
    // Expecting exactly 1 also catches a macro that evaluates its message twice.
    EXPECT_EQ(pipeline_calls, c.pipeline_line != nullptr ? 1 : 0);
    EXPECT_EQ(core_calls, c.core_line != nullptr ? 1 : 0);
    if (c.pipeline_line != nullptr) {
      EXPECT_NE(pipeline_log.Text().find(c.pipeline_line), std::string::npos) << pipeline_log.Text();
    } else {
      EXPECT_EQ(pipeline_log.Text(), "");
    }
    if (c.core_line != nullptr) {
      // The engine-core line carries its source position.
      EXPECT_TRUE(core_log.Has("[algorithm_form_test.cc:")) << core_log.Text();
      EXPECT_TRUE(core_log.Has(c.core_line)) << core_log.Text();
    } else {
      EXPECT_EQ(core_log.Text(), "");
    }
  }
}

TEST(AlgorithmFormTest, CoreDebugLinesAreWrittenOnlyInTheEngineCoreFormAboveTheThreshold) {
  // The level is set through static calls and outlives the test, so it is saved here to be
  // restored at the end.
  const sonel::LogLevel saved = sonel::Logger::GetLevel();
  struct Case {
    AlgorithmForm form;
    sonel::LogLevel threshold;
    bool written;
  };
  // The second case is held back by the threshold alone, the third by the form alone.
  const Case cases[] = {
      {AlgorithmForm::kEngineCore, sonel::LOG_LEVEL_DEBUG, true},
      {AlgorithmForm::kEngineCore, sonel::LOG_LEVEL_INFO, false},
      {AlgorithmForm::kPipeline, sonel::LOG_LEVEL_DEBUG, false},
  };
  for (const Case& c : cases) {
    sonel::Logger::SetLevel(c.threshold);
    int calls = 0;
    sonel::testing_util::ScopedSonelLog core_log;
    FORM_CORE_DEBUG(c.form, "Tokenize: Tokens\n%d\n\n", Counted(&calls));
    EXPECT_EQ(calls, c.written ? 1 : 0);
    EXPECT_EQ(core_log.Has("Tokenize: Tokens\n7\n\n"), c.written) << core_log.Text();
  }
  // A failed EXPECT does not leave the test, so this is reached even when a case fails.
  sonel::Logger::SetLevel(saved);
}

}  // namespace
}  // namespace tts
}  // namespace speech
