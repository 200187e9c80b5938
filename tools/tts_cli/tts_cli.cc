// tts_cli: runs synthesis requests through the engine's controller and
// writes the speech they make as it comes.
//
//   tts_cli [options] <text>... | - | --labels=<file> | --markup=<file>
//
// (tts_cli --help lists the options; tools/tts_cli/cli/arguments.h says how
// they are read.)
//
// The definition (text or binary format, by default the English text-to-
// speech road of voices/en-US/default_pipeline.pbtxt) is loaded with
// its data files relative to the search path (by default the build's
// English data for the default definition, else the definition's
// directory). The text is cut into sentences
// (api/splitter/sentence_splitter.h; a sentence longer than
// kLongestSentenceBytes, or than the request limit allows, at its clause
// marks, then between words: at spaces, or where the definition's Japanese
// tokenizer puts a word boundary), each sent as one say item in a request of
// its own on the one controller, in order, so that the engine holds one
// sentence at a time; standard input (the argument "-") is read as it
// arrives and each sentence spoken once it is complete. The audio of all
// events goes to the WAV file (16-bit mono, default tts_cli.wav; "-" is
// standard output, which then gets nothing else) as it comes
// (cli/wave_output.h), buffered audio in chunks of --audio_buffer_size
// samples, and one line says how much was written. SIGINT, SIGTERM, SIGHUP
// and a closed pipe end the run with the signal's status, leaving no
// temporary and an earlier output as it was (cli/interrupt.h). The
// engine's warnings and errors go to standard error; a failure's last line
// names the engine's first error. --verbose adds the engine's informational
// log lines, a summary of every event and the time from the start to the
// first audio event. --max_request_bytes sets the largest request the
// engine accepts.
//
// The default definition is the default voice's of the voice catalog
// (api/voice_catalog.h) in the data directory beside the program
// (build/data, or share/ttsengine where installed; TTSENGINE_DATA_DIR names
// another): en-US-slt-hmm, a copy of voices/en-US/default_pipeline.pbtxt
// read with the data directory's English data. --voice chooses another
// voice of the catalog by its name or language, spoken with buffered
// requests when it needs them; --pipeline a definition of one's own.
// --list-voices prints the catalog, --version the engine's version.
//
// --labels sends the labels of a file instead of text, each as one say item,
// verbatim, through a definition that speaks model labels (a stream
// OnlyMlfInputStream, as the HMM voices' *_labels.pbtxt; without --pipeline
// the data directory's en-US/hmm/slt_labels.pbtxt). The file holds one
// label per line, or HTK lines "start end label" (the times are ignored),
// or a master label file ("#!MLF!#", then per utterance a quoted name
// line, its labels and a line "."), of which the first utterance is sent.
// Blank lines are skipped.
// The request may be as large as the file needs: without --max_request_bytes
// its limit is raised to the request's size. Labels for a text definition
// and labels with text or --print are bad arguments.
//
// --markup sends one request whose speech.tts.Sentence is read from a file
// in protobuf text format, for instance a word-level voice modification:
//   say { text: "Hello" }
//   say { text: "world" voicemod { f0_scale: 1.5 dur_scale: 1.5 } }
// A file that does not parse is reported (exit status 1); markup together
// with text or --labels is a bad argument.
//
// With --print, nothing but one line per sentence (per request: the
// markup's) goes to standard output and no WAV is written; the definition
// runs only up to the stage that puts the utterance into an event, or on
// the LSTM roads up to their first acoustic stage (UpToTheUtterance), so
// no synthesis is done. The line holds the words of
// the delivered utterance (each word's spelling, else its id), their ids, or
// their phonemes (every vowel followed by its syllable's stress digit,
// words separated by " | "), silence words left out; or the accent phrases
// of a definition with an accent stage (JapaneseAccentModifierStream), see
// PrintedAccentPhrases. A failed sentence prints an empty line and a message
// on standard error.
//
// A bad argument is named on standard error before the usage line. The
// definition must exist and have the stream "controller_events", which
// yields the events. The tool links every library of the engine, so a
// definition may use any shipped stage or resource.
//
// Exit status 0 on success, 1 when the definition, the engine or the output
// fails (with --print: when any sentence failed) or the voice catalog
// cannot be read, 2 for bad arguments and an unknown voice; a signal's own
// status when one ends the run.
#include <android/host_log_sink.h>
#include <android/log.h>
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "api/text_requests.h"
#include "api/ttsengine/ttsengine.h"
#include "api/voice_catalog.h"
#include "file/file.h"
#include "google/protobuf/text_format.h"
#include "speech/mirel3/pipeline/pipeline.pb.h"
#include "speech/mirel3/util/proto_file_util.h"
#include "speech/tts/engine/controller/edge_trimmer.h"
#include "speech/tts/engine/controller/log_handlers.h"
#include "speech/tts/engine/controller/tts_controller.h"
#include "speech/tts/engine/pipeline/core/local_pipeline_runner.h"
#include "speech/tts/engine/ssml/speaking_controls.h"
#include "speech/tts/engine/ssml/ssml_reader.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"
#include "tools/tts_cli/cli/arguments.h"
#include "tools/tts_cli/cli/interrupt.h"
#include "tools/tts_cli/cli/wave_output.h"
#include "api/splitter/sentence_splitter.h"
#include "api/splitter/word_starts/word_starts.h"

