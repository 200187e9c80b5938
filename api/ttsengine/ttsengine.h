/* ttsengine: the text-to-speech engine as a C library.
 *
 *   #include <ttsengine/ttsengine.h>
 *
 *   static int Play(const int16_t* samples, size_t count, void* user) {
 *     fwrite(samples, sizeof *samples, count, (FILE*)user);
 *     return 0;
 *   }
 *
 *   char error[256];
 *   ttsengine* engine = ttsengine_open("en-US", NULL, error, sizeof error);
 *   if (engine == NULL) { fprintf(stderr, "%s\n", error); return 1; }
 *   if (ttsengine_speak(engine, "Hello world.", TTSENGINE_TEXT, Play, stdout) < 0)
 *     fprintf(stderr, "%s\n", ttsengine_last_error(engine));
 *   ttsengine_close(engine);
 *
 * Build with `pkg-config --cflags --libs ttsengine`, or in CMake with
 * find_package(ttsengine) and the target ttsengine::ttsengine.
 *
 * Strings are UTF-8 and end with a NUL byte. Every pointer the library
 * returns stays owned by the library; every pointer passed in stays owned by
 * the caller, and the library keeps none of them past the call unless the
 * function says so.
 *
 * Threads: engines are independent; distinct engines may be used from
 * distinct threads at the same time. One engine is used by one thread at a
 * time, except ttsengine_cancel, which may be called from any thread while
 * another speaks. ttsengine_version, ttsengine_list_voices and
 * ttsengine_set_log_callback may be called from any thread at any time.
 *
 * Failures: no function lets an exception out or ends the process over a
 * request; each reports its failure in its return value (running out of
 * memory too: "out of memory ..."). The library writes nothing on the
 * host's standard output or error (see ttsengine_set_log_callback).
 */
#ifndef TTSENGINE_TTSENGINE_H_
#define TTSENGINE_TTSENGINE_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An open voice, ready to speak. Opaque: made by ttsengine_open, freed by
 * ttsengine_close. */
typedef struct ttsengine ttsengine;

/* One installed voice, as the voice catalog describes it. The strings
 * belong to the library and live until the callback returns. */
typedef struct ttsengine_voice {
  const char* name;     /* e.g. "en-US-slt-hmm" */
  const char* language; /* BCP 47, e.g. "en-US", "ja-JP" */
  const char* gender;   /* "female", "male" */
  const char* method;   /* e.g. "hmm", "lstm", "unit", "hybrid" */
  int sample_rate;      /* Hz */
  int is_default;       /* 1 for its language's default voice, else 0 */
  const char* description; /* what sets it apart, in one line (method,
                              form, quality), e.g. "unit selection: recorded
                              units of the voice joined ..."; "" when the
                              catalog gives none */
} ttsengine_voice;

/* The engine's version: the project version, with the source revision when
 * the build knew it ("1.4.0 (git 1a2b3c4)"). A static string. */
const char* ttsengine_version(void);

/* Calls fn once per voice of the catalog in data_dir (NULL or "": the
 * installed data, see ttsengine_open), in the catalog's order, with `user`
 * as given.
 * Returns how many voices there are, or -1 when the catalog cannot be read,
 * with the reason in `error` (at most error_size bytes with the NUL; error
 * may be NULL when error_size is 0). fn may be NULL to count only. */
int ttsengine_list_voices(const char* data_dir,
                          void (*fn)(const ttsengine_voice* voice, void* user), void* user,
                          char* error, size_t error_size);

/* Loads a voice and returns an engine that speaks with it, or NULL with the
 * reason in `error` (as in ttsengine_list_voices).
 *   voice: a voice's name ("en-US-slt-hmm"; an earlier name of a voice,
 *          such as "en-US-slt-vantok" for "en-US-slt-hybrid-vantok", still
 *          chooses it), a language tag ("en", "ja", "en-US", case ignored,
 *          also in the POSIX form "en_US" or "en_US.UTF-8": that language's
 *          default voice), or NULL or "" (the default voice of the catalog).
 *   data_dir: the data directory that holds the catalog; NULL or "" for the
 *          installed data, found beside the library's own file (links to it
 *          resolved; the environment variable TTSENGINE_DATA_DIR, when set,
 *          names another).
 * Fails on an unknown voice, a missing catalog and data that do not load.
 * Loading takes the voice's data into memory: open once, speak many times. */
