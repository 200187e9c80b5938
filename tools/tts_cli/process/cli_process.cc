/*
 * Runs a program as a child process and measures it for tests and benchmarks. The constructor
 * forks with pipes, or /dev/null, on the standard streams and a temporary file for standard error;
 * the callers then feed input, read timed output and collect the end. Ended and Wait share one
 * reaping of the child, which fills the status and peak memory and sets waited_. SpeakingPeakKib
 * drives that whole sequence, and MarkedUpDocument builds texts for it.
 */
#include "tools/tts_cli/process/cli_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"

namespace speech {
namespace tts {

std::string MarkedUpDocument(int sentences, int run_words, std::string* plain) {
  std::string ssml = "<speak>";
  plain->clear();
  for (int i = 0; i < sentences; ++i) {
    ssml +=
        "<s>The <emphasis>council</emphasis> met <break time=\"20ms\"/>on a <prosody "
        "rate=\"fast\">cold</prosody> morning <mark name=\"m\"/>to discuss the <say-as "
        "interpret-as=\"characters\">EU</say-as> budget.</s> ";
    *plain += "The council met on a cold morning to discuss the EU budget. ";
  }
  // Every other word emphasized: a say each.
  for (int i = 0; i < run_words; ++i) {
    ssml += i % 2 == 0 ? "<emphasis>word</emphasis> " : "word ";
    *plain += "word ";
  }
  return ssml + "</speak>";
}

long SpeakingPeakKib(const std::string& text, bool ssml, std::string* errors) {
  std::vector<std::string> arguments = {"--output=-"};
  if (ssml) arguments.push_back("--ssml");
  arguments.push_back("-");
  // With output to /dev/null the child cannot block on a full output pipe while Write is still
  // feeding it.
  CliProcess cli(BuildTtsCli(), arguments, false);
  const bool written = cli.Write(text);
  // The child sees the end of its input only once this end is closed, so this must come before
  // Wait.
  cli.CloseInput();
  const int status = cli.Wait();
  if (errors != nullptr) *errors = cli.errors();
  const bool ok = written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return ok ? cli.peak_kib() : 0;
}

std::string BuildTtsCli() {
  const char* dir = getenv("ENGINE_BINARY_DIR");
  return std::string(dir != nullptr ? dir : TTS_CLI_BUILD_DIR) + "/bin/tts_cli";
}

CliProcess::CliProcess(const std::string& program, const std::vector<std::string>& arguments,
                       bool output_to_pipe, bool ignore_sigpipe) {
  std::vector<std::string> words;
  std::istringstream prefix(file::BuildProgramPrefix());
  for (std::string word; prefix >> word;) words.push_back(word);
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers go into the strings of `words`, which must not change from here to execvp.
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);

  char errors[] = "/tmp/cli_process_errors.XXXXXX";
  const int errors_fd = mkostemp(errors, O_CLOEXEC);
  if (errors_fd < 0) return;
  errors_path_ = errors;
  int in[2], out[2] = {-1, -1};
  // Close-on-exec: the program gets only its three standard streams.
  if (pipe2(in, O_CLOEXEC) != 0 || (output_to_pipe && pipe2(out, O_CLOEXEC) != 0)) {
    close(errors_fd);
    return;
  }
  // The descriptors are close-on-exec, but the copies dup2 makes in the child are not, so just
  // those survive execvp.
  const int null_fd = output_to_pipe ? -1 : open("/dev/null", O_WRONLY | O_CLOEXEC);
  start_ = std::chrono::steady_clock::now();
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(output_to_pipe ? out[1] : null_fd, STDOUT_FILENO);
    dup2(errors_fd, STDERR_FILENO);
    // An ignored signal stays ignored across exec, and Write ignores SIGPIPE in this process, so
    // the child must set its own action either way.
    signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
    execvp(argv[0], argv.data());
    // Skips the exit handlers and stdio buffers copied from the parent; a failed exec shows up in
    // Wait as exit status 127.
    _exit(127);
  }
  close(in[0]);
  close(errors_fd);
  if (null_fd >= 0) close(null_fd);
  input_ = in[1];
  if (output_to_pipe) {
    // While this copy of the write end stayed open, reading would never reach the end of the
    // output.
    close(out[1]);
    output_fd_ = out[0];
  }
}

CliProcess::~CliProcess() {
  CloseInput();
  CloseOutput();
  if (pid_ > 0 && !waited_) {
    kill(pid_, SIGKILL);
    Wait();
  }
  if (!errors_path_.empty()) unlink(errors_path_.c_str());
}

bool CliProcess::Write(const std::string& text) {
  // A process that ended must not end this one with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  size_t at = 0;
  while (input_ >= 0 && at < text.size()) {
    const ssize_t n = write(input_, text.data() + at, text.size() - at);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return input_ >= 0;
}

void CliProcess::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

void CliProcess::CloseOutput() {
  if (output_fd_ >= 0) close(output_fd_);
  output_fd_ = -1;
}

bool CliProcess::ReadOutput(size_t bytes, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (output_.size() < bytes && output_fd_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready = {output_fd_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, and the one deadline for all reads
    // decides.
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[1 << 16];
    const ssize_t n = read(output_fd_, buffer, sizeof(buffer));
    if (n <= 0) {
      CloseOutput();
      break;
    }
    output_.append(buffer, static_cast<size_t>(n));
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start_;
    reads_.emplace_back(output_.size(), elapsed.count());
  }
  return output_.size() >= bytes;
}

// Asks for one byte more than is held, so each round returns after new data, until the end of the
// output closes output_fd_.
void CliProcess::ReadAllOutput() {
  while (output_fd_ >= 0) ReadOutput(output_.size() + 1, 1 << 30);
}

double CliProcess::MillisecondsTo(size_t offset) const {
  for (const auto& read : reads_) {
    // Offsets count from 0: after reads that end at 44 and 4140 bytes, byte 44 came with the
    // second, since 44 > 44 is false.
    if (read.first > offset) return read.second;
  }
  return -1;
}

bool CliProcess::Ended() {
  if (waited_ || pid_ <= 0) return true;
  rusage usage;
  // Returns 0 while the child runs; once it returns the pid the child is reaped and cannot be
  // waited for again.
  const pid_t done = wait4(pid_, &status_, WNOHANG, &usage);
  if (done != pid_) return false;
  waited_ = true;
  peak_kib_ = usage.ru_maxrss;
  return true;
}

void CliProcess::Signal(int signal_number) {
  // After reaping, the system may give the pid to another process, hence the waited_ check.
  if (pid_ > 0 && !waited_) kill(pid_, signal_number);
}

int CliProcess::Wait() {
  if (waited_ || pid_ <= 0) return status_;
  rusage usage;
  while (wait4(pid_, &status_, 0, &usage) < 0) {
    if (errno != EINTR) return status_;
  }
  waited_ = true;
  peak_kib_ = usage.ru_maxrss;
  return status_;
}

std::string CliProcess::errors() const { return file::ReadFile(errors_path_); }

}  // namespace tts
}  // namespace speech
