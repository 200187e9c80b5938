/*
 * Checks the flag library through its public calls, using six flags defined here with known
 * defaults. The tests set flags by name, by direct assignment, from flag files, from the
 * environment or from an argument list, and then compare the variables, the reported text and the
 * messages. They share one process and one registry, so tests that change flags in it hold a
 * FlagSaver to put the state back for later ones. Behaviour that ends the process or happens at
 * load time is observed in a child process.
 */
#include "base/commandlineflags.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <android/host_log_sink.h>

#include "file/testing/build_program.h"
#include "speech/portable/compat/logging.h"

// The defaults are part of the expected results below: a rejected value must leave exactly these,
// and the help and flag text tests spell some of them out. The numeric ones all differ, so a
// mix-up between two flags shows.
BASE_DEFINE_bool(test_bool, false, "a bool");
BASE_DEFINE_int32(test_int32, 5, "an int32");
BASE_DEFINE_int64(test_int64, 6, "an int64");
BASE_DEFINE_uint64(test_uint64, 7, "a uint64");
BASE_DEFINE_double(test_double, 0.5, "a double");
BASE_DEFINE_string(test_string, "x", "a string");

namespace base {
BASE_DECLARE_bool(ignore_races_on_flags);
}  // namespace base

namespace {

using base::CommandLineFlagInfo;
using base::FlagSaver;
using base::GetCommandLineFlagInfo;
using base::GetCommandLineOption;
using base::SetCommandLineOption;
using base::SetCommandLineOptionWithMode;

// Uses EXPECT because ASSERT needs a function returning void. A failed lookup is recorded with the
// flag's name and the test continues.
std::string CurrentValue(const char* name) {
  std::string value;
  EXPECT_TRUE(GetCommandLineOption(name, &value)) << name;
  return value;
}

// Runs this test binary again with `env` set, on one hidden helper test,
// and returns its standard output and error.
std::string RunHelperWithEnv(const std::string& env, const char* helper) {
  char self[4096];
  // readlink does not terminate its result, so one byte of the buffer is held back for the zero
  // written below.
  const ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (len <= 0) return "readlink failed";
  self[len] = '\0';
  // The shell sees env unquoted at the front, so it can be an assignment or a command such as env
  // -u NAME. The binary's path is quoted in case it contains spaces. Errors are merged into the
  // output because the callers look for messages from both streams.
  const std::string command = env + " " + file::BuildProgramPrefix() + "'" + self +
                              "' --gtest_also_run_disabled_tests"
                              " --gtest_filter=" + helper + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string output;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) output.append(buf, n);
  const int status = pclose(pipe);
  // The exit code is appended as text, so callers can check it by searching the output. The early
  // failure strings above lack that text, which makes the callers' checks fail and print the
  // reason.
  return output + "\nexit status " + std::to_string(WEXITSTATUS(status));
}

TEST(CommandLineFlagsTest, RegisteredDefaults) {
  const struct {
    const char* name;
    const char* type;
    const char* default_value;
  } cases[] = {
      {"v", "int32", "0"},
      {"silent_init", "bool", "false"},
      {"ignore_races_on_flags", "bool", "true"},
      {"flagfile", "string", ""},
      {"fromenv", "string", ""},
      {"tryfromenv", "string", ""},
      {"undefok", "string", ""},
      {"help", "bool", "false"},
      {"helpfull", "bool", "false"},
      {"helpshort", "bool", "false"},
      {"helpon", "string", ""},
      {"helpmatch", "string", ""},
      {"helppackage", "bool", "false"},
      {"helpxml", "bool", "false"},
      {"version", "bool", "false"},
      {"unstripped_location", "bool", "false"},
      {"tab_completion_word", "string", ""},
      {"tab_completion_columns", "int32", "80"},
  };
  // ASSERT stops at an unknown name, since info would hold nothing to compare. The current value
  // is checked against the default too, so this test depends on other tests restoring what they
  // change.
  for (const auto& c : cases) {
    CommandLineFlagInfo info;
    ASSERT_TRUE(GetCommandLineFlagInfo(c.name, &info)) << c.name;
    EXPECT_EQ(info.type, c.type) << c.name;
    EXPECT_EQ(info.default_value, c.default_value) << c.name;
    EXPECT_EQ(info.current_value, c.default_value) << c.name;
    EXPECT_TRUE(info.is_default) << c.name;
  }
}

