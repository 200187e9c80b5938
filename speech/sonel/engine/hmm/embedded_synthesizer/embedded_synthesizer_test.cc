// The embedded (frame-by-frame) HMM synthesizer: buffered synthesis of the
// small test voice for the frame accounting, the splits, streaming and the
// error paths; the converted English voice against the full synthesizer.
// The listening files are left in <build>/test_audio/embedded_synthesizer/.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/wave_data.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/embedded_hmm_synthesis_state.h"
#include "speech/sonel/engine/hmm/dsp/ap_bands.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/vocoder_data.h"
#include "speech/sonel/engine/hmm/synthesizer/label_utterance.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/voice_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "strings/split.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using sonel::testing_util::ScopedSonelLog;
// Loads the same voice files as StandardHmmVoice, so one saved fixture or converted voice serves
// both synthesizers.
typedef embedded::SpecializedHmmVoice<StandardHmmVoiceTraits> EmbeddedVoice;

// With the variable unset the result is empty and paths built on it start at the root; the voice
// test then finds no voice there and skips.
std::string BinaryDir() {
  const char* dir = getenv("ENGINE_BINARY_DIR");
  return dir == nullptr ? std::string() : std::string(dir);
}

// A text that does not parse is recorded as a test failure, but the map is still returned, so
// callers need no null check.
std::unique_ptr<TreeMap> Config(const std::string& text) {
  auto map = std::make_unique<TreeMap>();
  EXPECT_TRUE(TreeMap::StringToTreeMap(text, map.get(), nullptr)) << text;
  return map;
}

// A state over `utterance` (kept by the caller).
std::unique_ptr<EmbeddedHmmSynthesisState> CreateState(HmmVoice* voice, TreeMap* config,
                                                       LinguisticUtterance* utterance) {
  // Null comes back both when creation fails and when the state is of another class. In the second
  // case nothing else owns the object, so it is deleted here.
  SynthesisState* state = voice->CreateSynthesisState(config, nullptr, utterance);
  auto* embedded = dynamic_cast<EmbeddedHmmSynthesisState*>(state);
  if (state != nullptr && embedded == nullptr) delete state;
  return std::unique_ptr<EmbeddedHmmSynthesisState>(embedded);
}

// Drains `state` in chunks of `chunk` samples, checking that no call writes
// past its buffer or returns more than it holds.
std::vector<int16_t> Drain(HmmVoice* voice, SynthesisState* state, unsigned chunk,
                           int* calls = nullptr) {
  std::vector<int16_t> samples;
  // Eight spare samples follow the chunk. The first of them holds a marker that is checked after
  // every call, so a write one past the chunk shows without leaving the vector's memory.
  std::vector<int16_t> buffer(chunk + 8, 12345);
  int n = 0;
  // The call limit ends the loop when a state keeps returning 0 without finishing or failing; the
  // check on finished() below then reports it.
  while (!state->finished() && !state->failed() && n < 1000000) {
    const int got = voice->GenerateBuffer(nullptr, buffer.data(), chunk, state);
    EXPECT_LE(got, static_cast<int>(chunk));
    EXPECT_EQ(buffer[chunk], 12345) << "wrote past the buffer";
    samples.insert(samples.end(), buffer.begin(), buffer.begin() + got);
    ++n;
  }
  EXPECT_TRUE(state->finished());
  // A finished state must stay finished: one more call returns 0 and leaves the caller's buffer as
  // it was.
  buffer[0] = 777;
  EXPECT_EQ(voice->GenerateBuffer(nullptr, buffer.data(), chunk, state), 0);
  EXPECT_EQ(buffer[0], 777);
  if (calls != nullptr) *calls = n;
  return samples;
}

// The test voice with mel-cepstra of order 12 (the filter needs more than
// the fixture's order 1), written out and loaded as an embedded voice.
class EmbeddedFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadFixture(false); }

  // The embedded voice of the fixture, with one mel-cepstral mean damaged
  // when `damaged`.
  void LoadFixture(bool damaged) {
    // The full voice serves only to build and save the models; the tests run on the embedded voice
    // loaded back from the file.
    StandardHmmVoice full;
    ASSERT_TRUE(testing_util::BuildFixtureVoice(dir_, &full));
    testing_util::WidenFixtureCepstra(&full);
    if (damaged) testing_util::DamageFixtureCepstrum(&full);
    // Runs after the damage as well, so the damaged voice has to pass the model check and its
    // fault shows only during synthesis.
    ASSERT_TRUE(full.CheckModels());
    const std::string path = dir_.Path("fixture.voice");
    {
      // The inner block destroys the output file before the voice is loaded from the same path.
      std::unique_ptr<tts::SimpleFileResource> out(
          tts::SimpleFileResource::Open(path, tts::FileResource::WRITE));
      ASSERT_NE(out, nullptr);
      ASSERT_TRUE(full.Save(out.get()));
      ASSERT_TRUE(out->flush());
    }
    ASSERT_TRUE(static_cast<HmmVoice&>(voice_).Load(path));
  }

  // Units alternating between the centre phones "a" (voiced) and "b"
  // (unvoiced in state 0).
  void MakeUtterance(int n) {
    // Even units are "a" and odd ones "b", so n = 4 gives a, b, a, b, and two units are enough to
    // have both voiced and unvoiced frames.
    std::vector<std::string> labels;
    for (int i = 0; i < n; ++i) labels.push_back(i % 2 == 0 ? "x-a+y" : "x-b+y");
    LabelsToUtterance(labels, &utterance_);
  }

  file::ScratchDir dir_;
  // States refer to the voice, configuration and utterance without owning them. As fixture members
  // these outlive the states that the test bodies create.
  EmbeddedVoice voice_;
  TreeMap config_;
  LinguisticUtterance utterance_;
};

