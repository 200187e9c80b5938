/* A C99 program of another project against the installed engine (built
 * with the C compiler, -std=c99 -Wall -Werror, flags from pkg-config): it
 * lists the voices, speaks "Hello world" on the default voice, cancels a
 * 2,000-word text from a second thread, and runs the contract cases
 * (contract.c). Prints one line per check and exits 0 when all pass. */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <ttsengine/ttsengine.h>

#include "contract.h"

/* Each check prints a line and adds to one failure count, which decides the exit status. The
   program runs in sequence on the main thread: it lists the voices, opens one engine, speaks a
   short text, then speaks a long one while a second thread waits for the first audio and cancels.
   The two threads share a struct whose flag is guarded by a mutex. The contract cases run last,
   after the engine is closed, and their failures are added to the same count. */
static int failures = 0;

static void Check(int ok, const char* what) {
  printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

/* Prints only: RunContractCases returns its own number of failures, which main adds, so counting
   here as well would count each one twice. */
static void ReportCase(const char* name, int ok, const char* seen, void* user) {
  (void)user;
  printf("%s: %s%s%s\n", ok ? "ok" : "FAILED", name, ok || seen[0] == '\0' ? "" : ": ",
         ok ? "" : seen);
}

/* Monotonic, so that setting the system clock between two readings cannot distort the difference. */
static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static void CountVoice(const ttsengine_voice* voice, void* user) {
  printf("voice %s %s %s %s %d%s\n", voice->name, voice->language, voice->gender, voice->method,
         voice->sample_rate, voice->is_default ? " default" : "");
  /* The count of calls is kept apart from the returned count, so that main can compare the two. */
  ++*(int*)user;
}

static int Count(const int16_t* samples, size_t count, void* user) {
  (void)samples;
  *(size_t*)user += count;
  return 0;
}

struct Cancel {
  ttsengine* engine;
  volatile int audio; /* set by the callback, read by the canceller */
  double cancelled_at;
  pthread_mutex_t mutex;
};

static int Started(const int16_t* samples, size_t count, void* user) {
  struct Cancel* cancel = user;
  (void)samples;
  (void)count;
  pthread_mutex_lock(&cancel->mutex);
  cancel->audio = 1;
  pthread_mutex_unlock(&cancel->mutex);
  return 0;
}

static void* Canceller(void* user) {
  struct Cancel* cancel = user;
  struct timespec pause = {0, 1000000};
  for (;;) {
    int audio;
    pthread_mutex_lock(&cancel->mutex);
    audio = cancel->audio;
    pthread_mutex_unlock(&cancel->mutex);
    if (audio) break;
    nanosleep(&pause, NULL);
  }
  pause.tv_nsec = 20000000; /* speaking for a while */
  nanosleep(&pause, NULL);
  /* Written before the cancel and without the mutex: main reads it only after pthread_join, which
     orders the two accesses. */
  cancel->cancelled_at = Now();
  ttsengine_cancel(cancel->engine);
  return NULL;
}

int main(void) {
  char error[256];
  int listed = 0;
  const int voices = ttsengine_list_voices(NULL, CountVoice, &listed, error, sizeof error);
  Check(voices == 14 && listed == 14, "ttsengine_list_voices lists 14 voices");
  if (voices < 0) fprintf(stderr, "%s\n", error);

  ttsengine* engine = ttsengine_open(NULL, NULL, error, sizeof error);
  Check(engine != NULL, "ttsengine_open opens the default voice");
  if (engine == NULL) {
    fprintf(stderr, "%s\n", error);
    return 1;
  }
  const int rate = ttsengine_sample_rate(engine);
  size_t samples = 0;
  const int spoken = ttsengine_speak(engine, "Hello world", TTSENGINE_TEXT, Count, &samples);
  printf("Hello world: %lu samples at %d Hz\n", (unsigned long)samples, rate);
  /* The bounds scale with the voice's rate: at 24,000 Hz, for example, more than 12,000 and fewer
     than 48,000 samples pass. */
  Check(spoken == 0 && samples > 0.5 * rate && samples < 2.0 * rate,
        "Hello world is about a second of speech");

  /* Room for 2,000 words of at most 6 bytes and the final NUL. Every tenth word ends a sentence,
     so 1,800 * 5 + 200 * 6 = 10,200 bytes are used. */
  static char text[2000 * 6 + 1];
  text[0] = '\0';
  for (int word = 0; word < 2000; ++word) {
    strcat(text, word % 10 == 9 ? "word. " : "word ");
  }
  struct Cancel cancel = {engine, 0, 0.0, PTHREAD_MUTEX_INITIALIZER};
  pthread_t thread;
  pthread_create(&thread, NULL, Canceller, &cancel);
  const int result = ttsengine_speak(engine, text, TTSENGINE_TEXT, Started, &cancel);
  /* Taken before the join, so that the time the other thread needs to end is not measured. */
  const double returned = Now();
  pthread_join(thread, NULL);
  printf("cancel: returned %d after %.1f ms\n", result, (returned - cancel.cancelled_at) * 1000);
  Check(result == 1 && returned - cancel.cancelled_at < 0.050,
        "a cancel from a second thread stops a 2,000-word text within 50 ms");

  ttsengine_close(engine);
  failures += RunContractCases(ReportCase, NULL);
  return failures == 0 ? 0 : 1;
}
