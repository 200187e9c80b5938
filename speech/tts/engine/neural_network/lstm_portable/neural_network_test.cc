// Building a network from an architecture (order, names, endpoints, the
// checking build's refusals, frozen connections), running it, and training a
// small LSTM network on a toy regression.
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/neural_network/lstm_portable/network_test_util.h"

namespace lstm_portable {
namespace {

using ::testing::HasSubstr;
using testing::AddConnection;
using testing::AddInput;
using testing::AddLstm;
using testing::AddOutput;
using testing::AddRecurrent;
using testing::FillWeights;
using testing::Filled;

// in0 (input) -> l1 (LSTM) -> out (output).
ArchitectureSpec Chain(bool bias) {
  // The cases below change this chain by position: layers 0, 1 and 2 are in0, l1 and out,
  // connection 0 is in0 to l1 and connection 1 is l1 to out. A layer added by a test therefore
  // lands at index 3. Reordering these calls would make those changes hit the wrong layer.
  ArchitectureSpec arch;
  arch.set_bias(bias);
  AddInput(&arch, "in0", 3);
  AddLstm(&arch, "l1", 2);
  AddOutput(&arch, "out", 2);
  AddConnection(&arch, "in0", "l1");
  AddConnection(&arch, "l1", "out");
  return arch;
}

std::vector<std::string> Names(const std::vector<Layer*>& layers) {
  std::vector<std::string> names;
  for (const Layer* layer : layers) names.push_back(layer->name());
  return names;
}

// A weight is named after the receiving layer, an underscore and the source, so l1_in0 carries in0
// into l1.
TEST(NetworkBuildTest, SortedOrderAndWeightNames) {
  {
    Model model;
    std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(Chain(false), &model);
    EXPECT_EQ(Names(nn->sorted_layers()),
              (std::vector<std::string>{"in0", "l1", "out"}));
    EXPECT_TRUE(model.HasParam("l1_in0"));
    EXPECT_TRUE(model.HasParam("out_l1"));
    EXPECT_FALSE(model.HasParam("l1_bias"));
  }
  Model model;
  std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(Chain(true), &model);
  // The bias layer is not part of the spec. It is appended after the declared layers, but the
  // sorted order has to place it before l1 and out, which read it.
  EXPECT_EQ(Names(nn->layers()),
            (std::vector<std::string>{"in0", "l1", "out", "bias"}));
  EXPECT_EQ(Names(nn->sorted_layers()),
            (std::vector<std::string>{"in0", "bias", "l1", "out"}));
  for (const char* name : {"l1_bias", "out_bias", "l1_w_mh", "l1_w_lc",
                           "l1_w_fc", "l1_w_oc", Model::kTrainingTimeStepString}) {
    EXPECT_TRUE(model.HasParam(name)) << name;
  }
  // An input layer computes nothing from other layers, so it gets no bias weight.
  EXPECT_FALSE(model.HasParam("in0_bias"));
  // The LSTM's input weight stacks four blocks of one row per unit, so 2 units give 8 rows. The
  // columns of l1_w_mh follow the 2 outputs fed back.
  EXPECT_EQ(model.const_param("l1_in0").rows(), 8);
  EXPECT_EQ(model.const_param("l1_w_mh").cols(), 2);
}

// An endpoint after the dot picks one of a layer's outputs or inputs, and it stays in the weight's
// name. The two LSTM outputs have different widths here, so the column counts prove which one was
// connected.
TEST(NetworkBuildTest, EndpointsAreSplitAtTheDot) {
  ArchitectureSpec arch;
  arch.set_bias(false);
  AddInput(&arch, "in0", 3);
  // The LSTM has 4 cells and a projection to 2 recurrent units, so its state is 4 wide and its
  // recurrent output 2.
  AddLstm(&arch, "l1", 4, 2);
  LayerSpec* reg = arch.add_layer();
  *reg = testing::Spec("reg", 2);
  reg->MutableExtension(RegressionLayerSpec::ext);
  AddConnection(&arch, "in0", "l1");
  AddConnection(&arch, "l1.recurrent", "reg.second");
  // Text after a second dot is dropped: the weight is named reg.first_l1.state, without the last
  // part.
  AddConnection(&arch, "l1.state.ignored", "reg.first");
  Model model;
  std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(arch, &model);
  EXPECT_EQ(model.const_param("reg.second_l1.recurrent").cols(), 2);
  EXPECT_EQ(model.const_param("reg.first_l1.state").cols(), 4);
}

// One way to spoil a valid chain. The name labels the case in a failure, mutate makes the change,
// and message is a fragment the error must contain.
struct Refusal {
  const char* name;
  std::function<void(ArchitectureSpec*)> mutate;
  const char* message;
};

// Each case starts from a fresh valid chain with bias and should break one rule only, since the
// checks run in an order and the first failure gives the message. Some cases need extra layers or
// connections just to get past the earlier checks.
TEST(NetworkBuildTest, CheckingBuildRefusesBadArchitectures) {
  const Refusal refusals[] = {
      {"underscore in a name",
       [](ArchitectureSpec* a) { a->mutable_layer(1)->set_name("my_layer"); },
       "layer_spec.name().find('_') == std::string::npos"},
      {"dot in a name",
       [](ArchitectureSpec* a) { a->mutable_layer(1)->set_name("a.b"); },
       "layer_spec.name().find('.') == std::string::npos"},
      {"underscore in a shared name",
       [](ArchitectureSpec* a) { a->mutable_layer(1)->set_shared_name("s_n"); },
       "layer_spec.shared_name().find('_') == std::string::npos"},
      {"duplicate name",
       [](ArchitectureSpec* a) { a->mutable_layer(2)->set_name("l1"); },
       "duplicate key: l1"},
      {"duplicate input index",
       [](ArchitectureSpec* a) { AddInput(a, "in1", 3, 0); },
       "Input layer indices must be unique: 0"},
      {"input indices with a gap",
       [](ArchitectureSpec* a) { AddInput(a, "in2", 3, 2); },
       "Input layer indices must be consecutive numbers starting from 0, "
       "missing index: 1"},
      {"no input layer",
       [](ArchitectureSpec* a) {
         // The connection goes together with the layer. Left in place, it would name an unknown
         // layer and could be refused for that reason instead.
         a->mutable_layer()->DeleteSubrange(0, 1);
         a->mutable_connection()->DeleteSubrange(0, 1);
       },
       "!input_layers_.empty()"},
      {"duplicate output index",
       [](ArchitectureSpec* a) {
         // AddOutput is given no index here, so both outputs claim index 0. The connection keeps
         // out2 from being a layer without a source.
         AddOutput(a, "out2", 2);
         AddConnection(a, "l1", "out2");
       },
       "Output layer indices must be unique: 0"},
      {"unknown layer in a connection",
       [](ArchitectureSpec* a) { AddConnection(a, "l1", "nope"); },
       "Map key not found: nope"},
      {"underscore in a connection",
       [](ArchitectureSpec* a) { AddConnection(a, "l1", "o_t"); },
       "connection_spec.to().find('_') == std::string::npos"},
      {"unknown endpoint",
       [](ArchitectureSpec* a) { AddConnection(a, "l1.bogus", "out"); },
       "Unknown endpoint: bogus"},
      {"gate endpoint",
       [](ArchitectureSpec* a) { AddConnection(a, "l1.input_gate", "out"); },
       "connection_spec.from().find('_') == std::string::npos"},
      {"recurrent endpoint without a projection",
       [](ArchitectureSpec* a) { AddConnection(a, "l1.recurrent", "out"); },
       "Unknown endpoint: recurrent (output of layer l1)"},
      {"activation without a function",
       [](ArchitectureSpec* a) {
         a->mutable_layer(2)->set_activation(ACTIVATION_EXPONENTIAL);
       },
       "layer out (plain output) is refused"},
      {"an input layer of no unit",
       [](ArchitectureSpec* a) { a->mutable_layer(0)->set_num_units(0); },
       "layer in0 (input) is refused"},
      {"a recurrent layer of a negative size",
       [](ArchitectureSpec* a) {
         *a->add_layer() = testing::Spec("r1", -2);
         // Index 3 is the layer added just before, after the three of the chain.
         a->mutable_layer(3)->MutableExtension(RecurrentLayerSpec::ext);
         AddConnection(a, "in0", "r1");
         AddConnection(a, "r1", "out");
       },
       "layer r1 (recurrent) is refused"},
      {"negative recurrent units",
       [](ArchitectureSpec* a) {
         a->mutable_layer(1)
             ->MutableExtension(LSTMLayerSpec::ext)
             ->set_num_recurrent_units(-1);
       },
       "layer l1 (LSTM) is refused"},
      {"a pooling layer with a zero stride",
       [](ArchitectureSpec* a) {
         *a->add_layer() = testing::Spec("p1", 2);
         a->mutable_layer(3)
             ->MutableExtension(PoolingLayerSpec::ext)
             ->set_row_stride(0);
       },
       "layer p1 (pooling) is refused"},
      {"an aligner over a linear output",
       [](ArchitectureSpec* a) {
         a->mutable_layer(2)
             ->MutableExtension(OutputLayerSpec::ext)
             ->MutableExtension(AlignerLayerSpec::ext);
       },
       "layer out (aligner) is refused"},
      {"recurrent output with softmax and squared error",
       [](ArchitectureSpec* a) {
         LayerSpec* out = a->mutable_layer(2);
         out->set_activation(ACTIVATION_SOFTMAX);
         out->MutableExtension(OutputLayerSpec::ext)
             ->MutableExtension(RecurrentOutputLayerSpec::ext);
       },
       "layer out (recurrent output) is refused"},
      // Sizes beyond the build's bounds, refused before anything is drawn.
      {"a context window of 66,666,662 frames (a fuzzer's find)",
       [](ArchitectureSpec* a) {
         *a->add_layer() = testing::Spec("c1", 3);
         // The spec itself is refused, so no buffer or weight is ever sized from this window.
         a->mutable_layer(3)->MutableExtension(ContextLayerSpec::ext)->set_window_size(66666662);
         AddConnection(a, "in0", "c1");
         AddConnection(a, "c1", "out");
       },
       "layer c1 (context) is refused by its spec: window_size 66666662 is above the most "
       "frames a context layer stacks, 1024"},
      {"a context offset beyond 1,024 frames",
       [](ArchitectureSpec* a) {
         *a->add_layer() = testing::Spec("c1", 3);
         ContextLayerSpec* context = a->mutable_layer(3)->MutableExtension(ContextLayerSpec::ext);
         // Only two frames are stacked here, so the count is far below the limit. The offset is
         // bounded separately, and 1024 is the first value refused.
         context->add_index(0);
         context->add_index(1024);
         AddConnection(a, "in0", "c1");
         AddConnection(a, "c1", "out");
       },
       "offset 1024 is beyond the most frames a context layer stacks, 1024"},
      {"a context layer wider than a layer may be",
       [](ArchitectureSpec* a) {
         *a->add_layer() = testing::Spec("c1", 2048);
         // Window and width are each acceptable alone, but 1024 * 2048 = 2097152 units exceeds the
         // 1048576 a layer may have. The check has to be on the product.
         a->mutable_layer(3)->MutableExtension(ContextLayerSpec::ext)->set_window_size(1024);
         AddConnection(a, "in0", "c1");
       },
       "1024 frames of 2048 units are above the most units of a layer, 1048576"},
      {"an LSTM layer whose weights no model could hold",
       [](ArchitectureSpec* a) { a->mutable_layer(1)->set_num_units(8192); },
       "layer l1: the weight l1_w_mh of 32768x8192 would bring the model to 268435456 "
       "parameters, above the most a model may hold, 67108864 (2^26)"},
      {"a connection whose weight no model could hold",
       [](ArchitectureSpec* a) {
         *a->add_layer() = testing::Spec("wide", 1 << 19);
         *a->add_layer() = testing::Spec("next", 129);
         // Both layers are within the unit limit, yet their weight has 129 * 524288 = 67633152
         // entries, above 67108864. With 128 rows the weight alone would be exactly at the limit.
         // The expected text stops before the total, which also counts the weights admitted
         // earlier.
         AddConnection(a, "in0", "wide");
         AddConnection(a, "wide", "next");
         AddConnection(a, "next", "out");
       },
       "the connection wide -> next: the weight next_wide of 129x524288 would bring the model "
       "to"},
      {"a layer no model could hold",
       [](ArchitectureSpec* a) { a->mutable_layer(1)->set_num_units(1 << 30); },
       "layer l1 has more than 1048576 units"},
      {"a cycle",
       [](ArchitectureSpec* a) {
         // r1 and r2 wait for each other, so neither can be placed in the sorted order. The layer
         // out is listed as well, because it reads r2 and can never be reached either.
         AddRecurrent(a, "r1", 2);
         AddRecurrent(a, "r2", 2);
         AddConnection(a, "r1", "r2");
         AddConnection(a, "r2", "r1");
         AddConnection(a, "r2", "out");
       },
       "never be computed: out, r1, r2"},
      // Graphs whose first forward pass would end the process.
      {"the only output at index 1",
       [](ArchitectureSpec* a) {
         // The index is unique, so the duplicate check passes, but counting has to start from 0.
         a->mutable_layer(2)->MutableExtension(OutputLayerSpec::ext)->set_index(1);
       },
       "Output layer indices must be consecutive numbers starting from 0, missing index: 0"},
      {"a hidden layer without inputs (and no bias)",
       [](ArchitectureSpec* a) {
         // With the bias on, r1 would have the bias layer as an input, and the count would be 1
         // instead of 0.
         a->set_bias(false);
         AddRecurrent(a, "r1", 2);
         AddConnection(a, "r1", "out");
       },
       "layer r1 (recurrent) has 0 inputs, its kind needs at least 1"},
      {"a context layer with two inputs",
       [](ArchitectureSpec* a) {
         *a->add_layer() = testing::Spec("c1", 3);
         a->mutable_layer(3)->MutableExtension(ContextLayerSpec::ext)->set_window_size(1);
         // Only out takes the context layer's result; the second input, from l1, is what breaks
         // the rule.
         AddConnection(a, "in0", "c1");
         AddConnection(a, "l1", "c1");
         AddConnection(a, "c1", "out");
       },
       "layer c1 (context) has 2 inputs, its kind needs 1"},
      {"a context layer narrower than its input",
       [](ArchitectureSpec* a) {
         *a->add_layer() = testing::Spec("c1", 1);
         // A context layer copies its input frames without a weight, so nothing can convert the 3
         // units of in0 to the 1 declared here.
         a->mutable_layer(3)->MutableExtension(ContextLayerSpec::ext)->set_window_size(1);
         AddConnection(a, "in0", "c1");
         AddConnection(a, "c1", "out");
       },
       "layer c1 (context) reads in0 as it is, 3 units wide, but its input is 1"},
      {"a dropout layer with two inputs",
       [](ArchitectureSpec* a) {
         *a->add_layer() = testing::Spec("d1", 2);
         a->mutable_layer(3)->MutableExtension(DropoutLayerSpec::ext);
         // Both connections lead to valid layers, so the number of inputs is the only thing wrong.
         AddConnection(a, "l1", "d1");
         AddConnection(a, "in0", "d1");
         AddConnection(a, "d1", "out");
       },
       "layer d1 (dropout) has 2 inputs, its kind needs 1"},
      {"a regression layer with one input",
       [](ArchitectureSpec* a) {
         *a->add_layer() = testing::Spec("g1", 2);
         a->mutable_layer(3)->MutableExtension(RegressionLayerSpec::ext);
         // Only the first endpoint is connected. A regression layer compares two inputs, so one is
         // not enough.
         AddConnection(a, "l1", "g1.first");
       },
       "layer g1 (regression) has 1 inputs, its kind needs 2"},
      {"a regression layer feeding another",
       [](ArchitectureSpec* a) {
         *a->add_layer() = testing::Spec("g1", 2);
         a->mutable_layer(3)->MutableExtension(RegressionLayerSpec::ext);
         // Both endpoints are filled so that the input count is right and the check on outgoing
         // connections is the one reached.
         AddConnection(a, "l1", "g1.first");
         AddConnection(a, "out", "g1.second");
         AddRecurrent(a, "r1", 2);
         AddConnection(a, "g1", "r1");
       },
       "layer g1 (regression) feeds another layer"},
      {"stacking before a layer that takes the bias",
       [](ArchitectureSpec* a) {
         *a->add_layer() = testing::Spec("s1", 3);
         a->mutable_layer(3)->MutableExtension(StackingLayerSpec::ext);
         // Redirects the chain's first connection, giving in0 to s1 to l1. The bias yields one
         // value per input frame, while stacking changes the number of frames, so l1 could not add
         // the two.
         a->mutable_connection(0)->set_to("s1");
         AddConnection(a, "s1", "l1");
       },
       "layer l1 (LSTM) takes the bias but reads frames of another rate"},
      {"pooling with a column stride before a layer that takes the bias",
       [](ArchitectureSpec* a) {
         *a->add_layer() = testing::Spec("p1", 3);
         // A row stride of 1 avoids the refusal of a zero stride tested above. The change of frame
         // rate is then what remains to be caught.
         a->mutable_layer(3)->MutableExtension(PoolingLayerSpec::ext)->set_row_stride(1);
         // The chain's first connection now starts at p1, and the new one below feeds p1 from in0.
         a->mutable_connection(0)->set_from("p1");
         AddConnection(a, "in0", "p1");
       },
       "layer l1 (LSTM) takes the bias but reads frames of another rate"},
  };
  // The model is new in each round, so weights admitted before a refusal cannot affect the totals
  // or shapes of the next case.
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    ArchitectureSpec arch = Chain(true);
    r.mutate(&arch);
    Model model;
    std::string error;
    EXPECT_EQ(NeuralNetwork::CreateChecked(arch, &model, true, &error), nullptr);
    EXPECT_THAT(error, HasSubstr(r.message));
  }
}

// Create runs the same checks as CreateChecked but has no way to return an error, so it ends the
// process. The parentheses are escaped because EXPECT_DEATH takes a regular expression.
TEST(NetworkBuildDeathTest, CreateEndsTheProcessWithTheSameText) {
  ArchitectureSpec arch = Chain(true);
  arch.mutable_layer(1)->set_name("my_layer");
  Model model;
  EXPECT_DEATH(NeuralNetwork::Create(arch, &model),
               "layer_spec.name\\(\\).find\\('_'\\)");
}

TEST(NetworkBuildTest, OverAConstantModelEveryWeightMustBeThere) {
  Model model;
  // The network is destroyed at once, but its weights stay, because they belong to the model.
  NeuralNetwork::Create(Chain(true), &model);  // the trainer adds the weights
  // The const reference selects the overload for inference, which may read weights but not add
  // them.
  const Model& constant = model;
  std::string error;
  EXPECT_NE(NeuralNetwork::CreateChecked(Chain(true), &constant, &error),
            nullptr)
      << error;
  // Building for inference draws nothing from the random stream, even for
  // layers with their own initialisation.
  ArchitectureSpec seeded = Chain(true);
  // Gives the layer and one of its gates their own initialisation settings, so that a build which
  // still initialised weights would have a reason to draw.
  seeded.mutable_layer(1)->mutable_weights_spec()->set_weight_range(0.5f);
  seeded.mutable_layer(1)
      ->MutableExtension(LSTMLayerSpec::ext)
      ->mutable_output_gate_weights_spec();
  // Records the first draw after seeding, then seeds again. If the build took even one number from
  // the stream, the next lrand48 would return the second value and the comparison would fail.
  srand48(5);
  const long expected_draw = lrand48();
  srand48(5);
  EXPECT_NE(NeuralNetwork::CreateChecked(seeded, &constant), nullptr);
  EXPECT_EQ(lrand48(), expected_draw);

  // A weight of the wrong shape, a weight missing: refused, nothing added.
  Model misshapen;
  NeuralNetwork::Create(Chain(true), &misshapen);
  // Between l1 and out, each with 2 units, the weight must be 2x2. Writing through param replaces
  // the stored matrix along with its shape.
  misshapen.param("out_l1") = Matrix::Zero(2, 3);
  const Model& constant_misshapen = misshapen;
  EXPECT_EQ(NeuralNetwork::CreateChecked(Chain(true), &constant_misshapen,
                                         &error),
            nullptr);
  EXPECT_THAT(error, HasSubstr("the weight out_l1 is 2x3, the network needs 2x2"));

  Model partial;
  // Built without bias, so the model has the connection weights but lacks l1_bias when a network
  // with bias is laid over it.
  NeuralNetwork::Create(Chain(false), &partial);
  const Model& constant_partial = partial;
  EXPECT_EQ(NeuralNetwork::CreateChecked(Chain(true), &constant_partial, &error),
            nullptr);
  EXPECT_THAT(error, HasSubstr("the model lacks the weight l1_bias"));
  // Looks at the model itself, since a build that added the weight and then failed would leave it
  // changed.
  EXPECT_FALSE(partial.HasParam("l1_bias"));
}

// A constant connection is checked twice: first that the right names are reported as frozen, then
// that a training step really leaves those weights alone.
TEST(NetworkBuildTest, FrozenConnectionsKeepTheirWeights) {
  ArchitectureSpec arch = Chain(true);
  arch.mutable_connection(1)->set_constant_weights(true);
  LayerSpec* reg = arch.add_layer();
  *reg = testing::Spec("reg", 2);
  reg->MutableExtension(RegressionLayerSpec::ext);
  AddConnection(&arch, "l1", "reg.second", true);
  AddConnection(&arch, "out", "reg.first");
  Model model;
  model.set_learning_rate(0.5f);
  std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(arch, &model, false);
  EXPECT_TRUE(nn->ConstantWeights("out_l1"));
  // Freezing the connection into out freezes the bias weight of out as well, although the spec
  // only marks the connection.
  EXPECT_TRUE(nn->ConstantWeights("out_bias"));
  EXPECT_TRUE(nn->ConstantWeights("reg.second_l1"));
  EXPECT_FALSE(nn->ConstantWeights("l1_in0"));

  // Train the chain without the regression layer's second input.
  Model train_model;
  train_model.set_learning_rate(0.5f);
  ArchitectureSpec chain = Chain(true);
  chain.mutable_connection(1)->set_constant_weights(true);
  std::unique_ptr<NeuralNetwork> train =
      NeuralNetwork::Create(chain, &train_model, false);
  FillWeights(train.get(), 0.5f, 3);
  // These are copies, not references. A reference would follow the update, and the comparisons at
  // the end would then always hold.
  const Matrix out_l1 = train_model.const_param("out_l1");
  const Matrix out_bias = train_model.const_param("out_bias");
  const Matrix l1_in0 = train_model.const_param("l1_in0");
  // The order matters: the reset sizes the layers for 4 frames, the backward pass needs the
  // forward outputs and the target, and UpdateModel applies the gradients it left.
  train->ResetForNewSequence(4);
  train->SetInput(Filled(3, 4, 1));
  train->ForwardPass();
  train->SetTarget(Filled(2, 4, 2));
  train->BackwardPass();
  train->UpdateModel();
  EXPECT_EQ(train_model.const_param("out_l1"), out_l1);
  EXPECT_EQ(train_model.const_param("out_bias"), out_bias);
  // The weight below the frozen connection has to move, which shows that gradients still pass
  // through constant weights. It also proves that the update did something at all.
  EXPECT_NE(train_model.const_param("l1_in0"), l1_in0);
}

TEST(NetworkOperationTest, DenseAndSparseInputsGiveTheSameOutputs) {
  Model model;
  std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(Chain(true), &model);
  FillWeights(nn.get(), 1.0f, 5);
  Matrix x = Filled(3, 4, 6);
  // A frame made entirely of zeros sets its step flag, while the single zero written to frame 2
  // must not.
  x.col(1).setZero();
  x(0, 2) = 0;
  nn->ResetForNewSequence(4);
  nn->SetInput(x);
  EXPECT_EQ(nn->step_flags(), (std::vector<bool>{false, true, false, false}));
  nn->ForwardPass();
  const Matrix dense = nn->DenseOutput();
  // There is no reset before this second pass. The outputs can only match if ForwardPass by itself
  // does not move the LSTM's starting state on.
  nn->SetInput(SparseMatrix(x.sparseView()));
  EXPECT_EQ(nn->step_flags(), (std::vector<bool>{false, true, false, false}));
  nn->ForwardPass();
  EXPECT_LT((nn->DenseOutput() - dense).cwiseAbs().maxCoeff(), 1e-6);
  EXPECT_EQ(Matrix(nn->SparseOutput()), nn->DenseOutput());
  // The bias layer gives a single row of ones with one column per frame, here 4.
  EXPECT_EQ(nn->DenseOutput("bias"), Matrix::Ones(1, 4));
  EXPECT_EQ(nn->input_dimension(), 3);
  EXPECT_EQ(nn->output_dimension(), 2);
}

// A new layer takes its batch size from the model. ResetForNewSequence replaces that with one
// sequence of the given length, so the 3 and the 7 set here must not survive it.
TEST(NetworkOperationTest, ResetForNewSequenceSizesEveryLayer) {
  Model model;
  model.set_batch_size(3);
  model.set_bptt_steps(7);
  std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(Chain(true), &model);
  EXPECT_EQ(nn->mutable_layer("l1")->batch_size(), 3);
  nn->ResetForNewSequence(5);
  for (const char* name : {"in0", "l1", "out"}) {
    EXPECT_EQ(nn->layer(name).batch_size(), 1) << name;
    EXPECT_EQ(nn->layer(name).sequence_steps(), 5) << name;
  }
}

TEST(NetworkOperationTest, PredictorRoadMatchesAFreshRunPerUtterance) {
  Model model;
  NeuralNetwork::Create(Chain(true), &model);
  {
    // A writable network is needed only to fill the weights. It is gone before the constant
    // networks are built, while the values stay in the model.
    std::unique_ptr<NeuralNetwork> filler =
        NeuralNetwork::Create(Chain(true), &model);
    FillWeights(filler.get(), 1.0f, 8);
  }
  const Model& constant = model;
  const Matrix x = Filled(3, 6, 2);
  Matrix first;
  // The first round stores its output and the second compares against it, so any state left in the
  // model by a finished utterance would show as a difference.
  for (int run = 0; run < 2; ++run) {
    std::unique_ptr<NeuralNetwork> nn =
        NeuralNetwork::CreateChecked(Chain(true), &constant);
    ASSERT_NE(nn, nullptr);
    nn->ResetForNewSequence(6);
    nn->SetInput(x);
    nn->ForwardPass();
    // The output is read after UpdateSequence, so ending the sequence must leave the last result
    // readable.
    nn->UpdateSequence(0, true);
    if (run == 0) first = nn->DenseOutput();
    EXPECT_EQ(nn->DenseOutput(), first);
  }
}

// in0 -> l1 (LSTM with a projection) -> r1 (recurrent) -> out: a causal
// network with state in two layers.
ArchitectureSpec RecurrentChain() {
  // Layers 0 to 3 are in0, l1, r1 and out; the causality cases below change them by these
  // positions. The projection makes l1 pass 2 values to r1 while keeping 4 cells of state.
  ArchitectureSpec arch;
  arch.set_bias(true);
  AddInput(&arch, "in0", 3);
  AddLstm(&arch, "l1", 4, 2);
  AddRecurrent(&arch, "r1", 3);
  AddOutput(&arch, "out", 2);
  AddConnection(&arch, "in0", "l1");
  AddConnection(&arch, "l1", "r1");
  AddConnection(&arch, "r1", "out");
  return arch;
}

// A sequence run in chunks, each after UpdateSequence(0, false) and
// ContinueSequence, gives the outputs of one run over it; chunks that
// start afresh (ResetForNewSequence) do not.
TEST(NetworkOperationTest, ACausalNetworkRunsInChunksAsOneSequence) {
  Model model;
  std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(RecurrentChain(), &model);
  FillWeights(nn.get(), 1.0f, 11);
  // Chunking is only valid for a causal network, so the test stops here if the chain no longer
  // counts as one.
  ASSERT_TRUE(IsCausal(RecurrentChain()));
  const Matrix x = Filled(3, 11, 4);
  nn->ResetForNewSequence(11);
  nn->SetInput(x);
  nn->ForwardPass();
  const Matrix whole = nn->DenseOutput();
  for (bool carried : {true, false}) {
    SCOPED_TRACE(carried ? "carried" : "afresh");
    Matrix chunked(whole.rows(), whole.cols());
    int first = 0;
    // The chunks add up to the 11 frames and start at 0, 3, 7 and 8. The chunk of a single frame
    // checks that state passes through the shortest possible run.
    for (int count : {3, 4, 1, 3}) {
      // The first chunk has no earlier state and needs the reset in both modes. Afterwards only
      // the carried mode uses ContinueSequence, which changes the length but keeps the state.
      if (first == 0 || !carried) {
        nn->ResetForNewSequence(count);
      } else {
        nn->ContinueSequence(count);
      }
      // The block of columns is turned into a Matrix to select the dense SetInput, since there is
      // a sparse overload too.
      nn->SetInput(Matrix(x.middleCols(first, count)));
      nn->ForwardPass();
      // Hands the state at the end of this chunk to the next one, so it has to come after
      // ForwardPass and before ContinueSequence.
      nn->UpdateSequence(0, false);
      chunked.middleCols(first, count) = nn->DenseOutput();
      first += count;
    }
    const float difference = (chunked - whole).cwiseAbs().maxCoeff();
    if (carried) {
      EXPECT_LT(difference, 1e-5);
    } else {
      // Shows that the state matters with these weights. Without this bound, the carried
      // comparison could pass on a network that ignores its past.
      EXPECT_GT(difference, 1e-3);
    }
  }
}

// IsCausal judges the specification alone, so no model or network is built. Each case changes one
// property of a chain that is causal to begin with.
TEST(NetworkOperationTest, OnlyForwardStepByStepLayersAreCausal) {
  struct Case {
    const char* name;
    std::function<void(ArchitectureSpec*)> change;
    bool causal;
  };
  const Case cases[] = {
      {"the chain", [](ArchitectureSpec*) {}, true},
      {"a dropout layer", [](ArchitectureSpec* a) {
         // Dropout works within a single frame, so it does not end causality.
         a->mutable_layer(2)->MutableExtension(DropoutLayerSpec::ext);
       }, true},
      {"a backwards LSTM", [](ArchitectureSpec* a) { a->mutable_layer(1)->set_backwards(true); },
       false},
      {"a clock period of 2", [](ArchitectureSpec* a) {
         // A layer with a clock period of 2 does not run on every frame, so the sequence could not
         // be cut at an arbitrary one.
         a->mutable_layer(2)->set_clock_period(2);
       }, false},
      {"a context layer", [](ArchitectureSpec* a) {
         LayerSpec* layer = a->mutable_layer(2);
         // The recurrent kind is removed first, so that the layer is a context layer and nothing
         // else.
         layer->ClearExtension(RecurrentLayerSpec::ext);
         layer->MutableExtension(ContextLayerSpec::ext);
       }, false},
      {"a CTC output", [](ArchitectureSpec* a) {
         // The CTC kind is an extension of the output layer's own extension, hence the two nested
         // calls.
         a->mutable_layer(3)->MutableExtension(OutputLayerSpec::ext)->MutableExtension(
             CTCLayerSpec::ext);
       }, false},
  };
  for (const Case& c : cases) {
    ArchitectureSpec arch = RecurrentChain();
    c.change(&arch);
    EXPECT_EQ(IsCausal(arch), c.causal) << c.name;
  }
}

// Records what the network asks the store for.
class RequestLog : public Model {
 public:
  // Only notes the name and does not call the base class, so the sets hold exactly what the
  // network asked for.
  void RequestParameter(const std::string& name) override {
    requested.insert(name);
  }
  void RequestParameterColumn(const std::string& name, int column) override {
    // Joins name and column, so a request for column 2 of l1_in0 is stored as l1_in0:2. Repeated
    // requests collapse into one entry.
    columns.insert(name + ":" + std::to_string(column));
  }
  std::set<std::string> requested;
  std::set<std::string> columns;
};

TEST(NetworkOperationTest, RequestsParametersAndScoresThroughTheOutputs) {
  RequestLog model;
  std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(Chain(true), &model);
  SparseMatrix x(3, 2);
  // Unit 2 is active in the first frame and unit 0 in the second. Unit 1 is never active, so its
  // column of l1_in0 has no effect and should not be requested.
  x.insert(2, 0) = 1.0f;
  x.insert(0, 1) = 1.0f;
  const std::vector<SparseMatrix> inputs = {x};
  // The cast gives the null targets a type, which a bare nullptr would not supply for choosing the
  // overload.
  nn->RequestNecessaryParameters(&inputs, static_cast<std::vector<Matrix>*>(nullptr));
  EXPECT_EQ(model.columns, (std::set<std::string>{"l1_in0:0", "l1_in0:2"}));
  for (const char* name : {"l1_w_mh", "l1_w_lc", "l1_w_oc", "l1_w_fc",
                           "l1_bias", "out_l1", "out_bias"}) {
    EXPECT_EQ(model.requested.count(name), 1u) << name;
  }
  // The input weight must be requested by column only. Asking for the whole matrix as well would
  // undo the saving for sparse input.
  EXPECT_EQ(model.requested.count("l1_in0"), 0u);

  FillWeights(nn.get(), 1.0f, 3);
  nn->ResetForNewSequence(2);
  nn->SetInput(x);
  nn->ForwardPass();
  const Matrix before = nn->DenseOutput();
  // Changes the input after the forward pass. ScoringPass starts from outputs already computed and
  // must not run the hidden layers again, so the new input may not show in the result.
  nn->SetInput(SparseMatrix(Matrix(Matrix::Ones(3, 2)).sparseView()));
  nn->ScoringPass();
  EXPECT_EQ(nn->DenseOutput(), before);
  // The hidden layer's output, 2 units by 2 frames, is still available and not cleared after
  // scoring.
  EXPECT_NE(nn->DenseOutput("l1"), Matrix::Zero(2, 2));
  // A plain output layer has no distributions and counts no false positives, so both figures stay
  // at zero.
  EXPECT_EQ(nn->CalculateMultiDistributionMetric(), 0.0f);
  EXPECT_EQ(nn->NumFalsePositives(), std::make_pair(0, 0));
}

// A two-layer LSTM learns to repeat its input two steps late.
struct ToyRun {
  // Mean squared error per frame before and after training, measured on the same sequences so that
  // the two can be compared.
  double first_loss = 0;
  double last_loss = 0;
  // Copies of the final weights by name, since the model itself ends with the training function.
  std::map<std::string, Matrix> weights;
};

// Trains from a fixed seed and returns losses and weights, so that two calls with the same
// argument can be compared bit by bit. Nothing is shared between calls except the random stream,
// which is seeded again each time.
ToyRun TrainDelayedSine(int updates) {
  ArchitectureSpec arch;
  AddInput(&arch, "in0", 1);
  AddLstm(&arch, "l1", 6);
  AddLstm(&arch, "l2", 6);
  AddOutput(&arch, "out", 1);
  AddConnection(&arch, "in0", "l1");
  AddConnection(&arch, "l1", "l2");
  AddConnection(&arch, "l2", "out");
  Model model;
  // The weight range has to be set before Create, which draws the initial weights from it.
  model.mutable_model_spec()->mutable_weights_spec()->set_weight_range(0.3f);
  model.mutable_model_spec()->mutable_optimizer()->mutable_adagrad_options();
  model.set_learning_rate(0.05f);
  // Seeding must come right before the build, because that is where the random numbers are used.
  // Without it a second run would continue the stream and start from other weights.
  srand48(1234);
  std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(arch, &model, false);
  const int steps = 24;
  const int delay = 2;
  // Fills x with a sine whose phase depends on k, and y with the same values two steps later. For
  // example, y at step 5 is x at step 3, while steps 0 and 1 have no source and stay zero. The
  // network can only solve this by remembering.
  auto sequence = [&](int k, Matrix* x, Matrix* y) {
    *x = Matrix(1, steps);
    *y = Matrix::Zero(1, steps);
    for (int t = 0; t < steps; ++t) {
      (*x)(0, t) = 0.8f * std::sin(0.5f * t + 0.7f * k);
      if (t >= delay) (*y)(0, t) = (*x)(0, t - delay);
    }
  };
  // Averages the error over four fixed sequences, k from 100 to 103. It runs forward passes only,
  // so measuring does not change the weights.
  auto loss = [&]() {
    double sum = 0;
    for (int k = 0; k < 4; ++k) {
      Matrix x, y;
      sequence(100 + k, &x, &y);
      // Each sequence starts from a clean state; otherwise the loss would depend on the order of
      // the sequences.
      nn->ResetForNewSequence(steps);
      nn->SetInput(x);
      nn->ForwardPass();
      sum += (nn->DenseOutput() - y).squaredNorm() / steps;
    }
    return sum / 4;
  };
  ToyRun run;
  // Has to be taken before the first update, as it is the starting point the test compares with.
  run.first_loss = loss();
  for (int u = 0; u < updates; ++u) {
    Matrix x, y;
    sequence(u, &x, &y);
    // One update per sequence. The target is set before BackwardPass, which needs it for the
    // error, and UpdateModel comes last to apply the gradients.
    nn->ResetForNewSequence(steps);
    nn->SetInput(x);
    nn->ForwardPass();
    nn->SetTarget(y);
    nn->BackwardPass();
    nn->UpdateModel();
  }
  run.last_loss = loss();
  // Collects the weights by walking the layers: first those internal to a layer, such as an LSTM's
  // recurrent matrix, then one for each incoming connection. The connection's name is rebuilt with
  // the same function the network uses, so it matches the key in the model.
  for (const Layer* layer : nn->layers()) {
    for (const Layer::ParameterShape& s : layer->InternalParameterShapes()) {
      run.weights[s.name] = model.const_param(s.name);
    }
    for (const Layer::Connection& c : layer->in_connections()) {
      const std::string name = Layer::ConnectionName(
          std::get<0>(c), std::get<1>(c), layer, std::get<2>(c));
      run.weights[name] = model.const_param(name);
    }
  }
  return run;
}

TEST(NetworkTrainingTest, ToyRegressionLearnsDeterministically) {
  const int kUpdates = 400;
  const ToyRun a = TrainDelayedSine(kUpdates);
  RecordProperty("first_loss", std::to_string(a.first_loss));
  RecordProperty("last_loss", std::to_string(a.last_loss));
  // Makes sure there was something to learn. Always answering zero would cost about 0.3 here, as a
  // sine of amplitude 0.8 has a mean square of 0.32, so the bound of 0.02 below needs real
  // learning.
  EXPECT_GT(a.first_loss, 0.1);
  EXPECT_LT(a.last_loss, 0.02) << "from " << a.first_loss;
  const ToyRun b = TrainDelayedSine(kUpdates);
  // Equal counts together with the lookup by at, which throws on a missing name, mean that both
  // runs hold the same set of weights.
  ASSERT_EQ(a.weights.size(), b.weights.size());
  for (const auto& entry : a.weights) {
    const Matrix& other = b.weights.at(entry.first);
    // Must hold before memcmp, which reads as many bytes from both matrices as the first one has.
    ASSERT_EQ(entry.second.size(), other.size());
    // Compares the bytes with no tolerance, so even a last-bit difference from another order of
    // summation would fail.
    EXPECT_EQ(0, std::memcmp(entry.second.data(), other.data(),
                             sizeof(float) * entry.second.size()))
        << entry.first;
  }
}

}  // namespace
}  // namespace lstm_portable