TEST(FramePdfsTest, FramesReadTheirStatesList) {
  hmm::embedded::FramePdfs pdfs;
  const std::vector<OneDimPdf> a = {{1.0f, 2.0f}};
  const std::vector<OneDimPdf> b = {{3.0f, 4.0f}, {5.0f, 6.0f}};
  // Lists of 2, 0 and 3 frames give 5 in all: frames 0 and 1 read a, frames 2 to 4 read b, and the
  // state without frames must not shift those after it.
  pdfs.Append(a, 2);
  pdfs.Append(b, 0);  // a state of no frame
  pdfs.Append(b, 3);
  ASSERT_EQ(pdfs.size(), 5u);
  for (size_t t = 0; t < pdfs.size(); ++t) {
    const std::vector<OneDimPdf>& want = t < 2 ? a : b;
    ASSERT_EQ(pdfs[t].size(), want.size()) << t;
    for (size_t d = 0; d < want.size(); ++d) EXPECT_EQ(pdfs[t][d].mean, want[d].mean) << t;
  }
  // The cut falls inside b's run of three frames, and the one frame kept of it, frame 2, must
  // still read b's two entries.
  pdfs.resize(3);
  EXPECT_EQ(pdfs.size(), 3u);
  EXPECT_EQ(pdfs[2].size(), 2u);
  // Growing does not extend the last state's list: the added frame 3 has an empty one.
  pdfs.resize(4);
  EXPECT_TRUE(pdfs[3].empty());
  pdfs.assign(2, a);
  EXPECT_EQ(pdfs.size(), 2u);
  EXPECT_EQ(pdfs[1][0].variance, 2.0f);
  pdfs.clear();
  EXPECT_TRUE(pdfs.empty());
}

TEST_F(EmbeddedFixtureTest, WholeSynthesisIsRefused) {
  ScopedSonelLog log;
  SynthesisOutput output;
  output.utterance = new LinguisticUtterance;
  LabelsToUtterance({"x-a+y"}, output.utterance);
  // The whole-utterance entry point must return false as well as log, since this voice never holds
  // a complete trajectory to synthesize from.
  EXPECT_FALSE(voice_.Synthesize(&config_, false, &output));
  EXPECT_TRUE(log.Has("Only buffered synthesis is supported in this mode"));
}

// Frames 1 .. N - 2 of N are output, the same samples whatever the split,
// buffers under one frame period included.
TEST_F(EmbeddedFixtureTest, AnySplitGivesTheInnerFrames) {
  MakeUtterance(4);
  const unsigned period = voice_.frame_period();
  std::vector<int16_t> reference;
  // With a period of 80, a chunk of 1 or 7 spreads one frame over many calls, 83 takes a frame and
  // 3 samples of the next, and 239 stops one sample short of three frames. The leftovers must
  // carry over between calls.
  for (unsigned chunk : {4096u, 1u, 7u, period, period + 3, 3 * period - 1}) {
    SCOPED_TRACE(chunk);
    // Draining uses a state up, so every split starts from a new one over the same utterance.
    std::unique_ptr<EmbeddedHmmSynthesisState> state = CreateState(&voice_, &config_, &utterance_);
    ASSERT_NE(state, nullptr);
    const unsigned frames = state->context->num_frames();
    ASSERT_GT(frames, 10u);
    const std::vector<int16_t> samples = Drain(&voice_, state.get(), chunk);
    // The first and last frames give no sound of their own: 12 frames of 80 samples would give 10
    // * 80 = 800 samples.
    EXPECT_EQ(samples.size(), (frames - 2) * period);
    if (reference.empty()) {
      reference = samples;
      // The energy check keeps the comparison meaningful, because splits that were all silent
      // would also agree with each other.
      double energy = 0;
      for (int16_t s : samples) energy += static_cast<double>(s) * s;
      EXPECT_GT(energy, 0.0) << "silent";
    } else {
      EXPECT_TRUE(samples == reference);
    }
  }
}

