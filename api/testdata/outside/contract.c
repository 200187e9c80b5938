/* Runs the ttsengine C API through its edge cases and passes each verdict to a function the caller
   supplies. One engine, opened with the default voice, is lent to the groups of cases in turn, and
   a small run record carries the callback and the failure count through them. The log cases
   replace a process's log callback and borrow its standard error, so they put both back in order
   before the next group. The memory case works in a forked child, so its address-space limit never
   reaches the caller. The macro below must precede the first include, as system headers read it to
   decide which POSIX functions to declare. */
#define _XOPEN_SOURCE 700
#include "contract.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ttsengine/ttsengine.h>

#if defined(__SANITIZE_ADDRESS__)
#define CONTRACT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
/* The test is nested because a preprocessor without __has_feature could not parse the call if it
   stood in the same condition as defined(). */
#define CONTRACT_SANITIZED 1
#endif
#endif

struct Run {
  contract_report_fn report;
  void* user;
  int failures;
};

/* Passes one verdict on and counts it when `ok` is zero. Callers build `name` and `seen` in local
   buffers that the next case overwrites, so a callback that keeps them must copy the text. */
static void Report(struct Run* run, const char* name, int ok, const char* seen) {
  run->report(name, ok, seen, run->user);
  if (!ok) ++run->failures;
}

/* `user` must point to a size_t that already holds a start value, as the counts of successive
   calls are added to it. */
static int CountSamples(const int16_t* samples, size_t count, void* user) {
  (void)samples;
  *(size_t*)user += count;
  return 0;
}

/* Speaks `text`: the result, with the samples in *samples. */
static int Speak(ttsengine* engine, const char* text, int flags, size_t* samples) {
  *samples = 0;
  return ttsengine_speak(engine, text, flags, CountSamples, samples);
}

/* ---- Arguments: NULL and "" ------------------------------------------------ */

