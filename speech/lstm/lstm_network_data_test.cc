// The walk over a model's chain, through the CPU network that implements it:
// small text-format models, each either built or refused with its check text.
#include "speech/lstm/lstm_network_data.h"

#include <android/host_log_sink.h>

#include <sstream>
#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/lstm/lstm_network_cpu.h"
#include "speech/tts/engine/neural_network/testing/lstm_model_fixtures.h"

namespace portable_lstm {
namespace {

// A matrix of `rows` x `columns` values 0.1 (or `column_rows` for one column).
std::string M(const std::string& name, int rows, int columns) {
  // The text format carries no explicit shape: the row count is the number of values in a
  // column_vector, the column count the number of column_vectors. M("out_in", 1, 3) therefore
  // writes three columns of one value each. The name is inserted without escaping, so it must not
  // contain quotes or backslashes.
  std::ostringstream out;
  out << "weight_matrix { name: \"" << name << "\"";
  for (int c = 0; c < columns; ++c) {
    out << " column_vector {";
    for (int r = 0; r < rows; ++r) out << " value: 0.1";
    out << " }";
  }
  out << " }\n";
  return out.str();
}

// `spec` is pasted as it stands between the extension's braces. An empty string leaves its fields
// unset, so the message's defaults apply, while the extension itself is still present and marks
// the layer as an LSTM.
std::string Lstm(const std::string& name, int cells, const std::string& spec) {
  return "layer { name: \"" + name + "\" num_units: " + std::to_string(cells) +
         " [lstm.LSTMLayerSpec.ext] { " + spec + " } }\n";
}

// The 4 * cells rows stack one block of `cells` rows for the cell input and for each of the three
// gates, so 2 cells give 8 rows. "_w_mh" has a column per output, not per cell, because the
// layer's output is what is fed back. "_w_ph" is not included: a caller whose `outputs` differs
// from `cells` has to append it.
std::string LstmMatrices(const std::string& name, const std::string& input, int inputs, int cells,
                         int outputs) {
  return M(name + "_" + input, 4 * cells, inputs) + M(name + "_bias", 4 * cells, 1) +
         M(name + "_w_mh", 4 * cells, outputs) + M(name + "_w_lc", cells, 1) +
         M(name + "_w_fc", cells, 1) + M(name + "_w_oc", cells, 1);
}

// num_units can stay 0 because the output count follows from the spec: 10 - 3 + 1 = 8 filter
// positions, divided by pooling 4 gives 2 per filter, times 8 filters gives 16 outputs. The matrix
// after this layer needs 16 columns for that reason. Pooling 3 does not divide 8 and leaves 2
// over.
std::string Conv(const std::string& activation, int pooling) {
  return "layer { name: \"c\" num_units: 0 activation: " + activation +
         " [lstm.ConvolutionLayerSpec.ext] { input_dimension: 10 filter_dimension: 3 "
         "num_filters: 8 pooling_dimension: " +
         std::to_string(pooling) + " } }\n";
}

// in (`inputs` units) -> the hidden layers -> out (1 unit), connections in
// the order given as "from>to".
std::string Model(int inputs, const std::string& hidden, const std::string& connections,
                  const std::string& matrices, const std::string& extra = "bias: true") {
  // `hidden` and `matrices` must be complete text-format entries, since they are inserted
  // unchanged. `hidden` may also hold a further input layer, which is how the case with two of
  // them is made.
  std::ostringstream out;
  out << "neural_network {\n"
      << "  layer { name: \"in\" num_units: " << inputs << " [lstm.InputLayerSpec.ext] { } }\n"
      << hidden
      << "  layer { name: \"out\" num_units: 1 activation: ACTIVATION_LINEAR "
         "[lstm.OutputLayerSpec.ext] { } }\n";
  // Extraction splits at whitespace, so "in>h h>out" yields two connections and an empty string
  // none. Layer names used here may therefore contain neither blanks nor '>'.
  std::istringstream pairs(connections);
  std::string pair;
  while (pairs >> pair) {
    // The first '>' separates the two names, and each pair must have one. A suffix belongs to the
    // source name: "h.recurrent>out" connects from "h.recurrent".
    const size_t at = pair.find('>');
    out << "  connection { from: \"" << pair.substr(0, at) << "\" to: \"" << pair.substr(at + 1)
        << "\" }\n";
  }
  // `extra` lands inside neural_network, next to the layers. Passing an empty string leaves the
  // bias field absent, which is refused, whereas "bias: false" sets it and is accepted.
  out << "  " << extra << "\n}\nparameters {\n" << matrices << "}\n";
  return out.str();
}

// Weights for a one-unit "out" fed directly by the three units of "in". Matrix names join the
// layer and its input, so a model with a hidden layer before "out" needs its own matrix, such as
// "out_h".
const std::string kOut3 = M("out_in", 1, 3) + M("out_bias", 1, 1);

struct Case {
  const char* what;
  std::string text;
  // Empty: the model builds; else a text its ERROR line holds.
  std::string error;
  // Compared only when the model builds, so the refused cases leave it at 0.
  int input_count = 0;
  // The default fits the cases because each of their chains ends in a single output unit.
  int output_count = 1;
};

std::vector<Case> Cases() {
  // Three inputs and two cells with two outputs: the counts agree, so no projection matrix is
  // needed.
  const std::string lstm_h = LstmMatrices("h", "in", 3, 2, 2);
  // Two cells reduced to one output: "_w_mh" shrinks to one column, and "h_w_ph" has one row per
  // output and one column per cell.
  const std::string projected = LstmMatrices("h", "in", 3, 2, 1) + M("h_w_ph", 1, 2);
  // One row per filter and one column per filter tap, plus one bias per filter.
  const std::string conv = M("c_filters", 8, 3) + M("c_bias", 8, 1);
  // Where an expected text ends in a comparison, the numbers are the two values compared. For
  // activations they are enum values: 1 is ACTIVATION_TANH, 2 ACTIVATION_LINEAR and 3
  // ACTIVATION_LOGISTIC, so renumbering the enum changes these texts. Each refused model should
  // break just one rule, as the first failed check ends the walk and would hide a later one. The
  // returning chain can omit the matrices of "out" because it never gets there.
  return {
      {"input straight to output", Model(3, "", "in>out", kOut3), "", 3},
      {"an LSTM without num_recurrent_units adds no suffix",
       Model(3, Lstm("h", 2, ""), "in>h h>out", lstm_h + M("out_h", 1, 2) + M("out_bias", 1, 1)),
       "", 3},
      {"an LSTM with num_recurrent_units names its output .recurrent",
       Model(3, Lstm("h", 2, "num_recurrent_units: 1"), "in>h h.recurrent>out",
             projected + M("out_h.recurrent", 1, 1) + M("out_bias", 1, 1)),
       "", 3},
      {"the next matrix must carry the suffix",
       Model(3, Lstm("h", 2, "num_recurrent_units: 1"), "in>h h.recurrent>out",
             projected + M("out_h", 1, 1) + M("out_bias", 1, 1)),
       "Check failed: the model has no matrix out_h.recurrent"},
      {"the projection is required when outputs differ from cells",
       Model(3, Lstm("h", 2, "num_recurrent_units: 1"), "in>h h.recurrent>out",
             LstmMatrices("h", "in", 3, 2, 1) + M("out_h.recurrent", 1, 1) + M("out_bias", 1, 1)),
       "Check failed: the model has no matrix h_w_ph"},
      {"cell_limit 0",
       Model(3, Lstm("h", 2, "cell_limit: 0"), "in>h h>out",
             lstm_h + M("out_h", 1, 2) + M("out_bias", 1, 1)),
       "Check failed: cell_limit_>0.0f 0>0"},
      {"negative cell_limit",
       Model(3, Lstm("h", 2, "cell_limit: -1"), "in>h h>out",
             lstm_h + M("out_h", 1, 2) + M("out_bias", 1, 1)),
       "Check failed: cell_limit_>0.0f -1>0"},
      {"gate activation",
       Model(3, Lstm("h", 2, "gate_activation: ACTIVATION_TANH"), "in>h h>out",
             lstm_h + M("out_h", 1, 2) + M("out_bias", 1, 1)),
       "Check failed: lstm_spec.gate_activation()==lstm::ACTIVATION_LOGISTIC 1==3"},
      {"convolution activation",
       Model(10, Conv("ACTIVATION_LINEAR", 4), "in>c c>out",
             conv + M("out_c", 1, 16) + M("out_bias", 1, 1)),
       "Check failed: layer_spec.activation() == lstm::ACTIVATION_RECTIFIED_LINEAR"},
      {"convolution of 10 inputs, filter 3, 8 filters, pooling 4: 16 outputs",
       Model(10, Conv("ACTIVATION_RECTIFIED_LINEAR", 4), "in>c c>out",
             conv + M("out_c", 1, 16) + M("out_bias", 1, 1)),
       "", 10},
      {"pooling 3 leaves a remainder of 2",
       Model(10, Conv("ACTIVATION_RECTIFIED_LINEAR", 3), "in>c c>out",
             conv + M("out_c", 1, 16) + M("out_bias", 1, 1)),
       "Check failed: 0==GetConvolutionCount() % spec.pooling_dimension(0) 0==2"},
      {"pooling 0 is refused before dividing",
       Model(10, Conv("ACTIVATION_RECTIFIED_LINEAR", 0), "in>c c>out",
             conv + M("out_c", 1, 16) + M("out_bias", 1, 1)),
       "Check failed: 0<spec.pooling_dimension(0) 0<0"},
      {"two input layers",
       Model(3, "layer { name: \"in2\" num_units: 3 [lstm.InputLayerSpec.ext] { } }\n", "in>out",
             kOut3),
       "Check failed: input.empty()Multiple input layers are unsupported."},
      {"no bias field", Model(3, "", "in>out", kOut3, ""),
       "Check failed: model.neural_network().has_bias()"},
      {"bias false", Model(3, "", "in>out", kOut3, "bias: false"), "", 3},
      {"a later column vector longer than the first",
       Model(3, "", "in>out",
             "weight_matrix { name: \"out_in\" column_vector { value: 1 } column_vector { "
             "value: 1 } column_vector { value: 1 value: 2 } }\n" +
                 M("out_bias", 1, 1)),
       "Check failed: GetOutputCount()==matrix.column_vector(2).value_size() 1==2"},
      {"a missing matrix", Model(3, "", "in>out", M("out_in", 1, 3)),
       "Check failed: the model has no matrix out_bias"},
      {"a chain returning to a visited layer",
       Model(3, Lstm("h", 2, "") + Lstm("g", 2, ""), "in>h h>g g>h",
             lstm_h + LstmMatrices("g", "h", 2, 2, 2)),
       "Check failed: the chain visits layer h twice"},
      {"a connection to an unknown layer", Model(3, "", "in>nowhere", kOut3),
       "Check failed: layer_spec.activation() == lstm::ACTIVATION_LINEAR || "},
      {"a recurrent output layer must be linear",
       "neural_network { layer { name: \"in\" num_units: 3 [lstm.InputLayerSpec.ext] { } }\n"
       "layer { name: \"out\" num_units: 1 activation: ACTIVATION_TANH [lstm.OutputLayerSpec.ext]"
       " { [lstm.RecurrentOutputLayerSpec.ext] { } } }\n"
       "connection { from: \"in\" to: \"out\" } bias: true }\nparameters {\n" +
           kOut3 + M("out_w_hh", 1, 1) + "}\n",
       "Check failed: lstm::ACTIVATION_LINEAR==activation_ 2==1"},
      {"a linear recurrent output layer",
       "neural_network { layer { name: \"in\" num_units: 3 [lstm.InputLayerSpec.ext] { } }\n"
       "layer { name: \"out\" num_units: 1 activation: ACTIVATION_LINEAR "
       "[lstm.OutputLayerSpec.ext] { [lstm.RecurrentOutputLayerSpec.ext] { } } }\n"
       "connection { from: \"in\" to: \"out\" } bias: true }\nparameters {\n" +
           kOut3 + M("out_w_hh", 1, 1) + "}\n",
       "", 3},
      {"a recurrent output layer needs _w_hh",
       "neural_network { layer { name: \"in\" num_units: 3 [lstm.InputLayerSpec.ext] { } }\n"
       "layer { name: \"out\" num_units: 1 activation: ACTIVATION_LINEAR "
       "[lstm.OutputLayerSpec.ext] { [lstm.RecurrentOutputLayerSpec.ext] { } } }\n"
       "connection { from: \"in\" to: \"out\" } bias: true }\nparameters {\n" +
           kOut3 + "}\n",
       "Check failed: the model has no matrix out_w_hh"},
      {"the fixture chain", speech::tts::testing::LstmChainText("lstm"), "", 3},
  };
}

TEST(LstmNetworkDataTest, ChecksTheChain) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    lstm::SerializedModel model;
    // A text that does not parse stops the whole test, including the cases after it, since nothing
    // could be learned from a half-read model.
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.text, &model)) << c.text;
    LstmNetworkCpu network(1, 1);
    // Has to exist before InitChecked runs, as the expectations below read the lines logged during
    // that call.
    android_host::ScopedLogCapture log;
    const bool ok = network.InitChecked(model);
    if (c.error.empty()) {
      EXPECT_TRUE(ok) << log.Text();
      EXPECT_EQ(network.GetInputCount(), c.input_count);
      EXPECT_EQ(network.GetOutputCount(), c.output_count);
      EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();
      // The chain runs: one step gives a finite output.
      std::fill(network.GetInputBuffer(0), network.GetInputBuffer(0) + c.input_count, 0.5f);
      EXPECT_TRUE(network.Compute());
      EXPECT_TRUE(std::isfinite(network.GetOutputBuffer(0)[0]));
    } else {
      EXPECT_FALSE(ok);
      // A substring search, so a case may give only the beginning of a long check text, as the one
      // with the unknown layer does.
      EXPECT_NE(log.Text().find("ERROR: " + c.error), std::string::npos) << log.Text();
      // Shows that the checking walk came first, even when the fault lies late in the chain. It
      // depends on the network logging "Created layer" for each layer it builds, so the wording
      // must be kept in step.
      EXPECT_EQ(log.Text().find("Created layer"), std::string::npos) << "built before checking";
    }
  }
}