TEST(CommandLineFlagsTest, VerboseFlagIsTheLogThreshold) {
  CommandLineFlagInfo info;
  ASSERT_TRUE(GetCommandLineFlagInfo("v", &info));
  EXPECT_EQ(info.description, "verbose level");
  EXPECT_EQ(info.filename, "speech/portable/compat/logging.cc");
  // The registered address is the log layer's own variable, so setting the flag by name changes
  // the threshold directly, with no copy to keep in step. The assignment of 3 below confirms it.
  EXPECT_EQ(info.flag_ptr, &compat::FLAGS_v);
  FlagSaver saver;
  EXPECT_EQ(SetCommandLineOption("v", "3"), "v set to 3\n");
  EXPECT_EQ(compat::FLAGS_v, 3);
}

TEST(CommandLineFlagsTest, SilentInitIsRegisteredForTheLogLayer) {
  CommandLineFlagInfo info;
  ASSERT_TRUE(GetCommandLineFlagInfo("silent_init", &info));
  EXPECT_EQ(info.description, "No log message on initialization");
  // The name comes from the string passed at registration in base/compat_flags.cc, not from the
  // file that contains the registration.
  EXPECT_EQ(info.filename, "speech/portable/compat/init_flags.cc");
}

TEST(CommandLineFlagsTest, DefiningFileIsShownFromTheSourceTree) {
  CommandLineFlagInfo info;
  ASSERT_TRUE(GetCommandLineFlagInfo("test_int32", &info));
  EXPECT_EQ(info.filename, "base/commandlineflags_test.cc");
  EXPECT_EQ(info.flag_ptr, &FLAGS_test_int32);
  // Validators, further down, registers a function on this same flag; until then none is expected.
  EXPECT_FALSE(info.has_validator_fn);
}

// Each row starts from the default, sets one text and states whether it is accepted and what value
// remains. A rejected text must leave the old value untouched.
TEST(CommandLineFlagsTest, ValueParsing) {
  // Notable rows: 0x1F is read as hex, but 010 is decimal 10, not octal 8. 4294967296 is 2^32 and
  // must be refused for an int32, not wrapped to 0; 9223372036854775808 is one above the int64
  // maximum. A minus sign is refused for uint64 even behind white space, where strtoull would wrap
  // -1 to the maximum. Empty text is an error for a number but a valid string.
  const struct {
    const char* flag;
    const char* text;
    bool ok;
    const char* shown;  // The value afterwards.
  } cases[] = {
      {"test_int32", "0x1F", true, "31"},
      {"test_int32", "010", true, "10"},
      {"test_int32", "-2147483648", true, "-2147483648"},
      {"test_int32", "4294967296", false, "5"},
      {"test_int32", "", false, "5"},
      {"test_int32", "12abc", false, "5"},
      {"test_int32", "1.5", false, "5"},
      {"test_int64", "4294967296", true, "4294967296"},
      {"test_int64", "9223372036854775808", false, "6"},
      {"test_uint64", " 5", true, "5"},
      {"test_uint64", "-1", false, "7"},
      {"test_uint64", "\t-1", false, "7"},
      {"test_uint64", " \n-5", false, "7"},
      {"test_uint64", "0xffffffffffffffff", true, "18446744073709551615"},
      {"test_double", "0.1", true, "0.10000000000000001"},
      {"test_double", "1e999", false, "0.5"},
      {"test_double", "abc", false, "0.5"},
      {"test_bool", "No", true, "false"},
      {"test_bool", "YES", true, "true"},
      {"test_bool", "t", true, "true"},
      {"test_bool", "maybe", false, "false"},
      {"test_string", "any text", true, "any text"},
      {"test_string", "", true, ""},
  };
  for (const auto& c : cases) {
    // Created inside the loop so that each row's change is undone before the next row, which may
    // use the same flag.
    FlagSaver saver;
    // Keeps the error messages of the rejected rows out of the test output; their text is not
    // checked here.
    testing::internal::CaptureStderr();
    const std::string report = SetCommandLineOption(c.flag, c.text);
    testing::internal::GetCapturedStderr();
    // The setter returns a message on success and an empty string on failure, so emptiness is the
    // success test.
    EXPECT_EQ(!report.empty(), c.ok) << c.flag << "=" << c.text;
    EXPECT_EQ(CurrentValue(c.flag), c.shown) << c.flag << "=" << c.text;
  }
  EXPECT_EQ(SetCommandLineOption("no_such_flag", "1"), "");
  std::string value;
  EXPECT_FALSE(GetCommandLineOption(nullptr, &value));
  EXPECT_FALSE(GetCommandLineOption("no_such_flag", &value));
}

