/*
 * Pins the framework and engine status codes to literal numbers, so that renumbering a constant in
 * the header fails here. Two tables pair the constants with their numbers and the first test walks
 * both. The second test builds a Res from a bare code and checks how it reports and prints itself.
 */
#include "speech/mirel3/core/status_codes.h"

#include <sstream>

#include "base/res.h"
#include "gtest/gtest.h"

namespace {

// One table row: `code` is what the header defines and `value` the literal it is held against.
// `name` only labels a failure.
struct Code {
  const char* name;
  int code;
  int value;
};

// Stringizes the bare constant name and qualifies it separately: (mirel, INTERRUPTED, -73524)
// becomes {"INTERRUPTED", mirel::INTERRUPTED, -73524}.
#define STATUS_CODE(ns, name, value) {#name, ns::name, value}

// Every code with the value it must have: callers compare statuses with
// these numbers, and stored results and logs carry them.
const Code kFrameworkCodes[] = {
    STATUS_CODE(mirel, INITIALIZATION_ERROR, -73501),
    STATUS_CODE(mirel, FILE_READ_ERROR, -73502),
    STATUS_CODE(mirel, FILE_WRITE_ERROR, -73503),
    STATUS_CODE(mirel, BAD_PROTO_FILE, -73504),
    STATUS_CODE(mirel, CREATE_THREAD_FAILED, -73520),
    STATUS_CODE(mirel, JOIN_THREAD_FAILED, -73521),
    STATUS_CODE(mirel, THREADPOOL_SCHEDULE_FAILED, -73522),
    STATUS_CODE(mirel, THREADPOOL_ALREADY_SHUTDOWN, -73523),
    STATUS_CODE(mirel, INTERRUPTED, -73524),
    STATUS_CODE(mirel, END_OF_STREAM, -73530),
    STATUS_CODE(mirel, STREAM_BROKEN, -73531),
    STATUS_CODE(mirel, STREAM_INVALID_NUM_OBJECTS, -73532),
    STATUS_CODE(mirel, STREAM_INVALID_FRAME_INDEX, -73533),
    STATUS_CODE(mirel, STREAM_INVALID_FRAME_DIMENSION, -73534),
    STATUS_CODE(mirel, STREAM_VALUES_DONT_MATCH, -73535),
    STATUS_CODE(mirel, STREAM_OUT_OF_BOUND_FRAME, -73536),
    STATUS_CODE(mirel, STREAM_NOT_CONNECTABLE, -73537),
    STATUS_CODE(mirel, STREAM_NOT_FOUND, -73538),
    STATUS_CODE(mirel, DUPLICATE_STREAM, -73539),
    STATUS_CODE(mirel, BAD_STREAM_NAME, -73540),
    STATUS_CODE(mirel, UNEXPECTED_INPUT, -73541),
    STATUS_CODE(mirel, GENERIC_STREAM_FAILURE, -73542),
    STATUS_CODE(mirel, STREAM_CANCELED, -73543),
    STATUS_CODE(mirel, UNREGISTERED_CLASS, -73550),
    STATUS_CODE(mirel, INVALID_PARAMETER, -73551),
    STATUS_CODE(mirel, DUPLICATE_RESOURCE, -73552),
    STATUS_CODE(mirel, RESOURCE_NOT_DEFINED, -73553),
    STATUS_CODE(mirel, RESOURCE_TYPE_MISMATCH, -73554),
    STATUS_CODE(mirel, CLASS_TYPE_MISMATCH, -73555),
    STATUS_CODE(mirel, BAD_RECO_RESULT, -73560),
    STATUS_CODE(mirel, BAD_HYPOTHESIS0, -73561),
    STATUS_CODE(mirel, BAD_ALTERNATES, -73562),
    STATUS_CODE(mirel, BAD_ALIGNMENTS, -73563),
    STATUS_CODE(mirel, LOGGING_DISABLED, -73570),
};

// Kept apart from the framework table because the two groups are held to different numeric bounds.
const Code kEngineCodes[] = {
    STATUS_CODE(speech, FILE_NOT_FOUND, -76001),
    STATUS_CODE(speech, MMAP_READ_ERROR, -76002),
    STATUS_CODE(speech, TTS_RUNTIME_ERROR, -79201),
    STATUS_CODE(speech, TTS_INITIALIZATION_ERROR, -79202),
};

#undef STATUS_CODE

TEST(StatusCodesTest, EveryCodeHasItsValue) {
  // Catches a row dropped from the table. A code added to the header alone does not fail here;
  // give it a row and raise this count together.
  EXPECT_EQ(sizeof(kFrameworkCodes) / sizeof(kFrameworkCodes[0]), 34u);
  for (const Code& c : kFrameworkCodes) {
    EXPECT_EQ(c.code, c.value) << c.name;
    // The codes are negative, so the lower bound is the last code of the range and the upper bound
    // the first. A code outside them needs new bounds as well as a row.
    EXPECT_GE(c.code, -73570) << c.name;
    EXPECT_LE(c.code, -73501) << c.name;
  }
  for (const Code& c : kEngineCodes) {
    EXPECT_EQ(c.code, c.value) << c.name;
    EXPECT_GE(c.code, -79202) << c.name;
    EXPECT_LE(c.code, -76001) << c.name;
  }
}

TEST(StatusCodesTest, EndOfStreamFromTheCodeAloneIsAnErrorWithARecordAndNoMessage) {
  const Res eos(mirel::END_OF_STREAM);
  EXPECT_FALSE(eos.ok());
  // EXPECT_STREQ tells a null pointer from an empty string, so message() has to return a real,
  // empty string here.
  EXPECT_STREQ(eos.message(), "");
  std::ostringstream printed;
  printed << eos;
  // "<no msg>" is printed only when there is a record.
  EXPECT_EQ(printed.str(), "*** Error status -73530: <no msg> ***\n");
}

}  // namespace