// The first buffer comes after one frame's parameters, not the
// utterance's; the log-F0 stream advances on voiced frames only.
TEST_F(EmbeddedFixtureTest, StreamsBeforeTheUtteranceIsGenerated) {
  MakeUtterance(6);
  std::unique_ptr<EmbeddedHmmSynthesisState> state = CreateState(&voice_, &config_, &utterance_);
  ASSERT_NE(state, nullptr);
  const unsigned period = voice_.frame_period();
  std::vector<int16_t> buffer(period);
  EXPECT_EQ(voice_.GenerateBuffer(nullptr, buffer.data(), period, state.get()),
            static_cast<int>(period));
  EXPECT_EQ(state->status(), SYNTHESIS_RUNNING);
  // Frame 0 only primes the streams and frame 1 supplies this period, so frame 2 is next although
  // the utterance has many more.
  EXPECT_EQ(state->context->next_frame, 2u);
  // An upper bound, not an exact count, because an unvoiced frame among the first two does not
  // advance the log-F0 stream.
  EXPECT_LE(state->vocoder.f0_frames(), 2u);
  Drain(&voice_, state.get(), period);
  const hmm::embedded::Pdf2SpeechContext& c = *state->context;
  unsigned voiced = 0, unvoiced = 0;
  // Stops before the last frame, for which no F0 is generated.
  for (unsigned f = 0; f + 1 < c.num_frames(); ++f) (c.voiced.test(f) ? voiced : unvoiced)++;
  // Without an unvoiced frame, a stream that advanced on every frame would pass the next check
  // too.
  EXPECT_GT(unvoiced, 0u);
  EXPECT_EQ(state->vocoder.f0_frames(), voiced);
  // The list has an entry for every voiced frame, the last included. With 7 voiced frames before a
  // voiced last one, 7 F0 values are generated from 8 entries.
  EXPECT_EQ(c.lf0_pdfs.size(), voiced + (c.voiced.test(c.num_frames() - 1) ? 1 : 0));
}

// Two frames only prime: no samples, finished at the first call; fewer
// finish at once too.
TEST_F(EmbeddedFixtureTest, ShortStatesFinishAtTheFirstCall) {
  // The usual count of N - 2 output frames is 0 for two frames, and in unsigned arithmetic it
  // would wrap to a huge number for 0 and 1, so all three lengths are tried.
  for (unsigned frames : {0u, 1u, 2u}) {
    SCOPED_TRACE(frames);
    MakeUtterance(1);
    std::unique_ptr<EmbeddedHmmSynthesisState> state =
        CreateState(&voice_, &config_, &utterance_);
    ASSERT_NE(state, nullptr);
    hmm::embedded::Pdf2SpeechContext& c = *state->context;
    // num_frames() is the size of this list, so cutting it shortens the utterance for the driver
    // while the other lists keep their length.
    c.mcep_pdfs.resize(frames);
    std::vector<int16_t> buffer(4096);
    EXPECT_EQ(voice_.GenerateBuffer(nullptr, buffer.data(), 4096, state.get()), 0);
    EXPECT_TRUE(state->finished());
  }
}

TEST_F(EmbeddedFixtureTest, NoVocoderFinishesAtTheFirstCall) {
  MakeUtterance(2);
  std::unique_ptr<TreeMap> config = Config("hmms.no_vocoder true;");
  std::unique_ptr<EmbeddedHmmSynthesisState> state = CreateState(&voice_, config.get(), &utterance_);
  ASSERT_NE(state, nullptr);
  std::vector<int16_t> buffer(4096);
  // Returning 0 is not enough here: the state must also report finished, or a caller looping until
  // the end would never stop.
  EXPECT_EQ(voice_.GenerateBuffer(nullptr, buffer.data(), 4096, state.get()), 0);
  EXPECT_TRUE(state->finished());
}

TEST_F(EmbeddedFixtureTest, ExcitationsOtherThanThePulseFailHere) {
  MakeUtterance(2);
  struct Case {
    const char* type;
    const char* message;
  };
  // The test voice has no mixed excitation (the corvane types are tested
  // below).
  const Case kCases[] = {{"ap_server", "mixed excitation"},
                         {"ap_embedded", "mixed excitation"},
                         {"ap_embedded_pulses", "mixed excitation"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    // A new log for each type, so that a message from an earlier case cannot satisfy the checks of
    // this one.
    ScopedSonelLog log;
    std::unique_ptr<TreeMap> config = Config(std::string("hmms.excitation_type \"") + c.type + "\";");
    // The corvane line goes to the engine log, the others to the sonel log.
    ::testing::internal::CaptureStderr();
    // The refusal comes when the state is created, before any sample is asked for, and the caller
    // gets null.
    EXPECT_EQ(CreateState(&voice_, config.get(), &utterance_), nullptr);
    // Also ends the capture, which has to happen before the next round starts one: gtest allows a
    // single stderr capture at a time.
    const std::string engine_log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.Has(c.message) || engine_log.find(c.message) != std::string::npos)
        << log.Text() << engine_log;
    // Two messages are expected per case: the cause from the excitation and this general one from
    // the state's creation.
    EXPECT_TRUE(log.Has("Failed to setup models"));
  }
}

