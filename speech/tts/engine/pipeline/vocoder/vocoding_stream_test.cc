/*
 * Drives the vocoder stage through a real pipeline on small synthetic utterances and checks the
 * events and 16-bit audio that come out. SetUp puts the parameter files in a scratch directory,
 * Build loads the resources named by a text definition and connects an UtteranceSource to the
 * stage, and Next and ReadUtterance then pull the results. Build has to succeed before anything is
 * read, and ReadUtterance needs the buffer size that Build was given, because that size decides
 * which event sequence it expects. Most checks compare whole recordings sample for sample, so they
 * rely on equal input giving equal output.
 */
#include "speech/tts/engine/pipeline/vocoder/vocoding_stream.h"

#include <algorithm>
#include <android/host_log_sink.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/dsp/vocoding/vocoding.h"

namespace speech {
namespace tts {
namespace {

// Static coefficients per frame. The 120 amplitude dimensions of kFrameConfig are these 40 times
// its 3 windows; the frames built here carry the 40 alone.
constexpr int kMcep = 40;
// Likewise 15 aperiodicity dimensions over 3 windows leave 5 values per frame.
constexpr int kBands = 5;

// 16 kHz mel-cepstrum voice with 5 band aperiodicities, 3 windows each.
const char kFrameConfig[] = R"pb(
  sample_rate: 16000 frame_shift: 0.005 frequency_warping: 0.42
  dsp_type: PROC_TYPE_SWOP_APR_MGC_LF0_D_A
  amplitude_spec { dimensionality: 120 windows {} windows {} windows {} }
  aperiodicity_spec { dimensionality: 15 windows {} windows {} windows {} }
)pb";

// The names tie the parts together: the stream refers to "vocoding", which refers to
// "frame_config". File paths are relative to the scratch directory that Build passes in. Several
// tests edit this text by searching for literal pieces such as "corvane_params" or "corvane.txt",
// so rewording it here can break those searches.
const char kDefinition[] = R"pb(
  resource {
    name: "frame_config"
    classname: "AcousticFrameConfig"
    params { [speech.tts.DataSourceParams.id] { path: "frame_config.txt" } }
  }
  resource {
    name: "vocoding"
    classname: "Vocoding"
    params {
      [speech.tts.VocodingResourceParams.id] {
        acoustic_frame_config_ref: "frame_config"
        corvane_params { path: "corvane.txt" }
      }
    }
  }
  stream {
    name: "vocoder"
    classname: "VocodingStream"
    params { [speech.tts.ResourceReferenceParams.id] { vocoding_ref: "vocoding" } }
  }
)pb";

// Yields each utterance once, then END_OF_STREAM.
class UtteranceSource : public mirel::InputStream {
 public:
  explicit UtteranceSource(std::vector<Utterance> utterances) : utterances_(utterances) {}
  Res Read(std::shared_ptr<const mirel::Object>* out) override {
    // next_ stays at the end, so further reads keep returning END_OF_STREAM, and out is left as it
    // was.
    if (next_ >= utterances_.size()) return Res(mirel::END_OF_STREAM);
    // Hands out a new copy for each read, so nothing done to the object downstream can alter the
    // stored utterance.
    out->reset(new mirel::MessageObject<Utterance>(new Utterance(utterances_[next_++])));
    return Res(0);
  }

