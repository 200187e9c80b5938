// tts_cli: runs synthesis requests through the engine's controller and
// writes what they produced.
//
//   tts_cli [options] <text>... | - | --labels=<file> | --markup=<file>
//
// (tts_cli --help lists the options.)
//
// The definition (text or binary format, by default the English text-to-
// speech road of tools/tts_cli/data/default_pipeline.pbtxt) is loaded with its data files relative to the
// search path (by default the build's English data for the default
// definition, else the definition's directory). The text (the single
// argument "-": all of standard input) is cut into sentences
// (tools/tts_cli/splitter/sentence_splitter.h), each sent as one say item in
// a request of its own on the one controller, in order, so that the engine
// holds one sentence at a time. The audio of all events goes to the WAV file
// (16-bit mono, default tts_cli.wav; "-" is standard output, which then gets
// nothing else) as it comes, and one line says how much was written. The
// engine's warnings and errors go to standard error; a failure's last line
// names the engine's first error. --verbose adds the engine's informational
// log lines, a summary of every event and, with --buffered, the time from
// the start to the first audio event (it waits for the first sentence only).
// --max_request_bytes sets the largest request the engine accepts.
//
// --labels sends the labels of a file instead of text, each as one say item,
// verbatim (for definitions that speak model labels, such as the HMM
// voices' *_labels.pbtxt). The file holds one label per line, or HTK lines
// "start end label" (the times are ignored), or a master label file
// ("#!MLF!#", then per utterance a quoted name line, its labels and a line
// "."), of which the first utterance is sent. Blank lines are skipped.
// The request may be as large as the file needs: without --max_request_bytes
// its limit is raised to the request's size. Labels together with text or
// --print are bad arguments.
//
// --markup sends one request whose speech.tts.Sentence is read from a file
// in protobuf text format, for instance a word-level voice modification:
//   say { text: "Hello" }
//   say { text: "world" voicemod { f0_scale: 1.5 dur_scale: 1.5 } }
// A file that does not parse is reported (exit status 1); markup together
// with text, --labels or --print is a bad argument.
//
// With --print, nothing but one line per sentence goes to standard output
// and no WAV is written: the words of the delivered utterance (each word's
// spelling, else its id) or their phonemes (every vowel followed by its
// syllable's stress digit, words separated by " | "), silence words left
// out; or (accents, for the Japanese front end) its accent phrases, see
// PrintedAccentPhrases. The text arguments form one sentence; the single argument "-" makes
// each line of standard input a sentence. A failed sentence prints an empty
// line and a message on standard error.
//
// --help prints every option and two examples on standard output. A bad
// argument is named on standard error before the usage line. The definition must exist and have the
// stream "controller_events", which yields the events. The tool links every
// library of the engine, so a definition may use any shipped stage or
// resource.
//
// Exit status 0 on success, 1 when the definition or the engine fails (with
// --print: when any sentence failed), 2 for bad arguments.
#include <android/host_log_sink.h>
#include <android/log.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "google/protobuf/text_format.h"
#include "speech/mirel3/pipeline/pipeline.pb.h"
#include "speech/mirel3/util/proto_file_util.h"
#include "speech/sonel/libs/io/wave_io.h"
#include "speech/tts/engine/controller/log_handlers.h"
#include "speech/tts/engine/controller/tts_controller.h"
#include "speech/tts/engine/pipeline/core/local_pipeline_runner.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"
#include "tools/tts_cli/splitter/sentence_splitter.h"