// A frame whose F0 cannot be generated fails that call and every later one.
TEST_F(EmbeddedFixtureTest, AFailedFrameEndsTheUtterance) {
  MakeUtterance(4);
  std::unique_ptr<EmbeddedHmmSynthesisState> state = CreateState(&voice_, &config_, &utterance_);
  ASSERT_NE(state, nullptr);
  hmm::embedded::Pdf2SpeechContext& c = *state->context;
  // Index 8 must exist before it is changed below. The list counts voiced frames, so this is the
  // ninth voiced frame, not frame 8 of the utterance.
  ASSERT_GT(c.lf0_pdfs.size(), 8u);
  // The entries before it stay intact, so the utterance starts normally and fails partway through
  // instead of at creation.
  c.lf0_pdfs[8].resize(1);  // the wrong dimension
  ScopedSonelLog log;
  const unsigned period = voice_.frame_period();
  std::vector<int16_t> buffer(period);
  int got = 0;
  for (int i = 0; i < 1000 && !state->failed() && !state->finished(); ++i) {
    got = voice_.GenerateBuffer(nullptr, buffer.data(), period, state.get());
  }
  EXPECT_TRUE(state->failed());
  // Holds the result of the last call in the loop, the one that failed: a failing call hands out
  // no samples.
  EXPECT_EQ(got, 0);
  EXPECT_TRUE(log.Has("Mismatching stream/PDF dimensions")) << log.Text();
  // The failure is lasting, so a later call gives nothing and does not resume at the next frame.
  EXPECT_EQ(voice_.GenerateBuffer(nullptr, buffer.data(), period, state.get()), 0);
}

// A damaged mel-cepstral mean drives the synthesis filter out of range: the
// utterance fails instead of speaking silence after it.
class DamagedEmbeddedFixtureTest : public EmbeddedFixtureTest {
 protected:
  // Replaces the base SetUp instead of extending it, so that the voice is loaded once, from the
  // damaged models.
  void SetUp() override { LoadFixture(true); }
};

TEST_F(DamagedEmbeddedFixtureTest, NonFiniteFilterOutputEndsTheUtterance) {
  MakeUtterance(4);
  std::unique_ptr<EmbeddedHmmSynthesisState> state = CreateState(&voice_, &config_, &utterance_);
  ASSERT_NE(state, nullptr);
  ScopedSonelLog log;
  std::vector<int16_t> buffer(voice_.frame_period());
  // The limit of 1000 calls of one frame each keeps a filter that never reports its failure from
  // hanging the test.
  for (int i = 0; i < 1000 && !state->failed() && !state->finished(); ++i) {
    voice_.GenerateBuffer(nullptr, buffer.data(), voice_.frame_period(), state.get());
  }
  EXPECT_TRUE(state->failed());
  EXPECT_TRUE(log.Has("the filter output is not finite")) << log.Text();
}

TEST_F(EmbeddedFixtureTest, CreateSynthesisStateRefusesMissingLabels) {
  ScopedSonelLog log;
  // Without an utterance there is nothing to build a state over; the result is null, not a crash.
  EXPECT_EQ(voice_.CreateSynthesisState(&config_, nullptr, nullptr), nullptr);
  LinguisticUtterance utterance;
  // One specification with nothing filled in: the utterance is not empty, but its unit has no
  // label to choose models by.
  utterance.specifications()->Append();
  EXPECT_EQ(CreateState(&voice_, &config_, &utterance), nullptr);
  EXPECT_TRUE(log.Has("Failed to setup models"));
}

