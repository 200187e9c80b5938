// The C API (ttsengine/ttsengine.h) over speech::tts::TtsController: the
// voice from the catalog of the data directory, the text cut into
// sentences as tts_cli cuts it, each sentence one request whose audio goes
// to the caller as it is made.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "api/engine.h"
#include "api/engine_log.h"
#include "api/output_level.h"
#include "api/text_requests.h"
#include "api/ttsengine/ttsengine.h"
#include "api/version.h"
#include "api/voice_catalog.h"
#include "speech/mirel3/util/proto_file_util.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/ssml/speaking_controls.h"
#include "speech/tts/engine/ssml/ssml_reader.h"
#include "api/splitter/sentence_splitter.h"
#include "api/splitter/word_starts/word_starts.h"

namespace speech {
namespace tts {
namespace {

// Copies `message` into the caller's buffer (cut at error_size - 1 bytes,
// at a character boundary).
void SetError(const std::string& message, char* error, size_t error_size) {
  // A caller may pass no buffer; a size of 0 must also leave here, since error_size - 1 would wrap
  // to a huge length.
  if (error == nullptr || error_size == 0) return;
  size_t length = std::min(message.size(), error_size - 1);
  while (length > 0 && length < message.size() &&
         (static_cast<unsigned char>(message[length]) & 0xC0) == 0x80) {
    --length;
  }
  std::memcpy(error, message.data(), length);
  error[length] = '\0';
}

// Whatever `body` throws, as `failure` with the reason: for an engine in its
// last_error, else in the caller's buffer (error, error_size). Out of memory
// is reported even when the reason's text cannot be allocated.
template <typename Result, typename Body>
Result Guarded(const char* what, ttsengine* engine, char* error, size_t error_size,
               Result failure, Body body) {
  // Stays empty for std::bad_alloc, and also when building one of the messages below throws;
  // either way the empty string selects the out-of-memory report.
  std::string reason;
  try {
    return body();
  } catch (const std::bad_alloc&) {
    reason = "";
  } catch (const std::exception& e) {
    try {
      reason = std::string("failed ") + what + ": " + e.what();
    } catch (...) {
    }
  } catch (...) {
    try {
      reason = std::string("failed ") + what + " (an unknown exception)";
    } catch (...) {
    }
  }
  if (reason.empty()) {
    // A string of fewer than 16 bytes fits in the object: "out of memory"
    // needs no allocation.
    try {
      reason = std::string("out of memory ") + what;
    } catch (...) {
      reason = "out of memory";
    }
  }
  if (engine != nullptr) {
    // A swap allocates nothing, so storing the message cannot throw in its turn. SetError likewise
    // only copies bytes into the caller's buffer.
    engine->last_error.swap(reason);
  } else {
    SetError(reason, error, error_size);
  }
  return failure;
}

// A text without words: nothing but white space and punctuation that is
// never read aloud (".", "?!", "-", quotes, brackets, their CJK forms), and
// invisible format characters (the byte-order mark, zero-width spaces).
bool HasNoWords(const std::string& text) {
  static const char32_t kSilent[] = U"\t\n\v\f\r .,;:!?\"'()[]{}-_\u00A0\u00A1\u00AB\u00BB\u00BF"
                                    U"\u2010\u2011\u2012\u2013\u2014\u2015\u2018\u2019\u201C\u201D"
                                    U"\u2026\u200B\u200C\u200D\u2028\u2029\u202F\u2060\u3000"
                                    U"\u3001\u3002\u300C\u300D\u300E\u300F\u30FB\uFEFF\uFF01"
                                    U"\uFF08\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // Decodes one character per round and stops at the first that is not in kSilent, so "-a" is
  // found to have words at its second character. An empty text has none.
  for (size_t k = 0; k < text.size();) {
    // Well-formed UTF-8 (checked before the text is cut).
    char32_t c = bytes[k];
    size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // Keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. For E3 80 82
    // that leaves 3, and the next line's loop makes it 0xC0, then 0x3002, the ideographic full
    // stop.
    if (length > 1) c &= 0x3F >> (length - 1);
    for (size_t j = 1; j < length && k + j < text.size(); ++j) c = (c << 6) | (bytes[k + j] & 0x3F);
    k += length;
    bool silent = false;
    for (const char32_t* s = kSilent; *s != 0 && !silent; ++s) silent = *s == c;
    if (!silent) return false;
  }
  return true;
}

// Returns the problem as text, and an empty string on success, which is what the callers test. A
// null or empty data_dir means the library's own data directory.
std::string ReadCatalog(const char* data_dir, std::vector<Voice>* voices) {
  std::string error;
  const std::string dir = data_dir != nullptr && data_dir[0] != '\0'
                              ? data_dir
                              : LibraryDataDirectory(&error);
  if (dir.empty()) return error;
  return ReadVoiceCatalog(dir, voices);
}

// The byte offset of the first byte that is not part of well-formed UTF-8
// (no overlong forms, surrogates or code points above U+10FFFF), or npos.
size_t InvalidUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t k = 0; k < text.size();) {
    const unsigned char c = bytes[k];
    size_t length = 0;
    // Only the second byte's range depends on the lead byte; later bytes take the full 80 to BF.
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c < 0x80) {
      // The gaps between these cases are refused as lead bytes: 80 to BF are continuation bytes,
      // C0 and C1 could only begin overlong forms, and F5 and up would pass U+10FFFF.
      length = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      // Below E0 A0 the code point would fit in two bytes; from ED A0 on it would be a surrogate
      // (U+D800 is ED A0 80).
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      // Below F0 90 the code point would fit in three bytes; F4 8F BF BF is U+10FFFF, the last one
      // allowed.
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return k;
    }
    // A sequence cut off by the end of the text is reported at its lead byte, as is one with a bad
    // later byte: "a" followed by C3 28 gives 1, not 2.
    if (k + length > text.size()) return k;
    for (size_t j = 1; j < length; ++j) {
      const unsigned char next = bytes[k + j];
      if (next < (j == 1 ? low : 0x80) || next > (j == 1 ? high : 0xBF)) return k;
    }
    k += length;
  }
  return std::string::npos;
}