TEST(CommandLineFlagsTest, SettingModes) {
  FlagSaver saver;
  EXPECT_EQ(SetCommandLineOptionWithMode("test_int32", "8",
                                         base::SET_FLAG_IF_DEFAULT),
            "test_int32 set to 8\n");
  EXPECT_EQ(FLAGS_test_int32, 8);
  // The earlier set to 8 marked the flag as changed, so this conditional set is ignored.
  SetCommandLineOptionWithMode("test_int32", "9", base::SET_FLAG_IF_DEFAULT);
  EXPECT_EQ(FLAGS_test_int32, 8);  // No longer at its default.

  EXPECT_EQ(SetCommandLineOptionWithMode("test_int64", "60",
                                         base::SET_FLAGS_DEFAULT),
            "test_int64 set to 60\n");
  EXPECT_EQ(FLAGS_test_int64, 60);  // Never set: follows the default.
  CommandLineFlagInfo info;
  ASSERT_TRUE(GetCommandLineFlagInfo("test_int64", &info));
  EXPECT_EQ(info.default_value, "60");
  EXPECT_TRUE(info.is_default);
  // Here only the default moves to 70, because test_int32 was set explicitly and keeps its 8.
  // FlagSaver must restore defaults as well as values: HelpText later expects a default of 5.
  SetCommandLineOptionWithMode("test_int32", "70", base::SET_FLAGS_DEFAULT);
  EXPECT_EQ(FLAGS_test_int32, 8);
}

// The inner block ends the saver's life before the checks. One flag is changed by name and the
// other by direct assignment, and both must come back, along with the mark that the flag is at its
// default.
TEST(CommandLineFlagsTest, FlagSaverRestores) {
  {
    FlagSaver saver;
    SetCommandLineOption("test_string", "changed");
    FLAGS_test_bool = true;
    EXPECT_EQ(FLAGS_test_string, "changed");
  }
  EXPECT_EQ(FLAGS_test_string, "x");
  EXPECT_FALSE(FLAGS_test_bool);
  CommandLineFlagInfo info;
  ASSERT_TRUE(GetCommandLineFlagInfo("test_string", &info));
  EXPECT_TRUE(info.is_default);
}

// Accepts the flag's default of 5, so registering it does not conflict with the current value.
bool ValidatePositive(const char*, int32_t value) { return value > 0; }
bool ValidateAny(const char*, int32_t) { return true; }

