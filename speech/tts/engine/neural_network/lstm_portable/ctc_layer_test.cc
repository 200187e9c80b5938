// The CTC layer against the sum over every alignment enumerated here, its
// error against the numerical derivative of that log-likelihood, and its
// greedy decoding and error counts.
#include "speech/tts/engine/neural_network/lstm_portable/ctc_layer.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <android/host_log_sink.h>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/neural_network/lstm_portable/layer_test_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace lstm_portable {
namespace {

using ::testing::HasSubstr;
using testing::Filled;
using testing::NumericalGradient;
using testing::RelativeError;
using testing::Spec;

// A network with its own output symbol table.
class SymbolNetwork : public NeuralNetwork {
 public:
  SymbolNetwork(Model* model, const std::vector<std::string>& symbols)
      : NeuralNetwork(model) {
    for (size_t i = 0; i < symbols.size(); ++i) table.AddSymbol(symbols[i], i);
  }
  const fst::SymbolTable* output_symbol_table() const override { return &table; }
  fst::SymbolTable table;
};

LayerSpec CtcSpec(int units, bool repeated = true,
                  ActivationType activation = ACTIVATION_SOFTMAX) {
  LayerSpec spec = Spec("ctc", units, activation);
  OutputLayerSpec* out = spec.MutableExtension(OutputLayerSpec::ext);
  out->set_loss_function(LOSS_CROSS_ENTROPY);
  out->MutableExtension(CTCLayerSpec::ext)->set_repeated_labels(repeated);
  return spec;
}

std::unique_ptr<CTCLayer> Make(const LayerSpec& spec, NeuralNetwork* nn,
                               int delay = 0) {
  return std::unique_ptr<CTCLayer>(
      static_cast<CTCLayer*>(CTCLayer::Create(spec, nn, delay)));
}

// A target of the labels in order, one per column.
Matrix Target(int rows, const std::vector<int>& labels) {
  Matrix target = Matrix::Zero(rows, std::max<int>(labels.size(), 1));
  for (size_t i = 0; i < labels.size(); ++i) target(labels[i], i) = 1.0f;
  return target;
}

Matrix Softmax(const Matrix& x) {
  Matrix y(x.rows(), x.cols());
  for (int t = 0; t < x.cols(); ++t) {
    double sum = 0;
    for (int r = 0; r < x.rows(); ++r) sum += std::exp(double(x(r, t)));
    for (int r = 0; r < x.rows(); ++r) y(r, t) = float(std::exp(double(x(r, t))) / sum);
  }
  return y;
}

// p(l | y) by enumerating every frame labelling of the frames from `delay`
// on: with repeats, a labelling spells l once runs of equal rows are merged
// and blanks dropped; without, once blanks are dropped (each frame of a
// label is one label).
double EnumeratedProbability(const Matrix& y, const std::vector<int>& l,
                             int blank, bool repeated, int delay) {
  const int rows = static_cast<int>(y.rows());
  const int frames = static_cast<int>(y.cols()) - delay;
  std::vector<int> path(frames, 0);
  double total = 0;
  while (true) {
    std::vector<int> spelled;
    int previous = -1;
    for (int row : path) {
      if (row != blank && !(repeated && row == previous)) spelled.push_back(row);
      previous = row;
    }
    if (spelled == l) {
      double p = 1;
      for (int t = 0; t < frames; ++t) p *= y(path[t], t + delay);
      total += p;
    }
    int i = 0;
    while (i < frames && ++path[i] == rows) path[i++] = 0;
    if (i == frames) break;
  }
  return total;
}

// log p from the layer's variables at frame t: the log of the sum over
// states of exp(alpha + beta).
double LogLikelihoodAt(const CTCLayer& ctc, int t) {
  double sum = 0;
  for (int s = 0; s < ctc.forward_variables().rows(); ++s) {
    sum += std::exp(double(ctc.forward_variables()(s, t)) +
                    double(ctc.backward_variables()(s, t)));
  }
  return std::log(sum);
}

TEST(CTCLayerTest, LikelihoodAndErrorMatchTheEnumeratedAlignments) {
  const struct {
    std::vector<int> target;
    int frames;
  } cases[] = {{{}, 2}, {{1}, 1}, {{1}, 4}, {{1, 2}, 3}, {{1, 1}, 3},
               {{1, 1}, 5}, {{2, 1, 2}, 5}, {{1, 2, 3}, 6}, {{3, 3, 3}, 6}};
  for (bool repeated : {true, false}) {
    for (int delay : {0, 2}) {
      for (bool table : {true, false}) {
        if (!table && delay > 0) continue;
        for (const auto& c : cases) {
          SCOPED_TRACE(::testing::Message()
                       << "repeated " << repeated << " delay " << delay
                       << " table " << table << " frames " << c.frames
                       << " labels " << c.target.size());
          Model model;
          // Without "<epsilon>" the last row is the blank: labels 1..3 then
          // name rows 0..2.
          SymbolNetwork nn(&model, table ? std::vector<std::string>{"<epsilon>", "a", "b", "c"}
                                         : std::vector<std::string>{"a", "b", "c", "d"});
          android_host::ScopedLogCapture log;  // the warning of a missing blank
          std::vector<int> target = c.target;
          if (!table) {
            for (int& label : target) --label;
          }
          auto ctc = Make(CtcSpec(4, repeated), &nn, delay);
          ASSERT_EQ(ctc->blank_index(), table ? 0 : 3);
          Matrix x = Filled(4, c.frames + delay, 17) * 2.0f;
          ctc->SetDenseTarget(Target(4, target));
          EXPECT_EQ(ctc->target_indices(), target);
          auto minus_log_p = [&]() {
            return -std::log(EnumeratedProbability(Softmax(x), target,
                                                   ctc->blank_index(), repeated, delay));
          };
          const double expected = -minus_log_p();
          ctc->ForwardPass(x);
          ctc->BackwardPass();
          ASSERT_EQ(ctc->forward_variables().cols(), c.frames);
          for (int t = 0; t < c.frames; ++t) {
            EXPECT_NEAR(LogLikelihoodAt(*ctc, t), expected, 1e-4) << "frame " << t;
          }
          EXPECT_EQ(Matrix(ctc->output_error().leftCols(delay)), Matrix::Zero(4, delay));
          // The numerical derivative once per target and label mode (it
          // enumerates the alignments for every perturbed input).
          if (delay == 0 && table) {
            const Matrix numerical = NumericalGradient(&x, minus_log_p, 1e-2f);
            EXPECT_LT(RelativeError(ctc->output_error(), numerical), 2e-3);
          }
        }
      }
    }
  }
}

TEST(CTCLayerTest, TooFewFramesSkipTheInstance) {
  Model model;
  SymbolNetwork nn(&model, {"<epsilon>", "a"});
  const struct {
    std::vector<int> target;
    int frames;
    bool skipped;
  } cases[] = {{{1, 1}, 2, true},  // (a, a) needs a blank between
               {{1, 1}, 3, false},
               {{1}, 0, true},     // no frame after the delay
               {{1}, 1, false}};
  for (const auto& c : cases) {
    auto ctc = Make(CtcSpec(2), &nn, 1);
    ctc->ForwardPass(Filled(2, c.frames + 1, 3));
    ctc->SetDenseTarget(Target(2, c.target));
    android_host::ScopedLogCapture log;
    ctc->BackwardPass();
    const bool warned =
        log.Text().find("Not enough time for target sequence, skipping data "
                        "instance.") != std::string::npos;
    EXPECT_EQ(warned, c.skipped) << c.frames;
    if (c.skipped) {
      EXPECT_EQ(ctc->output_error(), Matrix::Zero(2, c.frames + 1));
    } else {
      EXPECT_NE(ctc->output_error(), Matrix::Zero(2, c.frames + 1));
    }
  }
}

TEST(CTCLayerTest, NoValidPathGivesTheOutput) {
  Model model;
  SymbolNetwork nn(&model, {"<epsilon>", "a", "b"});
  auto ctc = Make(CtcSpec(3, true, ACTIVATION_LINEAR), &nn);
  Matrix y(3, 3);  // label b never has any probability
  y << 0.5, 0.5, 0.5,  //
      0.5, 0.5, 0.5,   //
      0, 0, 0;
  ctc->ForwardPass(y);
  ctc->SetDenseTarget(Target(3, {2}));
  android_host::ScopedLogCapture log;
  ctc->BackwardPass();
  EXPECT_THAT(log.Text(), HasSubstr("No valid path found."));
  EXPECT_EQ(ctc->output_error(), y);
}

TEST(CTCLayerTest, LossMultiplierAndOutputGradients) {
  Model model;
  SymbolNetwork nn(&model, {"<epsilon>", "a"});
  LayerSpec spec = CtcSpec(2);
  spec.MutableExtension(OutputLayerSpec::ext)->set_loss_multiplier(0.5f);
  auto ctc = Make(spec, &nn);
  auto plain = Make(CtcSpec(2), &nn);
  const Matrix x = Filled(2, 3, 9);
  for (CTCLayer* layer : {ctc.get(), plain.get()}) {
    layer->ForwardPass(x);
    layer->SetDenseTarget(Target(2, {1}));
    layer->BackwardPass();
  }
  EXPECT_LT(RelativeError(ctc->output_error(), 0.5f * plain->output_error()), 1e-6);
  Matrix gradients = Matrix::Zero(2, 3);
  gradients(1, 2) = 4.0f;
  ctc->SetOutputGradients(gradients.sparseView());
  ctc->BackwardPass();
  EXPECT_EQ(ctc->output_error(), 0.5f * gradients);
}

// Linear outputs set by hand, one column per frame; the symbols are
// <epsilon> (blank), a, b, <space>.
TEST(CTCLayerTest, GreedyDecodingAndErrorCounts) {
  Model model;
  SymbolNetwork nn(&model, {"<epsilon>", "a", "b", "<space>"});
  const int blank = 0, a = 1, b = 2, space = 3;
  // Frames (after a delay of 1): a, a, nothing above 0, a, blank, b, b.
  Matrix y(4, 8);
  y << 0.9, 0.1, 0.1, -1, 0.1, 0.8, 0.1, 0.1,  //
      0.05, 0.8, 0.7, -1, 0.9, 0.1, 0.1, 0.2,  //
      0.05, 0.1, 0.2, -2, 0.0, 0.1, 0.8, 0.7,  //
      0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0;
  (void)blank;
  const struct {
    bool repeated;
    std::vector<int> decoded;
  } cases[] = {
      // The frame with nothing above 0 does not separate the a's.
      {true, {a, b}},
      {false, {a, a, a, b, b}},
  };
  for (const auto& c : cases) {
    auto ctc = Make(CtcSpec(4, c.repeated, ACTIVATION_LINEAR), &nn, 1);
    ctc->ForwardPass(y);
    ctc->SetDenseTarget(Target(4, {a, b, a}));
    ctc->GetActivationIndices();
    EXPECT_EQ(ctc->activation_indices(), c.decoded) << c.repeated;
  }
  auto ctc = Make(CtcSpec(4, true, ACTIVATION_LINEAR), &nn, 1);
  ctc->ForwardPass(y);
  ctc->SetDenseTarget(Target(4, {a, b, a}));
  // a b a against a b: one deletion.
  EXPECT_EQ(ctc->NumLabelErrors(), std::make_pair(1, 3));
  const std::vector<std::pair<int, bool>> hits = {{a, true}, {b, true}, {a, false}};
  EXPECT_EQ(ctc->GetTargetsHits(), hits);
  ctc->SetDenseTarget(Target(4, {b, a}));
  EXPECT_EQ(ctc->NumLabelErrors(), std::make_pair(2, 2));

  // Words: "<space>" ends a non-empty word; a leading one is spelled.
  Matrix words = Matrix::Zero(4, 6);
  const int spoken[] = {space, a, b, space, b, blank};
  for (int t = 0; t < 6; ++t) words(spoken[t], t) = 1.0f;
  auto w = Make(CtcSpec(4, true, ACTIVATION_LINEAR), &nn);
  w->ForwardPass(words);
  // Decoded: "<space>ab", "b". Target "<space>ab", "a": one word wrong.
  w->SetDenseTarget(Target(4, {space, a, b, space, a}));
  EXPECT_EQ(w->NumGraphemeWordErrors(), std::make_pair(1, 2));
  w->SetDenseTarget(Target(4, {space, a, b, space, b}));
  EXPECT_EQ(w->NumGraphemeWordErrors(), std::make_pair(0, 2));
}

TEST(CTCLayerTest, BlankWithoutEpsilonIsTheLastRow) {
  Model model;
  SymbolNetwork nn(&model, {"a", "b"});
  android_host::ScopedLogCapture log;
  auto ctc = Make(CtcSpec(3), &nn);
  EXPECT_EQ(ctc->blank_index(), 2);
  EXPECT_THAT(log.Text(),
              HasSubstr("You are using CTC layer without <epsilon> in the "
                        "output symbol table. Will revert to the deprecated "
                        "method of using the the last index to be the CTC "
                        "blank."));
  ctc->SetDenseTarget(Target(3, {1, 0}));
  EXPECT_EQ(ctc->extended_labels(), std::vector<int>({2, 1, 2, 0, 2}));
  // "<epsilon>" beyond the layer's rows.
  SymbolNetwork wide(&model, {"a", "b", "c", "<epsilon>"});
  EXPECT_FALSE(Make(CtcSpec(3), &wide)->valid());
  EXPECT_THAT(log.Text(), HasSubstr("the blank 3 is not a row of 3"));
}

TEST(CTCLayerTest, LogArithmetic) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(CTCLayer::ExpWithInfinity(-inf), 0.0f);
  EXPECT_FLOAT_EQ(CTCLayer::ExpWithInfinity(1.0f), std::exp(1.0f));
  EXPECT_EQ(CTCLayer::AddLogProb(-inf, -inf), -inf);
  EXPECT_EQ(CTCLayer::AddLogProb(-inf, 2.0f), 2.0f);
  EXPECT_FLOAT_EQ(CTCLayer::AddLogProb(std::log(0.25f), std::log(0.5f)),
                  std::log(0.75f));
}

TEST(CTCLayerDeathTest, TargetsOtherThanZeroAndOne) {
  Model model;
  SymbolNetwork nn(&model, {"<epsilon>", "a"});
  auto ctc = Make(CtcSpec(2), &nn);
  Matrix target = Target(2, {1});
  target(1, 0) = 2.0f;
  EXPECT_DEATH(ctc->SetDenseTarget(target), "Target may only have 1 or 0 as value");
  EXPECT_DEATH(CTCLayer::Create(Spec("o", 2), &nn, 0), "OutputLayerSpec");
}

}  // namespace
}  // namespace lstm_portable