 private:
  std::vector<Utterance> utterances_;
  size_t next_ = 0;
};

// `frames` frames of one word (with its voice modification when given):
// unvoiced for the first and last 20, voiced at `f0` in between.
Utterance MakeUtterance(int frames, float f0 = 150, const VoiceMod* voice_mod = nullptr) {
  Utterance utt;
  LinguisticStructure* ling = utt.mutable_linguistic();
  Word* word = ling->add_words();
  // The links form the chain from frame to word: frame parent 0 is the target spec, whose parent 0
  // is the phoneme, then the syllable, then the word with own index 0.
  // WordFactorsChangePitchAndLength breaks this chain one link at a time.
  word->mutable_links()->set_own_index(0);
  if (voice_mod != nullptr) *word->mutable_voice_mod() = *voice_mod;
  ling->add_syllables()->mutable_links()->set_parent(0);
  ling->add_phonemes()->mutable_links()->set_parent(0);
  ParametricSynthesisData* data = utt.mutable_parametric_synthesis_data();
  data->mutable_input()->add_target_spec()->mutable_links()->set_parent(0);
  ParametricSynthesisOutput* output = data->add_output();
  for (int t = 0; t < frames; ++t) {
    auto* frame = output->add_frame();
    frame->mutable_links()->set_own_index(t);
    frame->mutable_links()->set_parent(0);
    auto* param = frame->mutable_vocoder_param();
    // With 60 frames, 20 to 39 are voiced. With 40 or fewer the range is empty and the utterance
    // is unvoiced throughout.
    param->set_voiced(t >= 20 && t < frames - 20);
    // Natural logarithm of the frequency in Hz, set on the unvoiced frames too; only the voiced
    // flag tells them apart.
    param->set_log_f0(std::log(f0));
    for (int k = 0; k < kMcep; ++k) {
      // A high c0 for an audible level, then quickly fading coefficients of alternating sign: k =
      // 1 gives -0.54 and k = 2 gives 0.162.
      param->add_amplitude(k == 0 ? 5.0f : 0.9f * std::pow(-0.6f, k) / k);
    }
    // Rises by band: -30, -24, -18, -12, -6.
    for (int b = 0; b < kBands; ++b) param->add_aperiodicity(-30.0f + 6 * b);
  }
  return utt;
}

std::vector<int16_t> Samples(const AudioBuffer& audio) {
  // The audio travels as a byte string with two bytes per sample, so 19200 bytes make 9600
  // samples.
  std::vector<int16_t> samples(audio.samples().size() / 2);
  // Copying avoids reading the bytes through a misaligned int16_t pointer. The check keeps memcpy
  // from being handed the possibly null data() of an empty vector.
  if (!samples.empty()) std::memcpy(samples.data(), audio.samples().data(), samples.size() * 2);
  return samples;
}

// Strongest autocorrelation period (in Hz) of the middle 2000 samples.
float MeasuredF0(const std::vector<int16_t>& s) {
  // The window is centred so that it falls in the voiced part: 200 frames give 16000 samples, and
  // 7000 to 8999 belong to frames 87 to 112. The signal must reach at least 1000 + 266 samples
  // past its middle, since s[i + lag] has no bounds check.
  const size_t mid = s.size() / 2, n = 2000;
  int best_lag = 0;
  double best = -1;
  // Lags 32 to 266 cover 500 Hz down to about 60 Hz. Lags are whole samples, so the result is
  // coarse: 150 Hz is a period of 106.7 samples and reads as 149.5 at lag 107 or 150.9 at lag 106,
  // hence the tolerances in the callers.
  for (int lag = 16000 / 500; lag <= 16000 / 60; ++lag) {
    double sum = 0;
    // Summed as double because 2000 products of 16-bit samples can overflow an int.
    for (size_t i = mid - n / 2; i < mid + n / 2; ++i) sum += double(s[i]) * s[i + lag];
    // The strict comparison keeps the shortest of equally good lags. For all-zero audio the first
    // sum of 0 beats -1, so the result is 500 Hz.
    if (sum > best) best = sum, best_lag = lag;
  }
  return 16000.0f / best_lag;
}

class VocodingStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // InitAndResourceErrors calls SetUp again between its cases to put both files back, so
    // everything a case may overwrite has to be written here.
    dir_.Write("frame_config.txt", kFrameConfig);
    dir_.Write("corvane.txt", "use_noise_modulation: false");
  }

  // Builds the pipeline (buffered with `buffer_size` when positive) over
  // the utterances; the stage's status.
  Res Build(const std::vector<Utterance>& utterances, int buffer_size = 0,
            const std::string& definition = kDefinition) {
    mirel::PipelineDef def;
    // EXPECT rather than ASSERT, here and in the other helpers that return a value: ASSERT leaves
    // the function with a plain return, which compiles only in void functions.
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(definition, &def));
    mirel::ResourceManager* global = nullptr;
    // The old pipeline goes first because it was built over the resources in global_.
    pipeline_.reset();
    global_.reset();
    Res res = mirel::PipelineBuilder::LoadResources(def, {dir_.path()}, &global);
    if (!res.ok()) return res;
    // Ownership is taken only once loading has succeeded; a failed load leaves global_ and
    // pipeline_ empty.
    global_.reset(global);
    mirel::Params request;
    SessionParams* session = request.MutableExtension(SessionParams::id);
    // ReadUtterance expects this id back in the first buffered event.
    session->set_session_id(7);
    // With size 0 both fields stay unset and the stage sends one event per utterance.
    if (buffer_size > 0) {
      session->set_buffered_mode(true);
      session->set_audio_buffer_size(buffer_size);
    }
    pipeline_ = std::make_unique<mirel::Pipeline>();
    res = mirel::PipelineBuilder::BuildPipeline(pipeline_.get(), def, request, global_.get(),
                                               std::make_shared<mirel::Logger>());
    if (!res.ok()) return res;
    EXPECT_TRUE(pipeline_->GetInputStream("vocoder", &stage_).ok());
    // Problems that the stage finds when it is connected come back from here, so callers see load,
    // build and connect errors through one status.
    return stage_->Connect(std::make_shared<UtteranceSource>(utterances));
  }

  // One event, or the read's failure.
  Res Next(TtsControllerEvent* event) {
    std::shared_ptr<const mirel::Object> out;
    Res res = stage_->Read(&out);
    // The caller's event keeps its former content on failure, so the status must be looked at
    // before the event.
    if (!res.ok()) return res;
    const auto* message = dynamic_cast<const mirel::MessageObject<TtsControllerEvent>*>(out.get());
    EXPECT_NE(message, nullptr);
    // Copied out because the object that was read is held by the local out and may go away on
    // return.
    if (message != nullptr) *event = message->message();
    return res;
  }

  // The audio of one utterance: the finished event's, or in buffered mode
  // the chunks' (checking the event order and the chunk size).
  std::vector<int16_t> ReadUtterance(int buffer_size = 0) {
    TtsControllerEvent event;
    EXPECT_TRUE(Next(&event).ok());
    // Without buffering a single event carries everything, so this one read completes the
    // utterance.
    if (buffer_size == 0) {
      // The whole utterance travels with its audio.
      EXPECT_EQ(event.event_type(), TTS_EVENT_AUDIO_FINISHED);
      EXPECT_EQ(event.output().audio().samples(), event.audio().samples());
      EXPECT_GT(event.output().parametric_synthesis_data().output(0).frame_size(), 0);
      EXPECT_EQ(event.audio().sample_rate(), 16000);
      return Samples(event.audio());
    }
    // Buffered order: one event without audio, then one or more non-empty chunks, then a finished
    // event without samples. The finished event must be consumed here, or the next call would
    // start in the middle of the sequence.
    EXPECT_EQ(event.event_type(), TTS_EVENT_PRONUNCIATIONS_READY);
    EXPECT_EQ(event.output().id(), 7u);
    EXPECT_FALSE(event.has_audio());
    std::vector<int16_t> all;
    while (true) {
      // Returning on the first failure matters: after END_OF_STREAM no finished event would come
      // and the loop would not end.
      if (!Next(&event).ok()) {
        ADD_FAILURE() << "read failed";
        return all;
      }
      const std::vector<int16_t> chunk = Samples(event.audio());
      if (event.event_type() == TTS_EVENT_AUDIO_FINISHED) {
        EXPECT_TRUE(chunk.empty());
        return all;
      }
      EXPECT_EQ(event.event_type(), TTS_EVENT_AUDIO_BUFFER_READY);
      EXPECT_GT(chunk.size(), 0u);
      // The limit counts samples, not bytes, and a chunk may be shorter, as the last one usually
      // is.
      EXPECT_LE(chunk.size(), static_cast<size_t>(buffer_size));
      all.insert(all.end(), chunk.begin(), chunk.end());
    }
  }

  file::ScratchDir dir_;
  // Declared before pipeline_ so that it is destroyed after it, since members are destroyed in
  // reverse order.
  std::unique_ptr<mirel::ResourceManager> global_;
  std::unique_ptr<mirel::Pipeline> pipeline_;
  std::shared_ptr<mirel::InputStream> stage_;
};

