/*
 * Turns a command line into an Options by looking up each option in one table, whose rows point to
 * the member to fill. ParseArguments walks the arguments from left to right and keeps the first
 * problem but goes on, since a later -h overrides it. Then come, in this order, help, the kept
 * problem, the switches that need no text, the checks of options against each other and the
 * defaults. Set converts single values and Check holds the rules on combinations; both return a
 * message that is empty on success. The help text is written by hand, so a new row needs a line
 * there too.
 */
#include "tools/tts_cli/cli/arguments.h"

#include <cstdint>
#include <cstdlib>

#include "speech/tts/engine/ssml/speaking_controls.h"
#include "api/splitter/sentence_splitter.h"

namespace speech {
namespace tts {
namespace {

// The options, one row each: a switch, a text value (what it needs when
// empty), a count (what it counts), or --print's choice.
enum class Kind { kSwitch, kText, kCount, kPrint, kFactor };
// One row of the table. `kind` decides which pointer is set: `on` for a switch, `text` for a text
// or --print, `count` for a count, `factor` and `check` for a factor. The others are null and must
// not be followed. The last two have defaults, so that rows of other kinds can leave them out.
struct Option {
  const char* name;
  Kind kind;
  bool Options::*on;
  std::string Options::*text;
  int Options::*count;
  // The end of a message such as "--pipeline needs a definition file", or the hint in brackets
  // after a bad value. Null for switches, whose messages do not use it.
  const char* needs;
  double Options::*factor = nullptr;
  // Judges a number already read: the empty string, or a message that names the control and its
  // range, to which Set adds the flag.
  std::string (*check)(double) = nullptr;
};
// Names stand without the leading dashes, which the lookup adds. They are compared whole, so
// abbreviations are not recognised, and neither is --search-path for search_path.
const Option kOptions[] = {
    {"voice", Kind::kText, nullptr, &Options::voice, nullptr,
     "a voice's name or a language (tts_cli --list-voices lists the voices)"},
    {"pipeline", Kind::kText, nullptr, &Options::pipeline, nullptr, "a definition file"},
    {"search_path", Kind::kText, nullptr, &Options::search_path, nullptr, "a directory"},
    {"output", Kind::kText, nullptr, &Options::output, nullptr,
     "a file name (- for standard output)"},
    {"labels", Kind::kText, nullptr, &Options::labels, nullptr, "a label file"},
    {"markup", Kind::kText, nullptr, &Options::markup, nullptr, "a markup file"},
    {"print", Kind::kPrint, nullptr, &Options::print, nullptr, "words, ids, phonemes or accents"},
    {"audio_buffer_size", Kind::kCount, nullptr, nullptr, &Options::audio_buffer_size,
     "a number of samples"},
    {"max_request_bytes", Kind::kCount, nullptr, nullptr, &Options::max_request_bytes,
     "a number of bytes"},
    {"marks", Kind::kText, nullptr, &Options::marks, nullptr, "a file name"},
    {"rate", Kind::kFactor, nullptr, nullptr, nullptr, "a factor", &Options::rate, &CheckRate},
    {"pitch", Kind::kFactor, nullptr, nullptr, nullptr, "a factor", &Options::pitch, &CheckPitch},
    {"volume", Kind::kFactor, nullptr, nullptr, nullptr, "a factor", &Options::volume,
     &CheckVolume},
    {"pitch_range", Kind::kFactor, nullptr, nullptr, nullptr, "a factor", &Options::pitch_range,
     &CheckPitchRange},
    {"ssml", Kind::kSwitch, &Options::ssml, nullptr, nullptr, nullptr},
    {"buffered", Kind::kSwitch, &Options::buffered, nullptr, nullptr, nullptr},
    {"verbose", Kind::kSwitch, &Options::verbose, nullptr, nullptr, nullptr},
    {"help", Kind::kSwitch, &Options::help, nullptr, nullptr, nullptr},
    {"list-voices", Kind::kSwitch, &Options::list_voices, nullptr, nullptr, nullptr},
    {"version", Kind::kSwitch, &Options::version, nullptr, nullptr, nullptr},
};

// Whether `text` is a decimal number from 1 to INT32_MAX, stored in *number.
bool PositiveNumber(const std::string& text, int* number) {
  char* end = nullptr;
  // On overflow strtoll returns the largest or smallest long long, which the range test below
  // refuses, so errno need not be read.
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // The first character must be a digit because strtoll itself skips leading spaces and takes a
  // sign: " 5" and "+5" are refused here. "12x" fails at *end and "0" at value <= 0.
  if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' || value <= 0 ||
      value > INT32_MAX) {
    // *number is left alone on failure, so the option keeps the value it had.
    return false;
  }
  *number = static_cast<int>(value);
  return true;
}

// Sets the option of `row` from `value`; the empty string, or what is wrong.
std::string Set(const Option& row, const std::string& value, Options* options) {
  const std::string flag = std::string("--") + row.name;
  switch (row.kind) {
    // ParseArguments sets switches itself and does not call Set for them; the case is here so that
    // the switch covers every kind.
    case Kind::kSwitch:
      return "";
    case Kind::kText:
      // Refusing an empty value lets an empty member mean "not given", which Check and the
      // defaults in ParseArguments rely on.
      if (value.empty()) return flag + " needs " + row.needs;
      options->*row.text = value;
      return "";
    case Kind::kPrint:
      if (value != "words" && value != "ids" && value != "phonemes" && value != "accents") {
        return "bad value of " + flag + ": \"" + value + "\" (" + row.needs + ")";
      }
      options->*row.text = value;
      return "";
    case Kind::kFactor: {
      char* end = nullptr;
      // strtod stops at the first character it cannot use, so "fast" and "1.5x" leave *end short
      // of the end and are refused. "1e0" is read as 1. The range is left to row.check.
      const double factor = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0') {
        return "bad value of " + flag + ": \"" + value + "\" (" + row.needs + ")";
      }
      const std::string range = row.check(factor);
      if (!range.empty()) return "bad value of " + flag + ": " + range;
      // Stored only once the range has passed, so a refused value leaves the factor as it was.
      options->*row.factor = factor;
      return "";
    }
    case Kind::kCount:
      // PositiveNumber writes straight into the member, and only on success.
      if (!PositiveNumber(value, &(options->*row.count))) {
        return "bad value of " + flag + ": \"" + value + "\" (" + row.needs + ", 1 to " +
               std::to_string(INT32_MAX) + ")";
      }
      return "";
  }
  // Each kind has returned above; this line gives the function a result for a value outside the
  // named ones, which an enum class can hold.
  return "";
}

// What is wrong with the options as a whole, or the empty string.
std::string Check(const Options& options, int texts, bool stdin_with_text) {
  // The order of the tests decides which message appears when several rules are broken: those on
  // --voice come first, then those on where the speech comes from.
  if (!options.voice.empty()) {
    if (!options.pipeline.empty()) return "--voice and --pipeline cannot be given together";
    if (!options.search_path.empty()) return "--voice and --search_path cannot be given together";
    if (!options.labels.empty()) {
      return "--voice and --labels cannot be given together (a voice speaks text)";
    }
  }
  // The speech has one source: a markup file, a label file, or text. `texts` counts a lone "-"
  // too, so "--markup=m.txt -" is refused as markup with text.
  if (!options.markup.empty()) {
    if (texts > 0) return "--markup and text cannot be given together";
    if (!options.labels.empty()) return "--markup and --labels cannot be given together";
  } else if (!options.labels.empty()) {
    if (texts > 0) return "--labels and text cannot be given together";
    if (!options.print.empty()) return "--labels and --print cannot be given together";
  } else {
    if (texts == 0) return "no text to speak";
    if (stdin_with_text) return "- (standard input) and text cannot be given together";
    // Catches text that is there but blank: the arguments " " and "\t" join to blanks only.
    // Standard input is exempt, since it has not been read yet.
    if (!options.text_from_stdin &&
        options.text.find_first_not_of(" \t\r\n") == std::string::npos) {
      return "the text is empty";
    }
  }
  if (options.ssml && (!options.markup.empty() || !options.labels.empty())) {
    return "--ssml reads the text or standard input, not --markup or --labels";
  }
  // A size above 0 means the option was given: 0 is the default, and PositiveNumber lets no 0
  // through.
  if (options.audio_buffer_size > 0 && !options.buffered) {
    return "--audio_buffer_size needs --buffered (a whole request's audio comes in one piece)";
  }
  return "";
}

}  // namespace