TEST(LstmNetworkDataTest, InputStraightToOutputComputesTheOutputLayer) {
  lstm::SerializedModel model;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      Model(2, "", "in>out",
            "weight_matrix { name: \"out_in\" column_vector { value: 2 } column_vector { value: "
            "-3 } }\n" +
                M("out_bias", 1, 1)),
      &model));
  LstmNetworkCpu network(1, 1);
  ASSERT_TRUE(network.InitChecked(model));
  // The chain has neither an LSTM nor a recurrent layer, so nothing is carried from one step to
  // the next.
  EXPECT_FALSE(network.IsStateful());
  float* x = network.GetInputBuffer(0);
  x[0] = 1;
  x[1] = 0.5f;
  network.Compute();
  // Copies the value, because later steps write their results to the output buffer again.
  const float first = network.GetOutputBuffer(0)[0];
  // Bias 0.1, plus 2 * 1, plus -3 * 0.5, which is 0.6. The differing weights and inputs would
  // expose swapped columns.
  EXPECT_FLOAT_EQ(first, 0.1f + 2 - 1.5f);
  // Without state, the same input gives the same output at any time.
  for (int t = 0; t < 3; ++t) {
    // The returned pointer is dropped and nothing is written: the 1 and 0.5 set before the loop
    // have to serve again.
    network.GetInputBuffer(0);
    network.Compute();
    // Exact equality is intended, as the same arithmetic on the same values must give the same
    // bits.
    EXPECT_EQ(network.GetOutputBuffer(0)[0], first);
  }
}