TEST_F(VocodingStreamTest, BufferedChunksNonBufferedEventAndRunAgree) {
  const Utterance utt = MakeUtterance(120);
  ASSERT_TRUE(Build({utt}).ok());
  const std::vector<int16_t> whole = ReadUtterance();
  // A frame is 0.005 s at 16 kHz, which is 80 samples, so 120 frames give 9600.
  EXPECT_EQ(whole.size(), 120u * 80);
  TtsControllerEvent event;
  EXPECT_EQ(Next(&event).code(), mirel::END_OF_STREAM);

  // Takes the very resource that Build loaded, so the direct run below differs from the stage only
  // in how it is driven.
  const VocodingData* data = nullptr;
  ASSERT_TRUE(global_->Get<VocodingData>("vocoding", &data).ok());
  Vocoding vocoding;
  ASSERT_TRUE(vocoding.Initialize(data));
  // Run writes the audio into its argument. It gets a copy because utt is fed to the pipeline
  // again below.
  Utterance run = utt;
  ASSERT_TRUE(vocoding.Run(&run));
  EXPECT_EQ(Samples(run.audio()), whole);

  // 1024 spans several frames without being a multiple of 80, giving 9 full chunks and a rest of
  // 384 samples. 37 is smaller than a frame, so a frame has to be carried over several reads: 259
  // full chunks and a rest of 17.
  for (int size : {1024, 37}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(Build({utt}, size).ok());
    EXPECT_EQ(ReadUtterance(size), whole);
    EXPECT_EQ(Next(&event).code(), mirel::END_OF_STREAM);
  }
}

