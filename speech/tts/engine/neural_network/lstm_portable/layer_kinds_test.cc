// Every layer kind of the stacking, pooling, convolution, multi-distribution,
// CTC and aligner layers built from a model file through the network's kind
// table: the network over the file's weights computes what the training
// network computed, and the training network runs a backward pass and an
// update with it. The kinds only the lstm package describes are carried.
#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

#include <google/protobuf/util/message_differencer.h>

#include "gtest/gtest.h"
#include "speech/lstm/model.pb.h"
#include "speech/tts/engine/neural_network/lstm_portable/aligner_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/convolution_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/ctc_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/multi_distribution_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/network_test_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/pooling_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/stacking_layer.h"

namespace lstm_portable {
namespace {

using testing::AddConnection;
using testing::AddInput;
using testing::Filled;

// Must stay even: the stacking entry halves it, giving a target of 6 / 2 = 3 columns.
constexpr int kSteps = 6;

// The returned spec stays owned by `arch`; callers use the pointer to attach the extension that
// selects the layer kind. The assignment replaces the whole message, so extensions must be added
// after this call, not before.
LayerSpec* AddLayer(ArchitectureSpec* arch, const std::string& name, int units,
                    ActivationType activation = ACTIVATION_LINEAR) {
  LayerSpec* spec = arch->add_layer();
  *spec = testing::Spec(name, units, activation);
  return spec;
}

// Fixes the name "out", which the connections below and the test's lookup rely on. It returns the
// nested OutputLayerSpec because the multi-distribution, CTC and aligner extensions hang from that
// message and not from LayerSpec.
OutputLayerSpec* AddOutputLayer(ArchitectureSpec* arch, int units,
                                ActivationType activation, LossFunctionType loss) {
  OutputLayerSpec* out =
      AddLayer(arch, "out", units, activation)->MutableExtension(OutputLayerSpec::ext);
  out->set_loss_function(loss);
  return out;
}

// One row of the table the test walks: how to build the graph, how to recognise the layer under
// test, and the shape of a target that fits its output.
struct Kind {
  // More than a trace label: the test compares it with "multi-distribution" to decide which layer
  // to inspect, so renaming that entry would send the lookup to a "mid" layer its graph lacks.
  const char* name;
  void (*build)(ArchitectureSpec*);
  bool (*is_kind)(const Layer&);
  int target_rows;
  // Output frames for the ordinary kinds; for label kinds the number of labels, which is shorter
  // than the input (2 labels against 6 steps).
  int target_cols;
  bool labels;  // a label-sequence target (CTC, aligner)
};

// The pointer form of dynamic_cast yields null on a mismatch instead of throwing. Subclasses of T
// match as well.
template <typename T>
bool Is(const Layer& layer) {
  return dynamic_cast<const T*>(&layer) != nullptr;
}

const Kind kKinds[] = {
    {"stacking",
     [](ArchitectureSpec* a) {
       // Fewer output frames than steps: no bias after it (the bias layer
       // has one column per step).
       a->set_bias(false);
       AddInput(a, "in", 3);
       AddLayer(a, "mid", 3)->MutableExtension(StackingLayerSpec::ext)->set_stacking_factor(2);
       AddOutputLayer(a, 2, ACTIVATION_LINEAR, LOSS_SQUARED_ERROR);
       AddConnection(a, "in", "mid");
       AddConnection(a, "mid", "out");
     },
     Is<StackingLayer>, 2, kSteps / 2, false},
    {"pooling",
     [](ArchitectureSpec* a) {
       AddInput(a, "in", 6);
       PoolingLayerSpec* p = AddLayer(a, "mid", 6)->MutableExtension(PoolingLayerSpec::ext);
       // With a stride of 1 the layer keeps one output column per step, hence the target of kSteps
       // columns.
       p->set_col_stride(1);
       p->set_col_pooling_size(2);
       p->set_pooling_type(PoolingLayerSpec::AVG_POOLING);
       AddOutputLayer(a, 2, ACTIVATION_LINEAR, LOSS_SQUARED_ERROR);
       AddConnection(a, "in", "mid");
       AddConnection(a, "mid", "out");
     },
     Is<AveragePoolingLayer>, 2, kSteps, false},
    {"convolution",
     [](ArchitectureSpec* a) {
       AddInput(a, "in", 8);
       ConvolutionLayerSpec* c =
           AddLayer(a, "mid", 1, ACTIVATION_TANH)->MutableExtension(ConvolutionLayerSpec::ext);
       // Has to agree with the 8 units of "in".
       c->add_input_dimension(8);
       c->add_filter_dimension(3);
       c->add_pooling_dimension(3);
       c->set_num_filters(2);
       AddOutputLayer(a, 2, ACTIVATION_LINEAR, LOSS_SQUARED_ERROR);
       AddConnection(a, "in", "mid");
       AddConnection(a, "mid", "out");
     },
     Is<ConvolutionLayer>, 2, kSteps, false},
    {"multi-distribution",
     [](ArchitectureSpec* a) {
       AddInput(a, "in", 3);
       // The 3 units are the sum of the sub-layers' widths, 2 for "s1" and 1 for "s2"; each
       // sub-layer brings its own activation and loss.
       OutputLayerSpec* out = AddOutputLayer(a, 3, ACTIVATION_LINEAR, LOSS_SQUARED_ERROR);
       MultiDistributionLayerSpec* md = out->MutableExtension(MultiDistributionLayerSpec::ext);
       LayerSpec* first = md->add_sub_layer();
       *first = testing::Spec("s1", 2, ACTIVATION_TANH);
       first->MutableExtension(OutputLayerSpec::ext)->set_loss_function(LOSS_SQUARED_ERROR);
       LayerSpec* second = md->add_sub_layer();
       *second = testing::Spec("s2", 1, ACTIVATION_LOGISTIC);
       second->MutableExtension(OutputLayerSpec::ext)->set_loss_function(LOSS_CROSS_ENTROPY);
       AddConnection(a, "in", "out");
     },
     Is<MultiDistributionLayer>, 3, kSteps, false},
    {"CTC",
     [](ArchitectureSpec* a) {
       AddInput(a, "in", 3);
       // Nothing is set on the extension: MutableExtension alone marks it present, and that
       // presence selects the kind. The 4 units match the four symbols of the table in the test.
       AddOutputLayer(a, 4, ACTIVATION_SOFTMAX, LOSS_CROSS_ENTROPY)
           ->MutableExtension(CTCLayerSpec::ext);
       AddConnection(a, "in", "out");
     },
     Is<CTCLayer>, 4, 2, true},
    {"aligner",
     [](ArchitectureSpec* a) {
       AddInput(a, "in", 3);
       AddOutputLayer(a, 4, ACTIVATION_SOFTMAX, LOSS_CROSS_ENTROPY)
           ->MutableExtension(AlignerLayerSpec::ext)
           ->set_learn_priors(true);
       AddConnection(a, "in", "out");
     },
     Is<AlignerLayer>, 4, 2, true},
};

TEST(LayerKindsTest, EveryKindBuildsFromAModelFileAndTrains) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    ArchitectureSpec arch;
    kind.build(&arch);
    SerializedModel file;
    *file.mutable_neural_network() = arch;
    // One "symbol, tab, id" entry per line. Ids 0 to 3 are the output rows of the label kinds; the
    // other kinds get the same table.
    file.set_output_symbol_table("<epsilon>\t0\na\t1\nb\t2\nc\t3\n");
    // Holds the weights the training network works on, and is declared first so that it outlives
    // that network.
    std::unique_ptr<Model> trained = BuildModelFromSerialized(file);
    ASSERT_NE(trained, nullptr);
    std::string error;
    testing::RecordingNetwork training(trained.get());
    ASSERT_TRUE(training.Build(arch, true, &error)) << error;
    testing::FillWeights(&training, 0.5f, 3);
    const Layer& out = training.layer("out");
    // Label kinds and multi-distribution are themselves the output layer; the remaining kinds sit
    // between input and output as "mid".
    EXPECT_TRUE(kind.is_kind(kind.labels || std::string(kind.name) == "multi-distribution"
                                 ? out
                                 : training.layer("mid")));
    // Read from the network because the width differs by kind: 3, 6 or 8.
    const int inputs = training.input_dimension();
    const Matrix x = Filled(inputs, kSteps, 5);
    training.ResetForNewSequence(kSteps);
    training.SetInput(x);
    training.ForwardPass();
    // Kept as the reference for the reloaded network, so it has to come from the same weights that
    // are serialized below.
    const Matrix y = training.DenseOutput();