// Speaks the requests that `next(&request, &ssml)` hands out, in order,
// until it has none (ssml: the SSML request the markup came from, or null);
// -1, 0 or 1 as ttsengine_speak returns.
template <typename Next>
int SpeakInOrder(ttsengine* engine, Next next, ttsengine_audio_fn audio, void* user) {
  Sentence request;
  const SsmlRequest* ssml = nullptr;
  while (next(&request, &ssml)) {
    // Looked at after next(), so that a cancel that came while the request was being prepared
    // stops it before the engine starts on it.
    if (engine->cancelled.load()) return 1;
    SsmlRequest plain;
    // A plain request is wrapped with no marks or volumes, so that both kinds take the same call;
    // the last argument tells them apart.
    if (ssml == nullptr) plain.sentence = request;
    switch (SpeakRouted(engine, ssml != nullptr ? *ssml : plain, audio, user, ssml != nullptr)) {
      case RequestEnd::kSpoken:
        break;
      case RequestEnd::kStopped:
        return 1;
      case RequestEnd::kFailed:
        return -1;
    }
  }
  // A cancel that arrives during the last request still counts as a cancel, though no request is
  // left to skip.
  return engine->cancelled.load() ? 1 : 0;
}

// An SSML document's requests spoken in order.
int SpeakSsml(ttsengine* engine, const std::string& ssml, const SsmlDocument& checked,
              ttsengine_audio_fn audio, void* user) {
  // Taken from the check of the whole document, so the warnings are logged before the first audio.
  for (const std::string& warning : checked.warnings) LOG(WARNING) << warning;
  // Must be the bound ttsengine_speak passed to CheckSsml, so that the stream cuts the document as
  // it was checked.
  const size_t bound = SentenceBound(engine->session.max_request_bytes());
  SsmlStream stream(
      ssml,
      [bound, engine](const std::string& piece) {
        return SplitSentences(piece, bound, engine->word_starts);
      },
      bound);
  // Lives outside the lambda because next() hands out a pointer to it; the pointer's contents hold
  // until the following next() overwrites them.
  SsmlRequest current;
  // A voice that takes its pitch from its units warns once, as
  // ttsengine_set_pitch is refused there.
  bool pitch_warned = engine->pitch_unsupported.empty();
  auto next = [&](Sentence* request, const SsmlRequest** ssml_request) {
    // False at the document's end and on a fault alike; stream.error() tells them apart once the
    // speaking is over.
    if (!stream.Next(&current)) return false;
    if (!pitch_warned && AsksForPitch(current.sentence)) {
      LOG(WARNING) << "SSML: a pitch is not applied: " << engine->pitch_unsupported;
      pitch_warned = true;
    }
    *ssml_request = &current;
    *request = current.sentence;
    return true;
  };
  const int status = SpeakInOrder(engine, next, audio, user);
  // The document was checked whole: a fault here is this reader's own.
  if (status == 0 && !stream.error().empty()) {
    // Reached only with status 0: a cancel keeps its 1, and a failed request keeps the message it
    // has already left in last_error.
    engine->last_error = stream.error();
    return -1;
  }
  return status;
}

