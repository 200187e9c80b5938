#include "tools/sd_ttsengine/module.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>

#include "tools/sd_ttsengine/message_text.h"
#include "tools/sd_ttsengine/names.h"

namespace sd_ttsengine {

namespace {

// What the allocator holds of the engines closed goes back to the system.
void ReleaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// The engine's messages into the module's log, at speech-dispatcher's
// levels (errors 1, warnings 2, information 4, debugging 5): the engine
// makes only those that the log level lets through.
void RouteEngineLog() {
  const int level = log_level.load();
  const int min_level = level >= 5   ? TTSENGINE_LOG_DEBUG
                        : level >= 4 ? TTSENGINE_LOG_INFO
                        : level >= 2 ? TTSENGINE_LOG_WARNING
                                     : TTSENGINE_LOG_ERROR;
  ttsengine_set_log_callback(
      [](int level, const char* tag, const char* message, void*) {
        static const int kLevels[] = {5, 4, 2, 1};
        Log(kLevels[std::clamp(level, 0, 3)], "%s: %s", tag, message);
      },
      nullptr, min_level);
}

// The message as the engine gets it, and its flags.
struct Document {
  std::string text;
  int flags;
};

// A message of SPEAK: SSML when it looks like a document (speech-dispatcher's
// always do), else plain text; spelled (spelling_mode=on) or with its
// punctuation spoken (punctuation_mode, for a message without a language,
// which the daemon leaves as it is) as a document.
Document MessageDocument(const std::string& text, const Settings& s) {
  const bool no_language = s.language.empty() || s.language == "c" || s.language == "C";
  if (s.spelling_mode == "on") return {Spelled(text), TTSENGINE_SSML};
  if (no_language && s.punctuation_mode != "none")
    return {WithPunctuationSpoken(text, s.punctuation_mode), TTSENGINE_SSML};
  if (LooksLikeSsml(text)) return {text, TTSENGINE_SSML};
  return {text, TTSENGINE_TEXT};
}

}  // namespace

Module::Module(std::istream& in, int out_fd, std::string data_dir, std::string default_voice)
    : in_(in), data_dir_(std::move(data_dir)), default_voice_(std::move(default_voice)),
      out_(out_fd) {
  RouteEngineLog();
}

Module::~Module() {
  for (OpenVoice& voice : recent_) ttsengine_close(voice.engine);
  if (default_engine_ != nullptr) ttsengine_close(default_engine_);
}

bool Module::LoadCatalog(std::vector<Voice>* voices, std::string* error) {
  voices->clear();
  char message[512] = "";
  int count = ttsengine_list_voices(
      data_dir_.empty() ? nullptr : data_dir_.c_str(),
      [](const ttsengine_voice* v, void* user) {
        Voice voice{v->name ? v->name : "", v->language ? v->language : "",
                    v->gender ? v->gender : "", v->method ? v->method : "", v->is_default != 0,
                    v->description ? v->description : ""};
        static_cast<std::vector<Voice>*>(user)->push_back(std::move(voice));
      },
      voices, message, sizeof message);
  if (count < 0) {
    *error = message;
    return false;
  }
  return true;
}

void Module::Init() {
  if (initialized_) {
    out_.Write("299-ttsengine: already initialized\n299 OK LOADED SUCCESSFULLY\n");
    return;
  }
  std::string error;
  char message[512] = "";
  ttsengine* engine = nullptr;
  if (LoadCatalog(&voices_, &error)) {
    engine = ttsengine_open(default_voice_.empty() ? nullptr : default_voice_.c_str(),
                            data_dir_.empty() ? nullptr : data_dir_.c_str(), message,
                            sizeof message);
    if (engine == nullptr) error = message;
  }
  if (engine == nullptr) {
    for (char& c : error)
      if (c == '\n') c = ' ';
    Log(1, "INIT: %s", error.c_str());
    out_.Write("399-ttsengine: " + error + "\n399 ERR CANT INIT MODULE\n");
    return;
  }
  std::string name = ttsengine_voice_name(engine);
  default_engine_ = engine;
  for (const Voice& v : voices_)
    if (v.name == name) default_language_ = v.language;
  initialized_ = true;
  speaker_ = std::thread([this] { SpeakerLoop(); });
  out_.Write("299-ttsengine " + std::string(ttsengine_version()) + ": voice " + name + ", " +
             std::to_string(voices_.size()) + " voice(s) installed\n299 OK LOADED SUCCESSFULLY\n");
}

void Module::ReadSettings(const char* receiving, const char* received, bool audio) {
  auto lock = out_.Lock();
  out_.WriteLocked(receiving);
  std::vector<std::string> lines;
  if (!ReadBlock(in_, &lines)) return;
  if (audio) {
    std::string method;
    for (const std::string& line : lines)
      if (line.compare(0, 20, "audio_output_method=") == 0) method = line.substr(20);
    if (method == "server") {
      out_.WriteLocked(received);
    } else {
      std::string reason = method.empty()
          ? "no audio_output_method given"
          : "audio_output_method " + method + " is not supported";
      Log(1, "AUDIO: %s", reason.c_str());
      out_.WriteLocked("300-" + reason + ": this module sends its audio to the server "
                       "(audio_output_method=server)\n300 ERROR AUDIO OUTPUT METHOD REFUSED\n");
    }
    return;
  }
  std::string bad;
  for (const std::string& line : lines) {
    if (!ApplySetting(line, &settings_)) bad += (bad.empty() ? "" : ", ") + line;
  }
  if (bad.empty()) {
    out_.WriteLocked(received);
  } else {
    Log(2, "SET: bad value(s), kept as they were: %s", bad.c_str());
    out_.WriteLocked("303-bad value(s), kept as they were: " + bad +
                     "\n303 ERROR INVALID PARAMETER OR VALUE\n");
  }
}

void Module::ReadLogLevel() {
  auto lock = out_.Lock();
  out_.WriteLocked("207 OK RECEIVING LOGLEVEL SETTINGS\n");
  std::vector<std::string> lines;
  if (!ReadBlock(in_, &lines)) return;
  for (const std::string& line : lines) {
    if (line.compare(0, 10, "log_level=") == 0) log_level = std::atoi(line.c_str() + 10);
  }
  RouteEngineLog();
  out_.WriteLocked("203 OK LOG LEVEL SET\n");
}

void Module::ReadMessage(Kind kind) {
  auto lock = out_.Lock();
  if (!initialized_) {
    out_.WriteLocked("401 ERROR MODULE NOT INITIALIZED\n");
    return;
  }
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (busy_) {
      out_.WriteLocked("301 ERROR ALREADY SPEAKING\n");
      return;
    }
  }
  out_.WriteLocked("202 OK SEND DATA\n");
  std::vector<std::string> lines;
  if (!ReadBlock(in_, &lines)) return;
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  if (!IsUtf8(text)) {
    out_.WriteLocked("302 ERROR TEXT IS NOT UTF-8\n");
    return;
  }
  if (kind != Kind::kSpeak && (lines.size() != 1 || text.empty())) {
    out_.WriteLocked("302 ERROR ONE LINE EXPECTED\n");
    return;
  }
  {
    std::lock_guard<std::mutex> guard(mutex_);
    job_ = Job{kind, std::move(text), settings_};
    busy_ = true;
    stop_ = false;
    pause_ = false;
  }
  out_.WriteLocked("200 OK SPEAKING\n");
  lock.unlock();
  wake_.notify_one();
}