    // The model file of the trained weights, read back.
    std::vector<std::string> names;
    for (const Layer* layer : training.layers()) {
      for (const Layer::ParameterShape& shape : layer->InternalParameterShapes()) {
        names.push_back(shape.name);
      }
      // Walking only incoming connections meets each one once, at its receiving end. For "in" to
      // "mid" the name is "mid_in".
      for (const Layer::Connection& c : layer->in_connections()) {
        names.push_back(Layer::ConnectionName(std::get<0>(c), std::get<1>(c), layer,
                                              std::get<2>(c)));
      }
    }
    // Runs before UpdateModel: weights written after an update could no longer reproduce `y`.
    for (const std::string& name : names) {
      trained->SerializeParameter(name, file.mutable_parameters());
    }
    std::unique_ptr<Model> loaded = BuildModelFromSerialized(file);
    ASSERT_NE(loaded, nullptr);
    const Model* constant = loaded.get();
    std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::CreateChecked(arch, constant, &error);
    ASSERT_NE(nn, nullptr) << error;
    // The CTC and aligner layers record their blank ("<epsilon>", row 0).
    EXPECT_EQ(nn->ctc_blank_index(), kind.labels ? 0 : -1);
    nn->ResetForNewSequence(kSteps);
    nn->SetInput(x);
    nn->ForwardPass();
    // Exact equality, not a tolerance: the weights must survive the file bit for bit and both
    // networks must compute alike.
    EXPECT_EQ(nn->DenseOutput(), y);

