// sd_ttsengine: the engine as an output module of speech-dispatcher.
//
//   sd_ttsengine [CONFIG_FILE]      (--help: what it is)
//
// speech-dispatcher starts the module with its configuration file and talks
// to it over standard input and output: commands and their data in, replies
// and events out, one line each ending in LF (log lines go to standard
// error, which the daemon keeps in the module's log file). The engine is
// reached through its C API (ttsengine/ttsengine.h) alone.
//
// Two threads: this one reads the commands and answers them; the speaker
// thread speaks one message at a time, so that STOP and PAUSE are read
// while the audio is made. Every line either thread writes goes out under
// one lock, and a command's reply is never split by an event.
//
// Commands (the replies are those of speech-dispatcher's manual, "Output
// Modules"; the README's "Use with speech-dispatcher" lists them):
//   INIT                      299 (the voice is loaded) or 399 and the reason
//   AUDIO ... .               203, only for audio_output_method=server
//   LOGLEVEL ... .            203 (log_level=N: what goes to standard error)
//   SET ... .                 203, or 303 naming each bad value (the
//                             mapping onto the engine: ChooseVoice, the
//                             *Factor functions, Spelled)
//   SPEAK / CHAR / KEY        202, the text up to a line ".", then 200;
//                             events 701, 705 (audio), 700 (marks), then
//                             702 at the end, 703 after STOP or an error, 704
//                             after PAUSE at the next "__spd_" mark
//   SOUND_ICON                202, the name, 200; events 701, 706, 702
//   STOP, PAUSE               no reply
//   LIST VOICES               200-name<TAB>language<TAB>variant ... 200
//   QUIT                      210, then the module exits
// Errors: 300 unknown command, 301 SPEAK while speaking, 302 a text that is
// not UTF-8 or not one line for CHAR, KEY and SOUND_ICON, 401 speaking
// before INIT.
//
// The configuration file (ttsengine.conf) may set
//   TtsEngineDataDir "DIR"    the engine's data (default: the installed data)
//   TtsEngineDefaultVoice "V" the voice INIT loads: a voice name or a
//                             language tag (default: the catalog's default)

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ttsengine/ttsengine.h"