std::string ParseArguments(const std::vector<std::string>& arguments,
                           const DefaultDefinitions& defaults, Options* options) {
  std::string error;
  // Counts text arguments, empty ones too, and each lone "-". The count tells an empty argument
  // from none: "" gives "the text is empty", no argument gives "no text to speak".
  int texts = 0;
  bool stdin_marker = false;
  bool options_ended = false;
  // Appends to options->text, so the caller must pass a fresh Options. The space is added only
  // when there is text before it: "" and then "Hi" give "Hi".
  auto add_text = [&](const std::string& text) {
    ++texts;
    if (!options->text.empty()) options->text += ' ';
    options->text += text;
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // Must come before the tests below, because after "--" even "-" and "-h" are text. An empty
    // argument is text as well.
    if (options_ended || arg.empty() || arg[0] != '-') {
      add_text(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // Counted but adds no text, so that the count shows after the walk whether the "-" stood
    // alone. Two of them are refused like "-" with text.
    if (arg == "-") {
      stdin_marker = true;
      ++texts;
      continue;
    }
    if (arg == "-h") {
      options->help = true;
      continue;
    }
    const size_t equals = arg.find('=');
    // Without an equals sign `equals` is npos and the whole argument is the name. Only the first
    // one splits, so --output=a=b names the file a=b.
    const std::string name = arg.substr(0, equals);
    const Option* row = nullptr;
    for (const Option& option : kOptions) {
      if (name == std::string("--") + option.name) row = &option;
    }
    std::string problem;
    if (row == nullptr) {
      problem = "unknown argument " + arg +
                " (tts_cli --help lists the options; a text that begins with \"-\" goes after --)";
    } else if (row->kind == Kind::kSwitch) {
      // The equals sign alone is enough to refuse: "--buffered=" with nothing after it is an error
      // too.
      if (equals != std::string::npos) {
        problem = name + " takes no value";
      } else {
        options->*row->on = true;
      }
    } else if (equals != std::string::npos) {
      problem = Set(*row, arg.substr(equals + 1), options);
    } else if (i + 1 < arguments.size()) {
      // Takes the next argument as it stands, even one that begins with a dash: "--output -" means
      // standard output, and in "--audio_buffer_size -3" the -3 is a bad number, not an unknown
      // option. The ++i keeps the walk from reading it again.
      problem = Set(*row, arguments[++i], options);
    } else {
      problem = row->kind == Kind::kText ? name + " needs " + row->needs
                                         : name + " needs a value (" + row->needs + ")";
    }
    // Only the first problem is kept, and the walk does not stop at it, since a -h may still
    // follow.
    if (error.empty()) error = problem;
  }
  // Help comes before the kept problem and so overrides it. The problem in turn comes before
  // --list-voices and --version, so "--version --speed=2" still names --speed=2.
  if (options->help) return "";
  if (!error.empty()) return error;
  if (options->list_voices || options->version) return "";
  options->text_from_stdin = stdin_marker && texts == 1;
  error = Check(*options, texts, stdin_marker && texts > 1);
  if (!error.empty()) return error;
  // Check has refused --voice with a definition or a search path, so both are empty here.
  if (!options->voice.empty()) return "";
  // Noted before the member is filled, since afterwards a default could not be told from a
  // definition the user named.
  const bool default_pipeline = options->pipeline.empty();
  if (default_pipeline) {
    options->pipeline = options->labels.empty() ? defaults.text_pipeline : defaults.label_pipeline;
  }
  // Only the default text definition, which also serves --markup, has a data directory of its own.
  // Otherwise the definition's directory is used: /d/x.pbtxt gives /d, and x.pbtxt without a slash
  // gives ".".
  if (options->search_path.empty() && default_pipeline && options->labels.empty()) {
    options->search_path = defaults.text_search_path;
  } else if (options->search_path.empty()) {
    const size_t slash = options->pipeline.rfind('/');
    options->search_path = slash == std::string::npos ? "." : options->pipeline.substr(0, slash);
  }
  return "";
}

const char kUsage[] =
    "usage: tts_cli [options] <text>... | - | --labels=<file> | --markup=<file>\n";

// The number a macro stands for, as a string literal.
#define TTS_CLI_STRING(macro) TTS_CLI_LITERAL(macro)
// A second macro is needed because # takes its argument unexpanded: TTS_CLI_STRING expands it
// first and this one quotes the result. Used directly, it would put the name
// TTS_LONGEST_SENTENCE_BYTES into the help instead of its value.
#define TTS_CLI_LITERAL(text) #text

// One string made of adjacent literals, with the quoted macro in the middle of a line. Defaults
// and ranges are written out here, so a change to Options, such as another default for `output`,
// must be repeated by hand.
const char kHelp[] =
    "Speaks text through the engine's controller and writes the speech to a WAV file as it\n"
    "comes, sentence by sentence.\n"
    "\n"
    "  <text>...                 the text to speak, sentence by sentence; - reads standard\n"
    "                            input, speaking each sentence as it arrives; after --, every\n"
    "                            argument is text\n"
    "  --voice=<name>            the voice: a name of --list-voices, or a language (en, en-US,\n"
    "                            ja, ja-JP: its default voice); default en-US-slt-hmm\n"
    "  --list-voices             lists the voices (name, language, gender, method, sample rate)\n"
    "  --pipeline=<definition>   instead of a voice, a pipeline definition of one's own, text or\n"
    "                            binary format (with --labels, default: the label definition\n"
    "                            of the voice slt)\n"
    "  --search_path=<dir>       where the definition's data files are (default: its directory)\n"
    "  --output=<wav>            the WAV file written (default tts_cli.wav; - for standard\n"
    "                            output, which then streams)\n"
    "  --buffered                buffered requests: the audio comes in chunks as it is made\n"
    "  --audio_buffer_size=<n>   with --buffered, the most samples of one chunk (default 1024);\n"
    "                            the audio is written in chunks of n samples\n"
    "  --max_request_bytes=<n>   the largest request the engine accepts, in bytes of serialized\n"
    "                            sentence (default 65536; --labels raises it to the file's need);\n"
    "                            a sentence longer than it allows, or than "
    TTS_CLI_STRING(TTS_LONGEST_SENTENCE_BYTES) " bytes, is cut\n"
    "                            at clause marks, then between words\n"
    "  --labels=<file>           speaks the full-context labels of a file (one per line, HTK\n"
    "                            lines or a master label file) through a label definition\n"
    "  --markup=<file>           sends one request read from a speech.tts.Sentence in text format\n"
    "  --ssml                    the text (or standard input) is an SSML 1.1 document; a text\n"
    "                            that begins with <speak or <?xml is SSML without it\n"
    "  --marks=<file>            writes each SSML mark's name, a tab and its time in seconds\n"
    "  --rate=<r>                speaks r times as fast (0.25 to 4; default 1)\n"
    "  --pitch=<p>               multiplies the voice's pitch by p (0.5 to 2; default 1)\n"
    "  --volume=<v>              multiplies the amplitude by v (0 to 1; default 1)\n"
    "  --pitch_range=<r>         multiplies the swings of the pitch around its mean by r (0: one\n"
    "                            pitch, to 2; default 1; the HMM voices)\n"
    "  --print=words|ids|phonemes|accents\n"
    "                            prints, one line per sentence, instead of speaking: the front\n"
    "                            end's words, their ids (a Japanese word's reading and accent\n"
    "                            type), their phonemes, or the accent phrases of a definition\n"
    "                            with an accent stage\n"
    "  --verbose                 also prints every event and the engine's informational lines\n"
    "  --version                 prints the engine's version\n"
    "  -h, --help                prints this help\n"
    "\n"
    "Options that take a value take it as --name=value or --name value.\n"
    "\n"
    "examples:\n"
    "  tts_cli \"Hello world\"\n"
    "  tts_cli --buffered --output=- \"Hello world\" | aplay\n"
    "  tts_cli --rate=1.5 '<speak>Hello <break time=\"500ms\"/> world</speak>'\n"
    "  tts_cli --voice=ja --output=- \"今日は良い天気です。\" | aplay\n";

}  // namespace tts
}  // namespace speech
