// tts_cli's arguments as such tools take them: -h, a lone -, --, --name
// value beside --name=value, unknown options named, empty values refused,
// the combinations that make no sense refused, and the default definitions.
#include "tools/tts_cli/cli/arguments.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace speech {
namespace tts {
namespace {

// ParseArguments works on these paths as strings and opens nothing, so they need not exist. The
// label definition lies outside text_search_path itself, in its hmm directory, so that a case can
// tell the label rule, data beside the definition, from the text rule.
const DefaultDefinitions kDefaults = {"/src/default.pbtxt", "/build/data/en-US",
                                      "/build/data/en-US/hmm/slt_labels.pbtxt"};

// What the options came to, in one line a case can name.
std::string Described(const Options& o) {
  // These four members are in each line, the text in brackets so that an empty one shows. What
  // follows is added only when it differs from its default, so an option set by mistake makes the
  // line longer and fails the case. Expected lines must keep the order used here.
  std::string line = "pipeline=" + o.pipeline + " search_path=" + o.search_path +
                     " output=" + o.output + " text=[" + o.text + "]";
  if (o.text_from_stdin) line += " stdin";
  if (o.buffered) line += " buffered";
  if (o.verbose) line += " verbose";
  // 0 stands for an option that was not given, so the two sizes are left out then.
  if (o.audio_buffer_size > 0) line += " audio_buffer_size=" + std::to_string(o.audio_buffer_size);
  if (o.max_request_bytes > 0) line += " max_request_bytes=" + std::to_string(o.max_request_bytes);
  if (!o.print.empty()) line += " print=" + o.print;
  if (!o.labels.empty()) line += " labels=" + o.labels;
  if (!o.markup.empty()) line += " markup=" + o.markup;
  if (!o.voice.empty()) line += " voice=" + o.voice;
  if (o.list_voices) line += " list-voices";
  if (o.version) line += " version";
  if (o.ssml) line += " ssml";
  // One control away from 1 prints all three: --rate=2 alone gives " rate=2 pitch=1 volume=1".
  if (o.rate != 1.0 || o.pitch != 1.0 || o.volume != 1.0) {
    char controls[96];
    // %g drops trailing zeros, which is why the cases can say rate=2 and volume=0.5. It writes at
    // most 13 characters for a finite number, so three numbers and the 21 characters around them
    // come to 60, within the buffer.
    std::snprintf(controls, sizeof(controls), " rate=%g pitch=%g volume=%g", o.rate, o.pitch,
                  o.volume);
    line += controls;
  }
  if (!o.marks.empty()) line += " marks=" + o.marks;
  return line;
}

// The start of the line Described gives when definition, search path and output are left at their
// defaults. It stops before " text=", so that each case adds its own text and options.
constexpr char kPlain[] = "pipeline=/src/default.pbtxt search_path=/build/data/en-US output=tts_cli.wav";

// Runs each command line through ParseArguments and compares the message, then on success the
// options in the form Described gives them. Messages are compared whole, so a change of wording in
// the option table or in Check has to be made here as well.
TEST(ArgumentsTest, Cases) {
  struct Case {
    const char* name;
    // What follows the program name, one string for each argument as a shell would pass it.
    std::vector<std::string> arguments;
    // The error, or empty for the options described.
    std::string error;
    // Read only when `error` is empty; cases that expect an error leave it blank.
    std::string options;
  };
  const std::string plain = kPlain;
  // Two rules are easiest to see in the successful cases. The search path is cut from the
  // definition at its last slash, so /d/x.pbtxt gives /d, unless --search_path names another. With
  // --voice, --list-voices or --version both stay empty, because ParseArguments returns before it
  // fills in defaults.
  const Case cases[] = {
      {"text words joined", {"Hello", "world"}, "", plain + " text=[Hello world]"},
      {"a lone - is standard input", {"-"}, "", plain + " text=[] stdin"},
      {"-- ends the options", {"--", "-h", "--buffered", "-"}, "", plain + " text=[-h --buffered -]"},
      {"--name value", {"--output", "out.wav", "--audio_buffer_size", "512", "--buffered", "Hi"}, "",
       "pipeline=/src/default.pbtxt search_path=/build/data/en-US output=out.wav text=[Hi] buffered "
       "audio_buffer_size=512"},
      {"--output - is standard output", {"--output", "-", "Hi"}, "",
       "pipeline=/src/default.pbtxt search_path=/build/data/en-US output=- text=[Hi]"},
      {"--name=value", {"--pipeline=/d/x.pbtxt", "--print=ids", "Hi"}, "",
       "pipeline=/d/x.pbtxt search_path=/d output=tts_cli.wav text=[Hi] print=ids"},
      {"an explicit search path", {"--pipeline=x.pbtxt", "--search_path", "/data", "Hi"}, "",
       "pipeline=x.pbtxt search_path=/data output=tts_cli.wav text=[Hi]"},
      {"labels without --pipeline take the label definition", {"--labels=a.lab"}, "",
       "pipeline=/build/data/en-US/hmm/slt_labels.pbtxt search_path=/build/data/en-US/hmm "
       "output=tts_cli.wav text=[] labels=a.lab"},
      {"markup with --print", {"--markup", "m.txt", "--print=words"}, "",
       plain + " text=[] print=words markup=m.txt"},
      {"a single-dash option", {"-o", "out.wav", "Hello"},
       "unknown argument -o (tts_cli --help lists the options; a text that begins with \"-\" goes "
       "after --)", ""},
      {"an unknown option", {"--speed=2", "Hello"},
       "unknown argument --speed=2 (tts_cli --help lists the options; a text that begins with "
       "\"-\" goes after --)", ""},
      {"empty --output=", {"--output=", "Hello"},
       "--output needs a file name (- for standard output)", ""},
      {"--output at the end", {"Hello", "--output"},
       "--output needs a file name (- for standard output)", ""},
      {"empty --pipeline=", {"--pipeline=", "Hello"}, "--pipeline needs a definition file", ""},
      {"empty --search_path=", {"--search_path=", "Hello"}, "--search_path needs a directory", ""},
      {"a count at the end", {"Hello", "--max_request_bytes"},
       "--max_request_bytes needs a value (a number of bytes)", ""},
      {"a bad count", {"--buffered", "--audio_buffer_size", "-3", "Hello"},
       "bad value of --audio_buffer_size: \"-3\" (a number of samples, 1 to 2147483647)", ""},
      {"a switch with a value", {"--buffered=yes", "Hello"}, "--buffered takes no value", ""},
      {"a bad --print", {"--print=syllables", "Hello"},
       "bad value of --print: \"syllables\" (words, ids, phonemes or accents)", ""},
      {"buffer size of a whole request", {"--audio_buffer_size=512", "Hello"},
       "--audio_buffer_size needs --buffered (a whole request's audio comes in one piece)", ""},
      {"- with text", {"-", "Hello"}, "- (standard input) and text cannot be given together", ""},
      {"no text", {"--buffered"}, "no text to speak", ""},
      {"blank text", {" ", "\t"}, "the text is empty", ""},
      {"labels with text", {"--labels=a.lab", "Hello"}, "--labels and text cannot be given together", ""},
      {"labels with --print", {"--labels=a.lab", "--print=words"},
       "--labels and --print cannot be given together", ""},
      {"markup with text", {"--markup=m.txt", "Hello"}, "--markup and text cannot be given together", ""},
      {"markup with labels", {"--markup=m.txt", "--labels=a.lab"},
       "--markup and --labels cannot be given together", ""},
      {"a voice leaves the definition to the catalog", {"--voice=ja", "Hi"}, "",
       "pipeline= search_path= output=tts_cli.wav text=[Hi] voice=ja"},
      {"empty --voice=", {"--voice=", "Hi"},
       "--voice needs a voice's name or a language (tts_cli --list-voices lists the voices)", ""},
      {"a voice with a definition", {"--voice=ja", "--pipeline=x.pbtxt", "Hi"},
       "--voice and --pipeline cannot be given together", ""},
      {"a voice with a search path", {"--voice=ja", "--search_path=/d", "Hi"},
       "--voice and --search_path cannot be given together", ""},
      {"a voice with labels", {"--voice=ja", "--labels=a.lab"},
       "--voice and --labels cannot be given together (a voice speaks text)", ""},
      {"--list-voices needs no text", {"--list-voices"}, "",
       "pipeline= search_path= output=tts_cli.wav text=[] list-voices"},
      {"--version needs no text", {"--version"}, "",
       "pipeline= search_path= output=tts_cli.wav text=[] version"},
      {"controls and SSML", {"--rate=2", "--pitch", "1.5", "--volume=0.5", "--ssml",
                              "--marks=m.txt", "<speak>Hi</speak>"},
       "", plain + " text=[<speak>Hi</speak>] ssml rate=2 pitch=1.5 volume=0.5 marks=m.txt"},
      {"a rate out of range", {"--rate=5", "Hi"},
       "bad value of --rate: rate 5 is out of range (0.25 to 4)", ""},
      {"a pitch out of range", {"--pitch=0.1", "Hi"},
       "bad value of --pitch: pitch 0.1 is out of range (0.5 to 2)", ""},
      {"a volume out of range", {"--volume=1.5", "Hi"},
       "bad value of --volume: volume 1.5 is out of range (0 to 1)", ""},
      {"a rate that is no number", {"--rate=fast", "Hi"}, "bad value of --rate: \"fast\" (a factor)",
       ""},
      {"SSML with markup", {"--ssml", "--markup=m.txt"},
       "--ssml reads the text or standard input, not --markup or --labels", ""},
      {"--version still names a bad argument", {"--version", "--speed=2"},
       "unknown argument --speed=2 (tts_cli --help lists the options; a text that begins with "
       "\"-\" goes after --)", ""},
  };
  for (const Case& c : cases) {
    // Fresh for each case, because ParseArguments appends to the text and leaves members without
    // an option as they are.
    Options options;
    EXPECT_EQ(ParseArguments(c.arguments, kDefaults, &options), c.error) << c.name;
    // No case here asks for help, not even the one with -h after "--", so the flag must stay false
    // throughout.
    EXPECT_FALSE(options.help) << c.name;
    // After an error the options may be partly filled, by the arguments before and after the bad
    // one, so they are compared only on success.
    if (c.error.empty()) {
      EXPECT_EQ(Described(options), c.options) << c.name;
    }
  }
}

// -h and --help win over everything else on the line, but not after --.
TEST(ArgumentsTest, HelpWinsOverOtherArguments) {
  // In the last two lists the first argument is an error, which ParseArguments has already noted
  // when it reaches -h and must then drop. The failure messages print arguments[0], so no list may
  // be empty.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"-h"}, {"--help"}, {"--print=words", "--help", "Hello"}, {"-x", "-h"}, {"--output=", "-h"}}) {
    Options options;
    EXPECT_EQ(ParseArguments(arguments, kDefaults, &options), "") << arguments[0];
    EXPECT_TRUE(options.help) << arguments[0];
  }
  Options options;
  // The empty result here means that "-h" passed as ordinary text, not that help was asked for;
  // the two checks below tell these apart.
  EXPECT_EQ(ParseArguments({"--", "-h"}, kDefaults, &options), "");
  EXPECT_FALSE(options.help);
  EXPECT_EQ(options.text, "-h");
}

// The help names every option once and says how values are given.
TEST(ArgumentsTest, HelpNamesEveryOption) {
  const std::string help = kHelp;
  // Written by hand, so a new option needs an entry here too. The equals sign makes a name exact:
  // "--pitch=" is not satisfied by "--pitch_range=". A match anywhere in the help counts, not only
  // at the start of a line.
  for (const char* option : {"--ssml", "--marks=", "--rate=", "--pitch=", "--volume=", "--voice=", "--list-voices", "--version", "--pipeline=", "--search_path=", "--output=", "--buffered",
                             "--audio_buffer_size=", "--max_request_bytes=", "--labels=",
                             "--markup=", "--print=words|ids|phonemes|accents", "--verbose",
                             "-h, --help", "--name value"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
