/*
 * Exercises Model through its public calls: building from a serialized message, writing a
 * parameter back, adding parameters, stepping the optimiser, and misuse that aborts. The tests
 * mostly fill a message or an optimiser spec by hand, make a few calls and compare the resulting
 * matrices with values worked out in the test. The checks of uniform initial weights reseed the
 * process-wide stream with srand48, so the order of draws matters in them. Refusals are observed
 * in two ways, by the null or false result and by the text caught in a log capture.
 */
#include "speech/tts/engine/neural_network/lstm_portable/model.h"

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <android/host_log_sink.h>
#include <google/protobuf/text_format.h>
#include <fstream>
#include <sstream>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/neural_network/lstm_portable/random_weights.h"

namespace lstm_portable {
namespace {

using ::testing::HasSubstr;

// Stores m column by column, the values of each ColumnVector running down the rows: a 2x3 matrix
// becomes three column vectors of two values. The message is appended even when the name is
// already taken, so a test can build duplicates.
void AddMatrix(SerializedModel* file, const std::string& name,
               const Matrix& m) {
  WeightMatrix* w = file->mutable_parameters()->add_weight_matrix();
  w->set_name(name);
  for (int c = 0; c < m.cols(); ++c) {
    ColumnVector* column = w->add_column_vector();
    for (int r = 0; r < m.rows(); ++r) column->add_value(m(r, c));
  }
}

// Fills the storage in data() order with first, first + 1 and so on, so a shifted or transposed
// copy does not compare equal. The order runs down the columns: in Make(2, 3, 1.0f) the first
// column is 1, 2 and the second 3, 4.
Matrix Make(int rows, int cols, float first) {
  Matrix m(rows, cols);
  for (int i = 0; i < m.size(); ++i) m.data()[i] = first + i;
  return m;
}

TEST(ModelTest, BuildKeepsArchitectureMatricesAndStatistics) {
  SerializedModel file;
  file.mutable_neural_network()->set_output_delay(2);
  AddMatrix(&file, "out_l1", Make(2, 3, 1.0f));
  AddMatrix(&file, "out_l1", Make(1, 1, 99.0f));  // repeated: the first wins
  AddMatrix(&file, "l1_bias", Make(4, 1, -1.0f));
  file.mutable_output_mean_std_dev()->add_mean(0.5f);
  file.mutable_output_mean_std_dev()->add_std_dev(2.0f);
  file.mutable_output_mean_std_dev()->add_std_dev(3.0f);
  std::unique_ptr<Model> model = BuildModelFromSerialized(file);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->architecture_spec().output_delay(), 2);
  EXPECT_EQ(model->const_param("out_l1"), Make(2, 3, 1.0f));
  EXPECT_EQ(model->const_param("l1_bias"), Make(4, 1, -1.0f));
  // Six weights from the 2x3 out_l1 and four from the 4x1 l1_bias; the repeated out_l1 adds
  // nothing to the count.
  EXPECT_EQ(model->NumParameters(), 6 + 4);
  EXPECT_TRUE(model->input_means().empty());
  EXPECT_TRUE(model->input_std_devs().empty());
  EXPECT_EQ(model->output_means(), std::vector<float>({0.5f}));
  EXPECT_EQ(model->output_std_devs(), std::vector<float>({2.0f, 3.0f}))
      << "lengths are not checked here";
  // No symbol-table fields: three empty tables, not null.
  EXPECT_EQ(model->input_symbol_table()->NumSymbols(), 0u);
  EXPECT_EQ(model->output_symbol_table()->NumSymbols(), 0u);
  EXPECT_EQ(model->secondary_output_symbol_table()->NumSymbols(), 0u);
  // The file holds no training step parameter, so the step reads as 0.
  EXPECT_EQ(model->training_time_step(), 0);
  EXPECT_EQ(model->batch_size(), 1);
  EXPECT_EQ(model->bptt_steps(), 1);
}

TEST(ModelTest, SymbolTables) {
  const std::string good = "<eps>\t0\na\t1\nb\t2\n";
  // Three fields on the line, where each line of the good table has two.
  const std::string bad = "a 1 extra\n";
  struct Case {
    const char* what;
    // A null pointer leaves the field unset, which is not the same as malformed: an absent table
    // builds as an empty one, a malformed one makes the whole build return null.
    const std::string* input;
    const std::string* output;
    const std::string* secondary;
    bool builds;
  } cases[] = {
      {"all good", &good, &good, &good, true},
      {"malformed input table", &bad, &good, nullptr, false},
      {"malformed output table", nullptr, &bad, nullptr, false},
      {"malformed secondary table", &good, &good, &bad, false},
  };
  for (const Case& c : cases) {
    SerializedModel file;
    if (c.input) file.set_input_symbol_table(*c.input);
    if (c.output) file.set_output_symbol_table(*c.output);
    if (c.secondary) file.set_secondary_output_symbol_table(*c.secondary);
    std::unique_ptr<Model> model = BuildModelFromSerialized(file);
    EXPECT_EQ(model != nullptr, c.builds) << c.what;
    // Only the row with three good tables is meant to get here, so both lookups can count on their
    // symbol being present.
    if (model != nullptr) {
      EXPECT_EQ(model->output_symbol_table()->Find("b"), 2);
      EXPECT_EQ(model->secondary_output_symbol_table()->Find("a"), 1);
    }
  }
}

TEST(ModelTest, BadWeightMatricesAreRefused) {
  struct Case {
    const char* what;
    // One entry per column vector, giving its number of values: {3, 2} is a matrix whose second
    // column is one value short.
    std::vector<int> column_lengths;
    bool builds;
  } cases[] = {
      {"no column vectors", {}, false},
      {"a shorter second column", {3, 2}, false},
      {"a longer last column", {2, 2, 5}, false},
      {"empty columns of equal length", {0, 0}, true},
      {"equal columns", {2, 2, 2}, true},
  };
  for (const Case& c : cases) {
    SerializedModel file;
    WeightMatrix* w = file.mutable_parameters()->add_weight_matrix();
    w->set_name("m");
    for (int length : c.column_lengths) {
      ColumnVector* column = w->add_column_vector();
      for (int i = 0; i < length; ++i) column->add_value(1.0f);
    }
    // Has to be alive before the build, because the refusal is logged while the build runs.
    android_host::ScopedLogCapture log;
    std::unique_ptr<Model> model = BuildModelFromSerialized(file);
    EXPECT_EQ(model != nullptr, c.builds) << c.what;
    if (!c.builds) {
      EXPECT_THAT(log.Text(), HasSubstr("ERROR: Weight matrix m")) << c.what;
    } else {
      // For {0, 0} this expects two columns although the matrix has no elements, so the column
      // count has to come from the number of column vectors and not from the number of values.
      EXPECT_EQ(model->const_param("m").cols(),
                static_cast<int>(c.column_lengths.size()));
    }
  }
}

TEST(ModelTest, SerializeParameterRoundTrip) {
  Model model;
  ASSERT_TRUE(model.AddParam("w", Make(2, 3, 0.25f)));
  SerializedModel file;
  model.SerializeParameter("w", file.mutable_parameters());
  // Fatal on failure, since the next line reads entry 0.
  ASSERT_EQ(file.parameters().weight_matrix_size(), 1);
  const WeightMatrix& stored = file.parameters().weight_matrix(0);
  EXPECT_EQ(stored.name(), "w");
  ASSERT_EQ(stored.column_vector_size(), 3);
  EXPECT_EQ(stored.column_vector(1).value_size(), 2);
  // Indices 0 and 1 of the storage form column 0, so column 1 starts at index 2, which holds 0.25
  // + 2 = 2.25.
  EXPECT_EQ(stored.column_vector(1).value(0), 2.25f) << "column 1, row 0";
  // Through the file's bytes and back.
  SerializedModel parsed;
  ASSERT_TRUE(parsed.ParseFromString(file.SerializeAsString()));
  std::unique_ptr<Model> rebuilt = BuildModelFromSerialized(parsed);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->const_param("w"), model.const_param("w"));
}

