#include "tools/sd_ttsengine/module.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>

#include "tools/sd_ttsengine/message_text.h"
#include "tools/sd_ttsengine/names.h"

namespace sd_ttsengine {

Module::~Module() {
  for (auto& entry : engines_) ttsengine_close(entry.second);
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
  engines_[name] = engine;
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

ttsengine* Module::EngineFor(const Settings& settings) {
  const Voice* voice = ChooseVoice(voices_, settings, default_language_);
  if (voice == nullptr) return default_engine_;
  auto found = engines_.find(voice->name);
  if (found != engines_.end()) return found->second;
  char message[512] = "";
  ttsengine* engine = ttsengine_open(voice->name.c_str(),
                                     data_dir_.empty() ? nullptr : data_dir_.c_str(), message,
                                     sizeof message);
  if (engine == nullptr) {
    Log(1, "voice %s: %s; speaking with %s", voice->name.c_str(), message,
        ttsengine_voice_name(default_engine_));
    return default_engine_;
  }
  engines_[voice->name] = engine;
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
  ttsengine* engine = EngineFor(job.settings);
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
                           Control{"volume", ttsengine_set_volume, VolumeFactor(s.volume)}}) {
    if (c.set(engine, c.value) != 0)
      Log(2, "%s %g: %s", c.name, c.value, ttsengine_last_error(engine));
  }
  ttsengine_set_mark_callback(engine, &Module::OnMark, &speech);
  std::string text;
  if (job.kind == Kind::kChar) {
    text = CharacterWords(job.text);
    // cap_let_recogn=spell: a capital letter is said as one.
    if (s.cap_let_recogn == "spell" && job.text.size() == 1 && job.text[0] >= 'A' &&
        job.text[0] <= 'Z')
      text = "capital " + text;
  } else if (job.kind == Kind::kKey) {
    text = KeyWords(job.text);
  } else {
    text = s.spelling_mode == "on" ? Spelled(job.text) : job.text;
  }
  int result = 1;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!stop_) {
      speaking_ = engine;
      result = 0;
    }
  }
  if (result == 0) {
    // Plain text for CHAR and KEY; a message is SSML when it starts as a
    // document does (speech-dispatcher's always do), else plain text.
    result = ttsengine_speak(engine, text.c_str(), TTSENGINE_TEXT, &Module::OnAudio, &speech);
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


}  // namespace sd_ttsengine