// The mixed excitations, over a state of the test voice whose context is
// given band aperiodicities by hand (the test voice has none): one frame
// period per call, the first frame from the first F0 values.
class EmbeddedExcitationTest : public EmbeddedFixtureTest {
 protected:
  void SetUp() override {
    // The voice has to be loaded first, as the state, the sample rate and the number of bands
    // below all depend on it.
    EmbeddedFixtureTest::SetUp();
    MakeUtterance(2);
    state_ = CreateState(&voice_, &config_, &utterance_);
    ASSERT_NE(state_, nullptr);
    sonel::dsp::me::ApBands bands(static_cast<int>(voice_.sample_rate()));
    ASSERT_TRUE(bands.Init(false));
    const int statics = static_cast<int>(bands.NumBands());
    // Three windows, one per line: the value itself, half the difference of its neighbours, and
    // the second difference. Hence a pdf vector has 3 * statics entries, for example 15 for 5
    // bands.
    ASSERT_TRUE(window_.InitFromString("1 1\n3 -0.5 0 0.5\n3 1 -2 1"));
    hmm::embedded::Pdf2SpeechContext& c = *state_->context;
    // The stream keeps a pointer, so the window is a member of the fixture and not a local of
    // SetUp.
    c.me_stream.windows = &window_;
    ASSERT_TRUE(c.me_stream.Initialize(3 * statics, statics, 2, nullptr));
    std::vector<OneDimPdf> frame(3 * statics);
    // The static means fall by one per band (-10, -11, -12 and so on) and both difference parts
    // have mean 0, which describes aperiodicities that do not change over time.
    for (int d = 0; d < 3 * statics; ++d) frame[d] = {d < statics ? -10.0f - d : 0.0f, 1.0f};
    // One entry per cepstral frame, so the aperiodicity stream never runs out before the cepstral
    // one.
    c.me_pdfs.assign(c.num_frames(), frame);
  }

  // Summed in double. Silence gives 0, and a NaN sample makes the sum NaN, so the callers'
  // greater-than-zero check fails for both.
  static double Energy(const std::vector<float>& frame) {
    double sum = 0;
    for (float x : frame) sum += static_cast<double>(x) * x;
    return sum;
  }

  std::unique_ptr<EmbeddedHmmSynthesisState> state_;
  DynamicWindow window_;
};

TEST_F(EmbeddedExcitationTest, CosineNeedsItsLookAheadOfF0) {
  dsp::embedded::CosineEmbeddedMixedExcitation cosine;
  ASSERT_TRUE(cosine.Initialise(voice_));
  const unsigned period = voice_.frame_period();
  const unsigned look_ahead = dsp::embedded::CosineF0LookAhead(period);
  // For a period of 80 this is (80 + 33 + 79) / 80 + 2 = 2 + 2 = 4 in integer division, that is,
  // the quotient rounded up plus two frames.
  EXPECT_EQ(look_ahead, (period + 33 + period - 1) / period + 2);
  std::vector<float> frame(period);
  {
    ScopedSonelLog log;
    // One value short: the first call needs the F0 of the current frame as well as the look-ahead,
    // 5 values when the look-ahead is 4.
    EXPECT_FALSE(cosine.GenerateFirst(state_.get(), std::vector<float>(look_ahead, 150.0f),
                                      frame.data()));
    EXPECT_TRUE(log.Has("Invalid size of F0 excitation buffer")) << log.Text();
  }
  // The same object is used after the refusal, which must therefore leave it and the context's
  // streams ready for a proper first call.
  ASSERT_TRUE(cosine.GenerateFirst(state_.get(), std::vector<float>(look_ahead + 1, 150.0f),
                                   frame.data()));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(cosine.GenerateNext(state_.get(), 150.0f, frame.data())) << i;
  }
  // One first frame and five more; the refused call is not counted.
  EXPECT_EQ(cosine.frame_count(), 6u);
  EXPECT_GT(Energy(frame), 0.0);
}

TEST_F(EmbeddedExcitationTest, AperiodicKeepsTheUtterancesRows) {
  dsp::embedded::AperiodicMixedExcitation aperiodic;
  ASSERT_TRUE(aperiodic.Initialize(voice_));
  const unsigned period = voice_.frame_period();
  std::vector<float> frame(period);
  // A single F0 value is enough here, unlike for the cosine excitation, which looks ahead.
  ASSERT_TRUE(aperiodic.GenerateFirst(state_.get(), {150.0f}, frame.data(), false));
  double energy = 0;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(aperiodic.GenerateNext(state_.get(), 150.0f, frame.data(), false)) << i;
    // Adds up the five later frames; the first frame is left out of the sum.
    energy += Energy(frame);
  }
  EXPECT_EQ(aperiodic.frame_count(), 6u);
  EXPECT_GT(energy, 0.0);
}

// ---- The converted English voice ----

bool LoadConfig(const std::string& path, TreeMap* config) {
  std::unique_ptr<tts::SimpleFileResource> file(
      tts::SimpleFileResource::Open(path, tts::FileResource::READ));
  // The null test comes first, so a missing file gives false and is never passed to Load.
  return file != nullptr && config->Load(file.get());
}

// The labels of "hello world" that tools/words_to_labels writes, kept
// verbatim for slt.
std::vector<std::string> HelloWorldLabels() {
  std::vector<std::string> labels;
  std::string text;
  const std::string path =
      std::string(ENGINE_SOURCE_DIR) + "/speech/sonel/engine/hmm/embedded_synthesizer/testdata/"
                                       "hello_world.lab";
  // An unreadable file gives an empty list, which the caller asserts against, so the test stops
  // there instead of synthesizing nothing.
  if (!file::ReadFileToString(path, &text)) return labels;
  SplitStringUsing(text, "\n", &labels);  // the non-empty lines
  return labels;
}

