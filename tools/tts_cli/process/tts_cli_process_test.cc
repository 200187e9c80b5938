// tts_cli as a process: standard input spoken sentence by sentence as it
// arrives, the WAV on standard output streamed before the text ends, and
// the end on SIGINT, SIGTERM, SIGHUP and a closed pipe: a non-zero status,
// no temporary left, an earlier output as it was.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "tools/tts_cli/process/cli_process.h"

namespace speech {
namespace tts {
namespace {

constexpr size_t kHeaderBytes = 44;
constexpr int kTimeoutMs = 60000;

// `sentences` sentences of prose, enough to speak for a while.
std::string LongText(int sentences) {
  std::string text;
  for (int i = 0; i < sentences; ++i) {
    text += "The council met on a cold morning to discuss the budget of the city. ";
  }
  return text;
}

TEST(TtsCliTest, StandardInputIsSpokenAsItArrives) {
  CliProcess cli(BuildTtsCli(), {"--buffered", "--output=-", "-"});
  ASSERT_TRUE(cli.started());
  ASSERT_TRUE(cli.Write("Hello there.\n"));
  // The first sentence's audio comes while the input is still open.
  ASSERT_TRUE(cli.ReadOutput(kHeaderBytes + 2048, kTimeoutMs)) << cli.errors();
  EXPECT_EQ(cli.output().substr(0, 4), "RIFF");
  EXPECT_EQ(cli.output().substr(4, 4), "\xff\xff\xff\xff");
  EXPECT_EQ(cli.output().substr(40, 4), "\xff\xff\xff\xff");
  EXPECT_FALSE(cli.Ended());
  ASSERT_TRUE(cli.Write("How are you?\n"));
  cli.CloseInput();
  cli.ReadAllOutput();
  const int status = cli.Wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << cli.errors();
  EXPECT_NE(cli.errors().find("written to standard output\n"), std::string::npos) << cli.errors();
}

TEST(TtsCliTest, StandardOutputStreamsBeforeTheTextEnds) {
  CliProcess cli(BuildTtsCli(), {"--output=-", LongText(20)});
  ASSERT_TRUE(cli.ReadOutput(kHeaderBytes + 4096, kTimeoutMs)) << cli.errors();
  EXPECT_FALSE(cli.Ended()) << "the first audio came only at the end";
  cli.ReadAllOutput();
  const int status = cli.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cli.errors();
}

// A run to a file that a signal ends once its temporary is being written.
TEST(TtsCliTest, SignalsLeaveNoTemporaryAndTheEarlierFile) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    file::ScratchDir dir;
    const std::string out = dir.Write("out.wav", "earlier");
    CliProcess cli(BuildTtsCli(), {"--output=" + out, LongText(200)}, false);
    // Wait for the temporary beside the output.
    for (int tries = 0; dir.Names().size() < 2 && tries < kTimeoutMs / 5; ++tries) {
      usleep(5000);
    }
    ASSERT_EQ(dir.Names().size(), 2u) << cli.errors();
    cli.Signal(signal_number);
    const int status = cli.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(file::ReadFile(out), "earlier");
  }
}

// The reader of standard output goes away: of the WAV, or of the lines of
// a run that writes a file.
TEST(TtsCliTest, ClosedPipeEndsTheRun) {
  {
    CliProcess cli(BuildTtsCli(), {"--buffered", "--output=-", LongText(200)});
    ASSERT_TRUE(cli.ReadOutput(kHeaderBytes + 2, kTimeoutMs)) << cli.errors();
    cli.CloseOutput();
    const int status = cli.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status << cli.errors();
  }
  // Started with SIGPIPE ignored, the failed writes end it with status 1.
  for (const bool ignore_sigpipe : {false, true}) {
    SCOPED_TRACE(ignore_sigpipe);
    file::ScratchDir dir;
    const std::string out = dir.Write("out.wav", "earlier");
    CliProcess cli(BuildTtsCli(), {"--verbose", "--output=" + out, LongText(200)}, true,
                   ignore_sigpipe);
    ASSERT_TRUE(cli.ReadOutput(1, kTimeoutMs)) << cli.errors();
    cli.CloseOutput();
    const int status = cli.Wait();
    if (ignore_sigpipe) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << cli.errors();
      EXPECT_NE(cli.errors().find("tts_cli: cannot write the lines of the run"), std::string::npos)
          << cli.errors();
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status << cli.errors();
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(file::ReadFile(out), "earlier");
  }
  // The WAV on standard output, SIGPIPE ignored: the write fails.
  CliProcess cli(BuildTtsCli(), {"--buffered", "--output=-", LongText(200)}, true, true);
  ASSERT_TRUE(cli.ReadOutput(kHeaderBytes + 2, kTimeoutMs)) << cli.errors();
  cli.CloseOutput();
  const int status = cli.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(cli.errors().find("tts_cli: cannot write standard output: Broken pipe"),
            std::string::npos)
      << cli.errors();
}

// An SSML document of many sentences, and a long run of inline markup
// without a sentence mark, spoken through the engine within the memory of
// the same text spoken plain and a small constant (held whole, or a run
// uncut, it took several times the plain text's).
TEST(TtsCliTest, AnSsmlDocumentIsSpokenInThePlainTextsMemory) {
#ifdef TTS_CLI_MEMORY_NOT_MEASURED
  GTEST_SKIP() << "the sanitizers' and the emulator's own memory hide the engine's";
#endif
  std::string plain;
  const std::string ssml = MarkedUpDocument(200, 1000, &plain);
  std::string errors;
  const long plain_kib = SpeakingPeakKib(plain, false, &errors);
  ASSERT_GT(plain_kib, 0) << errors;
  const long ssml_kib = SpeakingPeakKib(ssml, true, &errors);
  ASSERT_GT(ssml_kib, 0) << errors;
  std::printf("%zu bytes of SSML: peak %ld KiB; the same text plain: %ld KiB\n", ssml.size(),
              ssml_kib, plain_kib);
  EXPECT_LT(ssml_kib, plain_kib + (16 << 10)) << "plain " << plain_kib << " KiB";
}

}  // namespace
}  // namespace tts
}  // namespace speech