namespace {

using speech::tts::ReadStatus;
using speech::tts::SessionParams;
using speech::tts::TtsController;
using speech::tts::TtsControllerEvent;

struct Options {
  std::string pipeline = TTS_CLI_DEFAULT_PIPELINE;
  std::string search_path;
  std::string output = "tts_cli.wav";
  bool buffered = false;
  bool verbose = false;
  int audio_buffer_size = 0;
  // --max_request_bytes, or -1 for the engine's default.
  int max_request_bytes = -1;
  std::string text;
  // "words", "phonemes", "accents", or empty for the plain run.
  std::string print;
  // The sentences are the lines of standard input (the single argument "-").
  bool sentences_from_stdin = false;
  // The text to speak is standard input (the single argument "-").
  bool text_from_stdin = false;
  // The label file of --labels, or empty.
  std::string labels;
  // The Sentence file of --markup, or empty.
  std::string markup;
};

const char kUsage[] =
    "usage: tts_cli [options] <text>... | - | --labels=<file> | --markup=<file>\n";

// --help: the usage line, every option, two examples.
const char kHelp[] =
    "Speaks text through the engine's controller and writes the speech to a WAV file.\n"
    "\n"
    "  <text>...                 the text to speak, sentence by sentence; - reads standard input\n"
    "  --pipeline=<definition>   the pipeline definition, text or binary format (default: the\n"
    "                            English road, tools/tts_cli/data/default_pipeline.pbtxt)\n"
    "  --search_path=<dir>       where the definition's data files are (default: the build's\n"
    "                            English data for the default definition, else its directory)\n"
    "  --output=<wav>            the WAV file written (default tts_cli.wav; - for standard output)\n"
    "  --buffered                buffered requests: the audio comes in chunks as it is made\n"
    "  --audio_buffer_size=<n>   the samples of one chunk of a buffered request (default 1024)\n"
    "  --max_request_bytes=<n>   the largest request the engine accepts, in bytes of serialized\n"
    "                            sentence (default 65536; --labels raises it to the file's need)\n"
    "  --labels=<file>           speaks the full-context labels of a file (one per line, HTK\n"
    "                            lines or a master label file) through a label definition\n"
    "  --markup=<file>           sends one request read from a speech.tts.Sentence in text format\n"
    "  --print=words|phonemes|accents\n"
    "                            prints the front end's words or phonemes, or a Japanese\n"
    "                            definition's accent phrases, one line per sentence, instead\n"
    "                            of speaking\n"
    "  --verbose                 also prints every event and the engine's informational lines\n"
    "  --help                    prints this help\n"
    "\n"
    "examples:\n"
    "  tts_cli \"Hello world\"\n"
    "  tts_cli --pipeline=build/data/ja-JP/ja_pipeline.pbtxt --output=- \"今日は良い天気です。\" | aplay\n";

// The value of "--name=value" in `arg`, when it has that name.
bool Flag(const std::string& arg, const std::string& name, std::string* value) {
  const std::string prefix = "--" + name + "=";
  if (arg.compare(0, prefix.size(), prefix) != 0) return false;
  *value = arg.substr(prefix.size());
  return true;
}

// Whether `text` is a decimal number from 1 to INT32_MAX, stored in *number.
bool PositiveNumber(const std::string& text, int* number) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value <= 0 || value > INT32_MAX) return false;
  *number = static_cast<int>(value);
  return true;
}

// Fills `options` from the arguments; the empty string, or what is wrong
// with them, naming the argument at fault.
std::string ParseArguments(int argc, char** argv, Options* options) {
  std::string value;
  bool default_pipeline = true;
  int texts = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (Flag(arg, "pipeline", &options->pipeline)) {
      if (options->pipeline.empty()) return "--pipeline needs a definition file";
      default_pipeline = false;
      continue;
    }
    if (Flag(arg, "search_path", &options->search_path) || Flag(arg, "output", &options->output)) {
      continue;
    }
    if (Flag(arg, "labels", &options->labels)) {
      if (options->labels.empty()) return "--labels needs a label file";
      continue;
    }
    if (Flag(arg, "markup", &options->markup)) {
      if (options->markup.empty()) return "--markup needs a markup file";
      continue;
    }
    if (Flag(arg, "print", &options->print)) {
      if (options->print != "words" && options->print != "phonemes" &&
          options->print != "accents") {
        return "bad value of --print: \"" + options->print + "\" (words, phonemes or accents)";
      }
    } else if (arg == "--buffered") {
      options->buffered = true;
    } else if (arg == "--verbose") {
      options->verbose = true;
    } else if (Flag(arg, "audio_buffer_size", &value)) {
      if (!PositiveNumber(value, &options->audio_buffer_size)) {
        return "bad value of --audio_buffer_size: \"" + value + "\" (a number of samples, 1 to " +
               std::to_string(INT32_MAX) + ")";
      }
    } else if (Flag(arg, "max_request_bytes", &value)) {
      if (!PositiveNumber(value, &options->max_request_bytes)) {
        return "bad value of --max_request_bytes: \"" + value + "\" (a number of bytes, 1 to " +
               std::to_string(INT32_MAX) + ")";
      }
    } else if (arg.compare(0, 2, "--") == 0) {
      return "unknown argument " + arg;
    } else {
      ++texts;
      if (!options->text.empty()) options->text += ' ';
      options->text += arg;
    }
  }
  options->sentences_from_stdin = !options->print.empty() && texts == 1 && options->text == "-";
  options->text_from_stdin = options->print.empty() && texts == 1 && options->text == "-";
  if (options->search_path.empty() && default_pipeline) {
    options->search_path = TTS_CLI_DEFAULT_DATA;
  } else if (options->search_path.empty()) {
    const size_t slash = options->pipeline.rfind('/');
    options->search_path = slash == std::string::npos ? "." : options->pipeline.substr(0, slash);
  }
  if (!options->markup.empty()) {
    if (texts > 0) return "--markup and text cannot be given together";
    if (!options->labels.empty()) return "--markup and --labels cannot be given together";
    if (!options->print.empty()) return "--markup and --print cannot be given together";
    return "";
  }
  if (!options->labels.empty()) {
    if (texts > 0) return "--labels and text cannot be given together";
    if (!options->print.empty()) return "--labels and --print cannot be given together";
    return "";
  }
  if (texts == 0) return "no text to speak";
  if (options->text.find_first_not_of(' ') == std::string::npos) return "the text is empty";
  return "";
}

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

