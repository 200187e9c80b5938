// The duration and speech-parameter predictors of both network runtimes,
// over chains written in both packages from one set of weights.
#include <android/host_log_sink.h>
#include <atomic>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/cancel_flag.h"
#include "speech/lstm/lstm_test_util.h"
#include "speech/tts/engine/neural_network/lstm_predict_durations.h"
#include "speech/tts/engine/neural_network/lstm_predict_speech_params.h"
#include "speech/tts/engine/neural_network/parametric_synthesis_utils.h"
#include "speech/tts/engine/neural_network/testing/lstm_chain_model.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using ::testing::HasSubstr;
using testing::LstmChainModel;
using testing::RandomLstmChain;

// The chains in these tests take as many inputs as each specification has features, because a run
// checks the two counts against each other. One feature short fails with "index (4) ==
// frame->rows() (5)".
constexpr int kFeatures = 5;  // float features per specification
constexpr int kCode = 3;      // frame-position code length
// An acoustic input column is laid out as the 5 features at rows 0 to 4, the 3 code values at rows
// 5 to 7 and the duration at row 8, so 9 in all. The last test relies on this order when it wires
// inputs to outputs.
constexpr int kAcousticInputs = kFeatures + kCode + 1;

// The model of a chain in both runtimes: the parsed `lstm` file and a
// completed layer-graph store.
struct Models {
  // Both members come from the same chain, so a difference between the runtimes' results cannot
  // stem from different weights.
  explicit Models(const LstmChainModel& chain)
      : cpu(testing::ToLstmModel(chain)),
        graph(lstm_portable::BuildModelFromSerialized(testing::ToPortableModel(chain))) {
    EXPECT_NE(graph, nullptr);
    // The network made here is dropped at once. The call is made for what it does to the store,
    // which the predictors then read through a const pointer.
    EXPECT_NE(
        lstm_portable::NeuralNetwork::CreateChecked(graph->architecture_spec(), graph.get(), true),
        nullptr);
  }
  // Predictors are given the address of this member and the raw pointer of the next, so a test
  // must keep its Models alive for as long as it uses a predictor built on them.
  lstm::SerializedModel cpu;
  std::unique_ptr<lstm_portable::Model> graph;
};

// 16 kHz, 5 ms; amplitude 3, aperiodicity 2, log F0 1, voicing 1 (7
// outputs), each block with `windows` windows (dimensionality times it).
AcousticFrameConfig FrameConfig(int windows = 1) {
  AcousticFrameConfig config;
  auto set = [&](SpeechParamSpec* spec, int size) {
    // With 3 windows the dimensionalities become 9, 6, 3 and 3, yet the expected output count is 9
    // + 6 + 3 + 1 = 19: voicing takes one output however many windows it has.
    spec->set_dimensionality(size * windows);
    for (int w = 0; w < windows; ++w) spec->add_windows();
  };
  set(config.mutable_amplitude_spec(), 3);
  set(config.mutable_aperiodicity_spec(), 2);
  set(config.mutable_log_f0_spec(), 1);
  set(config.mutable_voicing_spec(), 1);
  return config;
}

// One word per specification (one syllable of one phoneme each), with
// kFeatures float features that differ from one specification to the next.
Utterance MakeUtterance(int specs) {
  // The links run upwards by index: specification s names phoneme s, which names syllable s, which
  // names word s. The predictors follow this chain to reach a word's pause and voice modification,
  // so a test can address specification s through word s.
  Utterance utt;
  LinguisticStructure* ling = utt.mutable_linguistic();
  SpecificationHelper helper(&utt, Specification::PARAMETRIC_SYNTHESIS);
  for (int s = 0; s < specs; ++s) {
    ling->add_words()->mutable_links()->set_own_index(s);
    Syllable* syllable = ling->add_syllables();
    syllable->mutable_links()->set_own_index(s);
    syllable->mutable_links()->set_parent(s);
    Phoneme* phoneme = ling->add_phonemes();
    phoneme->mutable_links()->set_own_index(s);
    phoneme->mutable_links()->set_parent(s);
    Specification* spec = helper.AppendWithoutLinks();
    // The helper appends the specification without links, so its parent phoneme has to be set by
    // hand. Leaving it out would make the duration run fail on a broken link.
    spec->mutable_links()->set_parent(s);
    for (int f = 0; f < kFeatures; ++f) {
      // Specification 0 gets 0.1, -0.1, -0.3, -0.5, -0.7 and each later one is 0.3 higher
      // throughout. The values grow with the index, so a long utterance needs other features to
      // keep the cells from saturating.
      spec->mutable_feature_data()->add_float_features(0.3f * s - 0.2f * f + 0.1f);
    }
  }
  return utt;
}

// Flattens the durations in specification order. A specification with several durations
// contributes them side by side, so the size of the result equals the number of specifications
// just when each holds one.
std::vector<float> Durations(const Utterance& utt) {
  std::vector<float> out;
  const SpecificationHelper helper(utt, Specification::PARAMETRIC_SYNTHESIS);
  for (int s = 0; s < helper.Size(); ++s) {
    for (float d : helper.Get(s).durations()) out.push_back(d);
  }
  return out;
}