TEST(CommandLineFlagsTest, Validators) {
  FlagSaver saver;
  ASSERT_TRUE(base::RegisterFlagValidator(&FLAGS_test_int32, &ValidatePositive));
  // Registering the same function again counts as success; only a different function for the flag
  // is refused.
  EXPECT_TRUE(base::RegisterFlagValidator(&FLAGS_test_int32, &ValidatePositive));
  // Has to exist before the two refused registrations, whose warnings are read from it below.
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(base::RegisterFlagValidator(&FLAGS_test_int32, &ValidateAny));
  // A local variable's address belongs to no flag, which triggers the second warning.
  int32_t not_a_flag = 0;
  EXPECT_FALSE(base::RegisterFlagValidator(&not_a_flag, &ValidateAny));
  const std::string log = capture.Text();
  EXPECT_NE(log.find("WARNING: Ignoring RegisterValidateFunction() for flag "
                     "'test_int32': validate-fn already registered"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(": no flag found at that address"), std::string::npos);
  testing::internal::CaptureStderr();
  // The validator turns down -4, so the setter returns an empty string and the value stays 5. The
  // set to 4 then shows that valid values still pass.
  EXPECT_EQ(SetCommandLineOption("test_int32", "-4"), "");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(FLAGS_test_int32, 5);
  EXPECT_EQ(SetCommandLineOption("test_int32", "4"), "test_int32 set to 4\n");
  CommandLineFlagInfo info;
  ASSERT_TRUE(GetCommandLineFlagInfo("test_int32", &info));
  EXPECT_TRUE(info.has_validator_fn);
}

// One variable is rewritten step by step; the final argument 1 of setenv is needed to replace the
// earlier text. The same 0x10 reads as 16 for the integer types and stays unparsed for a string.
TEST(CommandLineFlagsTest, EnvironmentValues) {
  setenv("FLAGS_TEST_ENV", "No", 1);
  EXPECT_FALSE(base::BoolFromEnv("FLAGS_TEST_ENV", true));
  setenv("FLAGS_TEST_ENV", "0x10", 1);
  EXPECT_EQ(base::Int32FromEnv("FLAGS_TEST_ENV", 1), 16);
  EXPECT_EQ(base::Int64FromEnv("FLAGS_TEST_ENV", 1), 16);
  EXPECT_EQ(base::Uint64FromEnv("FLAGS_TEST_ENV", 1), 16u);
  EXPECT_STREQ(base::StringFromEnv("FLAGS_TEST_ENV", "d"), "0x10");
  setenv("FLAGS_TEST_ENV", "2.5", 1);
  EXPECT_EQ(base::DoubleFromEnv("FLAGS_TEST_ENV", 1), 2.5);

  // A value that does not parse is reported and the default kept.
  setenv("FLAGS_TEST_ENV", "maybe", 1);
  android_host::ScopedLogCapture capture;
  testing::internal::CaptureStderr();
  // The fallback values true and 3 are deliberately not false and 0, so returning the default can
  // be told apart from returning a zero value.
  EXPECT_TRUE(base::BoolFromEnv("FLAGS_TEST_ENV", true));
  EXPECT_EQ(base::Int32FromEnv("FLAGS_TEST_ENV", 3), 3);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERROR: error parsing env variable 'FLAGS_TEST_ENV' with "
                     "value 'maybe'\n"),
            std::string::npos);
  EXPECT_NE(capture.Text().find("WARNING: error parsing env variable"),
            std::string::npos);
  // Covers the missing variable, where the default is returned, and keeps the setting from leaking
  // into later tests.
  unsetenv("FLAGS_TEST_ENV");
  EXPECT_EQ(base::Int32FromEnv("FLAGS_TEST_ENV", 3), 3);
  EXPECT_STREQ(base::StringFromEnv("FLAGS_TEST_ENV", "d"), "d");
}

// The DISABLED_ prefix keeps this out of normal runs. RunHelperWithEnv selects it by name in a
// child, whose printed line tells the parent what value was loaded.
TEST(FlagsHelper, DISABLED_PrintIgnoreRaces) {
  printf("ignore_races_on_flags=%s\n",
         base::FLAGS_ignore_races_on_flags ? "true" : "false");
}

// The library reads IGNORE_RACES_ON_FLAGS while it is loaded; a bad value
// must not end the host process.
TEST(CommandLineFlagsTest, IgnoreRacesOnFlagsAtLoadTime) {
  const struct {
    const char* env;
    const char* expected;
  } cases[] = {
      {"IGNORE_RACES_ON_FLAGS=No", "ignore_races_on_flags=false"},
      {"IGNORE_RACES_ON_FLAGS=1", "ignore_races_on_flags=true"},
      {"IGNORE_RACES_ON_FLAGS=maybe", "ignore_races_on_flags=true"},
      {"env -u IGNORE_RACES_ON_FLAGS", "ignore_races_on_flags=true"},
  };
  for (const auto& c : cases) {
    const std::string output =
        RunHelperWithEnv(c.env, "FlagsHelper.DISABLED_PrintIgnoreRaces");
    EXPECT_NE(output.find(c.expected), std::string::npos) << output;
    EXPECT_NE(output.find("exit status 0"), std::string::npos) << output;
  }
  // The row above shows that a bad value falls back to true. This run checks that the problem is
  // also reported, which is visible because the helper merges the error stream.
  const std::string bad = RunHelperWithEnv(
      "IGNORE_RACES_ON_FLAGS=maybe", "FlagsHelper.DISABLED_PrintIgnoreRaces");
  EXPECT_NE(bad.find("error parsing env variable 'IGNORE_RACES_ON_FLAGS' with "
                     "value 'maybe'"),
            std::string::npos)
      << bad;
}