TEST_F(VocodingStreamTest, EveryUtteranceIsWholeAndAlone) {
  // 200 frames at 16 kHz are one second; the second reading of the same
  // utterance starts from a fresh vocoder.
  const Utterance utt = MakeUtterance(200);
  // 0 is the mode with one event per utterance, 512 the buffered one.
  for (int size : {0, 512}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(Build({utt, utt}, size).ok());
    const std::vector<int16_t> first = ReadUtterance(size);
    EXPECT_EQ(first.size(), 16000u);
    // Any vocoder state carried over from the first utterance would show up as a difference here.
    EXPECT_EQ(ReadUtterance(size), first);
  }
}

// An utterance whose only word is the silence word (punctuation only) keeps
// its frames' length but says nothing, whole and buffered; one without a
// linguistic structure (frames given directly) is vocoded as it is.
TEST_F(VocodingStreamTest, AnUtteranceWithoutASpokenWordIsSilent) {
  Utterance wordless = MakeUtterance(120);
  // The word itself stays in place; its id alone marks it as silence.
  wordless.mutable_linguistic()->mutable_words(0)->set_id("sil");
  Utterance bare = MakeUtterance(120);
  bare.clear_linguistic();
  for (int size : {0, 256}) {
    SCOPED_TRACE(size);
    // The silent utterance comes first, so the check of the second one also shows that silence
    // does not stick to the stage.
    ASSERT_TRUE(Build({wordless, bare}, size).ok());
    const std::vector<int16_t> silent = ReadUtterance(size);
    EXPECT_EQ(silent.size(), 120u * 80);
    // The frames still hold c0 = 5 and voiced stretches, so zeros can only come from the handling
    // of the silence word.
    EXPECT_EQ(std::count(silent.begin(), silent.end(), 0), static_cast<long>(silent.size()));
    const std::vector<int16_t> spoken = ReadUtterance(size);
    EXPECT_EQ(spoken.size(), 120u * 80);
    // A peak above 1000, out of at most 32767, tells real sound from rounding residue.
    EXPECT_GT(*std::max_element(spoken.begin(), spoken.end()), 1000);
  }
}

