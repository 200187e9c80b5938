// lstm_to_cpu_chain: models trained by the trainer on a tiny set and their
// conversions predict the same frames (within 1e-5, each through its own
// network with the model's normalisation), and every architecture the
// chain has not is refused with its reason, the target left alone.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "speech/lstm/lstm_network_cpu.h"
#include "speech/tts/engine/neural_network/lstm_model_file.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"
#include "tools/lstm_trainer/trainer.h"

namespace lstm_to_cpu_chain {
namespace {

using lstm_trainer::Sequence;

// Runs the built program through the shell with stderr merged into the pipe, so error messages
// arrive in `output` too. The result is the exit status, or -1 when the program could not be
// started or was ended by a signal, which no expected status of 0 or 1 can be confused with.
int RunTool(const std::string& arguments, std::string* output) {
  const std::string command = file::BuildToolCommand("lstm_to_cpu_chain") + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n;
  output->clear();
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output->append(buffer, n);
  // pclose gives a wait status and not the exit code, hence the macros: they separate a normal
  // exit from death by a signal before the code is taken out.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The generator has a fixed seed and the sequences are drawn one after another, so a longer
// fixture begins with the shorter one: the first ten of Fixture(13) equal Fixture(10). The
// prediction test relies on this to find sentences that training has not seen. Changing the number
// or order of the draws changes all the data after that point.
std::vector<Sequence> Fixture(int count) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<Sequence> sequences(count);
  for (Sequence& s : sequences) {
    // Between 6 and 12 frames, so the sentences differ in length.
    const int frames = 6 + static_cast<int>(rng() % 7);
    s.input.resize(3, frames);
    s.target.resize(2, frames);
    float memory = 0;
    for (int t = 0; t < frames; ++t) {
      // Inputs lie between -3 and 5, centred on 1, so normalising them changes both offset and
      // scale.
      for (int i = 0; i < 3; ++i) s.input(i, t) = 4.0f * u(rng) + 1.0f;
      // A decaying sum of the first input: inputs 2 and 3 give 2 and then 0.5 * 2 + 3 = 4. The
      // target depends on earlier frames, which gives the recurrent state something to learn.
      memory = 0.5f * memory + s.input(0, t);
      s.target(0, t) = memory;
      // Spans about -350 to 450, far from the scale of the first target, so output statistics that
      // were lost or swapped would show plainly in the denormalised frames.
      s.target(1, t) = 100.0f * s.input(1, t) - 50.0f;
    }
  }
  return sequences;
}

// The LSTM layer sets no activations, so it rests on the package defaults being the ones the
// conversion accepts.
constexpr char kOneLstm[] = R"(
  layer { name: "in" num_units: 3 [lstm_portable.InputLayerSpec.ext] {} }
  layer { name: "h" num_units: 5 [lstm_portable.LSTMLayerSpec.ext] {} }
  layer { name: "out" num_units: 2 activation: ACTIVATION_LINEAR
          [lstm_portable.OutputLayerSpec.ext] { loss_function: LOSS_SQUARED_ERROR } }
  connection { from: "in" to: "h" }
  connection { from: "h" to: "out" }
)";

// Covers both ways of leaving an LSTM layer: "a" projects 6 cells to 3 and is left through
// ".recurrent", while "b" has no projection and is left by its bare name. The cell limit of "b"
// checks that this setting reaches the converted model.
constexpr char kTwoLstmsProjected[] = R"(
  layer { name: "in" num_units: 3 [lstm_portable.InputLayerSpec.ext] {} }
  layer { name: "a" num_units: 6 [lstm_portable.LSTMLayerSpec.ext] { num_recurrent_units: 3 } }
  layer { name: "b" num_units: 4 [lstm_portable.LSTMLayerSpec.ext] { cell_limit: 0.5 } }
  layer { name: "out" num_units: 2 activation: ACTIVATION_LINEAR
          [lstm_portable.OutputLayerSpec.ext] { loss_function: LOSS_SQUARED_ERROR } }
  connection { from: "in" to: "a" }
  connection { from: "a.recurrent" to: "b" }
  connection { from: "b" to: "out" }
)";