// Each registration runs in the child made by EXPECT_EXIT, so the parent's registry keeps the real
// test_int32. The same name with a different type gets its own message.
TEST(CommandLineFlagsDeathTest, DuplicateRegistrationIsFatal) {
  // Static, so that the addresses handed to the registerer stay valid beyond this test.
  static int32_t current = 0;
  static int32_t defvalue = 0;
  EXPECT_EXIT(base::FlagRegisterer("test_int32", "int32", "dup", "other_file.cc",
                                   &current, &defvalue),
              testing::ExitedWithCode(1),
              "ERROR: flag 'test_int32' was defined more than once \\(in files "
              "'.*commandlineflags_test.cc' and 'other_file.cc'\\)");
  EXPECT_EXIT(base::FlagRegisterer("test_int32", "int64", "dup", "other_file.cc",
                                   &current, &defvalue),
              testing::ExitedWithCode(1), "but with differing types");
}

// The known name is looked up in this process and must return normally; the unknown one exits, so
// it runs in a child.
TEST(CommandLineFlagsDeathTest, InfoOrDieOnUnknownName) {
  EXPECT_EQ(base::GetCommandLineFlagInfoOrDie("test_bool").name, "test_bool");
  EXPECT_EXIT(base::GetCommandLineFlagInfoOrDie("no_such_flag"),
              testing::ExitedWithCode(1),
              "FATAL ERROR: flag name 'no_such_flag' doesn't exist");
}

TEST(CommandLineFlagsTest, CaughtExitsLetRegistrationGoOn) {
  static int32_t current = 0;
  static int32_t defvalue = 0;
  bool exited = false;
  // While this is installed, a fatal flag error sets exited and returns instead of ending the
  // process.
  base::FlagInternal::CatchExit(&exited);
  testing::internal::CaptureStderr();
  // Giving the same file name as the first definition selects the message about double linking; a
  // different file name leads to the one checked in DuplicateRegistrationIsFatal.
  base::FlagRegisterer("test_int32", "int32", "dup", __FILE__, &current,
                       &defvalue);
  const std::string err = testing::internal::GetCapturedStderr();
  // Must be cleared before the test returns, because exited is a local variable and its address
  // would dangle.
  base::FlagInternal::CatchExit(nullptr);
  EXPECT_TRUE(exited);
  EXPECT_NE(err.find("is being linked both statically and dynamically"),
            std::string::npos);
  // The second registration brings a default of 0, so reading 5 proves that the name still refers
  // to the first one.
  EXPECT_EQ(CurrentValue("test_int32"), "5");  // The name keeps the first.
}

// A retired name stays known but unusable: reading and setting both fail, an error is printed, and
// the name is left out of GetAllFlags.
TEST(CommandLineFlagsTest, RetiredFlags) {
  EXPECT_TRUE(base::RetiredFlag_int32("test_retired"));
  EXPECT_TRUE(base::RetiredFlag_int32("test_retired"));  // Silently dropped.
  testing::internal::CaptureStderr();
  std::string value;
  EXPECT_FALSE(GetCommandLineOption("test_retired", &value));
  EXPECT_EQ(SetCommandLineOption("test_retired", "1"), "");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERROR: accessing retired flag 'test_retired'\n"),
            std::string::npos);
  std::vector<CommandLineFlagInfo> all;
  base::GetAllFlags(&all);
  for (const CommandLineFlagInfo& info : all) EXPECT_NE(info.name, "test_retired");
}

TEST(CommandLineFlagsTest, AllFlagsAndFlagText) {
  std::vector<CommandLineFlagInfo> all;
  base::GetAllFlags(&all);
  ASSERT_GE(all.size(), 23u);
  // Flags are sorted by file and then by name. The strict comparison within a file also rules out
  // duplicates. ShowUsageOfMatching depends on this grouping to print each file's heading once.
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_LE(all[i - 1].filename, all[i].filename);
    if (all[i - 1].filename == all[i].filename) {
      EXPECT_LT(all[i - 1].name, all[i].name);
    }
  }
  const std::string text = base::CommandlineFlagsIntoString();
  EXPECT_NE(text.find("--v=0\n"), std::string::npos);
  EXPECT_NE(text.find("--test_string=x\n"), std::string::npos);
}

