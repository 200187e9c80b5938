// The aligner layer on tiny lattices: soft targets against the posteriors
// of every alignment path enumerated here, the best path, each topology,
// the learned priors' gradient, a label transducer, the refusals and the
// debug files.
#include "speech/tts/engine/neural_network/lstm_portable/aligner_layer.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <android/host_log_sink.h>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/neural_network/lstm_portable/layer_test_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/network_test_util.h"

namespace lstm_portable {
namespace {

using ::testing::HasSubstr;
using testing::Filled;
using testing::RelativeError;
using testing::Spec;

// A model with an output delay.
class DelayModel : public Model {
 public:
  explicit DelayModel(int delay) { arch.set_output_delay(delay); }
  const ArchitectureSpec& architecture_spec() const override { return arch; }
  ArchitectureSpec arch;
};

// A network recording gradients, with its own output symbol table.
class SymbolNetwork : public testing::RecordingNetwork {
 public:
  SymbolNetwork(Model* model, const std::vector<std::string>& symbols)
      : RecordingNetwork(model) {
    for (size_t i = 0; i < symbols.size(); ++i) table.AddSymbol(symbols[i], i);
  }
  const fst::SymbolTable* output_symbol_table() const override { return &table; }
  fst::SymbolTable table;
};

const std::vector<std::string> kSymbols = {"<epsilon>", "a", "b", "c"};

LayerSpec AlignerSpec(AlignerLayerSpec::AlignmentType type, bool forward_backward,
                      bool learn_priors = false) {
  LayerSpec spec = Spec("al", 4, ACTIVATION_SOFTMAX);
  OutputLayerSpec* out = spec.MutableExtension(OutputLayerSpec::ext);
  out->set_loss_function(LOSS_CROSS_ENTROPY);
  AlignerLayerSpec* a = out->MutableExtension(AlignerLayerSpec::ext);
  a->set_alignment(type);
  a->set_forward_backward(forward_backward);
  a->set_learn_priors(learn_priors);
  return spec;
}

std::unique_ptr<AlignerLayer> Make(const LayerSpec& spec, NeuralNetwork* nn) {
  return std::unique_ptr<AlignerLayer>(
      static_cast<AlignerLayer*>(AlignerLayer::Create(spec, nn)));
}

Matrix Target(int rows, const std::vector<int>& labels) {
  Matrix target = Matrix::Zero(rows, std::max<int>(labels.size(), 1));
  for (size_t i = 0; i < labels.size(); ++i) target(labels[i], i) = 1.0f;
  return target;
}

// Every alignment path of `targets` to `frames` frames, as the row of each
// frame: runs of each target in order (one frame each with single spikes,
// one or more otherwise) with blank frames before, between and after them
// unless the alignment is conventional. Equal neighbouring targets give
// several paths for one labelling (where one run ends and the next begins).
// The CTC topologies have no label arc for row 0.
std::vector<std::vector<int>> AlignmentPaths(
    const std::vector<int>& targets, int frames, int blank,
    AlignerLayerSpec::AlignmentType type) {
  std::vector<std::vector<int>> paths;
  for (int label : targets) {
    if (type != AlignerLayerSpec::CONVENTIONAL && label == 0) return paths;
  }
  std::vector<int> path;
  // next: the next target to start; in_run: the previous frame belongs to
  // target next - 1.
  std::function<void(size_t, bool)> extend = [&](size_t next, bool in_run) {
    if (static_cast<int>(path.size()) == frames) {
      if (next == targets.size()) paths.push_back(path);
      return;
    }
    if (type != AlignerLayerSpec::CONVENTIONAL) {
      path.push_back(blank);
      extend(next, false);
      path.pop_back();
    }
    if (in_run && type != AlignerLayerSpec::CTC_SINGLE_SPIKES) {
      path.push_back(targets[next - 1]);
      extend(next, true);
      path.pop_back();
    }
    if (next < targets.size()) {
      path.push_back(targets[next]);
      extend(next + 1, true);
      path.pop_back();
    }
  };
  extend(0, false);
  return paths;
}

double PathWeight(const std::vector<int>& path, const Matrix& p,
                  const Eigen::VectorXd* priors) {
  double w = 1;
  for (size_t t = 0; t < path.size(); ++t) {
    w *= p(path[t], t);
    if (priors != nullptr) w /= (*priors)(path[t]);
  }
  return w;
}

// Posterior of each row per frame over the enumerated paths.
Matrix Posteriors(const std::vector<std::vector<int>>& paths, const Matrix& p,
                  const Eigen::VectorXd* priors) {
  Eigen::MatrixXd sum = Eigen::MatrixXd::Zero(p.rows(), p.cols());
  double total = 0;
  for (const auto& path : paths) {
    const double w = PathWeight(path, p, priors);
    total += w;
    for (size_t t = 0; t < path.size(); ++t) sum(path[t], t) += w;
  }
  return (sum / total).cast<float>();
}

// One-hot rows of the heaviest path.
Matrix BestPath(const std::vector<std::vector<int>>& paths, const Matrix& p) {
  size_t best = 0;
  for (size_t i = 1; i < paths.size(); ++i) {
    if (PathWeight(paths[i], p, nullptr) > PathWeight(paths[best], p, nullptr)) best = i;
  }
  Matrix one_hot = Matrix::Zero(p.rows(), p.cols());
  for (size_t t = 0; t < paths[best].size(); ++t) one_hot(paths[best][t], t) = 1.0f;
  return one_hot;
}

const AlignerLayerSpec::AlignmentType kTypes[] = {
    AlignerLayerSpec::CONVENTIONAL, AlignerLayerSpec::CTC,
    AlignerLayerSpec::CTC_SINGLE_SPIKES};

TEST(AlignerLayerTest, SoftTargetsArePathPosteriors) {
  const struct {
    std::vector<int> targets;
    int frames;
  } cases[] = {{{1}, 1}, {{1}, 3}, {{1, 2}, 2}, {{1, 2}, 4}, {{2, 2}, 4},
               {{3, 1, 2}, 5}, {{0, 1}, 3}, {{1, 1, 1}, 5}};
  for (AlignerLayerSpec::AlignmentType type : kTypes) {
    for (bool forward_backward : {true, false}) {
      for (int delay : {0, 1}) {
        for (const auto& c : cases) {
          SCOPED_TRACE(::testing::Message()
                       << "type " << type << " fb " << forward_backward << " delay "
                       << delay << " frames " << c.frames << " first "
                       << c.targets[0]);
          DelayModel model(delay);
          SymbolNetwork nn(&model, kSymbols);
          auto al = Make(AlignerSpec(type, forward_backward), &nn);
          ASSERT_TRUE(al->valid());
          ASSERT_EQ(al->blank_index(), 0);
          const Matrix x = Filled(4, c.frames + delay, 31) * 2.0f;
          al->ForwardPass(x);
          al->SetDenseTarget(Target(4, c.targets));
          EXPECT_EQ(al->target_labels(), c.targets);
          const Matrix p = al->Output("defaultOut").dense().rightCols(c.frames);
          const auto paths = AlignmentPaths(c.targets, c.frames, 0, type);
          android_host::ScopedLogCapture log;
          al->BackwardPass();
          if (paths.empty()) {
            EXPECT_FALSE(al->aligned());
            EXPECT_THAT(log.Text(), HasSubstr("ERROR: Failed to align sequences"));
            EXPECT_EQ(al->output_error(), Matrix::Zero(4, c.frames + delay));
            continue;
          }
          ASSERT_TRUE(al->aligned());
          const Matrix expected = forward_backward ? Posteriors(paths, p, nullptr)
                                                   : BestPath(paths, p);
          EXPECT_LT(RelativeError(al->label_posteriors(), expected), 1e-5);
          // The error: output minus soft target after the delay, zero before.
          Matrix error = Matrix::Zero(4, c.frames + delay);
          error.rightCols(c.frames) = p - expected;
          EXPECT_LT(RelativeError(al->output_error(), error), 1e-5);
        }
      }
    }
  }
}

TEST(AlignerLayerTest, TopologiesAndTheirFrameLabels) {
  // Outputs exactly 0 keep a row off a frame. Frames: a b b with the blank
  // possible only at frame 1.
  Matrix y(4, 3);
  y << 0.0, 0.5, 0.0,  //
      1.0, 0.0, 0.0,   //
      0.0, 0.5, 1.0,   //
      0.0, 0.0, 0.0;
  const struct {
    AlignerLayerSpec::AlignmentType type;
    bool aligned;
    std::vector<float> posterior_b;  // of row b per frame
  } cases[] = {
      {AlignerLayerSpec::CONVENTIONAL, true, {0, 1, 1}},  // a b b only
      {AlignerLayerSpec::CTC, true, {0, 0.5, 1}},        // a b b or a - b
      {AlignerLayerSpec::CTC_SINGLE_SPIKES, true, {0, 0, 1}},  // a - b only
  };
  for (const auto& c : cases) {
    Model model;
    SymbolNetwork nn(&model, kSymbols);
    LayerSpec spec = AlignerSpec(c.type, true);
    spec.set_activation(ACTIVATION_SOFTMAX);
    auto al = Make(spec, &nn);
    // The outputs as given (the forward pass would apply the softmax).
    al->SetOutput("defaultOut", y);
    al->SetDenseTarget(Target(4, {1, 2}));
    al->BackwardPass();
    ASSERT_EQ(al->aligned(), c.aligned) << c.type;
    for (int t = 0; t < 3; ++t) {
      EXPECT_NEAR(al->label_posteriors()(2, t), c.posterior_b[t], 1e-6) << c.type;
    }
  }
  // Decoding: row 0 is the blank for the CTC types.
  Matrix frames(4, 6);  // best rows: 1 1 0 1 2 2
  frames << 0, 0, 9, 0, 0, 0,  //
      9, 9, 0, 9, 0, 0,        //
      0, 0, 0, 0, 9, 9,        //
      0, 0, 0, 0, 0, 0;
  const struct {
    AlignerLayerSpec::AlignmentType type;
    std::vector<int> hypothesis;
  } decoded[] = {{AlignerLayerSpec::CONVENTIONAL, {1, 0, 1, 2}},
                 {AlignerLayerSpec::CTC, {1, 1, 2}},
                 {AlignerLayerSpec::CTC_SINGLE_SPIKES, {1, 1, 1, 2, 2}}};
  for (const auto& d : decoded) {
    Model model;
    SymbolNetwork nn(&model, kSymbols);
    auto al = Make(AlignerSpec(d.type, true), &nn);
    al->SetOutput("defaultOut", frames);
    EXPECT_EQ(al->Hypothesis(), d.hypothesis) << d.type;
    al->SetDenseTarget(Target(4, {1, 2}));
    EXPECT_EQ(al->NumLabelErrors(),
              std::make_pair(static_cast<int>(d.hypothesis.size()) - 2, 2))
        << d.type;
  }
}

TEST(AlignerLayerTest, TooShortAndImpossibleSequencesGiveZeroError) {
  Model model;
  SymbolNetwork nn(&model, kSymbols);
  auto al = Make(AlignerSpec(AlignerLayerSpec::CTC, true), &nn);
  al->ForwardPass(Filled(4, 2, 3));
  al->SetDenseTarget(Target(4, {1, 2, 3}));
  {
    android_host::ScopedLogCapture log;
    al->BackwardPass();
    EXPECT_THAT(log.Text(),
                HasSubstr("Input sequence must be at least as long as target label sequence"));
  }
  EXPECT_EQ(al->output_error(), Matrix::Zero(4, 2));
  // Row b is 0 everywhere: the target (b) cannot be aligned.
  Matrix y = Matrix::Constant(4, 3, 1.0f / 3.0f);
  y.row(2).setZero();
  al->SetOutput("defaultOut", y);
  al->SetDenseTarget(Target(4, {2}));
  android_host::ScopedLogCapture log;
  al->BackwardPass();
  EXPECT_THAT(log.Text(), HasSubstr("Failed to align sequences"));
  EXPECT_EQ(al->output_error(), Matrix::Zero(4, 3));
}

// Conventional alignment with learned priors divides each output by its
// prior; the priors' gradient is F * pi - the summed posteriors of each row.
TEST(AlignerLayerTest, LearnedPriors) {
  Model model;
  SymbolNetwork nn(&model, {"<epsilon>", "a", "sil", "b"});
  LayerSpec spec = AlignerSpec(AlignerLayerSpec::CONVENTIONAL, true, true);
  auto al = Make(spec, &nn);
  ASSERT_TRUE(al->valid());
  EXPECT_EQ(al->GetInternalParameters(), std::vector<std::string>({"al_prior"}));
  Matrix& theta = nn.param("al_prior");
  ASSERT_EQ(theta.rows(), 4);
  theta << 0.5, -0.2, 0.3, 0.1;
  Eigen::VectorXd priors(4);
  double sum = 0;
  for (int j = 0; j < 4; ++j) sum += std::exp(double(theta(j, 0)));
  for (int j = 0; j < 4; ++j) priors(j) = std::exp(double(theta(j, 0))) / sum;
  EXPECT_LT((al->Priors() - priors).cwiseAbs().maxCoeff(), 1e-9);
  const Matrix x = Filled(4, 4, 41);
  al->ForwardPass(x);
  al->SetDenseTarget(Target(4, {1, 2}));
  {
    const int saved = compat::FLAGS_v;
    compat::FLAGS_v = 4;
    android_host::ScopedLogCapture log;
    al->BackwardPass();
    compat::FLAGS_v = saved;
    char priors_text[64];
    snprintf(priors_text, sizeof(priors_text), "Priors:  <epsilon>=%.4f a=%.4f",
             priors(0), priors(1));
    EXPECT_THAT(log.Text(), HasSubstr(priors_text));
    // Conventional: every frame a target label, a first then b.
    EXPECT_THAT(log.Text(), ::testing::ContainsRegex("Alignment: a\\*[1-3] sil\\*[1-3]"));
  }
  const Matrix p = al->Output("defaultOut").dense();
  const auto paths = AlignmentPaths({1, 2}, 4, 0, AlignerLayerSpec::CONVENTIONAL);
  const Matrix expected = Posteriors(paths, p, &priors);
  EXPECT_LT(RelativeError(al->label_posteriors(), expected), 1e-5);
  Matrix gradient(4, 1);
  for (int j = 0; j < 4; ++j) {
    gradient(j, 0) = float(4 * priors(j) - expected.row(j).cast<double>().sum());
  }
  EXPECT_LT(RelativeError(al->prior_gradient(), gradient), 1e-5);
  al->UpdateWeights();
  EXPECT_LT(RelativeError(nn.gradients["al_prior"], gradient), 1e-5);

  // A silence prior scale divides the prior of the "sil" rows.
  spec.MutableExtension(OutputLayerSpec::ext)
      ->MutableExtension(AlignerLayerSpec::ext)
      ->set_silence_prior_scale(2.0f);
  auto scaled = Make(spec, &nn);
  scaled->ForwardPass(x);
  scaled->SetDenseTarget(Target(4, {1, 2}));
  scaled->BackwardPass();
  Eigen::VectorXd divided = priors;
  divided(2) /= 2.0;
  EXPECT_LT(RelativeError(scaled->label_posteriors(), Posteriors(paths, p, &divided)),
            1e-5);
}

std::string TempDir() {
  const char* dir = getenv("TEST_TMPDIR");
  std::string base = dir != nullptr ? dir : "/tmp";
  std::string pattern = base + "/aligner_XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  CHECK(mkdtemp(buffer.data()) != nullptr);
  return buffer.data();
}

// The transducer rewrites a (label 2) into b c (labels 3 4) and keeps c.
TEST(AlignerLayerTest, LabelTransducerRewritesTheTargets) {
  const std::string dir = TempDir();
  nlp_fst::StdVectorFst t;
  const auto s = t.AddState(), mid = t.AddState();
  t.SetStart(s);
  t.SetFinal(s, nlp_fst::TropicalWeight::One());
  t.AddArc(s, nlp_fst::StdArc(2, 3, nlp_fst::TropicalWeight::One(), mid));
  t.AddArc(mid, nlp_fst::StdArc(0, 4, nlp_fst::TropicalWeight::One(), s));
  t.AddArc(s, nlp_fst::StdArc(4, 4, nlp_fst::TropicalWeight::One(), s));
  const std::string path = dir + "/labels.fst";
  ASSERT_TRUE(t.Write(path));
  const std::string symbols = dir + "/symbols.txt";
  std::ofstream(symbols) << "<eps> 0\nA 1\nB 2\nC 3\n";
  for (bool forward_backward : {true, false}) {
    Model model;
    SymbolNetwork nn(&model, kSymbols);
    LayerSpec spec = AlignerSpec(AlignerLayerSpec::CTC, forward_backward);
    AlignerLayerSpec* a = spec.MutableExtension(OutputLayerSpec::ext)
                              ->MutableExtension(AlignerLayerSpec::ext);
    a->set_label_transducer(path);
    a->set_symbol_table(symbols);
    auto al = Make(spec, &nn);
    ASSERT_TRUE(al->valid());
    const Matrix x = Filled(4, 5, 51) * 2.0f;
    al->ForwardPass(x);
    al->SetDenseTarget(Target(4, {1, 3}));
    EXPECT_EQ(al->ReferenceLabels(), std::vector<int>({2, 3, 3}));
    al->BackwardPass();
    ASSERT_TRUE(al->aligned());
    const Matrix p = al->Output("defaultOut").dense();
    const auto paths = AlignmentPaths({2, 3, 3}, 5, 0, AlignerLayerSpec::CTC);
    const Matrix expected =
        forward_backward ? Posteriors(paths, p, nullptr) : BestPath(paths, p);
    EXPECT_LT(RelativeError(al->label_posteriors(), expected), 1e-5);
    const std::vector<std::pair<int, bool>> hits = al->GetTargetsHits();
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].first, 2);
  }
  unlink(path.c_str());
  unlink(symbols.c_str());
  rmdir(dir.c_str());
}