static void ArgumentCases(struct Run* run, ttsengine* engine) {
  /* Starts non-empty so that the check for an empty string after the successful listing passes
     only if the call itself cleared the buffer. */
  char error[512] = "unchanged";
  char seen[1024];
  /* This count is the baseline for the listing with "" below, so the cases need not know how many
     voices are installed. */
  const int voices = ttsengine_list_voices(NULL, NULL, NULL, NULL, 0);
  snprintf(seen, sizeof seen, "%d voices", voices);
  Report(run, "list_voices counts with no function and no error buffer", voices > 0, seen);

  const int from_empty = ttsengine_list_voices("", NULL, NULL, error, sizeof error);
  snprintf(seen, sizeof seen, "%d voices, error \"%s\"", from_empty, error);
  Report(run, "list_voices with the data directory \"\" lists the installed data",
         from_empty == voices && error[0] == '\0', seen);

  const int missing =
      ttsengine_list_voices("/nonexistent/ttsengine", NULL, NULL, error, sizeof error);
  snprintf(seen, sizeof seen, "%d, error \"%s\"", missing, error);
  Report(run, "list_voices of a directory without a catalog fails with a reason",
         missing == -1 && strstr(error, "/nonexistent/ttsengine") != NULL, seen);
  Report(run, "list_voices fails without an error buffer",
         ttsengine_list_voices("/nonexistent/ttsengine", NULL, NULL, NULL, 0) == -1, "");

  /* A NULL in same_as stands for the default voice. The row {"en_US.UTF-8", NULL, "en-US"}, for
     example, passes when both spellings open a voice of the same name, whichever voice that is. */
  static const struct {
    const char* voice;
    const char* data_dir;
    const char* same_as; /* the voice that opens, by ttsengine_open(same_as, NULL) */
  } kOpens[] = {
      {"", "", NULL},          {NULL, "", NULL},       {"", NULL, NULL},
      {"en_US", NULL, "en-US"}, {"en-us", NULL, "en-US"}, {"en_US.UTF-8", NULL, "en-US"},
  };
  for (size_t k = 0; k < sizeof kOpens / sizeof kOpens[0]; ++k) {
    ttsengine* opened = ttsengine_open(kOpens[k].voice, kOpens[k].data_dir, error, sizeof error);
    ttsengine* expected = ttsengine_open(kOpens[k].same_as, NULL, NULL, 0);
    char name[128];
    /* Strings are printed in quotes and null pointers bare, which keeps the first three rows
       apart: open("", ""), open(NULL, "") and open("", NULL). */
    snprintf(name, sizeof name, "open(%s%s%s, %s%s%s) opens what open(%s%s%s, NULL) opens",
             kOpens[k].voice ? "\"" : "", kOpens[k].voice ? kOpens[k].voice : "NULL",
             kOpens[k].voice ? "\"" : "", kOpens[k].data_dir ? "\"" : "",
             kOpens[k].data_dir ? kOpens[k].data_dir : "NULL", kOpens[k].data_dir ? "\"" : "",
             kOpens[k].same_as ? "\"" : "", kOpens[k].same_as ? kOpens[k].same_as : "NULL",
             kOpens[k].same_as ? "\"" : "");
    snprintf(seen, sizeof seen, "%s, not %s (%s)", opened ? ttsengine_voice_name(opened) : "NULL",
             expected ? ttsengine_voice_name(expected) : "NULL", opened ? "" : error);
    Report(run, name,
           opened != NULL && expected != NULL &&
               strcmp(ttsengine_voice_name(opened), ttsengine_voice_name(expected)) == 0,
           seen);
    /* Either handle may be NULL here after a failed open; closing NULL has to be harmless, which
       is also exercised further down. */
    ttsengine_close(opened);
    ttsengine_close(expected);
  }
  ttsengine* unknown = ttsengine_open("xx-nobody", NULL, error, sizeof error);
  Report(run, "open of an unknown voice fails with a reason",
         unknown == NULL && strstr(error, "unknown voice \"xx-nobody\"") != NULL, error);
  ttsengine_close(unknown);
  Report(run, "open fails without an error buffer",
         ttsengine_open("xx-nobody", NULL, NULL, 0) == NULL, "");
  /* With room for the terminator alone the reason cannot be stored. The buffer still holds the
     message of the failed open above, so an empty string shows that this call wrote to it. */
  Report(run, "open fails with a one-byte error buffer, which it ends",
         ttsengine_open("xx-nobody", NULL, error, 1) == NULL && error[0] == '\0', "");

  /* A NULL engine: every function refuses it or does nothing. */
  size_t samples = 0;
  Report(run, "voice_name(NULL) is \"\"", strcmp(ttsengine_voice_name(NULL), "") == 0, "");
  Report(run, "sample_rate(NULL) is 0", ttsengine_sample_rate(NULL) == 0, "");
  Report(run, "last_error(NULL) says why", strlen(ttsengine_last_error(NULL)) > 0, "");
  Report(run, "speak(NULL, ...) is -1", Speak(NULL, "Hello.", TTSENGINE_TEXT, &samples) == -1, "");
  Report(run, "set_rate(NULL, 1) is -1", ttsengine_set_rate(NULL, 1.0) == -1, "");
  Report(run, "set_pitch(NULL, 1) is -1", ttsengine_set_pitch(NULL, 1.0) == -1, "");
  Report(run, "set_volume(NULL, 1) is -1", ttsengine_set_volume(NULL, 1.0) == -1, "");
  /* These three give no result to check: the case is passed by returning at all. */
  ttsengine_cancel(NULL);
  ttsengine_set_mark_callback(NULL, NULL, NULL);
  ttsengine_close(NULL);

  /* NULL text or callback, unknown flags: -1 with a reason. */
  Report(run, "speak of a NULL text is -1 with a reason",
         ttsengine_speak(engine, NULL, TTSENGINE_TEXT, CountSamples, &samples) == -1 &&
             strstr(ttsengine_last_error(engine), "NULL") != NULL,
         ttsengine_last_error(engine));
  Report(run, "speak with a NULL callback is -1 with a reason",
         ttsengine_speak(engine, "Hello.", TTSENGINE_TEXT, NULL, NULL) == -1 &&
             strstr(ttsengine_last_error(engine), "NULL") != NULL,
         ttsengine_last_error(engine));
  Report(run, "speak with unknown flags is -1 with a reason",
         Speak(engine, "Hello.", 7, &samples) == -1 &&
             strstr(ttsengine_last_error(engine), "flags") != NULL,
         ttsengine_last_error(engine));
}

/* ---- Texts without words, the byte-order mark ------------------------------ */