namespace {

using speech::tts::OneSay;
using speech::tts::Options;
using speech::tts::ReadStatus;
using speech::tts::SessionParams;
using speech::tts::TtsController;
using speech::tts::TtsControllerEvent;
using speech::tts::Voice;

// The stream classes that tell what a definition does.
constexpr char kLabelStage[] = "OnlyMlfInputStream";
constexpr char kAccentStage[] = "JapaneseAccentModifierStream";
// The stage that puts the engine-core utterance into an event, the one that
// --print reads.
constexpr char kUtteranceEventStage[] = "Sonel2UtteranceToEventStream";
// The stages that make speech from the front end's utterance on the roads
// without that stage (the LSTM roads), and the converter --print puts
// before it there.
constexpr const char* kAcousticStages[] = {"AddSpecificationStream", "LstmPredictDurationsStream",
                                           "LstmPredictSpeechParamsStream", "VocodingStream",
                                           "LstmVocodingStream", "LstmSynthesizerStream"};
constexpr char kToEngineCoreStage[] = "NewUtteranceToSonel2ConverterStream";

// Whether `text` is a whole decimal number.
bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The labels of a label file (see the top of this file); false with a
// message on standard error when it cannot be read or holds no label.
bool ReadLabels(const std::string& path, std::vector<std::string>* labels) {
  std::string text, reason;
  if (!file::ReadToolInput(path, &text, &reason)) {
    std::cerr << "tts_cli: cannot read the labels: " << reason << "\n";
    return false;
  }
  std::istringstream in(text);
  std::string line;
  bool first = true;
  bool mlf = false;
  bool in_utterance = false;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.empty()) continue;
    if (first) {
      first = false;
      if (words[0] == "#!MLF!#") {
        mlf = true;
        continue;
      }
    }
    if (mlf && !in_utterance) {
      if (words.size() != 1 || words[0].size() < 2 || words[0].front() != '"' ||
          words[0].back() != '"') {
        std::cerr << "tts_cli: " << path << ":" << number
                  << ": expected the quoted name of an utterance\n";
        return false;
      }
      in_utterance = true;
      continue;
    }
    if (mlf && words.size() == 1 && words[0] == ".") break;
    if (words.size() == 1) {
      labels->push_back(words[0]);
    } else if (words.size() == 3 && IsNumber(words[0]) && IsNumber(words[1])) {
      labels->push_back(words[2]);
    } else {
      std::cerr << "tts_cli: " << path << ":" << number
                << ": expected a label or \"start end label\"\n";
      return false;
    }
  }
  if (labels->empty()) {
    std::cerr << "tts_cli: no labels in " << path << "\n";
    return false;
  }
  return true;
}

// Reads the definition as the controller does (binary for a ".pb" name,
// else text); the empty string, or why it cannot be used: a missing or
// unreadable file, or one without the stream that yields the events.
std::string ReadDefinition(const std::string& path, mirel::PipelineDef* definition) {
  if (!file::Exists(path)) return "the pipeline definition " + path + " does not exist";
  const bool binary = path.size() > 2 && path.compare(path.size() - 3, 3, ".pb") == 0;
  const Res res = binary ? mirel::ReadProtoFromFile(path, definition)
                         : mirel::ReadProtoFromTextFile(path, definition);
  if (!res.ok()) return "cannot read the pipeline definition: " + std::string(res.message());
  for (const mirel::StreamDef& stream : definition->stream()) {
    if (stream.name() == speech::tts::LocalPipelineRunner::kFinalInputStreamName) return "";
  }
  return "the pipeline definition " + path + " has no stream named \"" +
         speech::tts::LocalPipelineRunner::kFinalInputStreamName +
         "\", which yields the events";
}

// One line about an event.
std::string Summary(const TtsControllerEvent& event) {
  std::string line = speech::tts::TtsControllerEventType_Name(event.event_type());
  if (event.has_utterance()) {
    const auto& u = event.utterance();
    line += ", engine-core utterance " + std::to_string(u.id()) + " with " +
            std::to_string(u.tokens_size()) + " token(s), " + std::to_string(u.words_size()) +
            " word(s), " + std::to_string(u.syllables_size()) + " syllable(s), " +
            std::to_string(u.phonemes_size()) + " phoneme(s), " +
            std::to_string(u.specifications_size()) + " specification(s)";
  }
  if (event.has_output()) line += ", pipeline utterance";
  if (event.has_audio()) {
    line += ", " + std::to_string(event.audio().samples().size() / 2) + " samples at " +
            std::to_string(event.audio().sample_rate()) + " Hz";
  } else {
    line += ", no audio";
  }
  return line;
}

// The words of an utterance delivered in an event, silences left out, by
// --print's value: "words", each word's spelling (its id when it has none)
// separated by spaces; "ids", each word's id; "phonemes", each word's
// phonemes (vowels followed by their syllable's stress digit when it has
// one) separated by spaces, words by " | ".
std::string PrintedWords(const speech::tts::Utterance& utterance, const std::string& print) {
  using speech::tts::GetFirstChild;
  using speech::tts::GetLastChild;
  const speech::tts::LinguisticStructure& structure = utterance.linguistic();
  const bool phonemes = print == "phonemes";
  std::string line;
  for (const speech::tts::Word& word : structure.words()) {
    if (word.id() == "sil") continue;
    if (!line.empty()) line += phonemes ? " | " : " ";
    if (!phonemes) {
      line += print == "ids" || word.spelling().empty() ? word.id() : word.spelling();
      continue;
    }
    std::string sounds;
    for (int s = GetFirstChild(word); s >= 0 && s <= GetLastChild(word) &&
                                      s < structure.syllables_size();
         ++s) {
      const speech::tts::Syllable& syllable = structure.syllables(s);
      for (int p = GetFirstChild(syllable); p >= 0 && p <= GetLastChild(syllable) &&
                                            p < structure.phonemes_size();
           ++p) {
        const speech::tts::Phoneme& phoneme = structure.phonemes(p);
        if (!sounds.empty()) sounds += ' ';
        sounds += phoneme.name();
        if (phoneme.vowel() && syllable.stress() >= 0) sounds += std::to_string(syllable.stress());
      }
    }
    line += sounds;
  }
  return line;
}