// The shortest chain: the input feeds the output directly, and "out_in" and "out_bias" are the
// only matrices needed.
constexpr char kNoHiddenLayer[] = R"(
  layer { name: "in" num_units: 3 [lstm_portable.InputLayerSpec.ext] {} }
  layer { name: "out" num_units: 2 activation: ACTIVATION_LINEAR
          [lstm_portable.OutputLayerSpec.ext] { loss_function: LOSS_SQUARED_ERROR } }
  connection { from: "in" to: "out" }
)";

// A model trained for two epochs on the fixture.
lstm_portable::SerializedModel Trained(const char* architecture) {
  lstm_trainer::TrainerOptions options;
  const std::string spec = std::string("neural_network { bias: true ") + architecture +
                           "} optimizer { learning_rate: 0.1 momentum_options { momentum: 0.5 } "
                           "gradient_limit: 1 } weights_spec { glorot: true }";
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns a model.
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(spec, &options.spec));
  options.epochs = 2;
  options.batch_sentences = 2;
  const std::vector<Sequence> all = Fixture(10);
  // Eight sentences train and the other two are held out, with no overlap.
  std::vector<Sequence> training(all.begin(), all.begin() + 8);
  std::vector<Sequence> heldout(all.begin() + 8, all.end());
  // The statistics come from the training sentences alone; the held-out ones have no part in the
  // normalisation.
  const speech::sonel::nn::NNDataStatsProto stats = lstm_trainer::ComputeStats(training);
  lstm_portable::SerializedModel model;
  std::vector<lstm_trainer::EpochReport> reports;
  std::string error;
  EXPECT_TRUE(
      lstm_trainer::Train(options, &training, &heldout, stats, &model, &reports, nullptr, &error))
      << error;
  return model;
}

std::string Binary(const google::protobuf::Message& model) {
  std::string bytes, error;
  EXPECT_TRUE(speech::tts::WriteLstmModelFile(model, speech::tts::LstmModelEncoding::kBinary,
                                              &bytes, &error))
      << error;
  return bytes;
}

