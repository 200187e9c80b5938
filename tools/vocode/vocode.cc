// vocode: vocodes acoustic frames through the vocoding stage in a pipeline
// and writes the audio as a 16-bit WAV file, for listening to a voice's
// frames and to the vocoder without an acoustic model.
//
//   vocode --utterance=U.textproto --frame_config=F --corvane_params=P
//          [--morphing_palette=M] [--buffered --audio_buffer_size=N] --output=F.wav
//   vocode --sample_rate=16000|22050|24000 --f0=HZ --seconds=S [--f0_scale=X]
//          [--dur_scale=X] [--buffered --audio_buffer_size=N] --output=F.wav
//
// The first form reads a text-format Utterance whose first output holds the
// frames, with the voice's AcousticFrameConfig and CorvaneParams files (text
// or binary). The second makes S / 0.005 frames of a vowel-like envelope at
// f0 HZ, voiced between 100 ms of unvoiced frames, in one word that carries
// the f0 and duration factors (mel-cepstrum with band aperiodicities, at
// 24 kHz a sampled log spectrum). One line per event goes to standard
// output. The file is replaced only when complete. Exit status 0 on
// success, 1 on failure (the reason on standard error), 2 on bad usage.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "Eigen/Dense"
#include "file/file.h"
#include "file/path.h"
#include "google/protobuf/text_format.h"
#include "speech/mirel3/core/object.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/sonel/engine/dsp/frequency_warping/mcep_converter.h"
#include "speech/sonel/engine/hmm/dsp/ap_bands.h"
#include "speech/sonel/libs/io/wave_io.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/utterance/acoustic_frame_config.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace {

using speech::tts::AcousticFrameConfig;
using speech::tts::TtsControllerEvent;
using speech::tts::Utterance;

const char kUsage[] =
    "usage: vocode --utterance=FILE --frame_config=FILE --corvane_params=FILE\n"
    "              [--morphing_palette=FILE] [--buffered --audio_buffer_size=N] --output=F.wav\n"
    "       vocode --sample_rate=16000|22050|24000 --f0=HZ --seconds=S [--f0_scale=X]\n"
    "              [--dur_scale=X] [--buffered --audio_buffer_size=N] --output=F.wav\n";

// The pipeline in text format, with %...% markers that Run fills in before parsing. Two markers
// stand inside quotes and take a bare path; %PALETTE% takes a whole field or nothing, so that the
// field can be left out. Run looks up the streams by the names "input" and "vocoder", so a rename
// here must be made there too.
const char kDefinition[] = R"pb(
  resource {
    name: "frame_config"
    classname: "AcousticFrameConfig"
    params { [speech.tts.DataSourceParams.id] { path: "%FRAME_CONFIG%" } }
  }
  resource {
    name: "vocoding"
    classname: "Vocoding"
    params {
      [speech.tts.VocodingResourceParams.id] {
        acoustic_frame_config_ref: "frame_config"
        corvane_params { path: "%CORVANE_PARAMS%" }
        %PALETTE%
      }
    }
  }
  stream { name: "input" classname: "CopyStream" }
  stream {
    name: "vocoder"
    classname: "VocodingStream"
    params { [speech.tts.ResourceReferenceParams.id] { vocoding_ref: "vocoding" } }
  }
  connect { from: "input" to: "vocoder" }
)pb";

// Seconds from one frame to the next. It sets the frame count and is also written to the synthetic
// config, so the two agree.
constexpr float kFrameShift = 0.005f;
constexpr int kMcep = 40;
// Points from 0 Hz to half the sample rate, both ends included, hence 512 steps: at 24 kHz they
// lie 12000 / 512 = 23.4375 Hz apart.
constexpr int kSpectrum = 513;
// Unvoiced frames before and after the voiced stretch (100 ms).
constexpr int kUnvoicedFrames = 20;

// Zero or an empty string means "not given"; ParseArguments relies on this to tell the two forms
// of the command apart.
struct Options {
  std::string utterance, frame_config, corvane_params, morphing_palette, output;
  int sample_rate = 0;
  double f0 = 0, seconds = 0, f0_scale = 0, dur_scale = 0;
  bool buffered = false;
  int audio_buffer_size = 0;
};