TEST(ModelTest, AddParamDrawsAndKeeps) {
  Model model;
  srand48(21);
  // This overload takes a shape and produces the initial values itself; the overload further down
  // takes a finished matrix and returns whether it was added.
  model.AddParam("a", 3, 4);
  // Default spec: weight_range 0, so zeros, after 12 draws of the stream.
  EXPECT_EQ(model.const_param("a"), Matrix::Zero(3, 4));
  // The next number shows how far AddParam moved the stream. It equals the 13th number after the
  // same seed only if exactly 12 were drawn, one for each weight of the 3x4 matrix.
  const long after_first = lrand48();
  srand48(21);
  for (int i = 0; i < 12; ++i) lrand48();
  EXPECT_EQ(lrand48(), after_first);
  // The same name again: nothing changes and nothing is drawn.
  srand48(21);
  model.AddParam("a", 7, 7);
  EXPECT_EQ(model.const_param("a").rows(), 3);
  // Has to be the first number after the seed again; a draw made for the ignored 7x7 shape would
  // have moved the stream on.
  const long next = lrand48();
  srand48(21);
  EXPECT_EQ(lrand48(), next);
  EXPECT_FALSE(model.AddParam("a", Matrix::Ones(1, 1)));
  EXPECT_EQ(model.const_param("a").rows(), 3);
  EXPECT_TRUE(model.AddParam("b", Matrix::Ones(1, 1)));
  // The 12 weights of a and the single weight of b; the two rejected additions do not count.
  EXPECT_EQ(model.NumParameters(), 13);

  // With the optimiser's weight_range: uniform draws times the range.
  model.mutable_model_spec()->mutable_optimizer()->set_weight_range(0.5f);
  srand48(4);
  model.AddParam("c", 2, 2);
  srand48(4);
  for (int i = 0; i < 4; ++i) {
    // lrand48 gives 0 to 2^31 - 1, so dividing by 2^30 and subtracting 1 maps it to about -1 to 1,
    // and the range scales that to about -0.5 to 0.5. Walking data() checks the order of the draws
    // as well as their values.
    EXPECT_FLOAT_EQ(model.const_param("c").data()[i],
                    (lrand48() / 1073741824.0f - 1.0f) * 0.5f);
  }
  // With the model's weights_spec: RandomWeights.
  model.mutable_model_spec()->mutable_weights_spec()->set_std_dev(1.0f);
  model.AddParam("d", 2, 2);
  Matrix gaussian(2, 2);
  // No reseeding comes between AddParam and this call, so the comparison relies on two successive
  // fills giving the same values.
  SetGaussian(&gaussian);
  EXPECT_EQ(model.const_param("d"), gaussian);
}

