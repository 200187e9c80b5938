#include "speech/mirel3/core/status_codes.h"

#include <set>

#include "base/res.h"
#include "gtest/gtest.h"

namespace {

TEST(StatusCodesTest, ValuesAreDistinctAndInTheirRanges) {
  const int framework[] = {
      mirel::INITIALIZATION_ERROR, mirel::FILE_READ_ERROR, mirel::FILE_WRITE_ERROR, mirel::BAD_PROTO_FILE, mirel::CREATE_THREAD_FAILED, mirel::JOIN_THREAD_FAILED, mirel::THREADPOOL_SCHEDULE_FAILED, mirel::THREADPOOL_ALREADY_SHUTDOWN, mirel::INTERRUPTED, mirel::END_OF_STREAM, mirel::STREAM_BROKEN, mirel::STREAM_INVALID_NUM_OBJECTS, mirel::STREAM_INVALID_FRAME_INDEX, mirel::STREAM_INVALID_FRAME_DIMENSION, mirel::STREAM_VALUES_DONT_MATCH, mirel::STREAM_OUT_OF_BOUND_FRAME, mirel::STREAM_NOT_CONNECTABLE, mirel::STREAM_NOT_FOUND, mirel::DUPLICATE_STREAM, mirel::BAD_STREAM_NAME, mirel::UNEXPECTED_INPUT, mirel::GENERIC_STREAM_FAILURE, mirel::STREAM_CANCELED, mirel::UNREGISTERED_CLASS, mirel::INVALID_PARAMETER, mirel::DUPLICATE_RESOURCE, mirel::RESOURCE_NOT_DEFINED, mirel::RESOURCE_TYPE_MISMATCH, mirel::CLASS_TYPE_MISMATCH, mirel::BAD_RECO_RESULT, mirel::BAD_HYPOTHESIS0, mirel::BAD_ALTERNATES, mirel::BAD_ALIGNMENTS, mirel::LOGGING_DISABLED};
  std::set<int> seen;
  for (int code : framework) {
    EXPECT_GE(code, -73570);
    EXPECT_LE(code, -73501);
    EXPECT_TRUE(seen.insert(code).second) << code;
  }
  EXPECT_EQ(seen.size(), 34u);
  EXPECT_EQ(mirel::END_OF_STREAM, -73530);
  EXPECT_EQ(mirel::UNEXPECTED_INPUT, -73541);
  EXPECT_EQ(mirel::DUPLICATE_RESOURCE, -73552);
  EXPECT_EQ(mirel::CLASS_TYPE_MISMATCH, -73555);
  EXPECT_EQ(mirel::LOGGING_DISABLED, -73570);
  EXPECT_EQ(speech::FILE_NOT_FOUND, -76001);
  EXPECT_EQ(speech::MMAP_READ_ERROR, -76002);
  EXPECT_EQ(speech::TTS_RUNTIME_ERROR, -79201);
  EXPECT_EQ(speech::TTS_INITIALIZATION_ERROR, -79202);
}

TEST(StatusCodesTest, EndOfStreamFromTheCodeAloneIsAnErrorWithoutMessage) {
  const Res eos(mirel::END_OF_STREAM);
  EXPECT_FALSE(eos.ok());
  EXPECT_STREQ(eos.message(), "");
}

}  // namespace