// False means bad usage, and main then prints the usage text. A bad value or an unknown argument
// is also named on standard error; a missing or conflicting one is not. A repeated argument
// overwrites the earlier one.
bool ParseArguments(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string value;
    // Matches "--name=" and leaves the rest in `value`. The "=" is part of the comparison, so
    // --f0_scale=2 is not taken for --f0: its fifth character is "_".
    auto is = [&](const std::string& name) {
      if (arg.compare(0, name.size() + 1, name + "=") != 0) return false;
      value = arg.substr(name.size() + 1);
      return true;
    };
    // The number must fill the whole value: "2x" stops strtod at the x and is refused. The empty
    // check is needed because strtod on "" also ends at the terminating zero. Infinities and NaN
    // are refused as well.
    auto number = [&](double* out) {
      char* end = nullptr;
      *out = std::strtod(value.c_str(), &end);
      if (!value.empty() && *end == '\0' && std::isfinite(*out)) return true;
      std::cerr << "vocode: bad value in " << arg << " (a number)\n";
      return false;
    };
    double x = 0;
    if (arg == "--buffered") {
      options->buffered = true;
    } else if (is("--utterance")) {
      options->utterance = value;
    } else if (is("--frame_config")) {
      options->frame_config = value;
    } else if (is("--corvane_params")) {
      options->corvane_params = value;
    } else if (is("--morphing_palette")) {
      options->morphing_palette = value;
    } else if (is("--output")) {
      options->output = value;
    } else if (is("--sample_rate")) {
      if (!number(&x)) return false;
      options->sample_rate = static_cast<int>(x);
    } else if (is("--audio_buffer_size")) {
      if (!number(&x)) return false;
      // Checked while still a double, since converting one that does not fit an int is undefined.
      // 0.5 is refused, and 1.9 passes and becomes 1.
      if (x < 1 || x > 1 << 24) {
        std::cerr << "vocode: bad value in " << arg << " (1 to 16777216)\n";
        return false;
      }
      options->audio_buffer_size = static_cast<int>(x);
    } else if (is("--f0")) {
      if (!number(&options->f0)) return false;
    } else if (is("--seconds")) {
      if (!number(&options->seconds)) return false;
    } else if (is("--f0_scale")) {
      if (!number(&options->f0_scale)) return false;
    } else if (is("--dur_scale")) {
      if (!number(&options->dur_scale)) return false;
    } else {
      std::cerr << "vocode: unknown argument " << arg << "\n";
      return false;
    }
  }
  if (options->output.empty()) return false;
  // --buffered and a buffer size come together or not at all.
  if (options->buffered != (options->audio_buffer_size > 0)) return false;
  // An utterance selects the first form. It needs both voice files and takes no --sample_rate,
  // because the rate of the output is read from the audio events.
  if (!options->utterance.empty()) {
    return !options->frame_config.empty() && !options->corvane_params.empty() &&
           options->sample_rate == 0;
  }
  const int rate = options->sample_rate;
  // The second form takes no voice files, as Run writes its own. The limit of 600 seconds keeps
  // the utterance to 120000 frames.
  return (rate == 16000 || rate == 22050 || rate == 24000) && options->f0 > 0 &&
         options->seconds > 0 && options->seconds <= 600 && options->morphing_palette.empty() &&
         options->frame_config.empty() && options->corvane_params.empty();
}

// The synthetic voice: mel-cepstrum (40, three windows) with the rate's
// band aperiodicities (dsp type 38), or at 24 kHz a sampled log spectrum
// with a dB aperiodicity curve (129 points each, dsp type 44).
AcousticFrameConfig SyntheticConfig(int rate, int bands) {
  // The dimensionalities must equal the number of values SyntheticUtterance puts in a frame: 40 *
  // 3 = 120 amplitudes and bands * 3 aperiodicities, or 513 of each at 24 kHz.
  AcousticFrameConfig config;
  config.set_sample_rate(rate);
  config.set_frame_shift(kFrameShift);
  const bool sampled = rate == 24000;
  config.set_dsp_type(sampled ? speech::tts::PROC_TYPE_SWOP_APR_LF0_D_A
                              : speech::tts::PROC_TYPE_SWOP_APR_MGC_LF0_D_A);
  const int windows = sampled ? 1 : 3;
  config.mutable_amplitude_spec()->set_dimensionality((sampled ? kSpectrum : kMcep) * windows);
  config.mutable_aperiodicity_spec()->set_dimensionality((sampled ? kSpectrum : bands) * windows);
  // One entry per window with no fields set, so that the list's length matches the factor used in
  // the dimensionalities.
  for (int w = 0; w < windows; ++w) {
    config.mutable_amplitude_spec()->add_windows();
    config.mutable_aperiodicity_spec()->add_windows();
  }
  return config;
}