ttsengine* ttsengine_open(const char* voice, const char* data_dir, char* error,
                          size_t error_size);

/* The open voice's name, a string owned by the engine. */
const char* ttsengine_voice_name(const ttsengine* engine);

/* The sample rate of the audio that ttsengine_speak delivers, in Hz. */
int ttsengine_sample_rate(const ttsengine* engine);

/* Receives the audio as it is made: `count` 16-bit mono samples at the
 * engine's sample rate, valid only during the call. A nonzero return stops
 * the speech, as ttsengine_cancel does. Called in the thread that speaks. */
typedef int (*ttsengine_audio_fn)(const int16_t* samples, size_t count, void* user);

/* Receives an SSML <mark>: its name (valid during the call) and the offset,
 * in samples from the start of that ttsengine_speak call's audio, where the
 * next word's audio begins. Marks come in document order, each before any
 * audio that follows it. Called in the thread that speaks. */
typedef void (*ttsengine_mark_fn)(const char* name, uint64_t sample, void* user);

/* How ttsengine_speak reads its text. */
enum {
  TTSENGINE_TEXT = 0, /* plain text (a text that begins with "<speak" or
                         "<?xml" after white space is read as SSML) */
  TTSENGINE_SSML = 1  /* an SSML 1.1 document */
};

/* Speaks `text` (UTF-8) sentence by sentence, each sentence one request of
 * the engine, handing the audio to `audio` (with `user`) as it is made. A
 * byte-order mark at the start of the text is dropped.
 * A plain text is cut into sentences as it is spoken, so the first audio
 * of a long text waits for its first sentence only; the edges of the
 * speech are trimmed (see ttsengine_set_keep_edges), and every voice
 * starts its audio before it has synthesized the whole sentence. The first
 * audio of "Hello world." comes 1 to 5 ms after the call, its onset
 * (|s| > 100) 12 to 19 ms after, and its first sample louder than 1000
 * 40 to 83 ms after, most of it the soft onset of its /h/ (200 to 300 ms
 * with the voice's own edges); the first sample louder than 1000 of a
 * sentence of 120 words 44 to 87 ms after the call (the README's
 * "Measurements" has the figures voice by voice).
 * Returns 0 when all was spoken (an empty text or one without words, such
 * as "...", "?!", "-" or white space, speaks nothing: no audio, returns 0),
 * 1 when the speech was stopped (ttsengine_cancel, or a nonzero return of
 * `audio`), -1 on an error: a NULL engine, text or callback, text that is
 * not UTF-8, SSML that is not well formed or has an unknown attribute
 * value, running out of memory, or a failure of the engine; the reason is
 * then in ttsengine_last_error. Bad SSML is refused before anything is spoken.
 *
 * Languages: the engine's voice reads Latin letters, digits and punctuation
 * (a Japanese voice writes Latin words in kana). Text in a script it cannot
 * read goes, in runs cut where the script changes, to the default voice of
 * an installed language that reads it (kana and kanji to the Japanese
 * voice), opened at its first such run and kept until ttsengine_close; its
 * audio comes at this engine's sample rate, with this engine's controls.
 * Cyrillic and Greek, which no installed voice reads, are written in Latin
 * letters (BGN/PCGN for Russian, ELOT 743 for Greek) and read by the voice
 * of their run, a letter of theirs alone by its name. In SSML, xml:lang (on
 * speak, p, s, lang, voice) and <voice name= gender=> choose the voice of
 * their text among the installed voices the same way: the voice of that
 * name, else of that language (the engine's own when it is one of them,
 * else the language's default), of that gender when it has one.
 *
 * All audio is brought to one loudness: speech at volume 1 has an RMS of
 * about -13 dBFS on every voice, and no sample clips. */
int ttsengine_speak(ttsengine* engine, const char* text, int flags, ttsengine_audio_fn audio,
                    void* user);

/* Stops the speech in progress: the running ttsengine_speak returns 1 and
 * delivers no more audio once ttsengine_cancel has returned. A cancel counts
 * from the moment ttsengine_speak is entered (also while it still checks
 * or cuts its text) and is seen between the engine's steps and inside the
 * long ones (parameter generation, the vocoder, the unit search, the LSTM
 * voice's chunks of frames): the speak call returns within a few
 * milliseconds (median 0.2 to 5.1 ms, at most 7 ms on a 120-word
 * sentence). May be called from any thread; does nothing when nothing is spoken. A cancel
 * affects only the speak call running when it is made. */