// The spoken (not silence) words of the utterance an event carries, or -1
// when it carries none.
int SpokenWords(const TtsControllerEvent& event) {
  auto spoken = [](const auto& words) {
    int count = 0;
    for (const auto& word : words) count += word.id() != "sil";
    return count;
  };
  if (event.has_output() && event.output().has_linguistic()) {
    return spoken(event.output().linguistic().words());
  }
  if (event.has_utterance() && event.utterance().words_size() > 0) {
    return spoken(event.utterance().words());
  }
  return -1;
}

// The engine's log lines on standard error, in the Android log's form
// ("E/sonel: ..."): warnings and errors always, the informational lines only
// when verbose. The first error since the last Clear is kept for the line
// that reports a failure. Installed for the lifetime of the object.
class EngineLog {
 public:
  explicit EngineLog(bool verbose) : verbose_(verbose) {
    previous_ = android_host::SetLogSink(
        [this](const android_host::LogLine& line) { Write(line); });
  }
  ~EngineLog() { android_host::SetLogSink(previous_); }
  EngineLog(const EngineLog&) = delete;
  EngineLog& operator=(const EngineLog&) = delete;

  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    first_error_.clear();
  }

  // The first error's message without its severity and call-site prefixes,
  // after ": ", or the empty string.
  std::string Reason() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_error_.empty() ? "" : ": " + first_error_;
  }

 private:
  // The engine's own lines all have the priority INFO and carry their
  // severity in the text; the engine core's carry it in the priority.
  static bool Starts(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
  }
  void Write(const android_host::LogLine& line) {
    const bool error = line.priority >= ANDROID_LOG_ERROR || Starts(line.text, "ERROR: ") ||
                       Starts(line.text, "FATAL: ");
    const bool warning = error || line.priority == ANDROID_LOG_WARN ||
                         Starts(line.text, "WARNING: ");
    std::lock_guard<std::mutex> lock(mutex_);
    if (error && first_error_.empty()) {
      std::string message = line.text;
      if (Starts(message, "ERROR: ")) message.erase(0, 7);
      if (Starts(message, "[") && message.find("] ") != std::string::npos) {
        message.erase(0, message.find("] ") + 2);
      }
      first_error_ = message;
    }
    if (!warning && !verbose_) return;
    static const char kLetters[] = "??VDIWEFS";
    const char letter =
        line.priority >= 0 && line.priority <= ANDROID_LOG_SILENT ? kLetters[line.priority] : '?';
    std::fprintf(stderr, "%c/%s: %s\n", letter, line.tag.c_str(), line.text.c_str());
  }

  const bool verbose_;
  mutable std::mutex mutex_;
  std::string first_error_;
  android_host::LogSink previous_;
};

// The accent phrases of a Japanese utterance, separated by " | ": each one
// its tokens' surfaces, each followed by the readings of its words in the
// phrase in parentheses, then the phrase's nucleus (the mora after which the
// pitch falls, counted from 1; 0 for an unaccented phrase). A phrase starts
// at a word marked as a phrase start and after a silence; its nucleus is
// that of its first accented word (a word id is the reading, "_" and the
// accent type). 今日は良い天気です。 prints
//   今日(きょー) は(わ) 1 | 良い(よい) 1 | 天気(てんき) です(です) 1
std::string PrintedAccentPhrases(const speech::tts::Utterance& utterance) {
  using speech::tts::japanese::TTSUtils;
  const speech::tts::LinguisticStructure& structure = utterance.linguistic();
  std::string line, phrase;
  int moras = 0, nucleus = 0, token = -1;
  auto close = [&]() {
    if (phrase.empty()) return;
    if (!line.empty()) line += " | ";
    line += phrase + ") " + std::to_string(nucleus);
    phrase.clear();
    moras = nucleus = 0;
    token = -1;
  };
  for (const speech::tts::Word& word : structure.words()) {
    if (word.id() == "sil") {
      close();
      continue;
    }
    if (word.pitch_accent_phrase_start()) close();
    std::string reading = word.id();
    int accent = 0;
    if (!TTSUtils::GetPronunciationAndAccent(word.id(), &reading, &accent)) accent = 0;
    const int parent = word.links().parent();
    if (parent != token || phrase.empty()) {
      if (!phrase.empty()) phrase += ") ";
      phrase += parent >= 0 && parent < structure.tokens_size() ? structure.tokens(parent).name()
                                                                : std::string();
      phrase += "(";
    } else {
      phrase += " ";
    }
    token = parent;
    phrase += reading;
    if (nucleus == 0 && accent > 0) nucleus = moras + accent;
    moras += static_cast<int>(TTSUtils::SplitIntoMoras(reading).size());
  }
  close();
  return line;
}

bool HasStage(const mirel::PipelineDef& definition, const char* classname) {
  for (const mirel::StreamDef& stream : definition.stream()) {
    if (stream.classname() == classname) return true;
  }
  return false;
}

// What the options ask of the definition that it does not do, or the empty
// string: labels need a label definition (one that reads its say items as
// labels) and --print=accents an accent stage.
std::string DefinitionMismatch(const Options& options, const mirel::PipelineDef& definition) {
  const bool labels = HasStage(definition, kLabelStage);
  if (!options.labels.empty() && !labels) {
    return options.pipeline + " speaks text, not labels: --labels needs a label definition (with "
           "a stream " + kLabelStage + "), such as build/data/en-US/hmm/slt_labels.pbtxt, the "
           "default without --pipeline";
  }
  if (options.print == "accents" && !HasStage(definition, kAccentStage)) {
    return "--print=accents needs a definition with an accent stage (a stream " +
           std::string(kAccentStage) + "), such as build/data/ja-JP/ja_accent_pipeline.pbtxt; " +
           options.pipeline + " has none";
  }
  return "";
}