    // Training: a target, a backward pass and an update.
    Matrix target = Filled(kind.target_rows, kind.target_cols, 7).cwiseAbs();
    // Replaces the dense target with one column per label and a single 1 in the row of its symbol:
    // row 1 then row 3, the sequence "a", "c". The blank, row 0, is not part of the target.
    if (kind.labels) {
      target.setZero();
      target(1, 0) = 1.0f;
      target(3, 1) = 1.0f;
    }
    training.SetTarget(target);
    // Relies on the state left by the forward pass above; `nn` is a separate network and did not
    // disturb it. The update must follow, since it uses the errors computed here.
    training.BackwardPass();
    training.UpdateModel();
    // Without this check the loop below would pass on an empty map.
    EXPECT_FALSE(training.gradients.empty());
    for (const auto& entry : training.gradients) {
      EXPECT_TRUE(entry.second.allFinite()) << entry.first;
    }
  }
}

// The kinds only the lstm package describes (hierarchical softmax, CTC norm,
// decoder) are carried: an lstm model file keeps them through a read and a
// write, read as a layer-graph model they are unknown fields written back
// unchanged, and the layer graph builds plain layers where they stand.
TEST(LayerKindsTest, LstmOnlyKindsAreCarried) {
  lstm::SerializedModel model;
  lstm::ArchitectureSpec* arch = model.mutable_neural_network();
  lstm::LayerSpec* in = arch->add_layer();
  in->set_name("in");
  in->set_num_units(2);
  in->MutableExtension(lstm::InputLayerSpec::ext);
  lstm::LayerSpec* norm = arch->add_layer();
  norm->set_name("norm");
  norm->set_num_units(2);
  norm->MutableExtension(lstm::CTCNormLayerSpec::ext)->set_ctc_blank_index(1);
  lstm::LayerSpec* decoder = arch->add_layer();
  decoder->set_name("dec");
  decoder->set_num_units(2);
  decoder->MutableExtension(lstm::DecoderLayerSpec::ext)->set_decoder_graph("graph.fst");
  lstm::LayerSpec* out = arch->add_layer();
  out->set_name("out");
  out->set_num_units(2);
  out->set_activation(lstm::ACTIVATION_SOFTMAX);
  lstm::OutputLayerSpec* out_spec = out->MutableExtension(lstm::OutputLayerSpec::ext);
  out_spec->set_loss_function(lstm::LOSS_CROSS_ENTROPY);
  // Nested inside an extension the layer-graph schema does know, so unknown fields must be kept at
  // depth, not just directly under a layer.
  out_spec->MutableExtension(lstm::HierarchicalSoftmaxLayerSpec::ext)
      ->mutable_tree()
      ->mutable_huffman()
      ->set_tree_node_width(3);
  // Each string is split at '>': "in>norm" becomes from "in", to "norm".
  for (const char* c : {"in>norm", "norm>dec", "dec>out"}) {
    const std::string text = c;
    lstm::ConnectionSpec* connection = arch->add_connection();
    connection->set_from(text.substr(0, text.find('>')));
    connection->set_to(text.substr(text.find('>') + 1));
  }
  const std::string bytes = model.SerializeAsString();
  lstm::SerializedModel again;
  ASSERT_TRUE(again.ParseFromString(bytes));
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(again, model));

  // The same bytes are parsed under the other schema, written out, and read again as lstm, the
  // only schema here that can interpret the carried extensions.
  SerializedModel portable;
  ASSERT_TRUE(portable.ParseFromString(bytes));
  lstm::SerializedModel written;
  ASSERT_TRUE(written.ParseFromString(portable.SerializeAsString()));
  // Messages are compared rather than bytes, because unknown fields may be written back in a
  // different order.
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(written, model));

  Model store;
  std::string error;
  std::unique_ptr<NeuralNetwork> nn =
      NeuralNetwork::CreateChecked(portable.neural_network(), &store, false, &error);
  ASSERT_NE(nn, nullptr) << error;
  for (const char* name : {"norm", "dec", "out"}) {
    const Layer& layer = nn->layer(name);
    // typeid demands the exact type; a dynamic_cast would also accept a specialised subclass and
    // so miss a layer built as some special kind.
    EXPECT_TRUE(typeid(layer) == typeid(Layer) || typeid(layer) == typeid(OutputLayer))
        << name;
  }
}

}  // namespace
}  // namespace lstm_portable