void Module::ListVoices() {
  // Read again: the catalog may have changed since INIT.
  std::string error;
  std::vector<Voice> voices;
  if (!LoadCatalog(&voices, &error)) {
    out_.Write("400-" + error + "\n400 ERROR CANNOT LIST VOICES\n");
    return;
  }
  std::string reply;
  for (const Voice& v : voices) {
    // The variant: the voice's gender, which SET voice=male1/female1 selects,
    // and what sets the voice apart, for a user choosing among them. It
    // starts with a space: spd-say -L prints the fields in columns of 25
    // characters with nothing between them, and a longer variant would run
    // into the language.
    std::string variant = v.gender.empty() ? "none" : v.gender;
    if (!v.description.empty()) variant = " " + variant + ", " + v.description;
    reply += "200-" + v.name + "\t" + v.language + "\t" + variant + "\n";
  }
  reply += "200 OK VOICE LIST SENT\n";
  out_.Write(reply);
}

void Module::Stop() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!busy_) return;
  stop_ = true;
  if (speaking_ != nullptr) ttsengine_cancel(speaking_);
}

void Module::Pause() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (busy_) pause_ = true;
}

void Module::Quit() {
  // A reader that stopped reading holds up no write for long now, so that
  // the speaker ends and QUIT is answered within 100 ms.
  out_.Abandon(kQuitWaitMs);
  if (speaker_.joinable()) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      quit_ = true;
      stop_ = true;
      if (speaking_ != nullptr) ttsengine_cancel(speaking_);
    }
    wake_.notify_one();
    speaker_.join();
  }
}