// For --print: the definition up to the stage nearest the events that
// puts the utterance into an event (kUtteranceEventStage, on the chain of
// single sources that ends at "controller_events"), which then yields the
// events in its place; on a chain that ends in acoustic stages without one
// (kAcousticStages: the LSTM roads), up to the stage before them, followed
// by a converter to the engine-core utterance and such an event stage. So
// printing runs the front end alone and none of the synthesis; the streams,
// connections and threads that do not feed the kept stages are left out.
// The definition as it is when the chain has neither.
mirel::PipelineDef UpToTheUtterance(const mirel::PipelineDef& definition) {
  const std::string events = speech::tts::LocalPipelineRunner::kFinalInputStreamName;
  auto stream_named = [&definition](const std::string& name) -> const mirel::StreamDef* {
    for (const mirel::StreamDef& stream : definition.stream()) {
      if (stream.name() == name) return &stream;
    }
    return nullptr;
  };
  auto sources_of = [&definition](const std::string& name) {
    std::vector<std::string> sources;
    for (const mirel::ConnectionDef& connection : definition.connect()) {
      if (connection.to() == name) sources.push_back(connection.from());
    }
    return sources;
  };
  auto acoustic = [](const mirel::StreamDef& stream) {
    return std::find(std::begin(kAcousticStages), std::end(kAcousticStages),
                     stream.classname()) != std::end(kAcousticStages);
  };
  // The stage, walking up from the events while each stream has one source
  // (at most as many steps as there are streams, should the chain loop):
  // the event stage itself, or the first stream above the acoustic stages
  // that end the chain.
  std::string stage = events, front_end;
  bool event_stage = false, acoustic_below = true;
  for (int steps = 0; steps < definition.stream_size() && !event_stage; ++steps) {
    const mirel::StreamDef* stream = stream_named(stage);
    if (stream == nullptr) break;
    event_stage = stream->classname() == kUtteranceEventStage;
    if (acoustic_below && !acoustic(*stream)) {
      acoustic_below = false;
      if (stage != events) front_end = stage;
    }
    const std::vector<std::string> sources = sources_of(stage);
    if (event_stage || sources.size() != 1) break;
    stage = sources[0];
  }
  const bool after_acoustic = !event_stage && !front_end.empty();
  if (after_acoustic) stage = front_end;
  if ((!event_stage && !after_acoustic) || stage == events) return definition;
  // The streams that feed the stage, and the stage.
  std::vector<std::string> kept = {stage};
  for (size_t k = 0; k < kept.size(); ++k) {
    for (const std::string& source : sources_of(kept[k])) {
      if (std::find(kept.begin(), kept.end(), source) == kept.end()) kept.push_back(source);
    }
  }
  auto is_kept = [&kept](const std::string& name) {
    return std::find(kept.begin(), kept.end(), name) != kept.end();
  };
  auto renamed = [&](const std::string& name) {
    return event_stage && name == stage ? events : name;
  };
  mirel::PipelineDef cut = definition;
  cut.clear_stream();
  cut.clear_connect();
  cut.clear_thread();
  for (const mirel::StreamDef& stream : definition.stream()) {
    if (!is_kept(stream.name())) continue;
    mirel::StreamDef* copy = cut.add_stream();
    *copy = stream;
    copy->set_name(renamed(stream.name()));
  }
  for (const mirel::ConnectionDef& connection : definition.connect()) {
    if (!is_kept(connection.from()) || !is_kept(connection.to())) continue;
    mirel::ConnectionDef* copy = cut.add_connect();
    *copy = connection;
    copy->set_from(renamed(connection.from()));
    copy->set_to(renamed(connection.to()));
  }
  for (const mirel::ThreadDef& thread : definition.thread()) {
    if (!is_kept(thread.stream())) continue;
    mirel::ThreadDef* copy = cut.add_thread();
    *copy = thread;
    copy->set_stream(renamed(thread.stream()));
  }
  if (after_acoustic) {
    // The front end's utterance, converted, into the events.
    const std::string converter = events + "_utterance";
    const std::pair<std::string, const char*> added[] = {{converter, kToEngineCoreStage},
                                                         {events, kUtteranceEventStage}};
    std::string from = stage;
    for (const auto& [name, classname] : added) {
      mirel::StreamDef* stream = cut.add_stream();
      stream->set_name(name);
      stream->set_classname(classname);
      mirel::ConnectionDef* connection = cut.add_connect();
      connection->set_from(from);
      connection->set_to(name);
      from = name;
    }
  }
  return cut;
}

// The sentences of the run, one at a time: of the text arguments, or of
// standard input as it arrives (a pause of the input with nothing waiting
// lets a line that ends a sentence go out before more comes); long ones cut
// at `word_starts` (may be null) in text without spaces.
class SentenceSource {
 public:
  SentenceSource(const Options& options, size_t bound, speech::tts::WordStarts word_starts)
      : splitter_(bound, std::move(word_starts)), from_stdin_(options.text_from_stdin) {
    if (!from_stdin_) {
      splitter_.Add(options.text);
      splitter_.Finish();
    }
  }