TEST(LstmPredictorsTest, StatisticsAndOutputCountChecks) {
  struct Case {
    const char* name;
    int outputs;
    float output_std_dev;     // of output 0
    // Removing one deviation leaves 5 means against 4 deviations, which must be refused before any
    // input is normalised with a missing value.
    bool drop_input_std_dev;  // one input deviation fewer than means
    const char* message;
  } cases[] = {
      {"two outputs", 2, 0.5f, false, "condition failed: output_size_ (2) == 1 (1)."},
      {"zero deviation", 1, 0.0f, false, "condition failed: output_std_devs_(i) (0) > 0.0 (0)."},
      {"negative deviation", 1, -1.0f, false, "output_std_devs_(i) (-1) > 0.0 (0)."},
      {"NaN deviation", 1, NAN, false, "output_std_devs_(i) (nan) > 0.0 (0)."},
      {"short input deviations", 1, 0.5f, true,
       "condition failed: input_means_.size() (5) == input_std_devs_.size() (4)."},
      {"fits", 1, 0.5f, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The output mean of 0.1 s lies between one frame and 60 s, so the "fits" case is not refused
    // by the bound that Init sets on the average duration.
    LstmChainModel chain = RandomLstmChain(kFeatures, 2, c.outputs, 0.3f, 1, 0.1f);
    // NaN compares false with everything, so a check written as "deviation > 0" rejects it
    // together with zero and negative values, while one written as "deviation <= 0" would let it
    // through.
    chain.output_std_devs[0] = c.output_std_dev;
    if (c.drop_input_std_dev) chain.input_std_devs.pop_back();
    Models models(chain);
    const AcousticFrameConfig config = FrameConfig();
    // One capture covers both runtimes, so the text match below is met once either of them logs
    // the message. That each one refuses the model is held by the two comparisons of the Init
    // results.
    ScopedLogCapture log;
    const bool cpu = PortableLstmPredictDurations(&models.cpu, config, false, 3).Init();
    const bool graph = LstmPredictDurations(models.graph.get(), config, false, 3).Init();
    EXPECT_EQ(cpu, c.message == nullptr);
    EXPECT_EQ(graph, c.message == nullptr);
    if (c.message != nullptr) {
      EXPECT_THAT(log.Text(), HasSubstr(c.message)) << log.Text();
    }
  }
}

TEST(LstmPredictorsTest, NetworkMustMatchTheStatistics) {
  // Statistics for 5 inputs over a network of 4, and for 1 output over 2.
  LstmChainModel narrow = RandomLstmChain(4, 2, 1, 0.3f, 1);
  // Means and deviations grow together, so their sizes still agree (5 and 5) and Init gets as far
  // as comparing them with the network's 4 inputs.
  narrow.input_means.push_back(0);
  narrow.input_std_devs.push_back(1);
  LstmChainModel wide = RandomLstmChain(kFeatures, 2, 2, 0.3f, 1);
  // Cutting the statistics to one output gets past the check that a duration model has a single
  // output. The network's own 2 outputs are then what fails.
  wide.output_means.pop_back();
  wide.output_std_devs.pop_back();
  for (const LstmChainModel* chain : {&narrow, &wide}) {
    Models models(*chain);
    ScopedLogCapture log;
    EXPECT_FALSE(PortableLstmPredictDurations(&models.cpu, FrameConfig(), false, 0).Init());
    EXPECT_FALSE(LstmPredictDurations(models.graph.get(), FrameConfig(), false, 0).Init());
    // The two chains fail on different conditions, inputs for one and outputs for the other, so
    // the match stops at the prefix that both messages share.
    EXPECT_THAT(log.Text(), HasSubstr("condition failed: network_"));
  }
}

// The duration network's outputs from a naive LSTM written from the
// definition, over the normalised features.
std::vector<double> ReferenceDurations(LstmChainModel chain, const Utterance& utt) {
  portable_lstm::testing::LstmWeights w;
  w.input = chain.Find("h_in")->cast<double>();
  w.recurrent = chain.Find("h_w_mh")->cast<double>();
  w.bias = chain.Find("h_bias")->cast<double>();
  w.ic = chain.Find("h_w_lc")->cast<double>();
  w.fc = chain.Find("h_w_fc")->cast<double>();
  w.oc = chain.Find("h_w_oc")->cast<double>();
  const Eigen::MatrixXd out = chain.Find("out_h")->cast<double>();
  const Eigen::MatrixXd out_bias = chain.Find("out_bias")->cast<double>();
  // Cell state and output start at zero and are carried from one specification to the next, which
  // makes the whole utterance one sequence. Resetting them inside the loop would give the right
  // value for the first specification alone.
  Eigen::VectorXd c = Eigen::VectorXd::Zero(chain.cells), y = Eigen::VectorXd::Zero(chain.cells);
  std::vector<double> result;
  const SpecificationHelper helper(utt, Specification::PARAMETRIC_SYNTHESIS);
  for (int s = 0; s < helper.Size(); ++s) {
    Eigen::VectorXd x(chain.inputs);
    for (int i = 0; i < chain.inputs; ++i) {
      // Inputs are normalised as (feature - mean) / deviation, the form in which the network
      // expects them.
      x(i) = (helper.Get(s).feature_data().float_features(i) - chain.input_means[i]) /
             chain.input_std_devs[i];
    }
    portable_lstm::testing::ReferenceLstmStep(w, x, &c, &y);
    // The output is scaled back to seconds as mean + deviation * (weights * y + bias). With zero
    // weights and bias this leaves the mean, which is why other tests set a prediction through the
    // mean alone.
    result.push_back(chain.output_means[0] +
                     chain.output_std_devs[0] * ((out * y)(0) + out_bias(0, 0)));
  }
  return result;
}

TEST(LstmPredictorsTest, DurationsOfBothRuntimesAgreeWithTheDefinition) {
  // Output mean 0.1 s keeps the predictions above the floor.
  const LstmChainModel chain = RandomLstmChain(kFeatures, 4, 1, 0.5f, 7, 0.1f);
  Models models(chain);
  const AcousticFrameConfig config = FrameConfig();
  const PortableLstmPredictDurations cpu(&models.cpu, config, false, 3);
  const LstmPredictDurations graph(models.graph.get(), config, false, 3);
  ASSERT_TRUE(cpu.Init());
  ASSERT_TRUE(graph.Init());

  // Three specifications, one new duration each, from one pass.
  const Utterance input = MakeUtterance(3);
  const std::vector<double> expected = ReferenceDurations(chain, input);
  // Run writes into the utterance it is given, so each way of predicting gets its own copy: a for
  // the CPU chain, b for the layer graph, c for single steps.
  Utterance a = input, b = input, c = input;
  ASSERT_TRUE(cpu.Run(&a));
  ASSERT_TRUE(graph.Run(&b));
  const std::vector<float> da = Durations(a), db = Durations(b);
  ASSERT_EQ(da.size(), 3u);
  ASSERT_EQ(db.size(), 3u);
  for (int s = 0; s < 3; ++s) {
    EXPECT_NEAR(da[s], expected[s], 1e-5) << s;
    EXPECT_NEAR(db[s], expected[s], 1e-5) << s;
  }
  // Without a visible spread, predictors that ignored their features could still agree with the
  // reference.
  EXPECT_GT(std::abs(expected[0] - expected[2]), 1e-3) << "the features matter";
  // Run adds the frames of the durations.
  ASSERT_EQ(a.parametric_synthesis_data().output_size(), 1);
  int frames = 0;
  // Each duration is rounded to frames by itself, not the sum. Two durations of 0.012 s make 2 + 2
  // = 4 frames, whereas their sum of 0.024 s would round to 5.
  for (float d : da) frames += static_cast<int>(std::lround(d / 0.005f));
  EXPECT_EQ(a.parametric_synthesis_data().output(0).frame_size(), frames);

  // One step at a time on one CPU network continues the sequence.
  std::unique_ptr<PortableLstmPredictDurations::Network> network = cpu.NewNetwork();
  ASSERT_NE(network, nullptr);
  SpecificationHelper helper(&c, Specification::PARAMETRIC_SYNTHESIS);
  for (int s = 0; s < 3; ++s) {
    // Passing the same network each time is what carries the state forward. A new one per step
    // would start from zero state and match the reference at step 0 only.
    ASSERT_TRUE(cpu.RunOneStep(network.get(), &c, helper.GetMutable(s)));
    EXPECT_NEAR(helper.Get(s).durations(0), expected[s], 1e-5) << s;
  }
  EXPECT_EQ(c.parametric_synthesis_data().output_size(), 0) << "no frames from one steps";
  // The layer graph runs whole sequences only.
  std::unique_ptr<LstmPredictDurations::Network> graph_network = graph.NewNetwork();
  // Creating the network succeeds for the layer graph too. The refusal comes from the step itself,
  // as a false result with a log line and not as a crash.
  ASSERT_NE(graph_network, nullptr);
  ScopedLogCapture log;
  EXPECT_FALSE(graph.RunOneStep(graph_network.get(), &c, helper.GetMutable(0)));
  EXPECT_THAT(log.Text(), HasSubstr("Error: !(Base::kSteps)"));
}

TEST(LstmPredictorsTest, DurationAdjustments) {
  struct Case {
    const char* name;
    float mean;       // the network's prediction (zero weights)
    // A negative value in this table means the field is left unset in the utterance, which differs
    // from setting it to a negative number.
    float pause;      // word 1's pause_length, < 0 for none
    float dur_scale;  // word 1's dur_scale, < 0 for none
    bool apply_voicemod;
    // A pause length replaces the prediction and the scale is applied after it: 0.05 s with a
    // pause of 0.3 s and a scale of 2 gives 0.6 s. The scale counts only when apply_voicemod is
    // on.
    float expected;   // the stored duration of specification 1
    const char* log;  // expected in the log, or null for none
  } cases[] = {
      {"kept", 0.05f, -1, -1, false, 0.05f, nullptr},
      {"at the frame shift, silently", 0.005f, -1, -1, false, 0.005f, nullptr},
      {"floored", 0.002f, -1, -1, false, 0.005f, "Overwriting duration from 0.002 to 0.005."},
      {"negative floored", -0.1f, -1, -1, false, 0.005f, "Overwriting duration from -0.1"},
      {"scaled", 0.05f, -1, 2, true, 0.1f, nullptr},
      {"scale off", 0.05f, -1, 2, false, 0.05f, nullptr},
      {"pause", 0.05f, 0.3f, -1, false, 0.3f, nullptr},
      {"pause scaled", 0.05f, 0.3f, 2, true, 0.6f, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With zero weights the features have no effect, so the network predicts the mean for all
    // three specifications and the expected values can be worked out by hand.
    Models models(RandomLstmChain(kFeatures, 2, 1, 0.0f, 1, c.mean));
    Utterance utt = MakeUtterance(3);
    // Word 1 is reached from specification 1 through its phoneme and syllable, so the edit shows
    // up in the middle one of the three durations.
    Word* word = utt.mutable_linguistic()->mutable_words(1);
    if (c.pause >= 0) word->set_pause_length(c.pause);
    if (c.dur_scale >= 0) word->mutable_voice_mod()->set_dur_scale(c.dur_scale);
    for (bool graph : {false, true}) {
      Utterance copy = utt;
      ScopedLogCapture log;
      // Run is called without Init here, because Init refuses a model whose average lies below one
      // frame, and the floored cases need just such a mean.
      const bool ok =
          graph ? LstmPredictDurations(models.graph.get(), FrameConfig(), c.apply_voicemod, 3)
                      .Run(&copy)
                : PortableLstmPredictDurations(&models.cpu, FrameConfig(), c.apply_voicemod, 3)
                      .Run(&copy);
      ASSERT_TRUE(ok);
      const std::vector<float> d = Durations(copy);
      ASSERT_EQ(d.size(), 3u);
      EXPECT_NEAR(d[1], c.expected, 1e-6) << graph;
      if (c.log != nullptr) {
        EXPECT_THAT(log.Text(), HasSubstr(c.log));
      } else {
        // A prediction equal to the frame shift of 0.005 s is kept without a message. The
        // overwrite and its log line are for values below it.
        EXPECT_THAT(log.Text(), Not(HasSubstr("Overwriting")));
      }
    }
  }
}

TEST(LstmPredictorsTest, DurationFailuresChangeNothing) {
  Models models(RandomLstmChain(kFeatures, 2, 1, 0.0f, 1, 0.05f));
  const PortableLstmPredictDurations cpu(&models.cpu, FrameConfig(), false, 3);
  const LstmPredictDurations graph(models.graph.get(), FrameConfig(), false, 3);
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers and the table needs
    // no std::function.
    void (*edit)(Utterance*);
    const char* message;
  } cases[] = {
      {"no specifications", [](Utterance* u) { u->clear_parametric_synthesis_data(); },
       "condition failed: specification_size (0) != 0 (0)."},
      {"specification to nowhere",
       [](Utterance* u) {
         // There are three phonemes, so index 9 leads nowhere. The bad link sits in the last
         // specification, after two good ones, so durations stored along the way would show up in
         // the unchanged check.
         SpecificationHelper(u, Specification::PARAMETRIC_SYNTHESIS)
             .GetMutable(2)
             ->mutable_links()
             ->set_parent(9);
       },
       "Broken link from a specification to its phoneme"},
      {"phoneme without parent",
       [](Utterance* u) {
         u->mutable_linguistic()->mutable_phonemes(1)->mutable_links()->clear_parent();
       },
       "Broken link from a phoneme to its syllable: parent unset"},
      {"syllable to nowhere",
       [](Utterance* u) {
         u->mutable_linguistic()->mutable_syllables(0)->mutable_links()->set_parent(-1);
       },
       "Broken link from a syllable to its word"},
      {"word without index",
       [](Utterance* u) {
         // Words are found by their own index, so one without it makes the utterance unusable even
         // though the links below it are intact.
         u->mutable_linguistic()->mutable_words(0)->mutable_links()->clear_own_index();
       },
       "Word 0 has no valid own index"},
      {"too few features",
       [](Utterance* u) {
         // Specification 1 keeps 4 of its 5 features. The first specification is complete, so a
         // run that stored its duration before reading the second would leave a trace.
         SpecificationHelper(u, Specification::PARAMETRIC_SYNTHESIS)
             .GetMutable(1)
             ->mutable_feature_data()
             ->mutable_float_features()
             ->RemoveLast();
       },
       "condition failed: index (4) == frame->rows() (5)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utterance utt = MakeUtterance(3);
    c.edit(&utt);
    // The two predictors have unrelated types, so the loop carries their addresses as void
    // pointers and uses them just to choose which one runs.
    for (const auto* predictor :
         {static_cast<const void*>(&cpu), static_cast<const void*>(&graph)}) {
      Utterance copy = utt;
      ScopedLogCapture log;
      const bool ok = predictor == &cpu ? cpu.Run(&copy) : graph.Run(&copy);
      EXPECT_FALSE(ok);
      EXPECT_THAT(log.Text(), HasSubstr(c.message));
      // Comparing the serialised bytes covers the entire utterance: durations, frames and links,
      // not just the fields a run is expected to write.
      EXPECT_EQ(copy.SerializeAsString(), utt.SerializeAsString()) << "unchanged";
    }
  }
  // An existing duration stays in front of the new one.
  Utterance utt = MakeUtterance(2);
  SpecificationHelper(&utt, Specification::PARAMETRIC_SYNTHESIS).GetMutable(0)->add_durations(0.2f);
  ASSERT_TRUE(cpu.Run(&utt));
  // Specification 0 holds 0.2 and then the new 0.05, specification 1 its 0.05. Run appends, so
  // running it twice on one utterance leaves two predictions per specification, and both count
  // towards its frames.
  EXPECT_THAT(Durations(utt), ::testing::ElementsAre(0.2f, 0.05f, 0.05f));
}

// Durations a damaged model predicts (a changed output bias) are bounded:
// a model whose average specification lasts less than one frame or longer
// than one segment may is refused at Init, and a prediction beyond the
// bound fails the utterance (it took gigabytes, or ran without end).
TEST(LstmPredictorsTest, DurationsBeyondTheBoundsAreRefused) {
  const struct {
    const char* name;
    // The mean is also the average that Init judges. 0.08 s passes, while 1e4 s is far above 60 s,
    // and NaN fails because it lies inside no range.
    float mean;        // the prediction of the zero-weight network
    bool init;         // Init passes
    const char* message;
  } kCases[] = {
      {"an average phone", 0.08f, true, nullptr},
      {"below one frame", -1e30f, false, "outside one frame (0.005 s) to 60 s"},
      {"hours per phone", 1e4f, false, "outside one frame (0.005 s) to 60 s"},
      {"not a number", NAN, false, "outside one frame"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Models models(RandomLstmChain(kFeatures, 2, 1, 0.0f, 1, c.mean));
    const PortableLstmPredictDurations cpu(&models.cpu, FrameConfig(), false, 3);
    const LstmPredictDurations graph(models.graph.get(), FrameConfig(), false, 3);
    ScopedLogCapture log;
    EXPECT_EQ(cpu.Init(), c.init);
    EXPECT_EQ(graph.Init(), c.init);
    if (c.message != nullptr) EXPECT_THAT(log.Text(), HasSubstr(c.message));
  }
  // A run without Init, as a model that only some inputs drive that far.
  Models models(RandomLstmChain(kFeatures, 2, 1, 0.0f, 1, 1e4f));
  const Utterance utt = MakeUtterance(3);
  for (bool graph : {false, true}) {
    Utterance copy = utt;
    ScopedLogCapture log;
    // Run applies the upper bound to each prediction on its own, so it holds even for a caller
    // that skipped Init or a model whose average looked reasonable.
    EXPECT_FALSE(graph ? LstmPredictDurations(models.graph.get(), FrameConfig(), false, 3).Run(&copy)
                       : PortableLstmPredictDurations(&models.cpu, FrameConfig(), false, 3)
                             .Run(&copy));
    EXPECT_THAT(log.Text(), HasSubstr("lies beyond the bound of 60 s for one segment"));
    EXPECT_EQ(copy.SerializeAsString(), utt.SerializeAsString()) << graph;
  }
  // Frames are bounded per request: 62 segments of 59 s make more than an
  // hour.
  Utterance hour = MakeUtterance(62);
  SpecificationHelper helper(&hour, Specification::PARAMETRIC_SYNTHESIS);
  // 62 * 59 = 3658 s passes the 3600 s bound, while 61 segments would stay just under it at 3599
  // s. Each segment is below 60 s, so it is the total that is refused.
  for (int s = 0; s < helper.Size(); ++s) helper.GetMutable(s)->add_durations(59.0f);
  ScopedLogCapture log;
  EXPECT_FALSE(ParametricSynthesisUtils(0.005f).AddFrame(&hour));
  EXPECT_THAT(log.Text(), HasSubstr("s of frames exceed the bound of 3600 s for one request"));
}

// Acoustic outputs far outside the model's own statistics (a changed
// output bias: full-scale noise or silence) are refused at Init (the trial
// frame of mean inputs, 8 deviations) and fail a run before any frame is
// written (16 deviations).
TEST(LstmPredictorsTest, AcousticOutputsOutOfRangeAreRefused) {
  const AcousticFrameConfig config = FrameConfig();
  // No cells and zero weights give 0.02 s for each specification, which is 4 frames of 5 ms. The
  // frames are then the same in every case and just the acoustic model varies.
  Models dur(RandomLstmChain(kFeatures, 0, 1, 0.0f, 1, 0.02f));
  const PortableLstmPredictDurations durations(&dur.cpu, config, false, kCode);
  const struct {
    // With zero weights the output is mean + deviation * bias, so the bias is itself the distance
    // in deviations. -7 is inside both limits, 10 passes the run's 16 but not the trial's 8, and
    // 100 fails both.
    float bias;  // of output 0, in deviations (zero weights)
    bool init, run;
  } kCases[] = {{0.5f, true, true},     {-7.0f, true, true},   {10.0f, false, true},
                {100.0f, false, false}, {1e4f, false, false},  {-1e4f, false, false},
                {NAN, false, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bias);
    LstmChainModel chain = RandomLstmChain(kAcousticInputs, 2, 7, 0.0f, 1);
    (*chain.Find("out_bias"))(0, 0) = c.bias;
    Models models(chain);
    const PortableLstmPredictSpeechParams cpu(&models.cpu, config, false, kCode);
    const LstmPredictSpeechParams graph(models.graph.get(), config, false, kCode);
    ScopedLogCapture log;
    EXPECT_EQ(cpu.Init(), c.init);
    EXPECT_EQ(graph.Init(), c.init);
    if (!c.init) EXPECT_THAT(log.Text(), HasSubstr("fails its trial frame of mean inputs"));
    Utterance utt = MakeUtterance(2);
    ASSERT_TRUE(durations.Run(&utt));
    Utterance copy = utt;
    // The run goes ahead even where Init refused the model, to show that the wider limit is
    // checked by Run itself.
    EXPECT_EQ(graph.Run(&copy), c.run);
    if (!c.run) {
      // Zero weights give every frame the same outputs, so the first frame is already the one
      // reported.
      EXPECT_THAT(log.Text(), HasSubstr("The acoustic model's output 0 of frame 0 is"));
      EXPECT_EQ(copy.SerializeAsString(), utt.SerializeAsString());
    }
  }
}

TEST(LstmPredictorsTest, StoreVocoderParamSplitsTheColumn) {
  for (int windows : {1, 3}) {
    SCOPED_TRACE(windows);
    const AcousticFrameConfig config = FrameConfig(windows);
    const int outputs = ExpectedOutputSize(config);
    // Amplitude, aperiodicity and log F0 grow with the windows (3 + 2 + 1 = 6 each), voicing adds
    // one: 7 outputs for one window, 19 for three.
    ASSERT_EQ(outputs, 6 * windows + 1);
    Models models(RandomLstmChain(kAcousticInputs, 2, outputs, 0.3f, 1));
    const PortableLstmPredictSpeechParams predictor(&models.cpu, config, false, kCode);
    ASSERT_TRUE(predictor.Init());
    // The threshold belongs to the voiced side: exactly 0 is voiced, and the smallest step below
    // it is not.
    for (float voicing : {0.0f, -0.0001f, 2.0f}) {
      Eigen::VectorXf column(outputs);
      // Each row holds 10 plus its own index, so a value that ends up in the wrong field tells
      // which row it was read from.
      for (int r = 0; r < outputs; ++r) column(r) = 10.0f + r;
      column(outputs - 1) = voicing;
      ParametricSynthesisOutput_AcousticFrame_VocoderParam param;
      param.add_amplitude(99);  // replaced, not appended to
      ASSERT_TRUE(predictor.StoreVocoderParam(column, &param));
      const int a = 3 * windows, p = 2 * windows, f = windows;
      ASSERT_EQ(param.amplitude_size(), a);
      ASSERT_EQ(param.aperiodicity_size(), p);
      for (int i = 0; i < a; ++i) EXPECT_EQ(param.amplitude(i), 10.0f + i);
      for (int i = 0; i < p; ++i) EXPECT_EQ(param.aperiodicity(i), 10.0f + a + i);
      // With 3 windows the log F0 block is rows 15 to 17 and the stored value is 27, from row 17.
      // With one window the block is row 5 alone and the value is 15.
      EXPECT_EQ(param.log_f0(), 10.0f + a + p + f - 1) << "the block's last value";
      EXPECT_EQ(param.voiced(), voicing >= 0.0f) << voicing;
    }
    ParametricSynthesisOutput_AcousticFrame_VocoderParam param;
    ScopedLogCapture log;
    // A column one row short is refused as a whole, since its last row would otherwise be taken
    // for voicing.
    EXPECT_FALSE(predictor.StoreVocoderParam(Eigen::VectorXf::Zero(outputs - 1), &param));
  }
}

TEST(LstmPredictorsTest, WithoutAmplitudeTheAperiodicitiesComeFirst) {
  AcousticFrameConfig config = FrameConfig();
  config.clear_amplitude_spec();
  // 2 aperiodicities, 1 log F0 and 1 voicing value remain. The offsets of the blocks follow from
  // the sizes before them, so a missing block moves the later ones up.
  ASSERT_EQ(ExpectedOutputSize(config), 4);
  Models models(RandomLstmChain(kAcousticInputs, 2, 4, 0.3f, 1));
  const PortableLstmPredictSpeechParams predictor(&models.cpu, config, false, kCode);
  ASSERT_TRUE(predictor.Init());
  ParametricSynthesisOutput_AcousticFrame_VocoderParam param;
  ASSERT_TRUE(predictor.StoreVocoderParam(Eigen::Vector4f(1, 2, 3, -1), &param));
  EXPECT_EQ(param.amplitude_size(), 0);
  EXPECT_THAT(param.aperiodicity(), ::testing::ElementsAre(1.0f, 2.0f));
  EXPECT_EQ(param.log_f0(), 3.0f);
  EXPECT_FALSE(param.voiced());
}

TEST(LstmPredictorsTest, OutputCountMustFitTheFrameConfiguration) {
  Models models(RandomLstmChain(kAcousticInputs, 2, 6, 0.3f, 1));
  ScopedLogCapture log;
  // Six outputs cannot be split into 3 + 2 + 1 + 1. Init has to find this out, as the blocks would
  // otherwise be read at wrong rows or past the end of the column.
  EXPECT_FALSE(PortableLstmPredictSpeechParams(&models.cpu, FrameConfig(), false, kCode).Init());
  EXPECT_FALSE(LstmPredictSpeechParams(models.graph.get(), FrameConfig(), false, kCode).Init());
  EXPECT_THAT(log.Text(),
              HasSubstr("Inconsistent output size: output_means=6 frame_config=7 (amplitude=3, "
                        "ap=2, f0=1, voicing=1)"));
}

// Durations then speech parameters, by one runtime.
template <typename Durations, typename SpeechParams>
Utterance Predict(const Durations& durations, const SpeechParams& speech, Utterance utt) {
  // The order matters: the duration run also adds the empty frames that the speech run fills, and
  // without an output the speech run fails. EXPECT is used because ASSERT needs a function that
  // returns void.
  EXPECT_TRUE(durations.Run(&utt));
  EXPECT_TRUE(speech.Run(&utt));
  return utt;
}

TEST(LstmPredictorsTest, BothRuntimesGiveTheSameFrames) {
  const AcousticFrameConfig config = FrameConfig();
  LstmChainModel dur_chain = RandomLstmChain(kFeatures, 3, 1, 0.5f, 3, 0.04f);
  // Durations now spread by 0.02 s about a mean of 0.04 s (8 frames), so specifications can differ
  // in length and the frame position is tested on uneven blocks.
  dur_chain.output_std_devs[0] = 0.02f;
  Models dur(dur_chain);
  Models speech(RandomLstmChain(kAcousticInputs, 6, 7, 0.5f, 4));
  const PortableLstmPredictDurations cpu_dur(&dur.cpu, config, false, kCode);
  const PortableLstmPredictSpeechParams cpu_speech(&speech.cpu, config, false, kCode);
  const LstmPredictDurations graph_dur(dur.graph.get(), config, false, kCode);
  const LstmPredictSpeechParams graph_speech(speech.graph.get(), config, false, kCode);
  ASSERT_TRUE(cpu_dur.Init() && cpu_speech.Init() && graph_dur.Init() && graph_speech.Init());

  const Utterance a = Predict(cpu_dur, cpu_speech, MakeUtterance(4));
  const Utterance b = Predict(graph_dur, graph_speech, MakeUtterance(4));
  const auto& fa = a.parametric_synthesis_data().output(0).frame();
  const auto& fb = b.parametric_synthesis_data().output(0).frame();
  // Both lists are indexed by the same t below, so a difference in length has to stop the test
  // here.
  ASSERT_EQ(fa.size(), fb.size());
  ASSERT_GT(fa.size(), 8);
  int voiced = 0;
  for (int t = 0; t < fa.size(); ++t) {
    const auto& pa = fa[t].vocoder_param();
    const auto& pb = fb[t].vocoder_param();
    ASSERT_EQ(pa.amplitude_size(), 3);
    ASSERT_EQ(pb.amplitude_size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pa.amplitude(i), pb.amplitude(i), 1e-5) << t;
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(pa.aperiodicity(i), pb.aperiodicity(i), 1e-5) << t;
    EXPECT_NEAR(pa.log_f0(), pb.log_f0(), 1e-5) << t;
    EXPECT_EQ(pa.voiced(), pb.voiced()) << t;
    voiced += pa.voiced();
  }

  // Streaming on the CPU chain: one step per frame on one network gives
  // the frames of the whole-utterance run.
  std::unique_ptr<PortableLstmPredictSpeechParams::Network> network = cpu_speech.NewNetwork();
  const SpecificationHelper helper(a, Specification::PARAMETRIC_SYNTHESIS);
  int t = 0;
  for (int s = 0; s < helper.Size(); ++s) {
    // The same rounding as when the frames were made. A different one would shift every later
    // frame against the whole run.
    const int n = static_cast<int>(std::lround(helper.Get(s).durations(0) / 0.005f));
    for (int j = 0; j < n; ++j, ++t) {
      ParametricSynthesisOutput_AcousticFrame frame;
      // The step takes j, the frame's position within its specification, which starts again at 0
      // for each one, while t counts through the utterance to find the frame to compare with.
      ASSERT_TRUE(cpu_speech.RunOneStep(helper.Get(s), j, network.get(), &frame));
      EXPECT_NEAR(frame.vocoder_param().amplitude(0), fa[t].vocoder_param().amplitude(0), 1e-5);
      EXPECT_NEAR(frame.vocoder_param().log_f0(), fa[t].vocoder_param().log_f0(), 1e-5);
    }
  }
  EXPECT_EQ(t, fa.size());

  // A specification without durations fails a step softly.
  {
    Specification bare = helper.Get(0);
    bare.clear_durations();
    ParametricSynthesisOutput_AcousticFrame frame;
    ScopedLogCapture log;
    EXPECT_FALSE(cpu_speech.RunOneStep(bare, 0, network.get(), &frame));
    EXPECT_THAT(log.Text(), HasSubstr("condition failed: spec.durations_size() (0) > 0 (0)."));
  }

  // A second run replaces the parameters.
  Utterance again = a;
  ASSERT_TRUE(cpu_speech.Run(&again));
  // Equal bytes also show that no state is left over from the first run: every Run starts its
  // sequence anew.
  EXPECT_EQ(again.SerializeAsString(), a.SerializeAsString());
}

// The layer graph in chunks of one sequence: frames predicted chunk by
// chunk on one network (RunFrames) are the whole run's, and a sentence of
// more specifications than a duration chunk gets the whole sequence's
// durations, or none once its request is cancelled.
TEST(LstmPredictorsTest, LayerGraphChunksGiveTheWholeSequence) {
  const AcousticFrameConfig config = FrameConfig();
  LstmChainModel dur_chain = RandomLstmChain(kFeatures, 3, 1, 0.5f, 3, 0.04f);
  dur_chain.output_std_devs[0] = 0.02f;
  Models dur(dur_chain);
  Models speech(RandomLstmChain(kAcousticInputs, 6, 7, 0.5f, 4));
  const PortableLstmPredictDurations cpu_dur(&dur.cpu, config, false, kCode);
  const LstmPredictDurations graph_dur(dur.graph.get(), config, false, kCode);
  const LstmPredictSpeechParams graph_speech(speech.graph.get(), config, false, kCode);
  ASSERT_TRUE(cpu_dur.Init() && graph_dur.Init() && graph_speech.Init());
  ASSERT_TRUE(graph_speech.RunsInChunks());

  const Utterance whole = Predict(graph_dur, graph_speech, MakeUtterance(6));
  const auto& expected = whole.parametric_synthesis_data().output(0).frame();
  ASSERT_GT(expected.size(), 12);
  Utterance chunked = whole;
  // The frames stay in place and lose just their parameters, since RunFrames fills existing frames
  // and does not add them. What is compared later must therefore come from the chunks.
  for (auto& frame : *chunked.mutable_parametric_synthesis_data()->mutable_output(0)
                          ->mutable_frame()) {
    frame.clear_vocoder_param();
  }
  std::unique_ptr<LstmPredictSpeechParams::Network> network = graph_speech.NewNetwork();
  ASSERT_NE(network, nullptr);
  int first = 0;
  // The first three chunks cover 3 + 5 + 1 = 9 frames and the last takes the rest, at least 4 as
  // there are more than 12. The sizes are uneven and include a single frame.
  for (int count : {3, 5, 1, expected.size() - 9}) {
    // The network keeps the state between calls, so chunks must be run in order and without gaps,
    // each starting where the one before it ended.
    ASSERT_TRUE(graph_speech.RunFrames(network.get(), &chunked, first, count)) << first;
    first += count;
  }
  const auto& frames = chunked.parametric_synthesis_data().output(0).frame();
  for (int t = 0; t < frames.size(); ++t) {
    const auto& p = frames[t].vocoder_param();
    const auto& q = expected[t].vocoder_param();
    ASSERT_EQ(p.amplitude_size(), 3) << t;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.amplitude(i), q.amplitude(i), 1e-5) << t;
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(p.aperiodicity(i), q.aperiodicity(i), 1e-5) << t;
    EXPECT_NEAR(p.log_f0(), q.log_f0(), 1e-5) << t;
    EXPECT_EQ(p.voiced(), q.voiced()) << t;
  }
  // Past the frames, or of no frames: refused.
  {
    ScopedLogCapture log;
    // After the loop, first equals the number of frames, so this asks for the one just past the
    // end.
    EXPECT_FALSE(graph_speech.RunFrames(network.get(), &chunked, first, 1));
    EXPECT_FALSE(graph_speech.RunFrames(network.get(), &chunked, 0, 0));
  }

  // Durations: the CPU chain's one sequence against the graph's chunks,
  // on a chain whose state weighs (restarting each chunk moves them by up
  // to 0.02 s).
  LstmChainModel long_chain = RandomLstmChain(kFeatures, 4, 1, 1.5f, 7, 0.1f);
  long_chain.output_std_devs[0] = 0.05f;
  Models long_dur(long_chain);
  const PortableLstmPredictDurations cpu_long(&long_dur.cpu, config, false, kCode);
  const LstmPredictDurations graph_long(long_dur.graph.get(), config, false, kCode);
  ASSERT_TRUE(cpu_long.Init() && graph_long.Init());
  // Two full chunks and a rest of 5, so the state has to cross two chunk borders and the last
  // chunk is a partial one.
  const int specs = 2 * LstmPredictDurations::kCancelChunk + 5;
  // Features within [-1, 1], where the cells do not saturate.
  Utterance input = MakeUtterance(specs);
  SpecificationHelper input_helper(&input, Specification::PARAMETRIC_SYNTHESIS);
  for (int s = 0; s < specs; ++s) {
    FeatureData* features = input_helper.GetMutable(s)->mutable_feature_data();
    for (int f = 0; f < features->float_features_size(); ++f) {
      // The default features grow by 0.3 per specification and would drive the cells into
      // saturation, where a lost state could go unnoticed.
      features->set_float_features(f, std::sin(0.7f * s + f));
    }
  }
  Utterance a = input, b = input, c = input;
  ASSERT_TRUE(cpu_long.Run(&a));
  ASSERT_TRUE(graph_long.Run(&b));
  const std::vector<float> da = Durations(a), db = Durations(b);
  ASSERT_EQ(db.size(), static_cast<size_t>(specs));
  for (int s = 0; s < specs; ++s) EXPECT_NEAR(da[s], db[s], 1e-5) << s;
  // Cancelled: quietly nothing.
  std::atomic<bool> stop{true};
  // The flag is installed after the two runs above, which must finish, and stays in force to the
  // end of the test.
  const mirel::ScopedCancelFlag cancel(&stop);
  ScopedLogCapture log;
  EXPECT_FALSE(graph_long.Run(&c));
  EXPECT_TRUE(Durations(c).empty());
  // Cancelling is a normal way for a request to end, so the run returns false and stores nothing,
  // but writes no error either.
  EXPECT_EQ(log.Text(), "");
}

TEST(LstmPredictorsTest, SpeechParamsEdgeCases) {
  const AcousticFrameConfig config = FrameConfig();
  Models dur(RandomLstmChain(kFeatures, 0, 1, 0.0f, 1, 0.02f));
  const PortableLstmPredictDurations durations(&dur.cpu, config, false, kCode);
  Models models(RandomLstmChain(kAcousticInputs, 2, 7, 0.3f, 1));
  const PortableLstmPredictSpeechParams cpu(&models.cpu, config, false, kCode);
  const LstmPredictSpeechParams graph(models.graph.get(), config, false, kCode);
  ASSERT_TRUE(cpu.Init() && graph.Init());
  Utterance framed = MakeUtterance(3);
  // Three specifications of 0.02 s give 4 frames each, so the edits below start from an utterance
  // with 12 frames that match its durations.
  ASSERT_TRUE(durations.Run(&framed));

  struct Case {
    const char* name;
    void (*edit)(Utterance*);
    bool ok;
    const char* message;
  } cases[] = {
      {"no output", [](Utterance* u) { u->mutable_parametric_synthesis_data()->clear_output(); },
       false, "condition failed: utterance->parametric_synthesis_data().output_size() (0) > 0"},
      {"an output without frames",
       [](Utterance* u) {
         // An output without frames leaves nothing to predict and counts as success, although the
         // durations still call for 12 frames. A missing output, as in the case above, is an
         // error.
         u->mutable_parametric_synthesis_data()->mutable_output(0)->clear_frame();
       },
       true, nullptr},
      {"a specification without durations",
       [](Utterance* u) {
         SpecificationHelper(u, Specification::PARAMETRIC_SYNTHESIS)
             .GetMutable(1)
             ->clear_durations();
       },
       false, "condition failed: spec.durations_size() (0) > 0 (0)."},
      {"more frames by the durations than in the output",
       [](Utterance* u) {
         SpecificationHelper(u, Specification::PARAMETRIC_SYNTHESIS)
             .GetMutable(2)
             ->set_durations(0, 1.0f);
       },
       false, "condition failed: frame_index (12) < num_frames_in_utterance (12)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utterance utt = framed;
    c.edit(&utt);
    for (bool use_graph : {false, true}) {
      Utterance copy = utt;
      ScopedLogCapture log;
      EXPECT_EQ(use_graph ? graph.Run(&copy) : cpu.Run(&copy), c.ok);
      if (c.message != nullptr) {
        EXPECT_THAT(log.Text(), HasSubstr(c.message));
      }
      if (!c.ok) {
        // The two failures in the durations arise after earlier specifications were already in
        // order, so this also shows that parameters are not stored piece by piece.
        EXPECT_EQ(copy.SerializeAsString(), utt.SerializeAsString()) << "untouched";
      }
    }
  }
}

TEST(LstmPredictorsTest, SeveralDurationsCountAsTheFramesWereMade) {
  // A chain without cells whose outputs copy the frame-position code and
  // the duration input: the inputs each frame saw.
  const AcousticFrameConfig config = FrameConfig();
  LstmChainModel chain = RandomLstmChain(kAcousticInputs, 0, 7, 0.0f, 1);
  for (int i = 0; i < kAcousticInputs; ++i) {
    // Mean 0 and deviation 1 make the normalisation do nothing, on the inputs here and on the
    // outputs below, so the raw inputs come out unchanged.
    chain.input_means[i] = 0;
    chain.input_std_devs[i] = 1;
  }
  for (int o = 0; o < 7; ++o) {
    chain.output_means[o] = 0;
    chain.output_std_devs[o] = 1;
  }
  Eigen::MatrixXf* w = chain.Find("out_in");
  // Outputs 0 to 3 copy inputs 5 to 8: the three code values land in the amplitudes and the
  // duration input in the first aperiodicity, where the loop at the end reads them back.
  for (int k = 0; k <= kCode; ++k) (*w)(k, kFeatures + k) = 1;
  Models models(chain);
  const PortableLstmPredictSpeechParams predictor(&models.cpu, config, false, kCode);
  ASSERT_TRUE(predictor.Init());

  Utterance utt = MakeUtterance(2);
  SpecificationHelper helper(&utt, Specification::PARAMETRIC_SYNTHESIS);
  helper.GetMutable(0)->add_durations(0.01f);   // 2 frames
  helper.GetMutable(0)->add_durations(0.01f);   // 2 more
  helper.GetMutable(1)->add_durations(0.005f);  // 1 frame
  // The durations are set by hand, so the frames have to be added by hand too. No duration
  // predictor runs in this test.
  ASSERT_TRUE(ParametricSynthesisUtils(0.005f).AddFrame(&utt));
  ASSERT_EQ(utt.parametric_synthesis_data().output(0).frame_size(), 5);
  ASSERT_TRUE(predictor.Run(&utt));
  const NeuralNetworkUtils utils(kCode);
  std::vector<float> expected(kCode + 1);
  for (int t = 0; t < 5; ++t) {
    SCOPED_TRACE(t);
    const bool first = t < 4;
    // Frames 0 to 3 belong to specification 0, whose two durations count as one block: 0.02 s, 4
    // frames, positions 0 to 3 with no restart at the second duration. Frame 4 is specification 1
    // alone: 0.005 s, 1 frame, position 0.
    ASSERT_TRUE(
        utils.SetExtraFeatures(first ? 0.02f : 0.005f, first ? 4 : 1, first ? t : 0, &expected));
    const auto& p = utt.parametric_synthesis_data().output(0).frame(t).vocoder_param();
    EXPECT_NEAR(p.amplitude(0), expected[0], 1e-6);
    EXPECT_NEAR(p.amplitude(1), expected[1], 1e-6);
    EXPECT_NEAR(p.amplitude(2), expected[2], 1e-6);
    EXPECT_NEAR(p.aperiodicity(0), expected[3], 1e-6);
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