TEST(AlignerLayerTest, RefusalsAtSetUp) {
  const struct {
    void (*mutate)(LayerSpec*);
    const char* message;
  } cases[] = {
      {[](LayerSpec* s) { s->set_activation(ACTIVATION_LOGISTIC); },
       "spec_.activation() == ACTIVATION_SOFTMAX"},
      {[](LayerSpec* s) {
         s->MutableExtension(OutputLayerSpec::ext)
             ->MutableExtension(AlignerLayerSpec::ext)
             ->set_label_transducer("/nonexistent/labels.fst");
       },
       "Failed to load FST: /nonexistent/labels.fst"},
  };
  for (const auto& c : cases) {
    Model model;
    SymbolNetwork nn(&model, kSymbols);
    LayerSpec spec = AlignerSpec(AlignerLayerSpec::CTC, true);
    c.mutate(&spec);
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(Make(spec, &nn)->valid());
    EXPECT_THAT(log.Text(), HasSubstr(c.message));
  }
  // Without "<epsilon>" the blank is the last row.
  Model model;
  SymbolNetwork nn(&model, {"a", "b"});
  android_host::ScopedLogCapture log;
  auto al = Make(AlignerSpec(AlignerLayerSpec::CTC, true), &nn);
  EXPECT_EQ(al->blank_index(), 3);
  EXPECT_THAT(log.Text(), HasSubstr("without <epsilon> in the output symbol table"));
  // "<epsilon>" beyond the layer's rows.
  SymbolNetwork wide(&model, {"a", "b", "c", "d", "<epsilon>"});
  EXPECT_FALSE(Make(AlignerSpec(AlignerLayerSpec::CTC, true), &wide)->valid());
  EXPECT_THAT(log.Text(), HasSubstr("the blank 4 is not a row of 4"));
}