// A plain text spoken sentence by sentence, as tts_cli cuts it.
int Speak(ttsengine* engine, const std::string& text, ttsengine_audio_fn audio, void* user) {
  // The whole text is given to the splitter before the first sentence is taken out; the audio is
  // still made sentence by sentence.
  SentenceSplitter splitter(SentenceBound(engine->session.max_request_bytes()), engine->word_starts);
  splitter.Add(text);
  splitter.Finish();
  auto next = [&splitter](Sentence* request, const SsmlRequest**) {
    std::string sentence;
    // Skips any run of wordless sentences. If the text has nothing else, the first next() returns
    // false and the call ends with 0 without calling the audio callback.
    do {
      if (!splitter.Next(&sentence)) return false;
    } while (HasNoWords(sentence));  // no audio for "..." or "-"
    *request = OneSay(sentence);
    return true;
  };
  return SpeakInOrder(engine, next, audio, user);
}

// Sets engine->*control to `value` when `check` (speaking_controls.h)
// passes it; else -1 with check's reason, the control keeping its value.
int SetControl(ttsengine* engine, std::string (*check)(double), double value,
               double ttsengine::*control) {
  // Without an engine there is no last_error to write to, so the caller gets the -1 alone.
  if (engine == nullptr) return -1;
  const std::string problem = check(value);
  if (!problem.empty()) {
    engine->last_error = problem;
    return -1;
  }
  engine->*control = value;
  return 0;
}

using RequestState = std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)>;

}  // namespace