  // The next sentence; false at the end, or on an error (error() not empty).
  bool Next(std::string* sentence) {
    while (!splitter_.Next(sentence)) {
      if (!from_stdin_ || ended_) return false;
      if (!InputWaiting()) {
        splitter_.Pause();
        if (splitter_.Next(sentence)) break;
      }
      char buffer[1 << 16];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof(buffer));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error_ = std::string("cannot read standard input: ") + std::strerror(errno);
        ended_ = true;
        return false;
      }
      if (n == 0) {
        ended_ = true;
        splitter_.Finish();
      } else {
        splitter_.Add(std::string(buffer, static_cast<size_t>(n)));
      }
    }
    ++count_;
    return true;
  }

  const std::string& error() const { return error_; }
  int count() const { return count_; }

 private:
  static bool InputWaiting() {
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) != 0;
  }

  speech::tts::SentenceSplitter splitter_;
  const bool from_stdin_;
  bool ended_ = false;
  int count_ = 0;
  std::string error_;
};

using RequestState = std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)>;

// Runs one request for --print and writes its line (empty on failure, with
// a message naming `what` on standard error); false when it failed.
bool PrintRequest(const TtsController& controller, const Options& options, EngineLog* log,
                  const speech::tts::Sentence& request, const std::string& what) {
  SessionParams session;
  if (options.max_request_bytes > 0) session.set_max_request_bytes(options.max_request_bytes);
  log->Clear();
  RequestState state(controller.SyncSetupBuffered(request, session),
                     &TtsController::SyncFinalizeBuffered);
  std::string line;
  bool ok = state != nullptr;
  if (!ok) std::cerr << "tts_cli: the request could not be set up: " << what << log->Reason() << "\n";
  while (ok) {
    TtsControllerEvent event;
    const ReadStatus status = controller.SyncReadBuffered(state.get(), &event);
    if (status == speech::tts::READ_STATUS_END_OF_STREAM) break;
    if (status == speech::tts::READ_STATUS_ERROR) {
      std::cerr << "tts_cli: the engine failed on " << what << log->Reason() << "\n";
      ok = false;
      break;
    }
    // The engine-core utterance, else the pipeline's (the events of an
    // acoustic stage that carry it, on a definition printed whole).
    if (!event.has_utterance() && !event.has_output()) continue;
    std::unique_ptr<speech::tts::Utterance> converted;
    const speech::tts::Utterance* utterance = &event.output();
    if (event.has_utterance()) {
      converted = speech::tts::ConvertFromSonel2Utterance(event.utterance(),
                                                          speech::tts::Specification::NONE);
      utterance = converted.get();
    }
    if (utterance == nullptr) {
      std::cerr << "tts_cli: cannot read the utterance of " << what << "\n";
      ok = false;
      break;
    }
    const std::string words = options.print == "accents"
                                  ? PrintedAccentPhrases(*utterance)
                                  : PrintedWords(*utterance, options.print);
    if (!line.empty() && !words.empty()) line += options.print == "phonemes" ? " | " : " ";
    line += words;
  }
  std::cout << (ok ? line : "") << std::endl;
  return ok;
}

// A run that speaks: its requests' audio into one WAV output.
class SpeakingRun {
 public:
  SpeakingRun(const TtsController& controller, const Options& options, EngineLog* log)
      : controller_(controller),
        options_(options),
        log_(log),
        out_(options.output == "-" ? std::cerr : std::cout),
        wave_(options.output),
        // A label file's pauses are its own timing: its edges are kept; at
        // volume 0 no sound tells where the words are.
        edges_(options.keep_edges || !options.labels.empty() || options.volume <= 0,
               [this](const int16_t* samples, size_t count) { return Out(samples, count); },
               [this](const std::string& name, uint64_t sample) { AddMark(name, sample); }),
        start_(std::chrono::steady_clock::now()) {
    edges_.set_gain(options.volume);
    session_.set_buffered_mode(options.buffered);
    if (options.audio_buffer_size > 0) session_.set_audio_buffer_size(options.audio_buffer_size);
    // Buffered audio goes out in chunks of the buffer size, whatever the
    // definition's chunks (the LSTM roads send one vocoder frame per
    // event), each request's rest at its end.
    if (options.buffered) wave_.SetChunkSamples(static_cast<size_t>(session_.audio_buffer_size()));
    if (options.max_request_bytes > 0) session_.set_max_request_bytes(options.max_request_bytes);
  }

  std::ostream& out() { return out_; }
  SessionParams* session() { return &session_; }

  // Sends one request (with the speaking controls, and an SSML request's
  // marks and volumes) and writes its audio as it comes; false after a
  // message on standard error.
  bool Speak(speech::tts::Sentence request, const speech::tts::SsmlRequest* ssml = nullptr) {
    log_->Clear();
    speech::tts::ApplyControls(
        {options_.rate, options_.pitch, options_.volume, options_.pitch_range}, &request);
    speech::tts::RequestAudio audio(
        ssml != nullptr ? ssml->marks : std::vector<speech::tts::SsmlMark>(),
        ssml != nullptr ? ssml->volume : std::vector<float>(), options_.volume, made_,
        [this](const std::string& name, uint64_t sample) { edges_.Mark(name, sample); },
        [this](std::string* samples, int rate) { return Made(*samples, rate); });
    SessionParams session = session_;
    // The edges are trimmed by the request's timing where the engine has it.
    if (audio.needs_timing() || !options_.keep_edges) session.set_time_pointing(true);
    if (ssml != nullptr && ssml->sentence.say_size() == 0) return audio.Finish();
    edges_.BeginRequest(request);
    RequestState state(controller_.SyncSetupBuffered(request, session),
                       &TtsController::SyncFinalizeBuffered);
    if (state == nullptr) {
      std::cerr << "tts_cli: the request could not be set up" << log_->Reason() << "\n";
      return false;
    }
    while (true) {
      TtsControllerEvent event;
      const ReadStatus status = controller_.SyncReadBuffered(state.get(), &event);
      if (status == speech::tts::READ_STATUS_ERROR) {
        std::cerr << "tts_cli: the engine failed after " << events_ << " event(s)"
                  << FailureReason() << "\n";
        return false;
      }
      if (status == speech::tts::READ_STATUS_END_OF_STREAM) break;
      ++events_;
      if (options_.verbose) {
        out_ << "event " << events_ << ": " << Summary(event) << "\n";
        // Nobody reads the lines any more (a closed pipe, when SIGPIPE is
        // ignored): the run ends now, as the signal would have ended it,
        // instead of speaking the rest of the text first.
        if (!out_) return LinesUnwritten();
      }
      const int words = SpokenWords(event);
      if (words >= 0) {
        words_known_ = true;
        spoken_words_ += words;
      }
      if (!event.has_audio()) continue;
      audio_events_ = true;
      if (first_audio_) {
        first_audio_ = false;
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start_;
        if (options_.verbose) out_ << "first audio after " << elapsed.count() << " ms\n";
      }
      edges_.Event(event);
      if (!audio.Event(event)) return false;
    }
    return audio.Finish() && edges_.EndRequest() && Flush();
  }