TEST_F(VocodingStreamTest, WordFactorsChangePitchAndLength) {
  ASSERT_TRUE(Build({MakeUtterance(200)}).ok());
  const std::vector<int16_t> plain = ReadUtterance();
  VoiceMod mod;
  mod.set_f0_scale(1.5);
  mod.set_dur_scale(2);
  ASSERT_TRUE(Build({MakeUtterance(200, 150, &mod)}).ok());
  const std::vector<int16_t> scaled = ReadUtterance();
  EXPECT_NEAR(MeasuredF0(plain), 150, 5);
  EXPECT_NEAR(MeasuredF0(scaled), 225, 8);
  // The factors give 150 * 1.5 = 225 Hz and 16000 * 2 = 32000 samples, with one frame of 80
  // samples as tolerance for the length.
  EXPECT_NEAR(static_cast<double>(scaled.size()), 32000, 80);

  // A broken link on the way from the frames to the word: factors of 1.
  for (int broken = 0; broken < 4; ++broken) {
    SCOPED_TRACE(broken);
    Utterance utt = MakeUtterance(200, 150, &mod);
    LinguisticStructure* ling = utt.mutable_linguistic();
    // From the frame side to the word: an index past the single phoneme, a missing parent, a
    // negative parent, and a word without its own index.
    switch (broken) {
      case 0: utt.mutable_parametric_synthesis_data()->mutable_input()->mutable_target_spec(0)
                  ->mutable_links()->set_parent(3); break;
      case 1: ling->mutable_phonemes(0)->mutable_links()->clear_parent(); break;
      case 2: ling->mutable_syllables(0)->mutable_links()->set_parent(-1); break;
      case 3: ling->mutable_words(0)->mutable_links()->clear_own_index(); break;
    }
    ASSERT_TRUE(Build({utt}).ok());
    // Sample equality with the unmodified reading proves that pitch and length both fell back, not
    // just one of them.
    EXPECT_EQ(ReadUtterance(), plain);
  }

  android_host::ScopedLogCapture log;
  // 5 lies above the upper limit of 4 quoted in the log line. Build still succeeds, because the
  // factor is only examined once the utterance is read.
  mod.set_f0_scale(5);
  ASSERT_TRUE(Build({MakeUtterance(50, 150, &mod)}).ok());
  TtsControllerEvent event;
  EXPECT_EQ(Next(&event).code(), TTS_RUNTIME_ERROR);
  EXPECT_NE(log.Text().find("condition failed: value (5) <= 4.00f (4)"), std::string::npos)
      << log.Text();
}