void Module::Serve() {
  std::string line;
  while (ReadLine(in_, &line)) {
    if (line == "INIT") {
      Init();
    } else if (line == "AUDIO") {
      ReadSettings("207 OK RECEIVING AUDIO SETTINGS\n", "203 OK AUDIO INITIALIZED\n", true);
    } else if (line == "SET") {
      ReadSettings("203 OK RECEIVING SETTINGS\n", "203 OK SETTINGS RECEIVED\n", false);
    } else if (line == "LOGLEVEL") {
      ReadLogLevel();
    } else if (line == "SPEAK") {
      ReadMessage(Kind::kSpeak);
    } else if (line == "CHAR") {
      ReadMessage(Kind::kChar);
    } else if (line == "KEY") {
      ReadMessage(Kind::kKey);
    } else if (line == "SOUND_ICON") {
      ReadMessage(Kind::kIcon);
    } else if (line == "STOP") {
      Stop();
    } else if (line == "PAUSE") {
      Pause();
    } else if (line == "LIST VOICES") {
      ListVoices();
    } else if (line == "QUIT") {
      Quit();
      out_.Write("210 OK QUIT\n");
      return;
    } else {
      Log(2, "unknown command (%zu bytes)", line.size());
      out_.Write("300 ERR UNKNOWN COMMAND\n");
    }
  }
  // The end of the input (the daemon went away): the speech in progress
  // ends, and so does the module.
  Log(3, "end of input; exiting");
  Quit();
}

ttsengine* Module::EngineFor(const Settings& settings, std::string* language) {
  const Voice* voice = ChooseVoice(voices_, settings, default_language_);
  *language = voice != nullptr ? voice->language : default_language_;
  if (voice == nullptr || voice->name == ttsengine_voice_name(default_engine_))
    return default_engine_;
  // The voices opened besides the default, the most recently used first.
  for (auto it = recent_.begin(); it != recent_.end(); ++it) {
    if (it->name != voice->name) continue;
    recent_.splice(recent_.begin(), recent_, it);
    return recent_.front().engine;
  }
  char message[512] = "";
  ttsengine* engine = ttsengine_open(voice->name.c_str(),
                                     data_dir_.empty() ? nullptr : data_dir_.c_str(), message,
                                     sizeof message);
  if (engine == nullptr) {
    Log(1, "voice %s: %s; speaking with %s", voice->name.c_str(), message,
        ttsengine_voice_name(default_engine_));
    *language = default_language_;
    return default_engine_;
  }
  if (recent_.size() >= kOpenVoicesBesideDefault) {
    // The least recently used voice is closed (nothing speaks with it:
    // the speaker is this thread).
    Log(4, "closing voice %s", recent_.back().name.c_str());
    ttsengine_close(recent_.back().engine);
    recent_.pop_back();
    ReleaseFreedMemory();
  }
  recent_.push_front(OpenVoice{voice->name, engine});
  return engine;
}

void Module::SpeakerLoop() {
  // The daemon's signals are for the reading thread.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return job_.has_value() || quit_; });
      if (!job_) return;
      job = std::move(*job_);
      job_.reset();
    }
    SpeakJob(job);
  }
}

void Module::Begin(Speech* speech) {
  if (speech->begun) return;
  speech->begun = true;
  out_.WriteLocked("701 BEGIN\n");
}

void Module::EmitAudio(Speech* speech, const int16_t* samples, size_t count) {
  if (count == 0) return;
  audio_buffer_.clear();
  AppendAudioEvent(samples, count, speech->sample_rate, &audio_buffer_);
  auto lock = out_.Lock();
  Begin(speech);
  out_.WriteLocked(audio_buffer_);
  speech->samples_out += count;
}

void Module::EmitMark(Speech* speech, const std::string& name) {
  {
    auto lock = out_.Lock();
    Begin(speech);
    out_.WriteLocked("700-" + name + "\n700 INDEX MARK\n");
  }
  // PAUSE ends the speech at the first of speech-dispatcher's own marks,
  // from which it resumes the message later.
  if (pause_ && name.compare(0, 6, "__spd_") == 0) {
    speech->paused = true;
    ttsengine_cancel(speech->engine);
  }
}

int Module::OnAudio(const int16_t* samples, size_t count, void* user) {
  Speech* speech = static_cast<Speech*>(user);
  Module* module = speech->module;
  // The marks inside this block go out between its parts.
  while (!speech->marks.empty() && !speech->paused && !module->stop_) {
    uint64_t at = speech->marks.front().sample;
    if (at > speech->samples_out + count) break;
    size_t before = at > speech->samples_out ? static_cast<size_t>(at - speech->samples_out) : 0;
    module->EmitAudio(speech, samples, before);
    samples += before;
    count -= before;
    std::string name = std::move(speech->marks.front().name);
    speech->marks.pop_front();
    module->EmitMark(speech, name);
  }
  if (speech->paused || module->stop_) return 1;
  module->EmitAudio(speech, samples, count);
  return 0;
}