// A label transducer whose arc leads to a state it does not have is refused
// when the layer is set up (OpenFst alone reads it and the alignment then
// reads outside it).
TEST(AlignerLayerTest, DamagedLabelTransducerIsRefused) {
  const std::string dir = TempDir();
  nlp_fst::StdVectorFst t;
  const auto s = t.AddState();
  t.SetStart(s);
  t.SetFinal(s, nlp_fst::TropicalWeight::One());
  t.AddArc(s, nlp_fst::StdArc(2, 3, nlp_fst::TropicalWeight::One(), 7));
  const std::string path = dir + "/labels.fst";
  ASSERT_TRUE(t.Write(path));
  Model model;
  SymbolNetwork nn(&model, kSymbols);
  LayerSpec spec = AlignerSpec(AlignerLayerSpec::CTC, true);
  spec.MutableExtension(OutputLayerSpec::ext)
      ->MutableExtension(AlignerLayerSpec::ext)
      ->set_label_transducer(path);
  android_host::ScopedLogCapture log;
  EXPECT_FALSE(Make(spec, &nn)->valid());
  EXPECT_THAT(log.Text(), HasSubstr("Failed to load FST: " + path));
  unlink(path.c_str());
  rmdir(dir.c_str());
}

TEST(AlignerLayerDeathTest, MalformedTargets) {
  Model model;
  SymbolNetwork nn(&model, kSymbols);
  auto al = Make(AlignerSpec(AlignerLayerSpec::CTC, true), &nn);
  Matrix target = Target(4, {1});
  target(2, 0) = 0.5f;
  EXPECT_DEATH(al->SetDenseTarget(target), "z.coeff.l, t. == 0 .. z.coeff.l, t. == 1");
}