TEST_F(VocodingStreamTest, BadFramesFailAndTheNextReadGoesOn) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float log_f0;
    float amplitude;
    bool fails;
  } cases[] = {
      {"NaN amplitude", std::log(150.0f), kNaN, true},
      {"infinite amplitude", std::log(150.0f), kInf, true},
      {"NaN log f0", kNaN, 1, true},
      {"infinite log f0", kInf, 1, true},
      {"-inf log f0 is unvoiced", -kInf, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Frame 30 of 60 lies in the voiced range 20 to 39, so its log f0 matters.
    Utterance utt = MakeUtterance(60);
    auto* param = utt.mutable_parametric_synthesis_data()->mutable_output(0)->mutable_frame(30)
                      ->mutable_vocoder_param();
    param->set_log_f0(c.log_f0);
    param->set_amplitude(3, c.amplitude);
    android_host::ScopedLogCapture log;
    // A good utterance follows the bad one to show that the stage is still usable after the
    // failure.
    ASSERT_TRUE(Build({utt, MakeUtterance(60)}).ok());
    TtsControllerEvent event;
    Res res = Next(&event);
    if (!c.fails) {
      EXPECT_TRUE(res.ok());
      // For log f0 of minus infinity the frequency is exp(-inf) = 0, a usable value, so a
      // successful read is all there is to check.
      continue;
    }
    EXPECT_EQ(res.code(), TTS_RUNTIME_ERROR);
    EXPECT_STREQ(res.message(), "Failed to synthesize waveform!");
    EXPECT_EQ(ReadUtterance().size(), 60u * 80);  // the next utterance

    // Buffered: the failing frame fails its read, the next read goes on.
    ASSERT_TRUE(Build({utt}, 4096).ok());
    // The opening event precedes any vocoding, so it arrives even though a frame will fail later.
    ASSERT_TRUE(Next(&event).ok());
    int failures = 0, samples = 0;
    while (true) {
      res = Next(&event);
      // Has to come before the look at the event, which on failure still holds the previous one.
      if (!res.ok()) {
        EXPECT_STREQ(res.message(), "Failed to fill buffer!");
        ++failures;
        continue;
      }
      if (event.event_type() == TTS_EVENT_AUDIO_FINISHED) break;
      samples += event.audio().samples().size() / 2;
    }
    // One failure and 59 * 80 = 4720 samples mean that the bad frame is dropped rather than
    // retried, while the samples of the other frames are all delivered.
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(samples, 59 * 80);
  }
}

TEST_F(VocodingStreamTest, SilentFramesGiveZeros) {
  Utterance utt = MakeUtterance(40);
  for (auto& frame : *utt.mutable_parametric_synthesis_data()->mutable_output(0)->mutable_frame()) {
    frame.mutable_vocoder_param()->set_voiced(false);
    // Lowering c0 from 5 to -100 pushes the level so far down that each sample rounds to 0.
    frame.mutable_vocoder_param()->set_amplitude(0, -100);  // c0: no energy
  }
  ASSERT_TRUE(Build({utt}).ok());
  const std::vector<int16_t> audio = ReadUtterance();
  ASSERT_EQ(audio.size(), 40u * 80);
  // ASSERT stops at the first wrong sample instead of reporting up to 3200 of them.
  for (int16_t s : audio) ASSERT_EQ(s, 0);
}

// A speaker whose transform raises f0 by `log_f0_shift` (natural log).
sonel::SpeechMorphingTransform Speaker(const std::string& id, double log_f0_shift) {
  sonel::SpeechMorphingTransform transform;
  transform.set_speaker_id(id);
  auto* warp = transform.mutable_frequency_warp_weight();
  // The shift is the distance between target and source mean: 0.3 multiplies f0 by exp(0.3), about
  // 1.35, and -0.2 by about 0.82. The source mean of 5.0 corresponds to about 148 Hz, close to the
  // 150 Hz of MakeUtterance.
  warp->mutable_prosody()->add_target_f0_mean(5.0 + log_f0_shift);
  warp->mutable_prosody()->add_target_f0_std(0.2);
  warp->mutable_prosody()->add_source_f0_mean(5.0);
  auto* global = warp->mutable_global();
  global->set_linear_factor(1.1);
  // Source and target points pair up by position, 0.5 with 0.6 and so on, so both lists need the
  // same length.
  for (double f : {0.5, 1.0, 2.0}) global->add_source_frequency(f);
  for (double f : {0.6, 1.1, 2.1}) global->add_target_frequency(f);
  // One weight for each of the 40 cepstral coefficients, falling off as 0.1, 0.01, 0.005.
  for (int k = 0; k < kMcep; ++k) global->add_frequency_weighting(k == 0 ? 0.1 : 0.01 / k);
  return transform;
}