  // Writes the --marks file (nothing without the option); false after a
  // message.
  bool WriteMarks() {
    if (options_.marks.empty()) return true;
    std::string lines;
    for (const auto& mark : marks_) {
      char seconds[32];
      std::snprintf(seconds, sizeof(seconds), "%.3f",
                    static_cast<double>(mark.second) / wave_.sample_rate());
      lines += mark.first + "\t" + seconds + "\n";
    }
    if (file::ReplaceFileContents(options_.marks, lines)) return true;
    std::cerr << "tts_cli: cannot write the marks to " << options_.marks << "\n";
    return false;
  }

  // Completes the output and writes the result line; false after a message.
  bool Finish(bool text) {
    if (!edges_.Finish() || !Flush()) return false;
    if (!WriteMarks()) return false;
    // Lines that could not be written (a closed pipe, when SIGPIPE is
    // ignored) fail the run before the output replaces anything.
    if (!out_.flush()) return LinesUnwritten();
    if (!wave_.Finish()) {
      std::cerr << "tts_cli: " << wave_.error() << "\n";
      return false;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%.2f",
                  static_cast<double>(wave_.num_samples()) / wave_.sample_rate());
    out_ << "audio: " << seconds << " seconds (" << wave_.num_samples() << " samples at "
         << wave_.sample_rate() << " Hz) written to " << wave_.name();
    if (text && words_known_ && spoken_words_ == 0) {
      out_ << " (the text has no words to speak)";
    } else if (wave_.num_samples() == 0) {
      out_ << (audio_events_ ? " (the engine made no samples)"
                             : " (no stage of this pipeline makes audio)");
    }
    out_ << std::endl;
    return true;
  }

  int events() const { return events_; }

 private:
  // The first error, with what a user can do about it.
  std::string FailureReason() const {
    std::string reason = log_->Reason();
    if (!options_.buffered && reason.find("buffered requests only") != std::string::npos) {
      reason += "; use --buffered";
    }
    if (reason.find("for the supplied audio buffer size") != std::string::npos) {
      reason += "; this definition's chunks are larger than --audio_buffer_size=" +
                std::to_string(session_.audio_buffer_size()) + ", give a larger one";
    }
    return reason;
  }

  void AddMark(const std::string& name, uint64_t sample) { marks_.emplace_back(name, sample); }

  // Samples the engine made (little-endian 16-bit), on their way through
  // the edge trimmer.
  bool Made(const std::string& bytes, int sample_rate) {
    rate_ = sample_rate;
    samples_.resize(bytes.size() / 2);
    for (size_t k = 0; k < samples_.size(); ++k) {
      samples_[k] = static_cast<int16_t>(
          static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * k])) |
          static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * k + 1])) << 8);
    }
    made_ += samples_.size();
    return edges_.Add(samples_.data(), samples_.size(), sample_rate);
  }
  bool Out(const int16_t* samples, size_t count) {
    std::string bytes(2 * count, '\0');
    for (size_t k = 0; k < count; ++k) {
      const auto sample = static_cast<uint16_t>(samples[k]);
      bytes[2 * k] = static_cast<char>(sample & 0xFF);
      bytes[2 * k + 1] = static_cast<char>(sample >> 8);
    }
    if (wave_.Add(bytes.data(), bytes.size(), rate_)) return true;
    std::cerr << "tts_cli: " << wave_.error() << "\n";
    return false;
  }
  bool Flush() {
    if (wave_.Flush()) return true;
    std::cerr << "tts_cli: " << wave_.error() << "\n";
    return false;
  }
  bool LinesUnwritten() {
    std::cerr << "tts_cli: cannot write the lines of the run\n";
    return false;
  }

  const TtsController& controller_;
  const Options& options_;
  EngineLog* const log_;
  std::ostream& out_;
  speech::tts::WaveOutput wave_;
  speech::tts::EdgeTrimmer edges_;
  // The samples the engine made so far (where a mark's offset counts from
  // before the edges are trimmed), and the last chunk's rate.
  uint64_t made_ = 0;
  int rate_ = 0;
  std::vector<int16_t> samples_;
  SessionParams session_;
  const std::chrono::steady_clock::time_point start_;
  int events_ = 0;
  bool first_audio_ = true;
  bool audio_events_ = false;
  bool words_known_ = false;
  int spoken_words_ = 0;
  // The SSML marks with their sample offsets, for --marks.
  std::vector<std::pair<std::string, uint64_t>> marks_;
};