namespace {

// ---- Logging (standard error) ---------------------------------------------

std::atomic<int> log_level{3};  // speech-dispatcher's levels, 1 (errors) to 5

void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Log(int level, const char* format, ...) {
  if (level > log_level.load()) return;
  va_list args;
  va_start(args, format);
  std::fputs("sd_ttsengine: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

// ---- Output: every line goes out under one lock -----------------------------

class Output {
 public:
  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }
  // Writes all of `data` (the caller holds the lock). A reader that went
  // away (EPIPE) marks the output broken; nothing more is written then.
  void WriteLocked(const std::string& data) { WriteLocked(data.data(), data.size()); }
  void WriteLocked(const char* data, size_t size) {
    while (size > 0 && !broken_) {
      ssize_t n = ::write(STDOUT_FILENO, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        Log(1, "standard output: %s; nothing more is written", std::strerror(errno));
        broken_ = true;
        return;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
  }
  void Write(const std::string& data) {
    auto lock = Lock();
    WriteLocked(data);
  }

 private:
  std::mutex mutex_;
  bool broken_ = false;
};

// ---- The 705 AUDIO event ------------------------------------------------------

bool HostIsBigEndian() {
  const uint16_t one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 0;
}

// Appends the 705 event for `count` samples to `out`: the encoding lines,
// then "705-AUDIO", a NUL byte and the samples' bytes in the host's order,
// each LF and 0x7D byte escaped HDLC-style (0x7D, then the byte with its
// bit 5 inverted), then the closing "705 AUDIO" line.
void AppendAudioEvent(const int16_t* samples, size_t count, int sample_rate, std::string* out) {
  char header[200];
  std::snprintf(header, sizeof header,
                "705-bits=16\n705-num_channels=1\n705-sample_rate=%d\n705-num_samples=%zu\n"
                "705-big_endian=%d\n705-AUDIO",
                sample_rate, count, HostIsBigEndian() ? 1 : 0);
  out->append(header);
  out->push_back('\0');
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(samples);
  for (size_t i = 0; i < count * sizeof(int16_t); ++i) {
    unsigned char b = bytes[i];
    if (b == '\n' || b == 0x7D) {
      out->push_back(static_cast<char>(0x7D));
      out->push_back(static_cast<char>(b ^ 0x20));
    } else {
      out->push_back(static_cast<char>(b));
    }
  }
  out->append("\n705 AUDIO\n");
}

// ---- Text checks and the words for CHAR and KEY --------------------------------

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsUtf8(const std::string& text) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size(), i = 0;
  while (i < n) {
    unsigned char c = s[i];
    size_t len;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}

struct Name {
  const char* key;
  const char* words;
};

// Characters whose plain-text reading would be nothing (punctuation) or
// another word, spoken by name. English names: the other languages' voices
// read them as English words too.
constexpr Name kCharacterNames[] = {
    {" ", "space"}, {"!", "exclamation mark"}, {"\"", "double quote"}, {"#", "number sign"},
    {"$", "dollar"}, {"%", "percent"}, {"&", "ampersand"}, {"'", "apostrophe"},
    {"(", "left parenthesis"}, {")", "right parenthesis"}, {"*", "star"}, {"+", "plus"},
    {",", "comma"}, {"-", "dash"}, {".", "dot"}, {"/", "slash"}, {":", "colon"},
    {";", "semicolon"}, {"<", "less than"}, {"=", "equals"}, {">", "greater than"},
    {"?", "question mark"}, {"@", "at"}, {"[", "left bracket"}, {"\\", "backslash"},
    {"]", "right bracket"}, {"^", "caret"}, {"_", "underscore"}, {"`", "grave"},
    {"{", "left brace"}, {"|", "bar"}, {"}", "right brace"}, {"~", "tilde"},
    {"\t", "tab"},
};

// The symbolic key names of SSIP's KEY that are not read as they are
// written; a "kp-" key is "keypad" and the rest.
constexpr Name kKeyNames[] = {
    {"space", "space"}, {"underscore", "underscore"}, {"double-quote", "double quote"},
    {"backspace", "backspace"}, {"break", "break"}, {"delete", "delete"}, {"down", "down"},
    {"end", "end"}, {"enter", "enter"}, {"escape", "escape"}, {"home", "home"},
    {"insert", "insert"}, {"left", "left"}, {"menu", "menu"}, {"next", "page down"},
    {"num-lock", "num lock"}, {"pause", "pause"}, {"print", "print"}, {"prior", "page up"},
    {"return", "return"}, {"right", "right"}, {"scroll-lock", "scroll lock"}, {"tab", "tab"},
    {"up", "up"}, {"window", "window"}, {"control", "control"}, {"alt", "alt"},
    {"shift", "shift"}, {"super", "super"}, {"hyper", "hyper"}, {"meta", "meta"},
};

const char* Lookup(const Name* table, size_t size, const std::string& key) {
  for (size_t i = 0; i < size; ++i)
    if (key == table[i].key) return table[i].words;
  return nullptr;
}

// What CHAR says for `character`: its name, or the character itself.
std::string CharacterWords(const std::string& character) {
  const char* words = Lookup(kCharacterNames, std::size(kCharacterNames), character);
  return words ? words : character;
}

// What KEY says for a key name such as "a", "shift_a", "F5", "kp-enter" or
// "control_alt_delete": the modifiers and the key, as words.
std::string KeyWords(const std::string& key_name) {
  std::vector<std::string> parts;
  size_t start = 0;
  // A key named "_" itself ("shift__") keeps its underscore.
  while (start <= key_name.size()) {
    size_t end = key_name.find('_', start);
    if (end == std::string::npos || end + 1 == key_name.size()) {
      parts.push_back(key_name.substr(start));
      break;
    }
    parts.push_back(key_name.substr(start, end - start));
    start = end + 1;
  }
  std::string words;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    std::string spoken;
    if (const char* name = Lookup(kKeyNames, std::size(kKeyNames), part)) {
      spoken = name;
    } else if (part.size() > 3 && part.compare(0, 3, "kp-") == 0) {
      std::string rest = part.substr(3);
      const char* name = Lookup(kKeyNames, std::size(kKeyNames), rest);
      spoken = "keypad " + (name ? std::string(name) : CharacterWords(rest));
    } else if ((part[0] == 'f' || part[0] == 'F') && part.size() <= 3 && part.size() > 1 &&
               std::all_of(part.begin() + 1, part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      spoken = "F " + part.substr(1);
    } else {
      spoken = CharacterWords(part);
    }
    if (!words.empty()) words += ' ';
    words += spoken;
  }
  return words;
}

// Whether `text` is read as SSML: it begins, after white space, as a
// document does.
bool LooksLikeSsml(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string::npos &&
         (text.compare(start, 6, "<speak") == 0 || text.compare(start, 5, "<?xml") == 0);
}

std::string EscapeXml(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// `run` (text of an SSML document) with each of its words (letters and
// digits, and every non-ASCII character) in a say-as of characters; the
// spaces and punctuation between them stay outside, where the engine reads
// them as in any text.
std::string SpelledWords(const std::string& run) {
  auto in_word = [](char c) {
    return (static_cast<unsigned char>(c) & 0x80) != 0 || std::isalnum(static_cast<unsigned char>(c));
  };
  std::string out;
  size_t i = 0;
  while (i < run.size()) {
    size_t end = i;
    bool word = in_word(run[i]);
    while (end < run.size() && in_word(run[end]) == word) ++end;
    if (word) out += "<say-as interpret-as=\"characters\">";
    out.append(run, i, end - i);
    if (word) out += "</say-as>";
    i = end;
  }
  return out;
}

// A message as spoken letter by letter (spelling_mode=on): the words of an
// SSML document's text spelled (SpelledWords), except inside say-as, sub
// and phoneme, which say their text their own way; plain text as such a
// document. A document too broken to walk is left as it is (and refused by
// the engine).
std::string Spelled(const std::string& text) {
  if (!LooksLikeSsml(text)) return "<speak>" + SpelledWords(EscapeXml(text)) + "</speak>";
  std::string out;
  std::vector<std::string> open;  // the elements around the current text
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      size_t end = text.find('<', i);
      if (end == std::string::npos) end = text.size();
      std::string run = text.substr(i, end - i);
      bool blank = run.find_first_not_of(" \t\r\n") == std::string::npos;
      bool own_way = std::any_of(open.begin(), open.end(), [](const std::string& name) {
        return name == "say-as" || name == "sub" || name == "phoneme";
      });
      out += blank || open.empty() || own_way ? run : SpelledWords(run);
      i = end;
      continue;
    }
    // A tag, a comment or a declaration, up to its end (quotes may hold '>').
    size_t end;
    if (text.compare(i, 4, "<!--") == 0) {
      end = text.find("-->", i);
      if (end == std::string::npos) return text;
      end += 3;
    } else {
      char quote = 0;
      for (end = i + 1; end < text.size(); ++end) {
        char c = text[end];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (end == text.size()) return text;
      ++end;
      const std::string tag = text.substr(i, end - i);
      if (tag[1] == '/') {
        if (!open.empty()) open.pop_back();
      } else if (tag[1] != '?' && tag[1] != '!' && tag[tag.size() - 2] != '/') {
        size_t name_end = tag.find_first_of(" \t\r\n/>", 1);
        open.push_back(tag.substr(1, name_end - 1));
      }
    }
    out.append(text, i, end - i);
    i = end;
  }
  return out;
}

// ---- Settings -------------------------------------------------------------------

// What SET gives, kept as speech-dispatcher sends it; the speaker maps it
// onto the engine's voice and controls when a message starts.
struct Settings {
  int rate = 0, pitch = 0, pitch_range = 0, volume = 0;  // -100 .. 100
  std::string voice_type;       // "male1" ... "child_female", or ""
  std::string synthesis_voice;  // a voice name, or ""
  std::string language;         // a language tag, or ""
  std::string punctuation_mode = "none", spelling_mode = "off", cap_let_recogn = "none";
};

// A string setting's value: "NULL" (speech-dispatcher's "not set") is "".
std::string StringValue(const std::string& value) { return value == "NULL" ? "" : value; }

// Applies one "name=value" line; returns false (and leaves the setting as it
// was) for a value the parameter does not take. Unknown names are accepted
// and ignored: speech-dispatcher sends parameters a module may not use.
bool ApplySetting(const std::string& line, Settings* settings) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  std::string name = line.substr(0, eq), value = line.substr(eq + 1);
  int* number = name == "rate"          ? &settings->rate
                : name == "pitch"       ? &settings->pitch
                : name == "pitch_range" ? &settings->pitch_range
                : name == "volume"      ? &settings->volume
                                        : nullptr;
  if (number != nullptr) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno != 0 || v < -100 || v > 100) return false;
    *number = static_cast<int>(v);
    return true;
  }
  struct Choice {
    const char* name;
    std::string* field;
    std::vector<const char*> values;
  };
  const Choice choices[] = {
      {"punctuation_mode", &settings->punctuation_mode, {"none", "some", "most", "all"}},
      {"spelling_mode", &settings->spelling_mode, {"on", "off"}},
      {"cap_let_recogn", &settings->cap_let_recogn, {"none", "spell", "icon"}},
      {"voice", &settings->voice_type,
       {"male1", "male2", "male3", "female1", "female2", "female3", "child_male", "child_female",
        "NULL"}},
  };
  for (const Choice& choice : choices) {
    if (name != choice.name) continue;
    for (const char* allowed : choice.values) {
      if (value == allowed) {
        *choice.field = StringValue(value);
        return true;
      }
    }
    return false;
  }
  if (name == "synthesis_voice") {
    settings->synthesis_voice = StringValue(value);
  } else if (name == "language") {
    settings->language = StringValue(value);
  }
  return true;
}

// ---- The voice catalog and the choice of voice ------------------------------------

struct Voice {
  std::string name, language, gender, method;
  bool is_default = false;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string PrimaryLanguage(const std::string& tag) {
  return Lower(tag.substr(0, tag.find_first_of("-_")));
}

// The voice for `settings` among `voices`, or nullptr when there is none
// (the caller keeps the default voice):
//   synthesis_voice naming a voice (any case) takes it;
//   else the voices of `language` (the whole tag, else its primary
//   language; "en_US" reads as "en-US"), or of `fallback` when the language
//   has none;
//   among them the voice type's gender, its number choosing among that
//   gender's voices in catalog order (male2 the second, wrapping around;
//   child_* as the gender), else the language's default voice.
const Voice* ChooseVoice(const std::vector<Voice>& voices, const Settings& settings,
                         const std::string& fallback) {
  if (!settings.synthesis_voice.empty()) {
    for (const Voice& v : voices)
      if (Lower(v.name) == Lower(settings.synthesis_voice)) return &v;
  }
  auto in_language = [&](const std::string& tag) {
    std::string wanted = Lower(tag);
    std::replace(wanted.begin(), wanted.end(), '_', '-');
    std::vector<const Voice*> exact, primary;
    for (const Voice& v : voices) {
      if (Lower(v.language) == wanted) exact.push_back(&v);
      if (PrimaryLanguage(v.language) == PrimaryLanguage(wanted)) primary.push_back(&v);
    }
    return exact.empty() ? primary : exact;
  };
  std::vector<const Voice*> candidates;
  // "c" is the C locale's name, which speech-dispatcher sends for no language.
  if (!settings.language.empty() && Lower(settings.language) != "c")
    candidates = in_language(settings.language);
  if (candidates.empty() && !fallback.empty()) candidates = in_language(fallback);
  if (candidates.empty()) return nullptr;
  const std::string& type = settings.voice_type;
  std::string gender = type.find("female") != std::string::npos ? "female"
                       : type.find("male") != std::string::npos ? "male"
                                                                : "";
  if (!gender.empty()) {
    std::vector<const Voice*> of_gender;
    for (const Voice* v : candidates)
      if (Lower(v->gender) == gender) of_gender.push_back(v);
    if (!of_gender.empty()) {
      int number = std::isdigit(static_cast<unsigned char>(type.back())) ? type.back() - '1' : 0;
      return of_gender[static_cast<size_t>(number) % of_gender.size()];
    }
  }
  for (const Voice* v : candidates)
    if (v->is_default) return v;
  return candidates.front();
}

// The engine's controls for speech-dispatcher's -100 .. 100 (0 the voice's
// own): rate 2^(rate/50), 0.25 to 4; pitch 2^(pitch/100), 0.5 to 2; volume
// (volume+100)/100 up to 1 (0 and above the voice's full amplitude, -100
// silence).
double RateFactor(int rate) { return std::pow(2.0, rate / 50.0); }
double PitchFactor(int pitch) { return std::pow(2.0, pitch / 100.0); }
double VolumeFactor(int volume) { return std::min(1.0, (volume + 100) / 100.0); }

// ---- The module -------------------------------------------------------------------

enum class Kind { kSpeak, kChar, kKey, kIcon };

struct Job {
  Kind kind;
  std::string text;
  Settings settings;
};

class Module {
 public:
  Module(std::string data_dir, std::string default_voice)
      : data_dir_(std::move(data_dir)), default_voice_(std::move(default_voice)) {}
  ~Module() {
    for (auto& entry : engines_) ttsengine_close(entry.second);
  }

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