TEST_F(VocodingStreamTest, DefaultTargetSpeakerOverridesThePalettes) {
  sonel::SpeechMorphingTransformPalette palette;
  *palette.add_speaker() = Speaker("low", -0.2);
  *palette.add_speaker() = Speaker("high", 0.3);
  std::string text;
  // Both files hold the same two speakers and differ only in the default reference, so a
  // difference in audio comes from the choice of speaker alone.
  const auto write = [&](const std::string& name, const std::string& default_speaker) {
    palette.set_default_speaker_reference(default_speaker);
    ASSERT_TRUE(google::protobuf::TextFormat::PrintToString(palette, &text));
    dir_.Write(name, text);
  };
  write("low.txt", "low");
  write("high.txt", "high");
  const auto audio = [&](const std::string& palette_params) {
    std::string definition = kDefinition;
    // 14 is the length of "corvane_params". The replacement ends with that word again, so the
    // effect is an insertion in front of it.
    definition.replace(definition.find("corvane_params"), 14, palette_params + " corvane_params");
    EXPECT_TRUE(Build({MakeUtterance(200)}, 0, definition).ok());
    return ReadUtterance();
  };
  const std::vector<int16_t> plain = audio("");
  const std::vector<int16_t> low = audio("morphing_palette { path: \"low.txt\" }");
  const std::vector<int16_t> high = audio("morphing_palette { path: \"high.txt\" }");
  const std::vector<int16_t> overridden = audio(
      "morphing_palette { path: \"low.txt\" } default_target_speaker_reference: \"high\"");
  EXPECT_NE(low, plain);
  EXPECT_NE(high, low);
  // The palette file says "low", the resource parameter says "high", and the parameter wins.
  EXPECT_EQ(overridden, high);
  // The expected ratio is about 1.35; 1.2 leaves room for the whole-sample lags of MeasuredF0.
  EXPECT_GT(MeasuredF0(high), MeasuredF0(plain) * 1.2);

  // A request's timbre target selects its speaker; other types are skipped,
  // a target without reference fails the frames.
  std::string definition = kDefinition;
  definition.replace(definition.find("corvane_params"), 14,
                     "morphing_palette { path: \"low.txt\" } corvane_params");
  Utterance utt = MakeUtterance(200);
  auto* targets = utt.mutable_sentence()->mutable_morphing();
  // The first target names "low" but has type NONE. The audio must match "high", which neither
  // this target nor the palette's default would give.
  targets->add_target()->set_type(SpeechMorphingTarget::NONE);
  targets->mutable_target(0)->set_reference("low");
  targets->add_target()->set_type(SpeechMorphingTarget::VOICE_TIMBRE_USING_ODFWW);
  targets->mutable_target(1)->set_reference("high");
  ASSERT_TRUE(Build({utt}, 0, definition).ok());
  EXPECT_EQ(ReadUtterance(), high);
  // The reference is removed from the NONE target, so the requirement holds even for a target
  // whose type is otherwise skipped.
  targets->mutable_target(0)->clear_reference();
  android_host::ScopedLogCapture log;
  ASSERT_TRUE(Build({utt}, 0, definition).ok());
  TtsControllerEvent event;
  EXPECT_EQ(Next(&event).code(), TTS_RUNTIME_ERROR);
  EXPECT_NE(log.Text().find("Error: !(target.has_reference())"), std::string::npos);
}