TEST(ModelTest, AddParamRefusesWhatNoModelCouldHold) {
  struct Case {
    const char* name;
    int rows, cols;
    const char* message;
  };
  // The totals include the 12 weights already held. 2^14 x 2^13 is 134217728, and 12 more make
  // 134217740. 2^13 x 2^13 is 67108864, exactly the most allowed, so that shape is refused only
  // because of the 12 beside it.
  const Case cases[] = {
      {"a negative shape", -1, 2, "The parameter w cannot be -1x2"},
      {"one weight above 2^26", 1 << 14, 1 << 13,
       "The parameter w of 16384x8192 would bring the model to 134217740 parameters, above the "
       "most a model may hold, 67108864"},
      {"2^26 beside the 12 already held", 1 << 13, 1 << 13, "would bring the model to 67108876"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model model;
    model.AddParam("held", 3, 4);
    // Opened after the first AddParam, so the text belongs to the refused call alone.
    android_host::ScopedLogCapture log;
    model.AddParam("w", c.rows, c.cols);
    // A refusal must leave the model as it was: no entry under the new name and the old count
    // unchanged.
    EXPECT_FALSE(model.HasParam("w"));
    EXPECT_EQ(model.NumParameters(), 12);
    EXPECT_THAT(log.Text(), HasSubstr(c.message));
  }
}

TEST(ModelTest, TrainingTimeStep) {
  Model model;
  EXPECT_EQ(model.training_time_step(), 0);
  // The step is kept as a 1x1 parameter under a reserved name. Reading it works without that entry
  // and gives 0, but incrementing needs the entry to exist.
  model.AddParam(Model::kTrainingTimeStepString, Matrix::Zero(1, 1));
  EXPECT_EQ(model.training_time_step(), 0);
  model.IncrementTrainingTimeStep(3);
  model.IncrementTrainingTimeStep(3);
  EXPECT_EQ(model.training_time_step(), 6);
  // Goes round IncrementTrainingTimeStep to store a fraction; rounding down would give -3 here.
  model.param(Model::kTrainingTimeStepString)(0, 0) = -2.7f;
  EXPECT_EQ(model.training_time_step(), -2) << "truncated toward zero";
}

// One optimiser step, W and g 1x3, checked against the formulas written
// out by hand for each case.
TEST(ModelTest, UpdateWeightMatchesHandComputedSteps) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each row changes the
    // optimiser settings it needs and leaves the rest at their defaults.
    void (*setup)(OptimizerSpec*);
    float w[3];
    float g[3];
    int steps;  // the same gradient applied this many times
    float expected[3];
  };
  const float lr = 0.5f;
  // The zero gradient in the third place of many rows shows that a weight without gradient stays
  // put, except under L2, which shrinks it all the same.
  Case cases[] = {
      {"plain: w - lr g", [](OptimizerSpec*) {}, {1, 2, 3}, {2, -4, 0}, 1,
       {0, 4, 3}},
      {"momentum 0.9, two steps: v1 = lr g, v2 = 0.9 v1 + lr g",
       [](OptimizerSpec* o) { o->mutable_momentum_options()->set_momentum(0.9f); },
       {1, 2, 3}, {2, -4, 0}, 2,
       // w - v1 - v2 = w - lr g (1 + 1.9)
       {1 - 2.9f, 2 + 5.8f, 3}},
      {"adagrad: A = 0.1 + g^2, w - lr g / sqrt(A)",
       [](OptimizerSpec* o) { o->mutable_adagrad_options(); },
       {1, 2, 3}, {2, -4, 0}, 1,
       {1 - 0.5f * 2 / std::sqrt(4.1f), 2 + 0.5f * 4 / std::sqrt(16.1f), 3}},
      {"adagrad 0.5, two steps: A1 = 0.5 + g^2, A2 = A1 + g^2",
       [](OptimizerSpec* o) {
         // The accumulator is 1.5 at the first step and 2.5 at the second: each step divides by a
         // root that already includes its own squared gradient.
         o->mutable_adagrad_options()->set_initial_accumulator_value(0.5f);
       },
       {1, 2, 3}, {1, 0, 0}, 2,
       {1 - 0.5f / std::sqrt(1.5f) - 0.5f / std::sqrt(2.5f), 2, 3}},
      {"L2 0.2 towards zero: w - 0.2 lr w - lr g",
       [](OptimizerSpec* o) {
         // The decay factor is 0.2 x 0.5 = 0.1, so 1, 2, 3 shrink to 0.9, 1.8, 2.7 before the
         // gradient term is taken off.
         o->mutable_regularizer_options()->set_l2_regularizer_rate(0.2f);
       },
       {1, 2, 3}, {2, -4, 0}, 1,
       {0.9f - 1, 1.8f + 2, 2.7f}},
      {"gradient clamp: g in [-10, 10]",
       [](OptimizerSpec* o) { o->set_gradient_limit(1.0f); },
       {1, 2, 3}, {30, -40, 5}, 1,
       {1 - 5, 2 + 5, 3 - 2.5f}},
      {"no gradient clamp without the limit",
       [](OptimizerSpec*) {}, {1, 2, 3}, {30, -40, 5}, 1,
       {1 - 15, 2 + 20, 3 - 2.5f}},
      {"weight clamp: w in [-10, 10]",
       [](OptimizerSpec* o) { o->set_weight_limit(0.5f); },
       {1, 2, 3}, {30, -40, 5}, 1,
       {-10, 10, 3 - 2.5f}},
      {"both clamps with momentum",
       [](OptimizerSpec* o) {
         // The gradient is clamped before it enters the velocity and the weight after each step.
         // The clamped weight feeds the next step while the velocity is kept, so element 0 goes on
         // from 10 and not from 14. The bound is 10 here and also in the row with a weight limit
         // of 0.5.
         o->set_weight_limit(1.0f);
         o->set_gradient_limit(1.0f);
         o->mutable_momentum_options()->set_momentum(0.5f);
       },
       {9, 2, 3}, {-30, -40, 5}, 2,
       // g clamped to (-10, -10, 5): v1 = (-5, -5, 2.5), v2 = (-7.5, -7.5,
       // 3.75); w1 = (14, 7, 0.5) -> (10, 7, 0.5); w2 = (17.5, 14.5, -3.25)
       // -> (10, 10, -3.25)
       {10, 10, -3.25f}},
  };
  for (const Case& c : cases) {
    Model model;
    c.setup(model.mutable_model_spec()->mutable_optimizer());
    model.set_learning_rate(lr);
    model.AddParam("w", 1, 3);
    // Views over the arrays of the case, not copies, so c has to outlive them.
    Eigen::Map<const Matrix> w(c.w, 1, 3), g(c.g, 1, 3), expected(c.expected, 1, 3);
    model.param("w") = w;
    // Velocity and accumulator carry over from call to call, which the two-step rows depend on; a
    // fresh model for each row keeps them from leaking into the next.
    for (int s = 0; s < c.steps; ++s) model.UpdateWeight("w", g);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(model.const_param("w")(0, i), expected(0, i), 1e-5)
          << c.what << ", element " << i;
    }
  }
}