void ttsengine_cancel(ttsengine* engine);

/* Speaking controls for the following ttsengine_speak calls, as factors.
 *   rate: 2 speaks twice as fast, 0.5 half as fast (0.25 to 4; default 1);
 *   pitch: 1.5 raises the voice's pitch by half (0.5 to 2; default 1);
 *   volume: 0.5 halves the amplitude (0 to 1; default 1: the common
 *           loudness, see ttsengine_speak).
 * Each returns 0, or -1 for a value out of range (the control keeps its
 * value) or a voice that cannot apply the control (the reason is then in
 * ttsengine_last_error). SSML prosody multiplies with them. Not while the
 * engine speaks in another thread. */
int ttsengine_set_rate(ttsengine* engine, double rate);
int ttsengine_set_pitch(ttsengine* engine, double pitch);
int ttsengine_set_volume(ttsengine* engine, double volume);

/* The width of the pitch's movement, as a factor on its swings around the
 * mean pitch of each sentence: 0 speaks on one pitch, 1 as the voice does,
 * 2 with twice its swings (0 to 2; default 1). Returns 0, or -1 for a value
 * out of range (the control keeps its value). The HMM voices apply it, the
 * hybrid Vantok in part (it picks units to fit the HMM voice's pitch); the
 * LSTM, unit-selection and Pimlo voices speak with their own range
 * whatever it is. Not while the engine speaks in another thread. */
int ttsengine_set_pitch_range(ttsengine* engine, double range);

/* Whether the following ttsengine_speak calls keep the voice's own silence
 * at the edges of the speech (keep nonzero), or trim it (0, the default):
 * trimmed, the audio starts 10 ms before the first word and ends 80 ms
 * after the last one (the voices make about 200 ms of silence at each
 * end). The pauses between sentences stay as the voice makes them, and a
 * pause that the text asks for at an edge (an SSML <break> before the first
 * word or after the last) is kept whole. At volume 0 (ttsengine_set_volume)
 * the edges are kept. Not while the engine speaks in another thread. */
void ttsengine_set_keep_edges(ttsengine* engine, int keep);

/* Sets the function that receives SSML marks (NULL: marks are dropped), for
 * the following ttsengine_speak calls. */
void ttsengine_set_mark_callback(ttsengine* engine, ttsengine_mark_fn fn, void* user);

/* The levels of the engine's messages. */
enum {
  TTSENGINE_LOG_DEBUG = 0,
  TTSENGINE_LOG_INFO = 1,
  TTSENGINE_LOG_WARNING = 2,
  TTSENGINE_LOG_ERROR = 3
};

/* Receives one message of the engine: its level (TTSENGINE_LOG_...), the
 * part of the engine that wrote it ("decoder", "sonel", ...) and its text,
 * without a newline; both strings valid only during the call. Called in
 * the thread that logs (one that is in a call of the library, or a thread
 * of the engine's own), one message at a time. */
typedef void (*ttsengine_log_fn)(int level, const char* tag, const char* message, void* user);

/* Hands the engine's messages of min_level and above to fn (with `user`);
 * NULL: they are dropped, as they are until this is called. One setting for
 * the whole process, all engines included (the engine's log is one for the
 * process). Once it returns, the previous function is no longer called. May
 * be called from any thread, also from within fn.
 * The library writes nothing itself, unless the environment variable
 * TTSENGINE_LOG is "stderr" when the library is first used: then it also
 * prints every message on standard error ("W/decoder: ..."), for debugging. */
void ttsengine_set_log_callback(ttsengine_log_fn fn, void* user, int min_level);

/* The reason of the engine's last failure, or "" when none failed. Owned by
 * the engine, valid until its next call. */
const char* ttsengine_last_error(const ttsengine* engine);

/* Frees the engine and its voice (NULL: nothing). Not while it speaks. */
void ttsengine_close(ttsengine* engine);

#ifdef __cplusplus
}
#endif

#endif /* TTSENGINE_TTSENGINE_H_ */