// Reads the one request of --markup or --labels into *request; false after
// a message on standard error.
bool ReadFileRequest(const Options& options, speech::tts::Sentence* request,
                     std::vector<std::string>* labels) {
  if (!options.labels.empty()) {
    if (!ReadLabels(options.labels, labels)) return false;
    for (const std::string& label : *labels) request->add_say()->set_text(label);
    return true;
  }
  std::string text, reason;
  if (!file::ReadToolInput(options.markup, &text, &reason)) {
    std::cerr << "tts_cli: cannot read the markup: " << reason << "\n";
    return false;
  }
  if (!google::protobuf::TextFormat::ParseFromString(text, request)) {
    std::cerr << "tts_cli: the markup file " << options.markup
              << " is no speech.tts.Sentence in text format\n";
    return false;
  }
  return true;
}

// Reads the SSML document of the text (or of all of standard input) into
// *document, its warnings on standard error; false after the message that
// refuses it.
bool ReadSsmlText(const Options& options, std::string* ssml) {
  std::string& text = *ssml;
  text = options.text;
  if (options.text_from_stdin) {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
      std::cerr << "tts_cli: cannot read standard input\n";
      return false;
    }
  }
  const int limit = options.max_request_bytes > 0 ? options.max_request_bytes
                                                  : SessionParams().max_request_bytes();
  // Checked whole (and refused before anything is loaded), then read
  // as a stream of requests as they are spoken (ForEachSsmlRequest).
  speech::tts::SsmlDocument document;
  const std::string error =
      speech::tts::CheckSsml(text, speech::tts::SentenceBound(limit), &document);
  if (!error.empty()) {
    std::cerr << "tts_cli: " << error << "\n";
    return false;
  }
  for (const std::string& warning : document.warnings) std::cerr << "tts_cli: " << warning << "\n";
  return true;
}