// Makes one request's audio and passes it on in blocks: the controller's events go to `delivery`,
// which calls back with marks and with raw bytes; the bytes become samples, pass through
// engine->level and reach the caller through `deliver`. A false from a callback travels back the
// same way and ends the read loop. `ssml` is null for plain text.
RequestEnd SpeakRequest(ttsengine* engine, const Sentence& markup, ttsengine_audio_fn audio,
                        void* user, const SsmlRequest* ssml) {
  ErrorCollector errors;
  const TtsController& controller = engine->controller;
  // A copy, since ApplyControls writes to it. The controls are read once here, so one changed from
  // inside the audio callback takes effect with the next request.
  Sentence request = markup;
  ApplyControls({engine->rate, engine->pitch, engine->volume, engine->pitch_range}, &request);
  std::vector<int16_t> samples, leveled;
  // Separates the two reasons for which the audio callback below returns false: a wrong sample
  // rate is a failure, a stop is not.
  bool failed = false;
  // Hands `leveled` to the caller; false when it stops the speech.
  auto deliver = [&]() {
    // The limiter may hold back a whole block; the caller is then not called with zero samples.
    if (leveled.empty()) return true;
    // Counted over the whole ttsengine_speak call. The next request starts from this number, so
    // mark positions run on across sentences.
    engine->delivered += leveled.size();
    if (audio(leveled.data(), leveled.size(), user) != 0) {
      // A stop asked for by the callback is recorded as a cancel, so that SpeakInOrder returns 1
      // and no further marks are reported.
      engine->cancelled.store(true);
      return false;
    }
    return true;
  };
  // The samples the limiter still holds, at the request's end.
  auto flush = [&]() {
    leveled.clear();
    // Emptied even after a cancel, when the samples are dropped instead of delivered.
    engine->level.Flush(&leveled);
    return !engine->cancelled.load() && deliver();
  };
  RequestAudio delivery(
      ssml != nullptr ? ssml->marks : std::vector<SsmlMark>(),
      ssml != nullptr ? ssml->volume : std::vector<float>(), engine->volume, engine->delivered,
      [engine](const std::string& name, uint64_t sample) {
        // The cancel may come from another thread between two marks, so it is looked at for each
        // one.
        if (engine->mark != nullptr && !engine->cancelled.load()) {
          engine->mark(name.c_str(), sample, engine->mark_user);
        }
      },
      [&](std::string* bytes, int sample_rate) {
        if (sample_rate != engine->voice.sample_rate) {
          engine->last_error = "the voice " + engine->voice.name + " made audio at " +
                               std::to_string(sample_rate) + " Hz, not at the " +
                               std::to_string(engine->voice.sample_rate) +
                               " Hz of its catalog entry";
          failed = true;
          return false;
        }
        // 16-bit little-endian samples, copied to be aligned.
        samples.resize(bytes->size() / 2);
        for (size_t k = 0; k < samples.size(); ++k) {
          samples[k] = static_cast<int16_t>(
              static_cast<uint16_t>(static_cast<unsigned char>((*bytes)[2 * k])) |
              static_cast<uint16_t>(static_cast<unsigned char>((*bytes)[2 * k + 1])) << 8);
        }
        // A cancel that came while the engine was making this block keeps it from the caller.
        if (engine->cancelled.load()) return false;
        leveled.clear();
        engine->level.Process(samples.data(), samples.size(), &leveled);
        return deliver();
      });
  if (ssml != nullptr && request.say_size() == 0) {
    // Marks alone (at the document's end): at the audio so far.
    delivery.Finish();
    return RequestEnd::kSpoken;
  }
  // A copy, so that time pointing is switched on for this request alone and the engine's own
  // parameters stay as they are.
  SessionParams session = engine->session;
  if (delivery.needs_timing()) session.set_time_pointing(true);
  // Owns the controller's state: SyncFinalizeBuffered runs on every way out, including an
  // exception thrown further down.
  RequestState state(controller.SyncSetupBuffered(request, session),
                     &TtsController::SyncFinalizeBuffered);
  if (state == nullptr) {
    engine->last_error = "the engine refused the request" + errors.Reason();
    return RequestEnd::kFailed;
  }
  while (!engine->cancelled.load()) {
    TtsControllerEvent event;
    const ReadStatus status = controller.SyncReadBuffered(state.get(), &event);
    if (status == READ_STATUS_END_OF_STREAM) {
      // Finish comes before the flush, since it may still hand over audio that passes through the
      // limiter. If either is stopped, the request ends as stopped, not as spoken.
      if (delivery.Finish() && flush()) return RequestEnd::kSpoken;
      break;
    }
    if (status != READ_STATUS_SUCCESS) {
      engine->last_error = "the engine failed" + errors.Reason();
      return RequestEnd::kFailed;
    }
    if (!delivery.Event(event)) break;
  }
  // Reached when a cancel, the caller's callback or a wrong sample rate ended the loop. The
  // limiter can still hold samples of this speech, which must not come out at the start of the
  // next one.
  engine->level.Reset();
  if (failed) return RequestEnd::kFailed;
  return RequestEnd::kStopped;
}

}  // namespace tts
}  // namespace speech

using speech::tts::Voice;

