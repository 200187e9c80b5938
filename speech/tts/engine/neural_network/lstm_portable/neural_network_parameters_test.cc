/*
 * Checks how a network reaches its model through the accessors, using one small serialized model
 * with a single 1x1 weight. The same model is wrapped as constant, as writable and as a null
 * pointer, because the constructor chosen decides which calls work. Reads need any model, writes
 * and the training time step need a writable one, and AddParam alone stays silent without it. The
 * death tests match the message to tell which of the two pointers was missing.
 */
#include <memory>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace lstm_portable {
namespace {

// Gives each architecture field its own value, 3 to 6, so an accessor that returned a neighbouring
// field would be caught. The input symbol table, priors, batch size and optimizer stay unset to
// show what the accessors return then.
std::unique_ptr<Model> SmallModel() {
  SerializedModel file;
  file.mutable_neural_network()->set_output_delay(3);
  file.mutable_neural_network()->set_left_window_size(4);
  file.mutable_neural_network()->set_average_window_size(5);
  file.mutable_neural_network()->set_time_step(6);
  file.mutable_neural_network()->set_bias(false);
  file.set_output_symbol_table("<eps> 0\nsil 1\n");
  file.mutable_output_mean_std_dev()->add_mean(1.5f);
  file.mutable_output_mean_std_dev()->add_std_dev(0.5f);
  WeightMatrix* w = file.mutable_parameters()->add_weight_matrix();
  w->set_name("out_in");
  w->add_column_vector()->add_value(2.0f);
  return BuildModelFromSerialized(file);
}

TEST(NeuralNetworkParametersTest, ConstantModelReadsAndIgnoresAdds) {
  std::unique_ptr<Model> model = SmallModel();
  ASSERT_NE(model, nullptr);
  // The const pointer selects the read-only constructor; passing model.get() directly would select
  // the writable one.
  const Model* constant = model.get();
  NeuralNetwork nn(constant);
  EXPECT_EQ(nn.const_param("out_in")(0, 0), 2.0f);
  EXPECT_TRUE(nn.HasParam("out_in"));
  EXPECT_FALSE(nn.HasParam("out_bias"));
  nn.AddParam("out_bias", 1, 1);
  nn.AddParam("out_bias", Matrix::Ones(1, 1));
  EXPECT_FALSE(nn.HasParam("out_bias")) << "AddParam is silent";
  EXPECT_EQ(nn.output_means(), std::vector<float>({1.5f}));
  EXPECT_EQ(nn.output_std_devs(), std::vector<float>({0.5f}));
  EXPECT_EQ(nn.output_symbol_table()->Find("sil"), 1);
  EXPECT_EQ(nn.input_symbol_table()->NumSymbols(), 0u);
  EXPECT_TRUE(nn.priors().empty());
  EXPECT_EQ(nn.priors_vector().size(), 0);
  EXPECT_EQ(nn.batch_size(), 1);
  EXPECT_EQ(nn.bptt_steps(), 1);
  EXPECT_EQ(nn.output_delay(), 3);
  EXPECT_EQ(nn.left_window_size(), 4);
  EXPECT_EQ(nn.average_window_size(), 5);
  EXPECT_EQ(nn.time_step(), 6);
  EXPECT_FALSE(nn.bias());
  EXPECT_FALSE(nn.model_spec().has_optimizer());
}

TEST(NeuralNetworkParametersTest, WritableModelAddsTrainsAndFreezes) {
  std::unique_ptr<Model> model = SmallModel();
  NeuralNetwork nn(model.get());
  // The name is already stored as 1x1, so the request for 5x5 changes nothing.
  nn.AddParam("out_in", 5, 5);
  EXPECT_EQ(nn.const_param("out_in").rows(), 1)
      << "the stored matrix stays, whatever shape is asked for";
  // The time step is stored under a reserved name as a 1x1 matrix, and starts at the zero written
  // here.
  nn.AddParam(Model::kTrainingTimeStepString, Matrix::Zero(1, 1));
  EXPECT_EQ(nn.training_time_step(), 0);
  model->IncrementTrainingTimeStep(2);
  EXPECT_EQ(nn.training_time_step(), 2);
  // A learning rate of 1 with no optimizer set makes the update plain subtraction: 2.0 - 1.0 * 0.5
  // = 1.5.
  model->set_learning_rate(1.0f);
  nn.UpdateWeight("out_in", Matrix::Constant(1, 1, 0.5f));
  EXPECT_EQ(nn.param("out_in")(0, 0), 1.5f);
  nn.RequestParameter("out_in");
  nn.RequestParameterColumn("out_in", 0);
  EXPECT_FALSE(nn.ConstantWeights("out_in"));
  nn.AddFrozenWeight("out_in");
  EXPECT_TRUE(nn.ConstantWeights("out_in"));
  EXPECT_FALSE(nn.ConstantWeights("out_bias"));
}

TEST(NeuralNetworkParametersDeathTest, AccessWithoutTheModelItNeeds) {
  std::unique_ptr<Model> model = SmallModel();
  const Model* constant = model.get();
  NeuralNetwork read_only(constant);
  const char kNoWritable[] = "names: 'model_' Must be non NULL";
  EXPECT_DEATH(read_only.param("out_in"), kNoWritable);
  EXPECT_DEATH(read_only.RequestParameter("out_in"), kNoWritable);
  EXPECT_DEATH(read_only.RequestParameterColumn("out_in", 0), kNoWritable);
  EXPECT_DEATH(read_only.UpdateWeight("out_in", Matrix::Zero(1, 1)),
               kNoWritable);
  EXPECT_DEATH(read_only.training_time_step(), kNoWritable);
  // A typed null is needed because a bare nullptr would fit both constructors equally well.
  const Model* none = nullptr;
  NeuralNetwork without(none);
  const char kNoConstant[] = "names: 'const_model_' Must be non NULL";
  EXPECT_DEATH(without.const_param("out_in"), kNoConstant);
  EXPECT_DEATH(without.HasParam("out_in"), kNoConstant);
  EXPECT_DEATH(without.output_symbol_table(), kNoConstant);
  EXPECT_DEATH(without.model_spec(), kNoConstant);
  without.AddParam("x", 1, 1);  // silent
}

}  // namespace
}  // namespace lstm_portable