// The words of an utterance delivered in an event, silences left out: with
// `phonemes`, each word's phonemes (vowels followed by their syllable's
// stress digit when it has one) separated by spaces, words by " | "; else
// each word's spelling (its id when it has none) separated by spaces.
std::string PrintedWords(const speech::tts::Utterance& utterance, bool phonemes) {
  using speech::tts::GetFirstChild;
  using speech::tts::GetLastChild;
  const speech::tts::LinguisticStructure& structure = utterance.linguistic();
  std::string line;
  for (const speech::tts::Word& word : structure.words()) {
    if (word.id() == "sil") continue;
    if (!line.empty()) line += phonemes ? " | " : " ";
    if (!phonemes) {
      line += word.spelling().empty() ? word.id() : word.spelling();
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

// Runs one sentence and writes its printed line (empty on failure, with a
// message on standard error); false when the sentence failed.
bool PrintSentence(TtsController* controller, const Options& options, EngineLog* log,
                   const std::string& text) {
  speech::tts::Sentence sentence;
  sentence.add_say()->set_text(text);
  SessionParams session;
  if (options.max_request_bytes > 0) session.set_max_request_bytes(options.max_request_bytes);
  log->Clear();
  std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)> state(
      controller->SyncSetupBuffered(sentence, session), &TtsController::SyncFinalizeBuffered);
  std::string line;
  bool ok = state != nullptr;
  if (!ok) {
    std::cerr << "tts_cli: the request could not be set up: \"" << text << "\"" << log->Reason()
              << "\n";
  }
  while (ok) {
    TtsControllerEvent event;
    const ReadStatus status = controller->SyncReadBuffered(state.get(), &event);
    if (status == speech::tts::READ_STATUS_END_OF_STREAM) break;
    if (status == speech::tts::READ_STATUS_ERROR) {
      std::cerr << "tts_cli: the engine failed on \"" << text << "\"" << log->Reason() << "\n";
      ok = false;
      break;
    }
    if (!event.has_utterance()) continue;
    const std::unique_ptr<speech::tts::Utterance> utterance =
        speech::tts::ConvertFromSonel2Utterance(event.utterance(), speech::tts::Specification::NONE);
    if (utterance == nullptr) {
      std::cerr << "tts_cli: cannot read the utterance of \"" << text << "\"\n";
      ok = false;
      break;
    }
    const std::string words = options.print == "accents"
                                  ? PrintedAccentPhrases(*utterance)
                                  : PrintedWords(*utterance, options.print == "phonemes");
    if (!line.empty() && !words.empty()) line += options.print == "words" ? " " : " | ";
    line += words;
  }
  std::cout << (ok ? line : "") << "\n";
  return ok;
}

// The --print run: one line per sentence; exit status 1 when any failed.
int PrintSentences(TtsController* controller, const Options& options, EngineLog* log) {
  bool all_ok = true;
  if (!options.sentences_from_stdin) {
    return PrintSentence(controller, options, log, options.text) ? 0 : 1;
  }
  std::string text;
  while (std::getline(std::cin, text)) {
    if (!PrintSentence(controller, options, log, text)) all_ok = false;
  }
  return all_ok ? 0 : 1;
}

// The WAV file of the run, written as the audio comes, so that a long text
// is never held whole: a regular file (or a new one) through a new private
// temporary beside it (file::ReplacementFile) whose header gets its length
// at Finish, then renamed into place, so a failed run leaves no
// half-written file and nothing planted beside the target is used. A target that exists and is
// no regular file (a device such as /dev/stdout, which cannot be rewound)
// is written directly at Finish from the samples kept until then: renaming
// would replace the device's name. "-" is standard output, written so.
class WaveSink {
 public:
  explicit WaveSink(const std::string& path) : path_(path == "-" ? "/dev/stdout" : path) {
    struct stat target;
    device_ = path == "-" || (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode));
  }
  ~WaveSink() { file_.reset(); }

  // Appends the 16-bit little-endian samples of one event; false when the
  // file cannot be written or the rate changes.
  bool Add(const std::string& bytes, int sample_rate) {
    if (sample_rate_ != 0 && sample_rate != sample_rate_) return false;
    if (sample_rate_ == 0 && !Open(sample_rate)) return false;
    std::vector<short> samples;
    samples.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const uint16_t low = static_cast<unsigned char>(bytes[i]);
      const uint16_t high = static_cast<unsigned char>(bytes[i + 1]);
      samples.push_back(static_cast<short>(low | (high << 8)));
    }
    num_samples_ += samples.size();
    if (device_) {
      kept_.insert(kept_.end(), samples.begin(), samples.end());
      return true;
    }
    return wave_io_.WriteAudioData(samples, file_.get());
  }

  // Completes the file (an empty one at 16 kHz when no audio came).
  bool Finish() {
    if (sample_rate_ == 0 && !Open(16000)) return false;
    if (device_) {
      std::unique_ptr<speech::tts::SimpleFileResource> file(
          speech::tts::SimpleFileResource::Open(path_, speech::tts::FileResource::WRITE));
      // The file is buffered: a full disk shows only when it is flushed.
      return file != nullptr && wave_io_.Save(kept_, sample_rate_, file.get()) && file->flush();
    }
    const bool written =
        wave_io_.UpdateHeaderWaveLength(file_.get(), static_cast<int>(num_samples_)) &&
        file_->flush();
    file_.reset();
    return replacement_.Commit(written);
  }

  size_t num_samples() const { return num_samples_; }
  int sample_rate() const { return sample_rate_ == 0 ? 16000 : sample_rate_; }

 private:
  bool Open(int sample_rate) {
    sample_rate_ = sample_rate;
    if (device_) return true;
    if (!replacement_.Open(path_)) return false;
    file_.reset(speech::tts::SimpleFileResource::Open(replacement_.temporary(),
                                                      speech::tts::FileResource::WRITE));
    return file_ != nullptr && wave_io_.WriteHeader(sample_rate, 0, file_.get());
  }

  const std::string path_;
  bool device_ = false;
  int sample_rate_ = 0;
  size_t num_samples_ = 0;
  std::vector<short> kept_;
  file::ReplacementFile replacement_;
  std::unique_ptr<speech::tts::SimpleFileResource> file_;
  speech::sonel::WaveIO wave_io_{speech::sonel::kWaveCodingLinear16};
};

}  // namespace