TEST(LstmToCpuChainTest, TrainedModelsAndConversionsPredictTheSameFrames) {
  ASSERT_NE(getenv("ENGINE_BINARY_DIR"), nullptr) << "run through ctest";
  const struct {
    const char* what;
    const char* architecture;
  } cases[] = {
      {"one LSTM layer", kOneLstm},
      {"two LSTM layers, the first projected, the second with a low cell limit",
       kTwoLstmsProjected},
      {"no hidden layer", kNoHiddenLayer},
  };
  const std::vector<Sequence> frames = Fixture(13);  // the last three are new
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    file::ScratchDir dir;
    const lstm_portable::SerializedModel portable = Trained(c.architecture);
    std::string output;
    // The tool works on files: the portable model is written to "in", and what is compared below
    // is read back from "out". Writing and reading the converted file are thus tested along with
    // the conversion.
    ASSERT_EQ(RunTool(dir.Write("in", Binary(portable)) + " " + dir.Path("out"), &output), 0)
        << output;
    speech::tts::LstmModelFile converted;
    std::string error;
    ASSERT_TRUE(speech::tts::ReadLstmModelFile(file::ReadFile(dir.Path("out")), &converted, &error));
    ASSERT_TRUE(converted.FitsPackage(speech::tts::LstmPackage::kLstm));

    std::unique_ptr<lstm_portable::Model> store = lstm_portable::BuildModelFromSerialized(portable);
    ASSERT_NE(store, nullptr);
    const lstm_portable::Model& constant = *store;
    // The reference network is built from the portable model itself, so the two sides share
    // nothing but the trained values.
    std::unique_ptr<lstm_portable::NeuralNetwork> graph =
        lstm_portable::NeuralNetwork::CreateChecked(portable.neural_network(), &constant, &error);
    ASSERT_NE(graph, nullptr) << error;
    portable_lstm::LstmNetworkCpu cpu(1, 1);
    ASSERT_TRUE(cpu.InitChecked(converted.lstm));
    // Each side normalises with the statistics of its own model, so a statistic that was copied
    // wrongly appears as a difference between the frames. The size checks below come before the
    // indexed reads.
    const lstm::MeanStdDev& in_stats = converted.lstm.input_mean_std_dev();
    const lstm::MeanStdDev& out_stats = converted.lstm.output_mean_std_dev();
    ASSERT_EQ(in_stats.mean_size(), 3);
    ASSERT_EQ(out_stats.std_dev_size(), 2);
    double largest = 0;
    // Sentences 0 to 9 are the ones Trained used for training and holding out; 10 to 12 are new to
    // the model.
    for (size_t s = 10; s < frames.size(); ++s) {
      const Eigen::MatrixXf& x = frames[s].input;
      lstm_portable::Matrix normalised(x.rows(), x.cols());
      for (Eigen::Index t = 0; t < x.cols(); ++t) {
        for (int i = 0; i < 3; ++i) {
          normalised(i, t) = (x(i, t) - constant.input_means()[i]) / constant.input_std_devs()[i];
        }
      }
      // The graph takes the whole sentence in one pass, while the CPU network gets one frame per
      // Compute and carries its state between them. Both are reset for each sentence, or the
      // memory of the previous one would enter the first frames.
      graph->ResetForNewSequence(static_cast<int>(x.cols()));
      graph->SetInput(normalised);
      graph->ForwardPass();
      const lstm_portable::Matrix y = graph->DenseOutput();
      cpu.ClearState();
      for (Eigen::Index t = 0; t < x.cols(); ++t) {
        // The order within a frame is fixed: start the batch, fill the input buffer, compute, then
        // read the output buffer.
        cpu.StartBatch();
        float* in = cpu.GetInputBuffer(0);
        for (int i = 0; i < 3; ++i) in[i] = (x(i, t) - in_stats.mean(i)) / in_stats.std_dev(i);
        ASSERT_TRUE(cpu.Compute());
        const float* out = cpu.GetOutputBuffer(0);
        for (int o = 0; o < 2; ++o) {
          const float graph_frame = constant.output_means()[o] + constant.output_std_devs()[o] * y(o, t);
          const float cpu_frame = out_stats.mean(o) + out_stats.std_dev(o) * out[o];
          // The tolerance is relative for large values and absolute for small ones: 4.5e-3 at a
          // frame value of 450, but 1e-5 at 0.2, where a purely relative bound would be too tight
          // for float arithmetic.
          EXPECT_NEAR(cpu_frame, graph_frame, 1e-5 * std::max(1.0f, std::abs(graph_frame)))
              << "sentence " << s << " frame " << t << " output " << o;
          largest = std::max(largest, static_cast<double>(std::abs(graph_frame)));
        }
      }
    }
    EXPECT_GT(largest, 1.0);  // denormalised frames, not trivially small
  }
}