TEST(ModelTest, L2TowardsAReferenceModel) {
  Model model;
  OptimizerSpec* optimizer = model.mutable_model_spec()->mutable_optimizer();
  optimizer->mutable_regularizer_options()->set_l2_regularizer_rate(0.5f);
  optimizer->mutable_regularizer_options()->set_reference_model_path("ref");
  std::unique_ptr<Model> reference(new Model);
  reference->AddParam("w", Matrix::Constant(1, 2, 4.0f));
  // Ownership passes to the model, so the local pointer must not be used after this.
  model.set_reference_model(std::move(reference));
  model.set_learning_rate(0.5f);
  model.AddParam("w", Matrix::Constant(1, 2, 2.0f));
  Matrix g(1, 2);
  // The zero isolates the pull towards the reference: 2 - (2 - 4) x 0.25 = 2.5. The first element
  // moves to 2.5 as well and then loses 0.5 x 1, ending at 2.0.
  g << 1.0f, 0.0f;
  model.UpdateWeight("w", g);
  // a = 0.25: w - (w - ref) a = 2.5, then - lr g.
  EXPECT_FLOAT_EQ(model.const_param("w")(0, 0), 2.0f);
  EXPECT_FLOAT_EQ(model.const_param("w")(0, 1), 2.5f);
}