void Module::OnMark(const char* name, uint64_t sample, void* user) {
  Speech* speech = static_cast<Speech*>(user);
  if (speech->paused || speech->module->stop_) return;
  if (sample <= speech->samples_out && speech->marks.empty()) {
    speech->module->EmitMark(speech, name);
  } else {
    speech->marks.push_back(Mark{name, sample});
  }
}

void Module::Finish(Speech* speech, const char* event) {
  auto lock = out_.Lock();
  Begin(speech);
  {
    // No longer busy before the last event is out, so that the next
    // message, sent once the daemon reads it, is taken.
    std::lock_guard<std::mutex> guard(mutex_);
    busy_ = false;
    speaking_ = nullptr;
  }
  out_.WriteLocked(event);
}

void Module::SpeakJob(const Job& job) {
  std::string language;
  ttsengine* engine = EngineFor(job.settings, &language);
  Speech speech{this, engine, ttsengine_sample_rate(engine), 0, false, false, {}};
  if (job.kind == Kind::kIcon) {
    {
      auto lock = out_.Lock();
      Begin(&speech);
      out_.WriteLocked("706-" + job.text + "\n706 ICON\n");
    }
    Finish(&speech, "702 END\n");
    return;
  }
  const Settings& s = job.settings;
  struct Control {
    const char* name;
    int (*set)(ttsengine*, double);
    double value;
  };
  for (const Control& c : {Control{"rate", ttsengine_set_rate, RateFactor(s.rate)},
                           Control{"pitch", ttsengine_set_pitch, PitchFactor(s.pitch)},
                           Control{"volume", ttsengine_set_volume, VolumeFactor(s.volume)},
                           Control{"pitch_range", ttsengine_set_pitch_range,
                                   PitchRangeFactor(s.pitch_range)}}) {
    if (c.set(engine, c.value) != 0)
      Log(2, "%s %g: %s", c.name, c.value, ttsengine_last_error(engine));
  }
  ttsengine_set_mark_callback(engine, &Module::OnMark, &speech);
  // CHAR and KEY: a character as the engine reads it in a say-as of
  // characters, by its name in the voice's language.
  Document document;
  const NameLanguage names = NameLanguageOf(language);
  if (job.kind == Kind::kChar) {
    document = {"<speak>" + CharacterSsml(job.text, s.cap_let_recogn == "spell", names) +
                    "</speak>",
                TTSENGINE_SSML};
  } else if (job.kind == Kind::kKey) {
    document = {"<speak>" + KeySsml(job.text, names) + "</speak>", TTSENGINE_SSML};
  } else {
    document = MessageDocument(job.text, s);
  }
  int result = Speak(engine, document.text, document.flags, &speech);
  if (result < 0 && job.kind == Kind::kSpeak && document.flags == TTSENGINE_SSML &&
      !speech.begun && !stop_) {
    // SSML the engine refuses (not well formed, or a value it does not
    // take) is spoken as its text, as the other modules do.
    Log(2, "SSML not spoken as such (%s); speaking its text", ttsengine_last_error(engine));
    std::string text = SsmlText(job.text);
    Document plain = MessageDocument(text, s);
    if (plain.flags == TTSENGINE_TEXT || plain.text == text)
      plain = {"<speak>" + EscapeXml(text) + "</speak>", TTSENGINE_SSML};
    result = Speak(engine, plain.text, plain.flags, &speech);
  }
  ttsengine_set_mark_callback(engine, nullptr, nullptr);
  if (result == 0) {
    // Marks after the last audio (at its end or past it).
    while (!speech.marks.empty() && !speech.paused) {
      std::string name = std::move(speech.marks.front().name);
      speech.marks.pop_front();
      EmitMark(&speech, name);
    }
  } else if (result < 0) {
    Log(1, "message not spoken: %s", ttsengine_last_error(engine));
  }
  Finish(&speech, speech.paused ? "704 PAUSE\n" : result == 0 ? "702 END\n" : "703 STOP\n");
}

int Module::Speak(ttsengine* engine, const std::string& text, int flags, Speech* speech) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (stop_) return 1;
    speaking_ = engine;
  }
  return ttsengine_speak(engine, text.c_str(), flags, &Module::OnAudio, speech);
}

}  // namespace sd_ttsengine