TEST(EmbeddedEnglishVoiceTest, SpeaksAsLongAsTheFullVoiceBuffered) {
  const std::string base = BinaryDir() + "/data/en-US/hmm/slt";
  // Only a missing voice file skips the test. Once it exists, a missing configuration or label
  // file is a failure.
  if (!file::Exists(base + ".voice")) GTEST_SKIP() << "the slt voice is not built";
  EmbeddedVoice embedded_voice;
  StandardHmmVoice full_voice;
  ASSERT_TRUE(static_cast<HmmVoice&>(embedded_voice).Load(base + ".voice"));
  ASSERT_TRUE(static_cast<HmmVoice&>(full_voice).Load(base + ".voice"));
  TreeMap embedded_config, full_config;
  // Both voices read the same models; what differs is the synthesizer and its configuration.
  ASSERT_TRUE(LoadConfig(base + "_embedded.config", &embedded_config));
  ASSERT_TRUE(LoadConfig(base + ".config", &full_config));
  const std::vector<std::string> labels = HelloWorldLabels();
  ASSERT_FALSE(labels.empty());

  LinguisticUtterance utterance;
  LabelsToUtterance(labels, &utterance);
  std::unique_ptr<EmbeddedHmmSynthesisState> state =
      CreateState(&embedded_voice, &embedded_config, &utterance);
  ASSERT_NE(state, nullptr);
  const std::vector<int16_t> embedded = Drain(&embedded_voice, state.get(), 1024);

  // The same labels in a second utterance, so that neither synthesis can see what the other did to
  // its own.
  LinguisticUtterance full_utterance;
  LabelsToUtterance(labels, &full_utterance);
  std::unique_ptr<SynthesisState> full_state(
      full_voice.CreateSynthesisState(&full_config, nullptr, &full_utterance));
  ASSERT_NE(full_state, nullptr);
  const std::vector<int16_t> full = Drain(&full_voice, full_state.get(), 1024);
  // Lengths are compared, not samples: the two synthesizers generate their parameters differently
  // but must account for the same frames.
  EXPECT_EQ(embedded.size(), full.size());

  double sum = 0;
  int clipped = 0;
  for (int16_t s : embedded) {
    sum += static_cast<double>(s) * s;
    // Adds 1 for a sample at either end of the 16-bit range; the lower test takes in both -32767
    // and -32768.
    clipped += s >= 32767 || s <= -32767;
  }
  // Root mean square of the samples. The divisor is at least 1, so an empty result gives 0 and
  // fails the loudness check instead of dividing by zero.
  const double rms = std::sqrt(sum / std::max<size_t>(embedded.size(), 1));
  EXPECT_GT(rms, 300.0) << "silent";
  // Less than one sample in a hundred may be clipped: 32000 samples allow at most 319.
  EXPECT_LT(clipped, static_cast<int>(embedded.size() / 100));
  RecordProperty("rms", static_cast<int>(rms));

  WaveData data;
  data.set_sample_rate(static_cast<int>(embedded_voice.sample_rate()));
  data.samples() = embedded;
  Wave wave;
  wave.copy_data(data);
  const std::string dir = BinaryDir() + "/test_audio";
  // mkdir makes one level at a time, hence two calls. Their results are not checked because the
  // directories may exist already; a real failure shows when the file is opened.
  mkdir(dir.c_str(), 0755);
  mkdir((dir + "/embedded_synthesizer").c_str(), 0755);
  std::unique_ptr<tts::SimpleFileResource> out(tts::SimpleFileResource::Open(
      dir + "/embedded_synthesizer/slt_hello_world.wav", tts::FileResource::WRITE));
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(wave.Save(out.get()));
  ASSERT_TRUE(out->flush());
}

// ---- The harmonic vocoder (excitation types 5 to 7) ----