TEST(LstmNetworkDataTest, InputTransformationOfAConvolutionIsIgnoredWithAWarning) {
  // Holds what the chain needs plus "unknown", a matrix that belongs to no layer.
  const std::string matrices = M("c_filters", 8, 3) + M("c_bias", 8, 1) + M("out_c", 1, 16) +
                               M("out_bias", 1, 1) + M("unknown", 1, 1);
  // Both rounds must build; they differ only in "c_in", named like the input weights other layers
  // require but not used by a convolution.
  for (const bool with_input_matrix : {false, true}) {
    lstm::SerializedModel model;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
        Model(10, Conv("ACTIVATION_RECTIFIED_LINEAR", 4), "in>c c>out",
              matrices + (with_input_matrix ? M("c_in", 8, 10) : "")),
        &model));
    LstmNetworkCpu network(1, 1);
    android_host::ScopedLogCapture log;
    ASSERT_TRUE(network.InitChecked(model));
    const bool warned =
        log.Text().find("WARNING: Ignoring input transformation of convolution layer: c_in") !=
        std::string::npos;
    // Comparing with the flag covers both directions: a warning when the matrix is there, and none
    // when it is not.
    EXPECT_EQ(warned, with_input_matrix) << log.Text();
    EXPECT_EQ(log.Text().find("unknown"), std::string::npos);  // passed over silently
  }
}

TEST(LstmNetworkDataTest, TheFatalFormEndsTheProcessWithTheSameText) {
  lstm::SerializedModel model;
  // The parameters are empty, so this also pins the order: the cell limit is checked before any
  // matrix of the layer is looked up.
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      Model(3, Lstm("h", 2, "cell_limit: 0"), "in>h h>out", ""), &model));
  LstmNetworkCpu network(1, 1);
  // The statement runs in a child process, so the test itself survives the exit. The text is
  // matched as a regular expression against the child's stderr.
  EXPECT_DEATH(network.Init(model), "FATAL: Check failed: cell_limit_>0.0f 0>0");
}

}  // namespace
}  // namespace portable_lstm