TEST(CommandLineFlagsTest, FlagFiles) {
  FlagSaver saver;
  // Lines before any program name apply to every program. other_prog opens a section that does not
  // match prog_name, so test_int64 keeps 6, while the pattern prog* does match and test_string is
  // set. Comments, leading spaces and a single dash are accepted.
  EXPECT_TRUE(base::ReadFlagsFromString(
      "# comment\n--test_int32=9\n  -test_bool\nother_prog\n--test_int64=1\n"
      "prog*\n--test_string=mine\n",
      "prog_name", false));
  EXPECT_EQ(FLAGS_test_int32, 9);
  EXPECT_TRUE(FLAGS_test_bool);
  EXPECT_EQ(FLAGS_test_int64, 6);  // For another program.
  EXPECT_EQ(FLAGS_test_string, "mine");

  testing::internal::CaptureStderr();
  // The first line is valid, but the second fails and the whole text is undone: test_int32 returns
  // to 9 rather than staying at 11.
  EXPECT_FALSE(base::ReadFlagsFromString("--test_int32=11\n--test_int64=bad\n",
                                         "prog", false));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERROR: illegal value 'bad' specified for int64 flag "
                     "'test_int64'"),
            std::string::npos);
  EXPECT_EQ(FLAGS_test_int32, 9);  // Left as it was.

  const std::string path = testing::TempDir() + "/flags_test_file";
  // The flags are appended, so a file left by an earlier run would add its old contents to what is
  // read back.
  remove(path.c_str());
  ASSERT_TRUE(base::AppendFlagsIntoFile(path, "prog"));
  // Changing the value after saving makes the read meaningful: only the file can bring back the 9.
  SetCommandLineOption("test_int32", "1");
  EXPECT_TRUE(base::ReadFromFlagsFile(path, "prog", false));
  EXPECT_EQ(FLAGS_test_int32, 9);
  remove(path.c_str());
  testing::internal::CaptureStderr();
  // The file has just been removed, so this covers the failure to open it.
  EXPECT_FALSE(base::ReadFromFlagsFile(path, "prog", false));
  testing::internal::GetCapturedStderr();
}

TEST(CommandLineFlagsTest, FromEnvThroughSetting) {
  FlagSaver saver;
  // Setting fromenv to a flag's name makes the library look up that name with FLAGS_ in front and
  // apply the text found there.
  setenv("FLAGS_test_int32", "21", 1);
  EXPECT_NE(SetCommandLineOption("fromenv", "test_int32"), "");
  EXPECT_EQ(FLAGS_test_int32, 21);
  unsetenv("FLAGS_test_int32");
  testing::internal::CaptureStderr();
  SetCommandLineOption("tryfromenv", "test_int64");  // Missing: skipped.
  SetCommandLineOption("fromenv", "fromenv");
  // The double comma yields an empty entry and -x begins with a dash, so both are reported.
  // test_int64 has no variable in the environment and keeps its 6.
  SetCommandLineOption("tryfromenv", "test_int64,,-x");  // Reported only.
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERROR: empty flaglist entry\n"), std::string::npos);
  EXPECT_NE(err.find("ERROR: flag \"-x\" begins with '-'\n"), std::string::npos);
  EXPECT_NE(err.find("infinite recursion on environment flag 'fromenv'"),
            std::string::npos);
  EXPECT_EQ(FLAGS_test_int64, 6);
}

TEST(CommandLineFlagsTest, ParseCommandLine) {
  FlagSaver saver;
  const char* args[] = {"prog", "--test_int32=3", "plain", "-test_bool",
                        "--test_string", "val", "--notest_bool", "--",
                        "--test_int64=2"};
  std::vector<char*> argv;
  for (const char* arg : args) argv.push_back(const_cast<char*>(arg));
  int argc = static_cast<int>(argv.size());
  char** argv_ptr = argv.data();
  // Nine arguments shrink to three: the program, plain, and the flag-like text after the bare
  // double dash. That marker ends flag parsing and is dropped, so test_int64 stays 6. test_string
  // takes val from the next argument, and the later --notest_bool overrides -test_bool. The result
  // 1 is the index of the first remaining argument.
  EXPECT_EQ(base::ParseCommandLineNonHelpFlags(&argc, &argv_ptr, true), 1u);
  EXPECT_EQ(FLAGS_test_int32, 3);
  EXPECT_FALSE(FLAGS_test_bool);
  EXPECT_EQ(FLAGS_test_string, "val");
  EXPECT_EQ(FLAGS_test_int64, 6);
  ASSERT_EQ(argc, 3);
  EXPECT_STREQ(argv_ptr[1], "plain");
  EXPECT_STREQ(argv_ptr[2], "--test_int64=2");
  EXPECT_STREQ(base::GetArgv0(), "prog");
  EXPECT_STREQ(base::ProgramInvocationShortName(), "prog");
}

