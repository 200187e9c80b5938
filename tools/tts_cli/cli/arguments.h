// The command line of tts_cli: its options, their help and how they are
// read.
//
// Options are "--name=value" or "--name value" for those that take a
// value, "--name" for the others; "-h" is "--help". A lone "-" reads the
// text from standard input, "--" ends the options (what follows is text,
// even when it begins with "-"), and any other argument beginning with "-"
// is an error that names it.
#ifndef TOOLS_TTS_CLI_CLI_ARGUMENTS_H_
#define TOOLS_TTS_CLI_CLI_ARGUMENTS_H_

#include <string>
#include <vector>

namespace speech {
namespace tts {

struct Options {
  // --voice: a voice's name or a language of the voice catalog, or empty.
  // Without it and without --pipeline, the default voice speaks.
  std::string voice;
  std::string pipeline;
  std::string search_path;
  std::string output = "tts_cli.wav";
  bool buffered = false;
  bool verbose = false;
  bool help = false;
  bool list_voices = false;
  bool version = false;
  // --audio_buffer_size, or 0 for the engine's default.
  int audio_buffer_size = 0;
  // --max_request_bytes, or 0 for the engine's default.
  int max_request_bytes = 0;
  // The text arguments joined by single spaces.
  std::string text;
  // The text is standard input (the argument "-").
  bool text_from_stdin = false;
  // "words", "ids", "phonemes", "accents", or empty for speaking.
  std::string print;
  // The label file of --labels, or empty.
  std::string labels;
  // The Sentence file of --markup, or empty.
  std::string markup;
  // --ssml: the text (or standard input) is an SSML document.
  bool ssml = false;
  // --rate, --pitch, --volume: speaking controls, as factors.
  double rate = 1.0;
  double pitch = 1.0;
  double volume = 1.0;
  // --pitch_range: the factor on the pitch's swings around its mean.
  double pitch_range = 1.0;
  // The file --marks writes (one line per SSML mark), or empty.
  std::string marks;
};

// The definitions and data used when no --voice, --pipeline or
// --search_path is given.
struct DefaultDefinitions {
  std::string text_pipeline;     // speaks text
  std::string text_search_path;  // its data
  std::string label_pipeline;    // speaks --labels, its data beside it
};

// Fills `options` from the arguments after the program name; the empty
// string, or what is wrong with them, naming the argument at fault. With
// --help (or -h) among the options, options->help is set and nothing else
// is checked; with --list-voices or --version, no text is needed and the
// other options are not checked together. With --voice the definition is
// left empty, for the caller to take from the catalog.
std::string ParseArguments(const std::vector<std::string>& arguments,
                           const DefaultDefinitions& defaults, Options* options);

// The usage line, and the help of --help (every option, examples).
extern const char kUsage[];
extern const char kHelp[];

}  // namespace tts
}  // namespace speech

#endif  // TOOLS_TTS_CLI_CLI_ARGUMENTS_H_
