/*
 * Composes two small networks as protocol buffer text, splicing the package name into the
 * extension names. Both functions end with the same statistics block, so both networks must keep 3
 * inputs and 1 output. Nothing is parsed here: a misspelled field or a wrong matrix size shows up
 * only when a caller reads the text.
 */
#include "speech/tts/engine/neural_network/testing/lstm_model_fixtures.h"

#include <sstream>

namespace speech {
namespace tts {
namespace testing {
namespace {

// A weight matrix of `rows` x `columns` whose element (r, c) is
// `base` + 0.01 (r + 1) + 0.1 c, written column by column.
std::string Matrix(const std::string& name, int rows, int columns, float base) {
  std::ostringstream out;
  out << "  weight_matrix {\n    name: \"" << name << "\"\n";
  for (int c = 0; c < columns; ++c) {
    out << "    column_vector {";
    // For h_in (8 x 3, base 0) the first element is 0.01 and the last 0.08 + 0.2 = 0.28. Values
    // within a matrix stay distinct while it has fewer than 10 rows, since the row part then stays
    // below the column step of 0.1. The stream prints six significant digits by default.
    for (int r = 0; r < rows; ++r) out << " value: " << base + 0.01f * (r + 1) + 0.1f * c;
    out << " }\n";
  }
  out << "  }\n";
  return out.str();
}

// One mean and one deviation per unit: three for the input layer, one for the output layer.
// Changing num_units in either text means changing these lists too.
const char kStatistics[] =
    "input_mean_std_dev { mean: 0 mean: 0.5 mean: -1 std_dev: 1 std_dev: 2 std_dev: 0.25 }\n"
    "output_mean_std_dev { mean: 0.05 std_dev: 0.01 }\n";

}  // namespace

std::string SmallestChainText(const std::string& package) {
  // Opens the bracket that text format puts around an extension name; the literals below close it.
  // With "lstm" the first one reads [lstm.InputLayerSpec.ext].
  const std::string p = "[" + package + ".";
  std::ostringstream out;
  // The empty braces after an extension name still make the extension present. "out_in" has one
  // row per output and one column per input, hence three column vectors of a single value.
  out << "neural_network {\n"
      << "  layer { name: \"in\" num_units: 3 " << p << "InputLayerSpec.ext] { } }\n"
      << "  layer { name: \"out\" num_units: 1 activation: ACTIVATION_LINEAR " << p
      << "OutputLayerSpec.ext] { } }\n"
      << "  connection { from: \"in\" to: \"out\" }\n"
      << "  bias: true\n"
      << "}\n"
      << "parameters {\n"
      << "  weight_matrix { name: \"out_in\" column_vector { value: 0 } column_vector { value: 0 }"
         " column_vector { value: 0 } }\n"
      << "  weight_matrix { name: \"out_bias\" column_vector { value: 0 } }\n"
      << "}\n"
      << kStatistics;
  return out.str();
}

std::string LstmChainText(const std::string& package) {
  const std::string p = "[" + package + ".";
  // An exact comparison: with any other package name the lines that depend on this flag are left
  // out.
  const bool lstm = package == "lstm";
  std::ostringstream out;
  // The doubled backslashes leave \t and \n in the text itself, and the text format parser turns
  // them into tab and newline. Matrix sizes further down follow from the layer widths: 2 cells
  // give 4 * 2 = 8 rows. The three 2 x 1 matrices start from different bases (0.51, 0.26 and -0.49
  // as first values), so mixing them up changes the numbers.
  out << "input_symbol_table: \"<eps>\\t0\\nx\\t1\\n\"\n"
      << "neural_network {\n"
      << "  layer { name: \"in\" num_units: 3 " << p << "InputLayerSpec.ext] { index: 0 } }\n"
      << "  layer {\n"
      << "    name: \"h\" num_units: 2 activation: ACTIVATION_TANH backprop: false\n"
      << "    learning_rate_multiplier: 0.5 weights_spec { weight_range: 0.1 offset: 0.2 }\n"
      << "    " << p << "LSTMLayerSpec.ext] {\n"
      << "      cell_limit: 20 cell_gradient_limit: 5\n"
      << "      input_gate_weights_spec { glorot: true glorot_in_plus_out: 7 }\n"
      << "      recurrent_weights_spec { std_dev: 0.3 spectral_radius: 1.1 }\n"
      << (lstm ? "      forget_gate_bias_spec { offset: 1 } cells_per_block: 1\n" : "")
      << "    }\n"
      << "  }\n"
      << "  layer {\n"
      << "    name: \"out\" num_units: 1 activation: ACTIVATION_LINEAR\n"
      << "    " << p << "OutputLayerSpec.ext] {\n"
      << "      loss_function: LOSS_SQUARED_ERROR loss_multiplier: 2\n"
      << "      " << p << "CepstralAnalysisOutputLayerSpec.ext] { frequency_warp: 0.42 }\n"
      << (lstm ? "      [lstm.MixedPhaseCepstralAnalysisOutputLayerSpec.ext] { }\n" : "")
      << "    }\n"
      << "  }\n"
      << "  connection { from: \"in\" to: \"h\" }\n"
      << "  connection { from: \"h\" to: \"out\" constant_weights: true }\n"
      << "  bias: true left_window_size: 2 average_window_size: 3 time_step: 4\n"
      << "}\n"
      << "parameters {\n"
      << Matrix("h_in", 8, 3, 0.0f) << Matrix("h_bias", 8, 1, 1.0f)
      << Matrix("h_w_mh", 8, 2, -1.0f) << Matrix("h_w_lc", 2, 1, 0.5f)
      << Matrix("h_w_fc", 2, 1, 0.25f) << Matrix("h_w_oc", 2, 1, -0.5f)
      << Matrix("out_h", 1, 2, 2.0f) << Matrix("out_bias", 1, 1, -2.0f)
      << "}\n"
      << kStatistics;
  return out.str();
}

}  // namespace testing
}  // namespace tts
}  // namespace speech