// Natural-log amplitude of an open vowel at `hz`: a falling slope with
// formants at 700, 1200 and 2600 Hz.
float VowelLogAmplitude(double hz) {
  // Each row is a centre in Hz, a width in Hz (the distance at which the bump has fallen to 1/e)
  // and a height. At 700 Hz the slope gives 6.6 - 0.14 = 6.46 and the first formant adds 2.2,
  // about 8.66 in all.
  const double formants[][3] = {{700, 130, 2.2}, {1200, 160, 1.8}, {2600, 250, 1.2}};
  double value = 6.6 - 1.6 * hz / 8000;
  for (const auto& f : formants) value += f[2] * std::exp(-std::pow((hz - f[0]) / f[1], 2));
  return static_cast<float>(value);
}

// Fills `utt` with frames that share one spectrum, one aperiodicity curve and one f0; only the
// voicing changes. `bands` must be the count given to SyntheticConfig. False when the mel-cepstrum
// converter cannot be initialized.
bool SyntheticUtterance(const Options& options, const AcousticFrameConfig& config, int bands,
                        Utterance* utt) {
  const int rate = options.sample_rate;
  const bool sampled = rate == 24000;
  std::vector<float> log_spectrum(kSpectrum);
  for (int i = 0; i < kSpectrum; ++i) {
    // Point i lies at i / 512 of half the rate: at 16 kHz, point 256 is 4000 Hz and point 512 is
    // 8000 Hz.
    log_spectrum[i] = VowelLogAmplitude(0.5 * rate * i / (kSpectrum - 1));
  }
  std::vector<float> amplitude = log_spectrum;
  if (!sampled) {
    speech::sonel::McepConverter converter;
    // The warping is read from the config that is also written out for the voice, so the cepstrum
    // is made with the value the config states.
    if (!converter.Initialize(kSpectrum, kMcep, config.frequency_warping())) return false;
    // A matrix product takes the 513 log amplitudes to cepstral coefficients. The Map views
    // log_spectrum in place, without a copy.
    const Eigen::VectorXf mcep =
        converter.cc_ml() * Eigen::Map<const Eigen::VectorXf>(log_spectrum.data(), kSpectrum);
    amplitude.assign(mcep.data(), mcep.data() + mcep.size());
    amplitude.resize(kMcep * 3, 0.0f);  // static values, then zero deltas
  }
  std::vector<float> aperiodicity;
  const int ap_points = sampled ? kSpectrum : bands;
  for (int i = 0; i < ap_points; ++i) {
    // A straight rise from -35 to -5 over the points: three would get -35, -20 and -5. The max
    // keeps a single point from dividing by zero.
    aperiodicity.push_back(-35.0f + 30.0f * i / std::max(1, ap_points - 1));
  }
  // Zero deltas again, to fill the three windows.
  if (!sampled) aperiodicity.resize(bands * 3, 0.0f);

  // One word, one syllable, one phoneme and one target, linked through index 0. The frames below
  // have parent 0 too, so the whole utterance hangs from the word that carries the factors.
  auto* ling = utt->mutable_linguistic();
  auto* word = ling->add_words();
  word->mutable_links()->set_own_index(0);
  // A factor that was not given, or is not positive, leaves its field unset instead of storing 0.
  if (options.f0_scale > 0) word->mutable_voice_mod()->set_f0_scale(options.f0_scale);
  if (options.dur_scale > 0) word->mutable_voice_mod()->set_dur_scale(options.dur_scale);
  ling->add_syllables()->mutable_links()->set_parent(0);
  ling->add_phonemes()->mutable_links()->set_parent(0);
  auto* data = utt->mutable_parametric_synthesis_data();
  data->mutable_input()->add_target_spec()->mutable_links()->set_parent(0);
  auto* output = data->add_output();
  // Rounded because 0.005f is not exact: one second divides to about 200.000004 and gives 200
  // frames.
  const int frames = static_cast<int>(std::lround(options.seconds / kFrameShift));
  for (int t = 0; t < frames; ++t) {
    auto* frame = output->add_frame();
    frame->mutable_links()->set_own_index(t);
    frame->mutable_links()->set_parent(0);
    auto* param = frame->mutable_vocoder_param();
    // With 200 frames, 20 to 179 are voiced. An utterance of 40 frames or fewer (0.2 seconds) has
    // no voiced frame.
    param->set_voiced(t >= kUnvoicedFrames && t < frames - kUnvoicedFrames);
    // Natural log, set on the unvoiced frames as well: 120 Hz gives about 4.79.
    param->set_log_f0(static_cast<float>(std::log(options.f0)));
    for (float a : amplitude) param->add_amplitude(a);
    for (float a : aperiodicity) param->add_aperiodicity(a);
  }
  return true;
}