int main(int argc, char** argv) {
  if (base::HelpRequested(argc, argv)) {
    std::cout << kUsage << kHelp;
    return 0;
  }
  Options options;
  const std::string usage_error = ParseArguments(argc, argv, &options);
  if (!usage_error.empty()) {
    std::cerr << "tts_cli: " << usage_error << "\n" << kUsage;
    return 2;
  }
  mirel::PipelineDef definition;
  const std::string definition_error = ReadDefinition(options.pipeline, &definition);
  if (!definition_error.empty()) {
    std::cerr << "tts_cli: " << definition_error << "\n";
    return 1;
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
  if (!controller.Init(definition, options.search_path)) {
    std::cerr << "tts_cli: cannot load the pipeline " << options.pipeline << log.Reason() << "\n";
    return 1;
  }
  if (!options.print.empty()) return PrintSentences(&controller, options, &log);
  if (options.text_from_stdin) {
    std::ostringstream text;
    text << std::cin.rdbuf();
    options.text = text.str();
    if (options.text.find_first_not_of(" \t\r\n") == std::string::npos) {
      std::cerr << "tts_cli: the text is empty\n" << kUsage;
      return 2;
    }
  }
  // Labels go as one request; a text as one request per sentence, all on
  // the one controller, each sentence's audio written as it comes.
  std::vector<speech::tts::Sentence> requests;
  std::vector<std::string> labels;
  if (!options.markup.empty()) {
    std::string text, reason;
    if (!file::ReadToolInput(options.markup, &text, &reason)) {
      std::cerr << "tts_cli: cannot read the markup file " << reason << "\n";
      return 1;
    }
    requests.emplace_back();
    if (!google::protobuf::TextFormat::ParseFromString(text, &requests.back())) {
      std::cerr << "tts_cli: the markup file " << options.markup
                << " is no speech.tts.Sentence in text format\n";
      return 1;
    }
    options.text = requests.back().ShortDebugString();
  } else if (!options.labels.empty()) {
    if (!ReadLabels(options.labels, &labels)) return 1;
    requests.emplace_back();
    for (const std::string& label : labels) requests.back().add_say()->set_text(label);
  } else {
    for (const std::string& text : speech::tts::SplitSentences(options.text)) {
      requests.emplace_back();
      requests.back().add_say()->set_text(text);
    }
  }
  SessionParams session;
  session.set_buffered_mode(options.buffered);
  if (options.audio_buffer_size > 0) session.set_audio_buffer_size(options.audio_buffer_size);
  if (options.max_request_bytes > 0) {
    session.set_max_request_bytes(options.max_request_bytes);
  } else if (!options.labels.empty()) {
    // A label file is one request however long; it may be as large as it is.
    const size_t bytes = requests.back().ByteSizeLong();
    if (bytes > static_cast<size_t>(session.max_request_bytes()) && bytes <= INT32_MAX) {
      session.set_max_request_bytes(static_cast<int>(bytes));
    }
  }

  // Standard output carries the WAV with --output=-; the lines go to
  // standard error then.
  std::ostream& out = options.output == "-" ? std::cerr : std::cout;
  if (options.verbose) {
    if (options.labels.empty()) {
      out << "request: \"" << options.text << "\"";
      if (requests.size() > 1) out << " (" << requests.size() << " sentences)";
      out << "\n";
    } else {
      out << "request: " << labels.size() << " label(s) from " << options.labels << "\n";
    }
    out << "pipeline: " << options.pipeline << " (search path " << options.search_path << ")\n";
  }
  WaveSink wave(options.output);
  const auto start = std::chrono::steady_clock::now();
  bool first_audio = true;
  int events = 0;
  for (size_t r = 0; r < requests.size(); ++r) {
    if (requests.size() > 1 && options.verbose) {
      out << "sentence " << r + 1 << ": \"" << requests[r].say(0).text() << "\"\n";
    }
    log.Clear();
    std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)> state(
        controller.SyncSetupBuffered(requests[r], session), &TtsController::SyncFinalizeBuffered);
    if (state == nullptr) {
      std::cerr << "tts_cli: the request could not be set up" << log.Reason() << "\n";
      return 1;
    }
    while (true) {
      TtsControllerEvent event;
      const ReadStatus status = controller.SyncReadBuffered(state.get(), &event);
      if (status == speech::tts::READ_STATUS_ERROR) {
        std::string reason = log.Reason();
        if (!options.buffered && reason.find("buffered requests only") != std::string::npos) {
          reason += "; use --buffered";
        }
        std::cerr << "tts_cli: the engine failed after " << events << " event(s)" << reason
                  << "\n";
        return 1;
      }
      if (status == speech::tts::READ_STATUS_END_OF_STREAM) break;
      ++events;
      if (options.verbose) out << "event " << events << ": " << Summary(event) << "\n";
      if (event.has_audio() && options.buffered && first_audio) {
        first_audio = false;
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        if (options.verbose) out << "first audio after " << elapsed.count() << " ms\n";
      }
      if (event.has_audio() && !wave.Add(event.audio().samples(), event.audio().sample_rate())) {
        std::cerr << "tts_cli: cannot write " << options.output << "\n";
        return 1;
      }
    }
  }
  if (options.verbose) out << "end of stream after " << events << " event(s)\n";
  if (!wave.Finish()) {
    std::cerr << "tts_cli: cannot write " << options.output << "\n";
    return 1;
  }
  char seconds[32];
  std::snprintf(seconds, sizeof(seconds), "%.2f",
                static_cast<double>(wave.num_samples()) / static_cast<double>(wave.sample_rate()));
  out << "audio: " << seconds << " seconds (" << wave.num_samples() << " samples at "
      << wave.sample_rate() << " Hz) written to "
      << (options.output == "-" ? "standard output" : options.output);
  if (wave.num_samples() == 0) out << " (no stage of this pipeline makes audio)";
  out << "\n";
  return 0;
}
