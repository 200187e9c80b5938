// Test helper: a process of the build's tts_cli (or any program) with
// pipes on its standard input and output, standard error kept aside, and
// what a test or benchmark measures of it: when its output came, how it
// ended, its peak memory.
#ifndef TOOLS_TTS_CLI_PROCESS_CLI_PROCESS_H_
#define TOOLS_TTS_CLI_PROCESS_CLI_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace speech {
namespace tts {

class CliProcess {
 public:
  // Starts `program` (through the build's emulator, if any) with
  // `arguments`. `output_to_pipe`: standard output is a pipe read by
  // ReadOutput; else it goes to /dev/null. `ignore_sigpipe`: the program
  // starts with SIGPIPE ignored (its writes to a closed pipe fail with
  // EPIPE), as some callers start it; else with the default action.
  CliProcess(const std::string& program, const std::vector<std::string>& arguments,
             bool output_to_pipe = true, bool ignore_sigpipe = false);
  // Kills a process still running.
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Writes to its standard input; false when it cannot.
  bool Write(const std::string& text);
  void CloseInput();
  // Reads its standard output until `bytes` bytes have come in all, the
  // output ends or `timeout_ms` passes; true when they came.
  bool ReadOutput(size_t bytes, int timeout_ms);
  // Reads the rest of its standard output (until it ends).
  void ReadAllOutput();
  void CloseOutput();
  const std::string& output() const { return output_; }
  // Milliseconds from the start to the read that brought byte `offset` of
  // the output; negative when it has not come.
  double MillisecondsTo(size_t offset) const;
  // Whether the process has ended (without waiting).
  bool Ended();
  void Signal(int signal_number);
  // Waits for the end; the wait status (see waitpid).
  int Wait();
  // After Wait: the peak resident memory in KiB, and standard error.
  long peak_kib() const { return peak_kib_; }
  std::string errors() const;

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_fd_ = -1;
  std::string errors_path_;
  std::chrono::steady_clock::time_point start_;
  std::string output_;
  // (offset after a read, milliseconds) of every read.
  std::vector<std::pair<size_t, double>> reads_;
  bool waited_ = false;
  int status_ = 0;
  long peak_kib_ = 0;
};

// A document of `sentences` sentences of SSML markup (emphasis, prosody,
// a break, a mark, say-as) and, after them, `run_words` words without a
// sentence mark, every other one emphasized; *plain gets the same text without the
// markup, its baseline. The texts the tests and benchmarks of memory speak.
std::string MarkedUpDocument(int sentences, int run_words, std::string* plain);

// The peak memory in KiB of the build's tts_cli speaking `text` from
// standard input (`ssml`: as an SSML document), its audio on standard
// output to nothing; 0 when it failed (*errors, if given, gets its
// standard error).
long SpeakingPeakKib(const std::string& text, bool ssml, std::string* errors = nullptr);

// The path of the build's tts_cli ($ENGINE_BINARY_DIR/bin/tts_cli, by
// default in the build that made this helper).
std::string BuildTtsCli();

}  // namespace tts
}  // namespace speech

#endif  // TOOLS_TTS_CLI_PROCESS_CLI_PROCESS_H_
