/*
 * Checks the capacity flag's registration, a new logger's defaults and which entries survive at
 * different capacities. Entries are told apart by a text stored in a message extension, which the
 * last test reads back in order.
 */
#include "speech/mirel3/logs/logger.h"

#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/logs/loggable_tag.pb.h"
#include "speech/mirel3/resource/resource.pb.h"

namespace mirel {
namespace {

Loggable Tag(const std::string& text) {
  Loggable entry;
  entry.MutableExtension(LoggableTag::log_id)->set_tag(text);
  return entry;
}

TEST(LoggerTest, CapacityIsARegisteredFlag) {
  base::CommandLineFlagInfo info;
  ASSERT_TRUE(base::GetCommandLineFlagInfo("default_mirel_log_buffer_capacity",
                                           &info));
  EXPECT_EQ(info.type, "int32");
  EXPECT_EQ(info.default_value, "1000");
  EXPECT_EQ(info.filename, "speech/mirel3/logs/logger.cc");
  EXPECT_EQ(info.flag_ptr, &FLAGS_default_mirel_log_buffer_capacity);
}

// Depends on the flag still holding its default, as the constructor reads it at the moment the
// logger is made.
TEST(LoggerTest, NewLoggerIsEmptyAcceptsAnyParamsAndTakesTheFlagsCapacity) {
  Logger logger;
  EXPECT_EQ(FLAGS_default_mirel_log_buffer_capacity, 1000);
  EXPECT_EQ(logger.capacity(), 1000);
  EXPECT_TRUE(logger.GetLoggedData().empty());
  Params params;
  EXPECT_EQ(logger.Init(params).code(), 0);
  params.MutableExtension(ResourceLoadParams::id)->set_skip_file_not_found(true);
  EXPECT_EQ(logger.Init(params).code(), 0);
}

TEST(LoggerTest, KeepsTheNewestEntriesUpToItsCapacity) {
  struct Case {
    int capacity;
    std::vector<std::string> kept;
  } cases[] = {{-1, {"a", "b", "c"}}, {2, {"b", "c"}}, {0, {}}};
  // Each case logs a, b and c. At capacity 2, logging c finds two entries and drops a, leaving b
  // and c; at -1 nothing is dropped, and at 0 nothing is stored.
  for (const Case& c : cases) {
    Logger logger(c.capacity);
    for (const char* text : {"a", "b", "c"}) logger.Log(Tag(text));
    std::vector<std::string> kept;
    for (const Loggable& entry : logger.GetLoggedData()) {
      kept.push_back(entry.GetExtension(LoggableTag::log_id).tag());
    }
    EXPECT_EQ(kept, c.kept) << "capacity " << c.capacity;
  }
}

}  // namespace
}  // namespace mirel