static void TextCases(struct Run* run, ttsengine* engine) {
  static const char* const kSilent[] = {
      "", "...", "?!", "-", " \t\n ", "\xEF\xBB\xBF", "\xEF\xBB\xBF...", "\xE2\x80\xA6",
      "\xE3\x80\x82", "-- ... --", "( )"};
  char name[128];
  char seen[128];
  for (size_t k = 0; k < sizeof kSilent / sizeof kSilent[0]; ++k) {
    size_t samples = 1;
    const int result = Speak(engine, kSilent[k], TTSENGINE_TEXT, &samples);
    snprintf(name, sizeof name, "the text \"%s\" speaks nothing", kSilent[k]);
    snprintf(seen, sizeof seen, "result %d, %lu samples", result, (unsigned long)samples);
    Report(run, name, result == 0 && samples == 0, seen);
  }
  /* The two sample counts are compared for equality, which relies on the engine giving the same
     length each time it speaks the same text. */
  size_t plain = 0, marked = 0;
  const int plain_result = Speak(engine, "Hello world.", TTSENGINE_TEXT, &plain);
  const int marked_result = Speak(engine, "\xEF\xBB\xBFHello world.", TTSENGINE_TEXT, &marked);
  snprintf(seen, sizeof seen, "%lu samples with the mark, %lu without", (unsigned long)marked,
           (unsigned long)plain);
  Report(run, "a leading byte-order mark is dropped",
         plain_result == 0 && marked_result == 0 && plain > 0 && marked == plain, seen);
  /* The flag is still TTSENGINE_TEXT, so the document has to be recognised from its content behind
     the mark. The upper bound catches tags being read aloud: if the plain text gives 20000
     samples, 40000 or more fails. */
  size_t ssml = 0;
  const int ssml_result =
      Speak(engine, "\xEF\xBB\xBF<speak>Hello world.</speak>", TTSENGINE_TEXT, &ssml);
  snprintf(seen, sizeof seen, "result %d (%s), %lu samples", ssml_result,
           ttsengine_last_error(engine), (unsigned long)ssml);
  Report(run, "a document after a byte-order mark is read as SSML",
         ssml_result == 0 && ssml > 0 && ssml < 2 * plain, seen);
}

/* ---- The log callback ------------------------------------------------------ */

struct Log {
  int messages;
  int warnings;
  int below; /* messages under the level asked for */
  /* Must equal the level given to ttsengine_set_log_callback, or `below` counts against the wrong
     threshold. */
  int min_level;
  char first[256];
};

static void Collect(int level, const char* tag, const char* message, void* user) {
  struct Log* log = user;
  /* The old count is tested before it is raised, so only the first message is kept, cut to 255
     characters if longer. */
  if (log->messages++ == 0) snprintf(log->first, sizeof log->first, "%d %s: %s", level, tag, message);
  if (level == TTSENGINE_LOG_WARNING) ++log->warnings;
  if (level < log->min_level) ++log->below;
}

/* An element the engine does not honour: spoken, with a warning. */
static const char kWarns[] = "<speak>Hello <audio>world</audio>.</speak>";

static void LogCases(struct Run* run, ttsengine* engine) {
  char seen[512];
  size_t samples = 0;
  /* The callback is handed a pointer to this local, so it has to be replaced before the function
     returns; the later calls do so, the last with NULL. */
  struct Log log = {0, 0, 0, TTSENGINE_LOG_WARNING, ""};
  ttsengine_set_log_callback(Collect, &log, TTSENGINE_LOG_WARNING);
  const int result = Speak(engine, kWarns, TTSENGINE_SSML, &samples);
  snprintf(seen, sizeof seen, "result %d, %d messages (%d warnings, %d below the level): %s",
           result, log.messages, log.warnings, log.below, log.first);
  Report(run, "a warning reaches the log callback with its level",
         result == 0 && log.warnings >= 1 && log.below == 0 && strstr(log.first, "audio"), seen);

  struct Log errors_only = {0, 0, 0, TTSENGINE_LOG_ERROR, ""};
  ttsengine_set_log_callback(Collect, &errors_only, TTSENGINE_LOG_ERROR);
  Speak(engine, kWarns, TTSENGINE_SSML, &samples);
  snprintf(seen, sizeof seen, "%d messages: %s", errors_only.messages, errors_only.first);
  Report(run, "a warning does not reach a callback of errors only", errors_only.messages == 0,
         seen);

  /* Without a callback: nothing on standard error. */
  ttsengine_set_log_callback(NULL, NULL, TTSENGINE_LOG_DEBUG);
  /* Flushed before the switch so that earlier output does not land in the capture and count as a
     log line. */
  fflush(stderr);
  FILE* captured = tmpfile();
  const int saved = dup(2);
  if (captured == NULL || saved < 0) {
    Report(run, "no log lines on standard error without a callback", 0, "cannot capture stderr");
    return;
  }
  /* Redirecting the descriptor, not the stream, also catches code that writes to descriptor 2
     directly. */
  dup2(fileno(captured), 2);
  Speak(engine, kWarns, TTSENGINE_SSML, &samples);
  ttsengine_open("xx-nobody", NULL, NULL, 0);
  /* Anything still buffered must go out before descriptor 2 is restored, or it would miss the
     capture and reach the real standard error. */
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  struct stat info;
  /* The verdict uses the file's full size, not the excerpt read below; a failed fstat gives -1 and
     so fails the case. */
  const long written = fstat(fileno(captured), &info) == 0 ? (long)info.st_size : -1;
  char text[256] = "";
  /* Descriptor 2 shared its file offset with `captured`, so the position is now after whatever was
     written. */
  rewind(captured);
  const size_t got = fread(text, 1, sizeof text - 1, captured);
  text[got] = '\0';
  fclose(captured);
  snprintf(seen, sizeof seen, "%ld bytes: %s", written, text);
  Report(run, "no log lines on standard error without a callback", written == 0, seen);
}