TEST(LstmToCpuChainTest, OtherArchitecturesAreRefusedWithTheReason) {
  ASSERT_NE(getenv("ENGINE_BINARY_DIR"), nullptr) << "run through ctest";
  // Trained once and copied for each case, so a change made by one case cannot reach the next.
  const lstm_portable::SerializedModel trained = Trained(kOneLstm);
  struct Case {
    const char* what;
    // A plain function pointer suffices because none of the lambdas captures anything.
    void (*change)(lstm_portable::SerializedModel*);
    const char* reason;
  } cases[] = {
      {"a recurrent hidden layer",
       [](lstm_portable::SerializedModel* m) {
         // In kOneLstm, layer 1 is "h" and layer 2 is "out"; the cases below count on that order.
         lstm_portable::LayerSpec* h = m->mutable_neural_network()->mutable_layer(1);
         // The LSTM extension has to go first: the conversion tests for it before it looks for
         // other kinds, and a layer carrying both would be taken for an LSTM.
         h->ClearExtension(lstm_portable::LSTMLayerSpec::ext);
         h->MutableExtension(lstm_portable::RecurrentLayerSpec::ext);
       },
       "layer \"h\" is a RecurrentLayerSpec"},
      {"no biases", [](lstm_portable::SerializedModel* m) { m->mutable_neural_network()->set_bias(false); },
       "needs biases"},
      {"a logistic output",
       [](lstm_portable::SerializedModel* m) {
         m->mutable_neural_network()->mutable_layer(2)->set_activation(
             lstm_portable::ACTIVATION_LOGISTIC);
       },
       "must be linear"},
      {"a second output layer",
       [](lstm_portable::SerializedModel* m) {
         lstm_portable::LayerSpec* extra = m->mutable_neural_network()->add_layer();
         *extra = m->neural_network().layer(2);
         // Without a new name the model would be refused earlier, for two layers of the same name,
         // and the wanted reason would not appear.
         extra->set_name("out2");
       },
       "one output layer"},
      {"a skip connection",
       [](lstm_portable::SerializedModel* m) {
         // "in" already feeds "h", so a second connection from it breaks the rule of one target
         // per layer.
         lstm_portable::ConnectionSpec* c = m->mutable_neural_network()->add_connection();
         c->set_from("in");
         c->set_to("out");
       },
       "does not continue a chain"},
      {"relu gates",
       [](lstm_portable::SerializedModel* m) {
         m->mutable_neural_network()->mutable_layer(1)
             ->MutableExtension(lstm_portable::LSTMLayerSpec::ext)
             ->set_gate_activation(lstm_portable::ACTIVATION_RECTIFIED_LINEAR);
       },
       "other activations"},
      {"a missing matrix",
       [](lstm_portable::SerializedModel* m) {
         auto* matrices = m->mutable_parameters()->mutable_weight_matrix();
         for (int i = 0; i < matrices->size(); ++i) {
           if (matrices->Get(i).name() == "h_w_mh") {
             // The loop ends right after the deletion, which shifts the later elements and
             // shortens the list.
             matrices->DeleteSubrange(i, 1);
             break;
           }
         }
       },
       "no matrix \"h_w_mh\""},
      {"a misshapen matrix",
       [](lstm_portable::SerializedModel* m) {
         for (auto& matrix : *m->mutable_parameters()->mutable_weight_matrix()) {
           // One value too many in the bias vector. The conversion copies matrices without
           // comparing shapes, so this case gets past it and must be caught by the CPU network's
           // check in the tool.
           if (matrix.name() == "out_bias") matrix.mutable_column_vector(0)->add_value(1.0f);
         }
       },
       "the CPU network refuses the converted model"},
  };
  file::ScratchDir dir;
  // The output path holds a file beforehand, so a refusal that still wrote or removed the target
  // would be noticed.
  dir.Write("kept", "earlier model");
  for (const Case& c : cases) {
    lstm_portable::SerializedModel model = trained;
    c.change(&model);
    std::string output;
    // The status must be exactly 1: a crash gives -1 from RunTool and fails the case as well.
    EXPECT_EQ(RunTool(dir.Write("bad", Binary(model)) + " " + dir.Path("kept"), &output), 1)
        << c.what;
    EXPECT_NE(output.find(c.reason), std::string::npos) << c.what << ": " << output;
    EXPECT_EQ(file::ReadFile(dir.Path("kept")), "earlier model") << c.what;
  }
}

}  // namespace
}  // namespace lstm_to_cpu_chain