TEST(AlignerLayerTest, DebugFilesAreCreatedOnlyAnew) {
  const std::string dir = TempDir();
  const std::string fresh = dir + "/fresh.txt", existing = dir + "/existing.txt",
                    link = dir + "/link.txt";
  std::ofstream(existing) << "keep";
  ASSERT_EQ(symlink(existing.c_str(), link.c_str()), 0);
  EXPECT_TRUE(AlignerLayer::WriteNewFile(fresh, "table"));
  EXPECT_FALSE(AlignerLayer::WriteNewFile(existing, "table"));
  EXPECT_FALSE(AlignerLayer::WriteNewFile(link, "table"));
  std::string content;
  std::getline(std::ifstream(existing), content);
  EXPECT_EQ(content, "keep");
  std::getline(std::ifstream(fresh), content);
  EXPECT_EQ(content, "table");

  // A pass with the verbosity above 4: the first one of the process dumps
  // to the fixed names, or says why it cannot; either way it trains.
  Model model;
  SymbolNetwork nn(&model, kSymbols);
  auto al = Make(AlignerSpec(AlignerLayerSpec::CTC, true), &nn);
  al->ForwardPass(Filled(4, 3, 5));
  al->SetDenseTarget(Target(4, {1}));
  const int saved = compat::FLAGS_v;
  compat::FLAGS_v = 5;
  android_host::ScopedLogCapture log;
  al->BackwardPass();
  compat::FLAGS_v = saved;
  EXPECT_TRUE(al->aligned());
  const std::string text = log.Text();
  for (const char* table : {"outputs", "soft_targets"}) {
    const std::string name = std::string("/tmp/") + table + "_0.txt";
    if (text.find("Dumped probs to " + name) != std::string::npos) {
      unlink(name.c_str());
    } else {
      EXPECT_THAT(text, HasSubstr("Cannot create " + name));
    }
  }
  unlink(fresh.c_str());
  unlink(existing.c_str());
  unlink(link.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace lstm_portable