TEST(ModelTest, ReadSymbolTableFiles) {
  char path[] = "/tmp/lstm_model_test_XXXXXX";
  // mkstemp writes the chosen name over the X characters, so path has to be a writable array. The
  // file is created and returned open.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = "<eps> 0\nx 7\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
  close(fd);
  Model model;
  model.ReadOutputSymbolTable(path);
  EXPECT_EQ(model.output_symbol_table()->Find("x"), 7);
  unlink(path);
  EXPECT_TRUE(model.LoadInputStdDevs(""));
  EXPECT_FALSE(model.Serialize("/tmp/never_written"));
  // access returns 0 for a path that exists, so this checks that the failed Serialize left no file
  // behind.
  EXPECT_NE(access("/tmp/never_written", F_OK), 0);
}

// The fuzzer's seed.
TEST(ModelTest, SeedFileBuilds) {
  // Without the variable the path starts five levels above the working directory, so the test then
  // depends on where it is run.
  const char* root = getenv("ENGINE_SOURCE_DIR");
  std::ifstream in(
      std::string(root != nullptr ? root : "../../../../..") +
      "/speech/tts/engine/neural_network/lstm_portable/testdata/"
      "tiny_model.textproto");
  // Stops on a missing file here, before it could pass for an empty message.
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  SerializedModel file;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(text.str(), &file));
  std::unique_ptr<Model> model = BuildModelFromSerialized(file);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->const_param("out_in").cols(), 2);
  EXPECT_EQ(model->input_std_devs(), std::vector<float>({1.0f, 2.0f}));
  EXPECT_EQ(model->output_symbol_table()->Find("x"), 1);
}

// Each statement runs in a child process, so the abort leaves this model intact for the next line.
// The patterns are regular expressions in which a dot matches any one character, which spares
// escaping the parentheses.
TEST(ModelDeathTest, Misuse) {
  Model model;
  EXPECT_DEATH(model.param("nope"), "Check failed: it != collection.end"
                                    "..Map key not found: nope");
  EXPECT_DEATH(model.IncrementTrainingTimeStep(1),
               "Map key not found: .training_time_step.");
  EXPECT_DEATH(model.InitializeParameters(), "FATAL: Not supported");
  EXPECT_DEATH(model.LoadInputStdDevs("x.txt"),
               "Check failed: LoadFromTextFile.input_std_devs_file");
  EXPECT_DEATH(model.ReadInputSymbolTable("/nonexistent/in.syms"),
               "Check failed: input_symbol_table_.get../nonexistent/in.syms");
  Parameters out;
  EXPECT_DEATH(model.SerializeParameter("nope", &out), "Map key not found: nope");
}

}  // namespace
}  // namespace lstm_portable