// The frame driver accepts the corvane types and speaks through the
// harmonic vocoder, given band aperiodicities; without an aperiodicity
// stream the first pull fails the utterance cleanly.
TEST_F(EmbeddedFixtureTest, CorvaneTypesSpeakBuffered) {
  MakeUtterance(4);
  for (const char* type : {"corvane_mcep", "corvane_mcep_band_ap"}) {
    SCOPED_TRACE(type);
    // Only this type is given an aperiodicity stream below; the other shows what happens without
    // one.
    const bool band_ap = std::string(type) == "corvane_mcep_band_ap";
    std::unique_ptr<TreeMap> config =
        Config(std::string("hmms.excitation_type \"") + type + "\";");
    std::unique_ptr<EmbeddedHmmSynthesisState> state =
        CreateState(&voice_, config.get(), &utterance_);
    ASSERT_NE(state, nullptr);
    DynamicWindow window;
    hmm::embedded::Pdf2SpeechContext& c = *state->context;
    if (band_ap) {
      sonel::dsp::me::ApBands bands(static_cast<int>(voice_.sample_rate()));
      ASSERT_TRUE(bands.Init(false));
      const int statics = static_cast<int>(bands.NumBands());
      ASSERT_TRUE(window.InitFromString("1 1\n3 -0.5 0 0.5\n3 1 -2 1"));
      // Set before the stream is initialised. The stream keeps the pointer, so the window has to
      // last for all the buffered calls of this round.
      c.me_stream.windows = &window;
      ASSERT_TRUE(c.me_stream.Initialize(3 * statics, statics, 2, nullptr));
      std::vector<OneDimPdf> frame(3 * statics);
      for (int d = 0; d < 3 * statics; ++d) frame[d] = {d < statics ? -10.0f - d : 0.0f, 1.0f};
      c.me_pdfs.assign(c.num_frames(), frame);
    }
    std::vector<int16_t> samples;
    // 100 is not a multiple of the 80-sample frame, so frames are split across calls here too.
    std::vector<int16_t> buffer(100);
    for (int n = 0; n < 10000 && !state->finished() && !state->failed(); ++n) {
      const int got = voice_.GenerateBuffer(nullptr, buffer.data(), 100, state.get());
      // A negative count would turn the copied range around, so it is taken as no samples.
      samples.insert(samples.end(), buffer.begin(), buffer.begin() + std::max(got, 0));
    }
    // Creating the state succeeded for this type as well; the missing stream is noticed only once
    // frames are generated, and it must end in a failure, not a normal finish.
    if (!band_ap) {
      EXPECT_TRUE(state->failed());
      continue;
    }
    EXPECT_TRUE(state->finished());
    const size_t frames = c.num_frames();
    // Frames skipped while the vocoder fills its latency are not made up for later, so the total
    // may fall below N - 2 frames but not to half. For 12 frames that means 401 to 800 samples.
    EXPECT_GT(samples.size(), (frames - 2) * 80 / 2);
    EXPECT_LE(samples.size(), (frames - 2) * 80);
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }));
  }
}

class CorvaneTest : public EmbeddedExcitationTest {
 protected:
  // A copy of the state's parameters with only the type changed; the state itself keeps the
  // configuration it was created with.
  SynthParams Params(ExcitationType type) const {
    SynthParams params = state_->params;
    params.excitation_type = type;
    return params;
  }
  // Driven directly by the tests, apart from the vocoder that the state holds for buffered
  // synthesis.
  dsp::embedded::CorvaneSynthesizer corvane_;
};

TEST_F(CorvaneTest, OnlyTheCorvaneTypesAreRecognized) {
  ScopedSonelLog log;
  EXPECT_FALSE(corvane_.Initialize(voice_, Params(kExcitationPulse), kExcitationPulse));
  EXPECT_TRUE(log.Has("Unrecognized corvane synthesizer")) << log.Text();
  for (ExcitationType type :
       {kExcitationCorvaneMcep, kExcitationCorvaneMcepBandAp, kExcitationCorvaneMlspBandAp}) {
    // One object is initialised again and again, first after a refusal and then after each
    // success, so Initialize must not depend on a fresh object.
    EXPECT_TRUE(corvane_.Initialize(voice_, Params(type), type)) << type;
  }
}

TEST_F(CorvaneTest, AnEmptyF0ListFailsBeforeTheStreamsMove) {
  ASSERT_TRUE(corvane_.Initialize(voice_, Params(kExcitationCorvaneMcepBandAp),
                                  kExcitationCorvaneMcepBandAp));
  hmm::embedded::Pdf2SpeechContext& c = *state_->context;
  // Copies, not references, so that the comparison after the call would show any change to the
  // streams' outputs.
  const std::vector<float> mcep = c.mcep_stream.output;
  const std::vector<float> me = c.me_stream.output;
  std::vector<float> out(voice_.frame_period());
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(corvane_.GenerateFirst(state_.get(), {}, out.data()));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error: !(!initial_f0s.empty())"),
            std::string::npos);
  EXPECT_EQ(c.mcep_stream.output, mcep);
  EXPECT_EQ(c.me_stream.output, me);
  // A refused first call does not count as a frame.
  EXPECT_EQ(corvane_.frame_count(), 0);
}