TEST_F(VocodingStreamTest, InitAndResourceErrors) {
  // A case either overwrites one file, through file and content, or replaces from with to in the
  // definition; a null file or from skips that step. A null message means that only the code is
  // compared. The frame configurations use one window each, so dimensionality 40 and 5 would fit,
  // and 4 is one band short.
  struct Case {
    const char* what;
    const char* file;
    const char* content;
    const char* from;
    const char* to;
    int code;
    const char* message;
  } cases[] = {
      {"no resource references", nullptr, nullptr,
       "params { [speech.tts.ResourceReferenceParams.id] { vocoding_ref: \"vocoding\" } }", "",
       TTS_RUNTIME_ERROR, "This stream expects resource reference params!"},
      {"reference of another type", nullptr, nullptr, "vocoding_ref: \"vocoding\"",
       "vocoding_ref: \"frame_config\"", mirel::RESOURCE_TYPE_MISMATCH, nullptr},
      {"missing parameter file", nullptr, nullptr, "corvane.txt", "missing.txt",
       TTS_INITIALIZATION_ERROR, "Failed to open corvane params data resource."},
      {"unreadable parameter file", "corvane.txt", "not a message {", nullptr, nullptr,
       TTS_INITIALIZATION_ERROR, "Failed to read corvane params data resource."},
      {"missing palette", nullptr, nullptr, "corvane_params", "morphing_palette { path: \"x\" } corvane_params",
       TTS_INITIALIZATION_ERROR, "Failed to open morphing params data resource."},
      {"no aperiodicity block", "frame_config.txt",
       "dsp_type: PROC_TYPE_SWOP_APR_MGC_LF0 amplitude_spec { dimensionality: 40 windows {} }",
       nullptr, nullptr, TTS_INITIALIZATION_ERROR, "Failed to initialize VocodingResource"},
      {"block without windows", "frame_config.txt",
       "dsp_type: PROC_TYPE_SWOP_APR_MGC_LF0 amplitude_spec { dimensionality: 40 } "
       "aperiodicity_spec { dimensionality: 5 windows {} }",
       nullptr, nullptr, TTS_INITIALIZATION_ERROR, "Failed to initialize VocodingResource"},
      {"unsupported dsp type", "frame_config.txt",
       "dsp_type: PROC_TYPE_MCEP amplitude_spec { dimensionality: 40 windows {} } "
       "aperiodicity_spec { dimensionality: 5 windows {} }",
       nullptr, nullptr, TTS_INITIALIZATION_ERROR, "Failed to initialize vocoding."},
      {"aperiodicity size not the band count", "frame_config.txt",
       "dsp_type: PROC_TYPE_SWOP_APR_MGC_LF0 amplitude_spec { dimensionality: 40 windows {} } "
       "aperiodicity_spec { dimensionality: 4 windows {} }",
       nullptr, nullptr, TTS_INITIALIZATION_ERROR, "Failed to initialize vocoding."},
      {"rate without band layout", "frame_config.txt",
       "sample_rate: 24000 dsp_type: PROC_TYPE_SWOP_APR_MGC_LF0 "
       "amplitude_spec { dimensionality: 40 windows {} } "
       "aperiodicity_spec { dimensionality: 5 windows {} }",
       nullptr, nullptr, TTS_INITIALIZATION_ERROR, "Failed to initialize vocoding."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the two parameter files, so that a file overwritten by one case does not fail the
    // next.
    SetUp();
    if (c.file != nullptr) dir_.Write(c.file, c.content);
    std::string definition = kDefinition;
    if (c.from != nullptr) {
      const size_t at = definition.find(c.from);
      // Without this check a pattern that no longer occurs in kDefinition would leave nothing to
      // replace.
      ASSERT_NE(at, std::string::npos);
      definition.replace(at, std::strlen(c.from), c.to);
    }
    android_host::ScopedLogCapture log;
    // No utterances are needed, since the errors must appear while loading, building or
    // connecting.
    Res res = Build({}, 0, definition);
    EXPECT_EQ(res.code(), c.code) << res.message();
    if (c.message != nullptr) {
      EXPECT_NE(std::string(res.message()).find(c.message), std::string::npos) << res.message();
    }
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