// Each request of a checked SSML document to `each`, as the document is
// read; false when `each` refused one (it said why) or the reading failed.
bool ForEachSsmlRequest(const std::string& ssml, size_t bound,
                        const std::function<bool(const speech::tts::SsmlRequest&)>& each) {
  bool ok = true;
  const std::string error = speech::tts::StreamSsml(
      ssml, [bound](const std::string& piece) { return speech::tts::SplitSentences(piece, bound); },
      bound, [&](speech::tts::SsmlRequest&& request) {
        ok = each(request);
        return ok;
      });
  if (!error.empty()) {
    std::cerr << "tts_cli: " << error << "\n";
    return false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  speech::tts::InstallInterruptHandlers();
  // The voices of the data directory beside the program (or of
  // TTSENGINE_DATA_DIR); the default voice speaks unless the options say
  // otherwise. When the catalog cannot be read, only a definition of one's
  // own can speak.
  std::string catalog_error;
  const std::string data_dir = speech::tts::ProgramDataDirectory(&catalog_error);
  std::vector<Voice> voices;
  if (!data_dir.empty()) catalog_error = speech::tts::ReadVoiceCatalog(data_dir, &voices);
  speech::tts::DefaultDefinitions defaults;
  const Voice* default_voice = nullptr;
  if (catalog_error.empty()) {
    default_voice = speech::tts::FindVoice(voices, "", &catalog_error);
    if (default_voice != nullptr) {
      defaults.text_pipeline = default_voice->definition;
      defaults.text_search_path = default_voice->search_path;
    }
    defaults.label_pipeline = data_dir + "/en-US/hmm/slt_labels.pbtxt";
  }
  Options options;
  const std::string usage_error =
      speech::tts::ParseArguments(std::vector<std::string>(argv + 1, argv + argc), defaults, &options);
  if (options.help) {
    std::cout << speech::tts::kUsage << speech::tts::kHelp;
    return 0;
  }
  if (!usage_error.empty()) {
    std::cerr << "tts_cli: " << usage_error << "\n" << speech::tts::kUsage;
    return 2;
  }
  if (options.version) {
    std::cout << "ttsengine " << ttsengine_version() << "\n";
    return std::cout.flush() ? 0 : 1;
  }
  if ((options.list_voices || !options.voice.empty() || options.pipeline.empty()) &&
      !catalog_error.empty()) {
    std::cerr << "tts_cli: " << catalog_error << "\n";
    return 1;
  }
  if (options.list_voices) {
    std::printf("%-26s %-8s %-7s %-7s %-9s %s\n", "NAME", "LANGUAGE", "GENDER", "METHOD", "RATE",
                "DESCRIPTION");
    for (const Voice& voice : voices) {
      const std::string rate = std::to_string(voice.sample_rate) + " Hz";
      std::printf("%-26s %-8s %-7s %-7s %-9s %s%s\n", voice.name.c_str(), voice.language.c_str(),
                  voice.gender.c_str(), voice.method.c_str(), rate.c_str(),
                  voice.is_default ? "(default) " : "", voice.description.c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // A voice chosen by name (or the default) speaks as its definition needs.
  const Voice* voice = options.voice.empty() ? nullptr
                                             : speech::tts::FindVoice(voices, options.voice,
                                                                      &catalog_error);
  if (!options.voice.empty()) {
    if (voice == nullptr) {
      std::cerr << "tts_cli: " << catalog_error << "; tts_cli --list-voices lists the voices\n";
      return 2;
    }
    options.pipeline = voice->definition;
    options.search_path = voice->search_path;
  } else if (default_voice != nullptr && options.labels.empty() &&
             options.pipeline == default_voice->definition) {
    voice = default_voice;
  }
  if (voice != nullptr && voice->buffered) options.buffered = true;
  // An SSML document, checked whole and refused before anything is loaded.
  std::string ssml;
  const bool is_ssml = options.markup.empty() && options.labels.empty() &&
                       (options.ssml || speech::tts::LooksLikeSsml(options.text));
  if (is_ssml && !ReadSsmlText(options, &ssml)) return 2;
  // The request of --markup or --labels, read first.
  speech::tts::Sentence file_request;
  std::vector<std::string> labels;
  const bool from_file = !options.markup.empty() || !options.labels.empty();
  if (from_file && !ReadFileRequest(options, &file_request, &labels)) return 1;
  mirel::PipelineDef definition;
  const std::string definition_error = ReadDefinition(options.pipeline, &definition);
  if (!definition_error.empty()) {
    std::cerr << "tts_cli: " << definition_error << "\n";
    return 1;
  }
  const std::string mismatch = DefinitionMismatch(options, definition);
  if (!mismatch.empty()) {
    std::cerr << "tts_cli: " << mismatch << "\n" << speech::tts::kUsage;
    return 2;
  }

  if (options.pitch != 1.0) {
    const std::string unsupported = speech::tts::PitchUnsupported(definition, options.search_path);
    if (!unsupported.empty()) {
      std::cerr << "tts_cli: --pitch cannot be applied: " << unsupported << "\n";
      return 2;
    }
  }
  // Engine-core log lines go to the engine's log (standard error), never
  // into the words --print writes on standard output.
  speech::tts::InstallLogHandlers();
  EngineLog log(options.verbose);
  // The controller is kept to the end of the process and never taken
  // apart: the system takes its memory back at exit at once, while freeing
  // the loaded voice, lexicons and grammars allocation by allocation would
  // take about as long as speaking a word.
  static TtsController& controller = *new TtsController;
  if (!options.print.empty()) definition = UpToTheUtterance(definition);
  if (!controller.Init(definition, options.search_path)) {
    std::cerr << "tts_cli: cannot load the pipeline " << options.pipeline << log.Reason() << "\n";
    return 1;
  }
  const int limit = options.max_request_bytes > 0 ? options.max_request_bytes
                                                  : SessionParams().max_request_bytes();
  SentenceSource sentences(options, speech::tts::SentenceBound(limit),
                           speech::tts::JapaneseWordStarts(controller, definition));

  if (is_ssml && !options.print.empty()) {
    bool all_ok = true;
    const bool read = ForEachSsmlRequest(
        ssml, speech::tts::SentenceBound(limit), [&](const speech::tts::SsmlRequest& request) {
          if (request.sentence.say_size() == 0) return true;
          all_ok = PrintRequest(controller, options, &log, request.sentence, "an SSML sentence") &&
                   all_ok;
          return true;
        });
    return read && all_ok ? 0 : 1;
  }
  if (!options.print.empty()) {
    if (from_file) {
      return PrintRequest(controller, options, &log, file_request,
                          "the markup of " + options.markup) ? 0 : 1;
    }
    bool all_ok = true;
    for (std::string sentence; sentences.Next(&sentence);) {
      if (!PrintRequest(controller, options, &log, OneSay(sentence), "\"" + sentence + "\"")) {
        all_ok = false;
      }
      if (!std::cout) {
        std::cerr << "tts_cli: cannot write standard output\n";
        return 1;
      }
    }
    if (!sentences.error().empty()) {
      std::cerr << "tts_cli: " << sentences.error() << "\n";
      return 1;
    }
    return all_ok ? 0 : 1;
  }

  SpeakingRun run(controller, options, &log);
  std::ostream& out = run.out();
  if (!options.labels.empty() && options.max_request_bytes <= 0) {
    // A label file is one request however long; it may be as large as it is.
    const size_t bytes = file_request.ByteSizeLong();
    if (bytes > static_cast<size_t>(run.session()->max_request_bytes()) && bytes <= INT32_MAX) {
      run.session()->set_max_request_bytes(static_cast<int>(bytes));
    }
  }
  if (options.verbose) {
    if (!options.labels.empty()) {
      out << "request: " << labels.size() << " label(s) from " << options.labels << "\n";
    } else if (from_file) {
      out << "request: \"" << file_request.ShortDebugString() << "\"\n";
    } else if (options.text_from_stdin) {
      out << "request: standard input, sentence by sentence\n";
    } else {
      out << "request: \"" << options.text << "\"\n";
    }
    out << "pipeline: " << options.pipeline << " (search path " << options.search_path << ")\n";
  }
  if (is_ssml) {
    // A voice that takes its pitch from its units warns once, as --pitch
    // is refused there.
    std::string pitch_unsupported = speech::tts::PitchUnsupported(definition, options.search_path);
    if (!ForEachSsmlRequest(ssml, speech::tts::SentenceBound(limit),
                            [&](const speech::tts::SsmlRequest& request) {
                              if (!pitch_unsupported.empty() &&
                                  speech::tts::AsksForPitch(request.sentence)) {
                                std::cerr << "tts_cli: SSML: a pitch is not applied: "
                                          << pitch_unsupported << "\n";
                                pitch_unsupported.clear();
                              }
                              return run.Speak(request.sentence, &request);
                            })) {
      return 1;
    }
  } else if (from_file) {
    if (!run.Speak(file_request)) return 1;
  } else {
    for (std::string sentence; sentences.Next(&sentence);) {
      if (options.verbose) out << "sentence " << sentences.count() << ": \"" << sentence << "\"\n";
      if (!run.Speak(OneSay(sentence))) return 1;
    }
    if (!sentences.error().empty()) {
      std::cerr << "tts_cli: " << sentences.error() << "\n";
      return 1;
    }
    if (sentences.count() == 0) {
      std::cerr << "tts_cli: the text is empty\n" << speech::tts::kUsage;
      return 2;
    }
  }
  if (options.verbose) {
    out << "end of stream after " << run.events() << " event(s)";
    if (!from_file) out << " (" << sentences.count() << " sentences)";
    out << "\n";
  }
  return run.Finish(!from_file || !options.markup.empty()) ? 0 : 1;
}