// A scratch directory for the synthetic voice's files, removed at the end.
class ScratchFiles {
 public:
  // The files go first, since rmdir removes only an empty directory. With no directory made, there
  // is nothing to remove.
  ~ScratchFiles() {
    for (const std::string& path : files_) std::remove(path.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  // Must succeed before Write is called, which puts its files in dir_. dir_ is set only on
  // success, so the destructor never tries to remove a directory that was not made.
  bool Make() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/vocode_XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return false;
    dir_ = buffer.data();
    return true;
  }
  bool Write(const std::string& name, const std::string& content, std::string* path) {
    *path = file::JoinPath(dir_, name);
    // Recorded before the write, so that a file left behind by a failed write is removed too.
    files_.push_back(*path);
    return file::ReplaceFileContents(*path, content);
  }

 private:
  std::string dir_;
  std::vector<std::string> files_;
};

// Replaces the first occurrence only, which is enough because each marker stands once in
// kDefinition. Text without the key stays as it is.
void Replace(const std::string& key, const std::string& value, std::string* text) {
  const size_t at = text->find(key);
  if (at != std::string::npos) text->replace(at, key.size(), value);
}

bool WriteWave(const std::string& path, const std::vector<short>& samples, int sample_rate) {
  // The callback writes to a temporary path and reports whether the file is complete. The flush
  // counts towards that, since a write error can first appear when buffered data is pushed out.
  return file::ReplaceFileThrough(path, [&](const std::string& temporary) {
    std::unique_ptr<speech::tts::SimpleFileResource> file(
        speech::tts::SimpleFileResource::Open(temporary, speech::tts::FileResource::WRITE));
    if (file == nullptr) return false;
    speech::sonel::WaveIO wave_io(speech::sonel::kWaveCodingLinear16);
    return wave_io.Save(samples, sample_rate, file.get()) && file->flush();
  });
}

// Names for the progress lines only: the audio of an event shown as OTHER is still collected.
const char* EventName(int type) {
  switch (type) {
    case speech::tts::TTS_EVENT_PRONUNCIATIONS_READY: return "PRONUNCIATIONS_READY";
    case speech::tts::TTS_EVENT_AUDIO_BUFFER_READY: return "AUDIO_BUFFER_READY";
    case speech::tts::TTS_EVENT_AUDIO_FINISHED: return "AUDIO_FINISHED";
    default: return "OTHER";
  }
}

// Both forms end up with an utterance and the paths of two voice files, and share all that
// follows. Returns the exit status.
int Run(const Options& options) {
  Utterance utt;
  std::string frame_config = options.frame_config;
  std::string corvane_params = options.corvane_params;
  // Declared before the resources and the pipeline, so it is destroyed after them: the scratch
  // files exist for as long as either may read them. They are removed on the early returns too.
  ScratchFiles scratch;
  if (!options.utterance.empty()) {
    std::string text;
    if (!file::ReadToolInput(options.utterance, &text, nullptr) ||
        !google::protobuf::TextFormat::ParseFromString(text, &utt)) {
      std::cerr << "vocode: cannot read the utterance " << options.utterance << "\n";
      return 1;
    }
  } else {
    speech::sonel::dsp::me::ApBands ap_bands(options.sample_rate);
    // At 24 kHz the aperiodicity is a sampled curve, so the band count is 0 and Init is not
    // called.
    const int bands = options.sample_rate == 24000 || !ap_bands.Init(false)
                          ? 0 : static_cast<int>(ap_bands.NumBands());
    const AcousticFrameConfig config = SyntheticConfig(options.sample_rate, bands);
    std::string config_text;
    google::protobuf::TextFormat::PrintToString(config, &config_text);
    // The order matters: Make has to come before the writes, and the chain stops at the first
    // failure. The writes also set the two paths, which are empty in this form. The empty params
    // file parses as a message with its default values.
    if (!SyntheticUtterance(options, config, bands, &utt) || !scratch.Make() ||
        !scratch.Write("frame_config.textproto", config_text, &frame_config) ||
        !scratch.Write("corvane_params.textproto", "", &corvane_params)) {
      std::cerr << "vocode: cannot make the synthetic voice\n";
      return 1;
    }
  }

  std::string definition = kDefinition;
  Replace("%FRAME_CONFIG%", frame_config, &definition);
  Replace("%CORVANE_PARAMS%", corvane_params, &definition);
  Replace("%PALETTE%",
          options.morphing_palette.empty()
              ? std::string()
              : "morphing_palette { path: \"" + options.morphing_palette + "\" }",
          &definition);
  mirel::PipelineDef def;
  // The paths were pasted in unescaped, so one holding a double quote or a backslash can make the
  // text unreadable.
  if (!google::protobuf::TextFormat::ParseFromString(definition, &def)) {
    std::cerr << "vocode: a path cannot stand in the pipeline definition\n";
    return 1;
  }
  mirel::ResourceManager* loaded = nullptr;
  Res res = mirel::PipelineBuilder::LoadResources(def, {""}, &loaded);
  // Takes ownership before the result is checked, so whatever was loaded is freed on failure too.
  // Declared before the pipeline, which is given a plain pointer to it, so it outlives the
  // pipeline.
  std::unique_ptr<mirel::ResourceManager> global(loaded);
  if (!res.ok()) {
    std::cerr << "vocode: cannot load the voice: " << res.message() << "\n";
    return 1;
  }
  mirel::Params request;
  auto* session = request.MutableExtension(speech::tts::SessionParams::id);
  session->set_buffered_mode(options.buffered);
  if (options.buffered) session->set_audio_buffer_size(options.audio_buffer_size);
  mirel::Pipeline pipeline;
  res = mirel::PipelineBuilder::BuildPipeline(&pipeline, def, request, global.get(),
                                             std::make_shared<mirel::Logger>());
  std::shared_ptr<mirel::InputStream> vocoder;
  // Each step runs only if the one before succeeded, so the single check below reports the first
  // failure.
  if (res.ok()) {
    res = pipeline.ConnectInput(
        std::make_shared<speech::tts::SingleMessageInputStream<Utterance>>(utt), "input");
  }
  if (res.ok()) res = pipeline.GetInputStream("vocoder", &vocoder);
  if (!res.ok()) {
    std::cerr << "vocode: cannot build the pipeline: " << res.message() << "\n";
    return 1;
  }

  std::vector<short> samples;
  int sample_rate = 0;
  // Pulls events from the vocoder until the stream ends, appending their audio to `samples`. An
  // error on the way returns before the output is touched.
  while (true) {
    std::shared_ptr<const mirel::Object> object;
    res = vocoder->Read(&object);
    // Tested ahead of the general check, so that the normal end is not reported as an error.
    if (res.code() == mirel::END_OF_STREAM) break;
    if (!res.ok()) {
      std::cerr << "vocode: " << res.message() << "\n";
      return 1;
    }
    // Gives null for an object of another type and for a null object.
    const auto* message = dynamic_cast<const mirel::MessageObject<TtsControllerEvent>*>(object.get());
    if (message == nullptr) {
      std::cerr << "vocode: the stage gave no event\n";
      return 1;
    }
    const TtsControllerEvent& event = message->message();
    const std::string& bytes = event.audio().samples();
    std::cout << EventName(event.event_type()) << ": " << bytes.size() / 2 << " samples\n";
    // Only events with audio set the rate, so a later one without audio does not reset it to 0.
    if (event.has_audio()) sample_rate = event.audio().sample_rate();
    const size_t first = samples.size();
    samples.resize(first + bytes.size() / 2);
    // Copied as bytes because a string's data need not be aligned for 16-bit values. An odd last
    // byte is dropped: 5 bytes give 2 samples and 4 are copied. The samples are taken in the
    // machine's own byte order.
    if (bytes.size() >= 2) std::memcpy(samples.data() + first, bytes.data(), bytes.size() / 2 * 2);
  }
  // Still 0 when no event carried audio with a sample rate, without which no WAV header can be
  // written.
  if (sample_rate <= 0) {
    std::cerr << "vocode: no audio\n";
    return 1;
  }
  if (!WriteWave(options.output, samples, sample_rate)) {
    std::cerr << "vocode: cannot write " << options.output << "\n";
    return 1;
  }
  std::cout << options.output << ": " << samples.size() << " samples at " << sample_rate
            << " Hz\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before parsing, so that asking for help is not refused as bad usage: it prints to
  // standard output and exits with 0.
  if (base::HelpRequested(argc, argv)) {
    std::cout << kUsage;
    return 0;
  }
  Options options;
  if (!ParseArguments(argc, argv, &options)) {
    std::cerr << kUsage;
    return 2;
  }
  return Run(options);
}