extern "C" {

const char* ttsengine_version(void) { return TTSENGINE_VERSION_STRING; }

int ttsengine_list_voices(const char* data_dir, void (*fn)(const ttsengine_voice* voice, void* user),
                          void* user, char* error, size_t error_size) {
  return speech::tts::Guarded("listing the voices", nullptr, error, error_size, -1, [&] {
    speech::tts::InstallEngineLog();
    std::vector<Voice> voices;
    // Returns the number of voices, or -1 with the reason in `error`. On success the buffer is set
    // to an empty string, so it holds no stale text.
    const std::string problem = speech::tts::ReadCatalog(data_dir, &voices);
    if (!problem.empty()) {
      speech::tts::SetError(problem, error, error_size);
      return -1;
    }
    for (const Voice& voice : voices) {
      // The entry borrows its strings from `voices`, which is gone when the call returns: a
      // callback that wants to keep them must copy them.
      const ttsengine_voice entry = {voice.name.c_str(),   voice.language.c_str(),
                                     voice.gender.c_str(), voice.method.c_str(),
                                     voice.sample_rate,    voice.is_default ? 1 : 0,
                                     voice.description.c_str()};
      // Without a callback the call only counts the voices.
      if (fn != nullptr) fn(&entry, user);
    }
    speech::tts::SetError("", error, error_size);
    return static_cast<int>(voices.size());
  });
}

ttsengine* ttsengine_open(const char* voice_name, const char* data_dir, char* error,
                          size_t error_size) {
  ttsengine* none = nullptr;
  return speech::tts::Guarded("loading the voice", none, error, error_size, none, [&] {
    speech::tts::InstallEngineLog();
    std::vector<Voice> voices;
    std::string problem = speech::tts::ReadCatalog(data_dir, &voices);
    if (!problem.empty()) {
      speech::tts::SetError(problem, error, error_size);
      return none;
    }
    const Voice* voice =
        speech::tts::FindVoice(voices, voice_name == nullptr ? "" : voice_name, &problem);
    if (voice == nullptr) {
      speech::tts::SetError(problem + "; ttsengine_list_voices lists the voices", error, error_size);
      return none;
    }
    // Owned here until the release() at the end, so that a failed load or an exception frees the
    // half-built engine.
    auto engine = std::make_unique<ttsengine>();
    // Copied, because `voice` points into the local vector.
    engine->voice = *voice;
    std::vector<std::string> languages;
    // Keeps each language once, in catalog order: voices in en, en and ja give en, ja.
    for (const Voice& installed : voices) {
      if (std::find(languages.begin(), languages.end(), installed.language) == languages.end()) {
        languages.push_back(installed.language);
      }
    }
    engine->routed_voices.Init(data_dir == nullptr ? "" : data_dir, std::move(languages));
    engine->level = speech::tts::OutputLevel(voice->gain_db, voice->sample_rate);
    engine->session.set_buffered_mode(true);
    // Created before Init, so that its Reason() can complete the message if the voice does not
    // load.
    speech::tts::ErrorCollector errors;
    if (!engine->controller.Init(voice->definition, voice->search_path)) {
      speech::tts::SetError("cannot load the voice " + voice->name + " (" + voice->definition + ")" +
                                errors.Reason(),
                            error, error_size);
      return none;
    }
    mirel::PipelineDef definition;
    // If the definition cannot be read here, the voice still opens: pitch_unsupported and
    // word_starts keep their initial values.
    if (mirel::ReadProtoFromTextFile(voice->definition, &definition).ok()) {
      engine->pitch_unsupported = speech::tts::PitchUnsupported(definition, voice->search_path);
      engine->word_starts = speech::tts::JapaneseWordStarts(engine->controller, definition);
    }
    speech::tts::SetError("", error, error_size);
    return engine.release();
  });
}

const char* ttsengine_voice_name(const ttsengine* engine) {
  // The pointer belongs to the engine and ends with it.
  return engine == nullptr ? "" : engine->voice.name.c_str();
}

int ttsengine_sample_rate(const ttsengine* engine) {
  return engine == nullptr ? 0 : engine->voice.sample_rate;
}

int ttsengine_speak(ttsengine* engine, const char* text, int flags, ttsengine_audio_fn audio,
                    void* user) {
  // Checked outside Guarded, as the body writes its messages to the engine.
  if (engine == nullptr) return -1;
  return speech::tts::Guarded("speaking", engine, nullptr, 0, -1, [&] {
    speech::tts::InstallEngineLog();
    if (text == nullptr || audio == nullptr) {
      engine->last_error = text == nullptr ? "no text (NULL)" : "no audio callback (NULL)";
      return -1;
    }
    if (flags != TTSENGINE_TEXT && flags != TTSENGINE_SSML) {
      engine->last_error = "unknown flags " + std::to_string(flags) +
                           " (TTSENGINE_TEXT or TTSENGINE_SSML)";
      return -1;
    }
    // A byte-order mark is no text.
    if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
    // The offset reported for bad UTF-8 counts from here, after a byte-order mark: a mark followed
    // by "a" and a bad byte gives 1, not 4.
    const std::string input = text;
    const size_t invalid = speech::tts::InvalidUtf8(input);
    if (invalid != std::string::npos) {
      engine->last_error = "the text is not UTF-8 (at byte " + std::to_string(invalid) + ")";
      return -1;
    }
    // An SSML document is checked whole, and refused before anything is
    // spoken; then read as a stream of requests as they are spoken.
    const bool ssml = flags == TTSENGINE_SSML || speech::tts::LooksLikeSsml(input);
    speech::tts::SsmlDocument document;
    if (ssml) {
      const size_t bound = speech::tts::SentenceBound(engine->session.max_request_bytes());
      const std::string problem = speech::tts::CheckSsml(input, bound, &document);
      if (!problem.empty()) {
        engine->last_error = problem;
        return -1;
      }
    }
    {
      // Both flags change under the lock ttsengine_cancel takes. A cancel before this point finds
      // `speaking` false and has no effect on this call; one after it cannot be wiped out by the
      // reset.
      std::lock_guard<std::mutex> lock(engine->cancel_mutex);
      engine->speaking = true;
      engine->cancelled.store(false);
    }
    // Not speaking any more however the call ends.
    struct Speaking {
      // A destructor, so that the flag is also cleared when an exception leaves for Guarded;
      // otherwise a later cancel would act on an engine that is idle.
      ttsengine* engine;
      ~Speaking() {
        std::lock_guard<std::mutex> lock(engine->cancel_mutex);
        engine->speaking = false;
      }
    } speaking{engine};
    // Mark positions are counted from the start of this call.
    engine->delivered = 0;
    return ssml ? speech::tts::SpeakSsml(engine, input, document, audio, user)
                : speech::tts::Speak(engine, input, audio, user);
  });
}

// Only sets flags and does not wait: the speaking thread sees them between events, blocks and
// requests, then returns 1. Meant to be called from any thread while ttsengine_speak runs.
void ttsengine_cancel(ttsengine* engine) {
  if (engine == nullptr) return;
  speech::tts::Guarded("cancelling", engine, nullptr, 0, 0, [&] {
    std::lock_guard<std::mutex> lock(engine->cancel_mutex);
    if (engine->speaking) engine->cancelled.store(true);
    // The routed engine has a cancelled flag of its own, and a request spoken on it watches that
    // one.
    if (engine->routed != nullptr) engine->routed->cancelled.store(true);
    return 0;
  });
}

int ttsengine_set_rate(ttsengine* engine, double rate) {
  return speech::tts::Guarded("setting the rate", engine, nullptr, 0, -1, [&] {
    return speech::tts::SetControl(engine, speech::tts::CheckRate, rate, &ttsengine::rate);
  });
}

int ttsengine_set_pitch(ttsengine* engine, double pitch) {
  return speech::tts::Guarded("setting the pitch", engine, nullptr, 0, -1, [&] {
    // A pitch of 1.0 passes even on a voice that cannot apply one, so a caller can always set the
    // neutral value. A value CheckPitch rejects also goes on to SetControl, which reports that
    // reason instead of the voice's.
    if (engine != nullptr && speech::tts::CheckPitch(pitch).empty() && pitch != 1.0 &&
        !engine->pitch_unsupported.empty()) {
      engine->last_error = "the voice " + engine->voice.name + " cannot apply a pitch: " +
                           engine->pitch_unsupported;
      return -1;
    }
    return speech::tts::SetControl(engine, speech::tts::CheckPitch, pitch, &ttsengine::pitch);
  });
}

int ttsengine_set_volume(ttsengine* engine, double volume) {
  return speech::tts::Guarded("setting the volume", engine, nullptr, 0, -1, [&] {
    return speech::tts::SetControl(engine, speech::tts::CheckVolume, volume, &ttsengine::volume);
  });
}

int ttsengine_set_pitch_range(ttsengine* engine, double range) {
  return speech::tts::SetControl(engine, speech::tts::CheckPitchRange, range,
                                 &ttsengine::pitch_range);
}

void ttsengine_set_mark_callback(ttsengine* engine, ttsengine_mark_fn fn, void* user) {
  if (engine == nullptr) return;
  // A null fn turns the marks off. SpeakRequest reads both fields at each mark, so a change made
  // from inside a callback applies from the next mark.
  engine->mark = fn;
  engine->mark_user = user;
}

void ttsengine_set_log_callback(ttsengine_log_fn fn, void* user, int min_level) {
  // No engine and no buffer are passed, so a failure here is caught and its message dropped.
  speech::tts::Guarded("setting the log callback", nullptr, nullptr, 0, 0, [&] {
    speech::tts::InstallEngineLog();
    speech::tts::SetEngineLogCallback(fn, user, min_level);
    return 0;
  });
}

const char* ttsengine_last_error(const ttsengine* engine) {
  // Points into the engine, so it holds only until the next message replaces it or the engine is
  // closed. A setter that succeeds leaves an older message in place; the return value, not this
  // text, tells whether a call failed.
  return engine == nullptr ? "no engine (NULL)" : engine->last_error.c_str();
}

// Null is allowed, as delete ignores it.
void ttsengine_close(ttsengine* engine) { delete engine; }

}  // extern "C"