TEST(CommandLineFlagsDeathTest, CommandLineErrorsAreReported) {
  auto parse = [](std::vector<const char*> args) {
    int argc = static_cast<int>(args.size());
    char** argv = const_cast<char**>(args.data());
    base::ParseCommandLineNonHelpFlags(&argc, &argv, false);
    // Gives a parse that returns its own exit status, so the cases can tell it from an error exit
    // with 1. The undefok case relies on this.
    exit(0);
  };
  EXPECT_EXIT(parse({"prog", "--bogus=1"}), testing::ExitedWithCode(1),
              "ERROR: unknown command line flag 'bogus'");
  EXPECT_EXIT(parse({"prog", "--undefok=bogus", "--bogus=1"}),
              testing::ExitedWithCode(0), "");
  EXPECT_EXIT(parse({"prog", "--test_int32"}), testing::ExitedWithCode(1),
              "flag '--test_int32' is missing its argument; flag description: "
              "an int32");
  // The no prefix is a form for boolean flags only, so using it on an int32 flag is an error.
  EXPECT_EXIT(parse({"prog", "--notest_int32"}), testing::ExitedWithCode(1),
              "boolean value \\(notest_int32\\) specified for int32 command "
              "line flag");
}

TEST(CommandLineFlagsTest, HelpText) {
  CommandLineFlagInfo info;
  ASSERT_TRUE(GetCommandLineFlagInfo("test_string", &info));
  EXPECT_EQ(base::DescribeOneFlag(info),
            "    -test_string (a string) type: string default: \"x\"\n");
  // Placed before the change to 12, which adds the currently part; that part appears only when
  // value and default differ.
  FlagSaver saver;
  SetCommandLineOption("test_int32", "12");
  ASSERT_TRUE(GetCommandLineFlagInfo("test_int32", &info));
  EXPECT_EQ(base::DescribeOneFlag(info),
            "    -test_int32 (an int32) type: int32 default: 5 currently: 12\n");
  // undefok serves as the sample for wrapping because its description does not fit on one line.
  ASSERT_TRUE(GetCommandLineFlagInfo("undefok", &info));
  const std::string wrapped = base::DescribeOneFlag(info);
  EXPECT_NE(wrapped.find("\n      "), std::string::npos);
  size_t start = 0;
  while (start < wrapped.size()) {
    // The text ends with a newline, so find() succeeds on each pass. The measured length leaves
    // the newline out, which matches how AddWord counts columns.
    size_t end = wrapped.find('\n', start);
    EXPECT_LE(end - start, 80u) << wrapped;
    start = end + 1;
  }

  testing::internal::CaptureStdout();
  // Both calls print into one capture. The first must list this file's flags and leave out v,
  // which belongs to another file; the second matches nothing and prints the hint.
  base::ShowUsageWithFlagsRestrict("prog", "commandlineflags_test");
  base::ShowUsageWithFlagsRestrict("prog", "no_such_module");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\n  Flags from base/commandlineflags_test.cc:\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("    -test_bool (a bool) type: bool default: false\n"),
            std::string::npos);
  EXPECT_EQ(out.find("-v (verbose level)"), std::string::npos);
  EXPECT_NE(out.find("\n  No modules matched: use -helpfull\n"),
            std::string::npos);
}

// The flags are set inside the child processes only, so no FlagSaver is needed and the last call
// here still finds no help flag set. Help exits with 1, completion with 0.
TEST(CommandLineFlagsDeathTest, HelpAndCompletionExit) {
  EXPECT_EXIT(
      {
        SetCommandLineOption("helpxml", "true");
        base::HandleCommandLineHelpFlags();
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        SetCommandLineOption("tab_completion_word", "--test_");
        base::HandleCommandLineCompletions();
      },
      testing::ExitedWithCode(0), "");
  // Without a help flag nothing happens.
  base::HandleCommandLineHelpFlags();
}

// The order matters: the first check needs a process in which no message was set, and the one set
// next remains for the rest of the run. The second call is fatal, so it is made in a child.
TEST(CommandLineFlagsTest, UsageText) {
  EXPECT_STREQ(base::ProgramUsage(), "Warning: SetUsageMessage() never called");
  base::SetUsageMessage("usage: prog [flags]");
  EXPECT_STREQ(base::ProgramUsage(), "usage: prog [flags]");
  EXPECT_EXIT(base::SetUsageMessage("again"), testing::ExitedWithCode(1),
              "ERROR: SetUsageMessage\\(\\) called twice");
}

}  // namespace