// 16 kHz, 80-sample frames: the vocoder's latency gives "no samples yet"
// (status 4) first; later calls write one whole frame of 80 samples (one
// pull per push: a call whose pitch period is not complete yet waits).
TEST_F(CorvaneTest, FirstCallsWaitThenEachCallWritesAFrame) {
  // The literals 80 and 12345 below rely on these values; a changed fixture stops here instead of
  // failing in a confusing way later.
  ASSERT_EQ(voice_.sample_rate(), 16000u);
  ASSERT_EQ(voice_.frame_period(), 80u);
  ASSERT_TRUE(corvane_.Initialize(voice_, Params(kExcitationCorvaneMcepBandAp),
                                  kExcitationCorvaneMcepBandAp));
  std::vector<float> out(80, 12345.0f);
  ASSERT_TRUE(corvane_.GenerateFirst(state_.get(), {150.0f}, out.data()));
  EXPECT_EQ(static_cast<int>(state_->status()), dsp::embedded::kCorvaneNoSamplesStatus);
  int waiting = 1;
  int written = 0;
  double energy = 0;
  for (int i = 0; i < 20; ++i) {
    // Refilled before each call, so the marker shows what this call wrote and not what an earlier
    // one left.
    std::fill(out.begin(), out.end(), 12345.0f);
    ASSERT_TRUE(corvane_.GenerateNext(state_.get(), 150.0f, out.data())) << i;
    if (static_cast<int>(state_->status()) == dsp::embedded::kCorvaneNoSamplesStatus) {
      // A waiting call succeeds but must not touch the output, not even to write silence.
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 12345.0f; }));
      ++waiting;
      continue;
    }
    EXPECT_EQ(state_->status(), SYNTHESIS_RUNNING);
    // No marker left means that the whole frame of 80 was written, not just its start.
    EXPECT_TRUE(std::none_of(out.begin(), out.end(), [](float x) { return x == 12345.0f; }));
    for (float x : out) energy += static_cast<double>(x) * x;
    ++written;
  }
  EXPECT_GE(waiting, 1);
  // At least 13 of the 20 later calls must write, which leaves room for at most 7 that wait.
  EXPECT_GT(written, 12);
  EXPECT_GT(energy, 0.0);
  // Frames are counted when pushed, whether or not samples came out: 1 + 20 = 21.
  EXPECT_EQ(corvane_.frame_count(), 21);
}

TEST_F(CorvaneTest, TheFastestRatesScaleTheVocoderDuration) {
  // From -6 down the factor is 0.5 - (-6 - d) * 0.1: -6.5 gives 0.5 - 0.05 = 0.45 and -7 gives
  // 0.4. Above -6 it stays 1, so it jumps from 1 to 0.5 at the limit, which itself belongs to the
  // scaled side.
  struct Case {
    float dur_factor;
    float expected;
  } cases[] = {{-6.5f, 0.45f}, {-6.0f, 0.5f}, {-7.0f, 0.4f}, {-5.0f, 1.0f}, {0.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dur_factor);
    SynthParams params = Params(kExcitationCorvaneMcepBandAp);
    params.dur_factor = c.dur_factor;
    // A new synthesizer per case, so a factor set by one case cannot carry over to those that
    // expect 1.
    dsp::embedded::CorvaneSynthesizer corvane;
    ASSERT_TRUE(corvane.Initialize(voice_, params, kExcitationCorvaneMcepBandAp));
    EXPECT_NEAR(corvane.duration_scaling_factor(), c.expected, 1e-6);
  }
}

TEST_F(CorvaneTest, AMelLspFrameOfGainZeroGetsTheSmallestGain) {
  ASSERT_TRUE(corvane_.Initialize(voice_, Params(kExcitationCorvaneMlspBandAp),
                                  kExcitationCorvaneMlspBandAp));
  const SynthParams params = Params(kExcitationCorvaneMlspBandAp);
  // The first value is the gain and the remaining four are the LSPs, so the order of the filter is
  // the size less one.
  std::vector<float> frame = {0.0f, 0.9f, 0.3f, 0.6f, 2.0f};  // out of order
  ASSERT_TRUE(corvane_.ProcessSpectralParameters(params, 150.0f, &frame));
  EXPECT_EQ(frame[0], 1e-15f);
  // Skips the gain, which takes no part in the ordering.
  EXPECT_TRUE(std::is_sorted(frame.begin() + 1, frame.end()));
  // A gain without any LSP is order 1 - 1 = 0, which is refused with a message instead of being
  // passed through.
  std::vector<float> gain_only = {0.0f};
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(corvane_.ProcessSpectralParameters(params, 150.0f, &gain_only));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error: !(lsp_order > 0)"),
            std::string::npos);
  // The mel-cepstral types leave the vector alone.
  dsp::embedded::CorvaneSynthesizer mcep;
  ASSERT_TRUE(mcep.Initialize(voice_, Params(kExcitationCorvaneMcep), kExcitationCorvaneMcep));
  std::vector<float> cepstrum = {0.0f, 0.9f, 0.3f};
  // The parameters still name the mel-LSP type. The type given to Initialize decides, so the
  // vector must come back unchanged, its zero first value included.
  ASSERT_TRUE(mcep.ProcessSpectralParameters(params, 150.0f, &cepstrum));
  EXPECT_EQ(cepstrum, (std::vector<float>{0.0f, 0.9f, 0.3f}));
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
