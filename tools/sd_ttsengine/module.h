// The module: a reading thread that answers speech-dispatcher's commands,
// and a speaker thread that speaks one message at a time through the C API,
// so that STOP and PAUSE are read while the audio is made.
#ifndef TOOLS_SD_TTSENGINE_MODULE_H_
#define TOOLS_SD_TTSENGINE_MODULE_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <istream>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/sd_ttsengine/framing.h"
#include "tools/sd_ttsengine/settings.h"
#include "ttsengine/ttsengine.h"

namespace sd_ttsengine {

enum class Kind { kSpeak, kChar, kKey, kIcon };

struct Job {
  Kind kind;
  std::string text;
  Settings settings;
};

class Module {
 public:
  // The module reads its commands from `in` and writes to `out_fd`; its
  // voices come from `data_dir` ("" the installed data), INIT opening
  // `default_voice` (a voice name or a language tag; "" the catalog's
  // default).
  // The engine's messages go to the module's log, as LOGLEVEL lets them.
  Module(std::istream& in, int out_fd, std::string data_dir, std::string default_voice);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Reads and answers commands until QUIT or the end of the input.
  void Serve();

 private:
  struct Mark {
    std::string name;
    uint64_t sample;
  };

  // One message being spoken (the speaker thread's state).
  struct Speech {
    Module* module;
    ttsengine* engine;
    int sample_rate;
    uint64_t samples_out = 0;
    bool begun = false;
    bool paused = false;  // stopped at a mark for PAUSE
    std::deque<Mark> marks;  // marks whose audio has not gone out yet
  };

  // Commands.
  void Init();
  void ReadSettings(const char* receiving, const char* received, bool audio);
  void ReadLogLevel();
  void ReadMessage(Kind kind);
  void ListVoices();
  void Stop();
  void Pause();
  void Quit();

  bool LoadCatalog(std::vector<Voice>* voices, std::string* error);
  // The engine of the voice `settings` choose (and its language), opened
  // when it is not open; the default voice when there is none or it cannot
  // be opened.
  ttsengine* EngineFor(const Settings& settings, std::string* language);

  // The speaker thread.
  void SpeakerLoop();
  void SpeakJob(const Job& job);
  // ttsengine_speak, unless STOP came first (1 then).
  int Speak(ttsengine* engine, const std::string& text, int flags, Speech* speech);
  void Begin(Speech* speech);
  void EmitAudio(Speech* speech, const int16_t* samples, size_t count);
  void EmitMark(Speech* speech, const std::string& name);
  void Finish(Speech* speech, const char* event);
  static int OnAudio(const int16_t* samples, size_t count, void* user);
  static void OnMark(const char* name, uint64_t sample, void* user);

  std::istream& in_;
  const std::string data_dir_, default_voice_;
  Output out_;
  Settings settings_;  // the reader's; each job takes a copy
  std::vector<Voice> voices_;  // the catalog as INIT read it
  std::string default_language_;
  bool initialized_ = false;

  // The default voice's engine (opened by INIT) and at most
  // kOpenVoicesBesideDefault others, the most recently used first, opened
  // by the speaker as messages ask for them; the least recently used one is
  // closed for a new one. The speaker uses them; the reader only cancels
  // the one that speaks.
  static constexpr size_t kOpenVoicesBesideDefault = 2;
  struct OpenVoice {
    std::string name;
    ttsengine* engine;
  };
  ttsengine* default_engine_ = nullptr;
  std::list<OpenVoice> recent_;

  // How long QUIT waits for a reader that stopped reading.
  static constexpr int kQuitWaitMs = 50;

  std::mutex mutex_;  // guards the fields below; taken after out_'s lock
  std::condition_variable wake_;
  std::optional<Job> job_;
  bool busy_ = false;  // from "200 OK SPEAKING" to the message's last event
  bool quit_ = false;
  ttsengine* speaking_ = nullptr;
  std::atomic<bool> stop_{false}, pause_{false};
  std::thread speaker_;
  std::string audio_buffer_;  // the speaker's, reused for every block
};

}  // namespace sd_ttsengine

#endif  // TOOLS_SD_TTSENGINE_MODULE_H_