/* ---- Out of memory ---------------------------------------------------------- */

#ifndef CONTRACT_SANITIZED
/* The process's mapped bytes (/proc/self/statm), or 0. */
static size_t MappedBytes(void) {
  FILE* statm = fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm == NULL) return 0;
  if (fscanf(statm, "%lu", &pages) != 1) pages = 0;
  fclose(statm);
  /* The first number in statm counts pages: 25600 pages of 4096 bytes give 104857600 bytes, or 100
     MiB. */
  return (size_t)pages * (size_t)sysconf(_SC_PAGESIZE);
}

/* In a child: a 64 MB text under an address space that cannot hold a copy
 * of it. Exit status 0 when the speak call failed with "out of memory" and
 * a short text spoke after it, 1 when not, 2 when the limit does not hold
 * (as under an emulator). */
static int OutOfMemoryChild(ttsengine* engine) {
  const size_t size = (size_t)64 << 20;
  char* text = malloc(size + 1);
  if (text == NULL) return 2;
  memset(text, 'a', size);
  /* Puts a space at 7, 15, 23 and so on, making words of seven letters instead of one endless
     word. */
  for (size_t k = 7; k < size; k += 8) text[k] = ' ';
  text[size] = '\0';
  struct rlimit limit;
  /* Measured after `text` is allocated and filled, so the text itself is covered. With 100 MiB
     mapped the limit is 132 MiB: 32 MiB remain for ordinary work, too little for another 64 MiB
     block. */
  limit.rlim_cur = limit.rlim_max = MappedBytes() + size / 2;
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
  /* Checks that the limit really bites; if a block of this size can still be had, the speak call
     would prove nothing. */
  void* probe = malloc(size);
  if (probe != NULL) {
    free(probe);
    return 2;
  }
  size_t samples = 0;
  const int result = Speak(engine, text, TTSENGINE_TEXT, &samples);
  /* The parent sees only an exit status, so the details are printed here. */
  fprintf(stderr, "out of memory: result %d, \"%s\"\n", result, ttsengine_last_error(engine));
  if (result != -1 || strstr(ttsengine_last_error(engine), "out of memory") == NULL) return 1;
  /* Gives the large block back first, so the short text has room under the limit, which stays in
     force. */
  free(text);
  return Speak(engine, "Hello.", TTSENGINE_TEXT, &samples) == 0 && samples > 0 ? 0 : 1;
}

#endif

static void OutOfMemoryCase(struct Run* run, ttsengine* engine) {
#ifdef CONTRACT_SANITIZED
  (void)engine;
  /* Counted as passed without a run: the sanitizer reserves a huge address range of its own, and
     by default its allocator ends the process when memory runs out. */
  Report(run, "out of memory is -1 with a reason (not under the address sanitizer)", 1, "");
#else
  char seen[128];
  /* Pending output is flushed before the fork, as the child would otherwise inherit a copy of it. */
  fflush(stdout);
  fflush(stderr);
  const pid_t child = fork();
  /* _exit leaves without running the parent's exit handlers or flushing inherited streams in the
     child. */
  if (child == 0) _exit(OutOfMemoryChild(engine));
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    Report(run, "out of memory is -1 with a reason", 0, "cannot start the child");
    return;
  }
  /* Status 2 means the condition could not be set up, so it is reported as a pass under a name
     that says so. */
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
    Report(run, "out of memory is -1 with a reason (the address-space limit does not hold here)",
           1, "");
    return;
  }
  /* Tells a wrong answer (exit status 1) from a crash, where the signal number is shown. */
  snprintf(seen, sizeof seen, "the child %s %d", WIFEXITED(status) ? "exited with" : "died of signal",
           WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
  Report(run, "out of memory is -1 with a reason, and the engine speaks after it",
         WIFEXITED(status) && WEXITSTATUS(status) == 0, seen);
#endif
}

/* Returns the number of failed cases, 0 when all passed. If the default voice does not open, the
   other groups are left out and the result is 1. */
int RunContractCases(contract_report_fn report, void* user) {
  struct Run run = {report, user, 0};
  char error[512];
  ttsengine* engine = ttsengine_open(NULL, NULL, error, sizeof error);
  Report(&run, "open(NULL, NULL) opens the default voice", engine != NULL, error);
  if (engine == NULL) return run.failures;
  ArgumentCases(&run, engine);
  TextCases(&run, engine);
  LogCases(&run, engine);
  OutOfMemoryCase(&run, engine);
  ttsengine_close(engine);
  return run.failures;
}