  // Reads the lines of a data block up to its "." line (a ".." line is a
  // line "."); false at the end of the input.
  bool ReadBlock(std::vector<std::string>* lines);
  bool ReadLine(std::string* line);

  bool LoadCatalog(std::vector<Voice>* voices, std::string* error);
  ttsengine* EngineFor(const Settings& settings);

  // The speaker thread.
  void SpeakerLoop();
  void SpeakJob(const Job& job);
  void Begin(Speech* speech);
  void EmitAudio(Speech* speech, const int16_t* samples, size_t count);
  void EmitMark(Speech* speech, const std::string& name);
  void Finish(Speech* speech, const char* event);
  static int OnAudio(const int16_t* samples, size_t count, void* user);
  static void OnMark(const char* name, uint64_t sample, void* user);

  const std::string data_dir_, default_voice_;
  Output out_;
  Settings settings_;  // the reader's; each job takes a copy
  std::vector<Voice> voices_;  // the catalog as INIT read it
  std::string default_language_;
  bool initialized_ = false;

  // Engines by voice name, opened once (by INIT and by the speaker) and
  // closed when the module ends. The speaker uses them; the reader only
  // cancels the one that speaks.
  std::map<std::string, ttsengine*> engines_;
  ttsengine* default_engine_ = nullptr;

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

bool Module::ReadLine(std::string* line) {
  if (!std::getline(std::cin, *line)) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

bool Module::ReadBlock(std::vector<std::string>* lines) {
  lines->clear();
  std::string line;
  while (ReadLine(&line)) {
    if (line == ".") return true;
    if (line == "..") line = ".";
    lines->push_back(line);
  }
  return false;
}

bool Module::LoadCatalog(std::vector<Voice>* voices, std::string* error) {
  voices->clear();
  char message[512] = "";
  int count = ttsengine_list_voices(
      data_dir_.empty() ? nullptr : data_dir_.c_str(),
      [](const ttsengine_voice* v, void* user) {
        Voice voice{v->name ? v->name : "", v->language ? v->language : "",
                    v->gender ? v->gender : "", v->method ? v->method : "", v->is_default != 0};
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
  if (!ReadBlock(&lines)) return;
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
  if (!ReadBlock(&lines)) return;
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
  if (!ReadBlock(&lines)) return;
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
    // The variant: the voice's gender, which SET voice=male1/female1 selects.
    reply += "200-" + v.name + "\t" + v.language + "\t" + (v.gender.empty() ? "none" : v.gender) +
             "\n";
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
  while (ReadLine(&line)) {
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

// Reads "Name value" lines (value optionally in double quotes; "#" starts a
// comment) of the module's configuration file.
std::map<std::string, std::string> ReadConfig(const char* path) {
  std::map<std::string, std::string> config;
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    Log(2, "configuration %s: %s; using the defaults", path, std::strerror(errno));
    return config;
  }
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, file)) {
    std::string line = buffer;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    size_t end = line.find_first_of(" \t", start);
    std::string name = line.substr(start, end - start);
    std::string value;
    if (end != std::string::npos) {
      size_t v = line.find_first_not_of(" \t", end);
      if (v != std::string::npos) value = line.substr(v);
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    config[name] = value;
  }
  std::fclose(file);
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  // A daemon that went away shows as a write error, not a signal.
  signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "usage: sd_ttsengine [CONFIG_FILE]\n"
        "The engine as an output module of speech-dispatcher: the daemon starts it\n"
        "(an AddModule line of speechd.conf names it and its configuration,\n"
        "ttsengine.conf) and speaks the module protocol of speech-dispatcher's manual\n"
        "(info speech-dispatcher, \"Output Modules\") with it on standard input and\n"
        "output; log lines go to standard error.\n");
    return 0;
  }
  // The engine's messages into the module's log, at speech-dispatcher's
  // levels (errors 1, warnings 2, information 4, debugging 5).
  ttsengine_set_log_callback(
      [](int level, const char* tag, const char* message, void*) {
        static const int kLevels[] = {5, 4, 2, 1};
        Log(kLevels[level], "%s: %s", tag, message);
      },
      nullptr, TTSENGINE_LOG_DEBUG);
  std::map<std::string, std::string> config;
  if (argc > 1 && argv[1][0] != '\0') config = ReadConfig(argv[1]);
  std::string data_dir, default_voice;
  for (const auto& [name, value] : config) {
    if (name == "TtsEngineDataDir") {
      data_dir = value;
    } else if (name == "TtsEngineDefaultVoice") {
      default_voice = value;
    } else {
      Log(3, "configuration: %s is not an option of this module; ignored", name.c_str());
    }
  }
  Module module(data_dir, default_voice);
  module.Serve();
  return 0;
}
