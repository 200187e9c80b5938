// tts_cli: runs one synthesis request through the engine's controller and
// writes what it produced.
//
//   tts_cli [--pipeline=<definition>] [--search_path=<dir>] [--output=<wav>]
//           [--buffered] [--audio_buffer_size=<n>] <text>...
//
// The definition (text or binary format, by default the one in
// tools/tts_cli/data) is loaded with its data files relative to the search
// path (by default the definition's directory). The text is sent as one say
// item. Every event is summarised on standard output; the audio of all
// events goes to the WAV file (16-bit mono, default tts_cli.wav). Exit
// status 0 on success, 1 when the engine fails, 2 for bad arguments.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/libs/io/wave_io.h"
#include "speech/tts/engine/controller/tts_controller.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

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
  int audio_buffer_size = 0;
  std::string text;
};

void Usage() {
  std::cerr << "usage: tts_cli [--pipeline=<definition>] [--search_path=<dir>]"
               " [--output=<wav>] [--buffered] [--audio_buffer_size=<n>] <text>...\n";
}

// The value of "--name=value" in `arg`, when it has that name.
bool Flag(const std::string& arg, const std::string& name, std::string* value) {
  const std::string prefix = "--" + name + "=";
  if (arg.compare(0, prefix.size(), prefix) != 0) return false;
  *value = arg.substr(prefix.size());
  return true;
}

bool ParseArguments(int argc, char** argv, Options* options) {
  std::string value;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (Flag(arg, "pipeline", &options->pipeline) ||
        Flag(arg, "search_path", &options->search_path) || Flag(arg, "output", &options->output)) {
      continue;
    }
    if (arg == "--buffered") {
      options->buffered = true;
    } else if (Flag(arg, "audio_buffer_size", &value)) {
      char* end = nullptr;
      const long size = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || size <= 0 || size > INT32_MAX) return false;
      options->audio_buffer_size = static_cast<int>(size);
    } else if (arg.compare(0, 2, "--") == 0) {
      return false;
    } else {
      if (!options->text.empty()) options->text += ' ';
      options->text += arg;
    }
  }
  if (options->search_path.empty()) {
    const size_t slash = options->pipeline.rfind('/');
    options->search_path = slash == std::string::npos ? "." : options->pipeline.substr(0, slash);
  }
  return !options->text.empty();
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

bool WriteWave(const std::string& path, const std::vector<short>& samples, int sample_rate) {
  std::unique_ptr<speech::tts::SimpleFileResource> file(
      speech::tts::SimpleFileResource::Open(path, speech::tts::FileResource::WRITE));
  if (file == nullptr) return false;
  speech::sonel::WaveIO wave_io(speech::sonel::kWaveCodingLinear16);
  // The file is buffered: a full disk shows only when it is flushed.
  return wave_io.Save(samples, sample_rate, file.get()) && file->flush();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseArguments(argc, argv, &options)) {
    Usage();
    return 2;
  }
  TtsController controller;
  if (!controller.Init(options.pipeline, options.search_path)) {
    std::cerr << "tts_cli: cannot load the pipeline " << options.pipeline << "\n";
    return 1;
  }
  speech::tts::Sentence sentence;
  sentence.add_say()->set_text(options.text);
  SessionParams session;
  session.set_buffered_mode(options.buffered);
  if (options.audio_buffer_size > 0) session.set_audio_buffer_size(options.audio_buffer_size);

  std::cout << "request: \"" << options.text << "\"\n"
            << "pipeline: " << options.pipeline << " (search path " << options.search_path
            << ")\n";
  std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)> state(
      controller.SyncSetupBuffered(sentence, session), &TtsController::SyncFinalizeBuffered);
  if (state == nullptr) {
    std::cerr << "tts_cli: the request could not be set up\n";
    return 1;
  }
  std::vector<short> samples;
  int sample_rate = 16000;
  int events = 0;
  while (true) {
    TtsControllerEvent event;
    const ReadStatus status = controller.SyncReadBuffered(state.get(), &event);
    if (status == speech::tts::READ_STATUS_ERROR) {
      std::cerr << "tts_cli: the engine failed after " << events << " event(s)\n";
      return 1;
    }
    if (status == speech::tts::READ_STATUS_END_OF_STREAM) break;
    ++events;
    std::cout << "event " << events << ": " << Summary(event) << "\n";
    if (event.has_audio()) {
      const std::string& bytes = event.audio().samples();
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const uint16_t low = static_cast<unsigned char>(bytes[i]);
        const uint16_t high = static_cast<unsigned char>(bytes[i + 1]);
        samples.push_back(static_cast<short>(low | (high << 8)));
      }
      sample_rate = event.audio().sample_rate();
    }
  }
  std::cout << "end of stream after " << events << " event(s)\n";
  if (!WriteWave(options.output, samples, sample_rate)) {
    std::cerr << "tts_cli: cannot write " << options.output << "\n";
    return 1;
  }
  std::cout << "audio: " << samples.size() << " samples at " << sample_rate << " Hz written to "
            << options.output;
  if (samples.empty()) std::cout << " (no stage of this pipeline makes audio)";
  std::cout << "\n";
  return 0;
}
