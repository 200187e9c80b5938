/*
 * Checks the printed and returned text of statuses with and without a record, then the sharing of
 * one record through copying, deletion and assignment. The lifetime tests read a message after
 * other holders are gone, so a record freed too early would show up there.
 */
#include "base/res.h"

#include <sstream>
#include <vector>

#include "gtest/gtest.h"

namespace {

std::string Printed(const Res& res) {
  std::ostringstream out;
  out << res;
  return out.str();
}

TEST(ResTest, PrintedFormsAndMessages) {
  struct Case {
    const char* what;
    Res res;
    const char* message;
    const char* printed;
  };
  // The vector copies its cases from the initializer list, so the texts are read from copied
  // statuses.
  const std::vector<Case> cases = {
      {"plain success has no record", Res(0), "", "*** Success status 0 ***\n"},
      {"error from a code alone has a record without message", Res(-73530), "",
       "*** Error status -73530: <no msg> ***\n"},
      {"success with a message prints it", Res(5, "five"), "five",
       "*** Success status 5: five ***\n"},
      {"null C string leaves the record without message", Res(0, static_cast<const char*>(nullptr)),
       "", "*** Success status 0: <no msg> ***\n"},
      {"string message", Res(-79201, std::string("bad voice")), "bad voice",
       "*** Error status -79201: bad voice ***\n"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.res.message(), c.message) << c.what;
    EXPECT_EQ(Printed(c.res), c.printed) << c.what;
  }
  EXPECT_TRUE(Res(0).ok());
  EXPECT_FALSE(Res(-1).ok());
}

TEST(ResTest, CopiesShareOneRecordUntilTheLast) {
  auto* original = new Res(-1, "shared");
  std::vector<Res*> copies = {new Res(*original), new Res(*original), new Res(*original)};
  // Four holders drop to one, in mixed order, before the message is read.
  delete original;
  delete copies[1];
  delete copies[0];
  EXPECT_STREQ(copies[2]->message(), "shared");
  delete copies[2];  // Sanitizer builds catch a double free or a leak here.
}

TEST(ResTest, AssignmentReleasesTheOldRecordAndSurvivesSelfAssignment) {
  Res target(-2, "old");
  Res source(-3, "new");
  target = source;
  EXPECT_EQ(target.code(), -3);
  EXPECT_STREQ(target.message(), "new");
  Res& alias = target;
  target = alias;
  EXPECT_STREQ(target.message(), "new");
  // A plain success has no record, so target gives up its share while source keeps the record
  // alive.
  target = Res(0);
  EXPECT_STREQ(target.message(), "");
  EXPECT_STREQ(source.message(), "new");
}

}  // namespace
