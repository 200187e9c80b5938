// The LSTM voice's trainer: the pairs' byte layout and statistics against
// hand-made values, training through the built tool on 20 tiny sentences
// (the held-out loss falls; one seed gives the same model bytes on 1 and 4
// threads, and with 8 sentences a step on 1 and 8, another seed another
// model), a list read alike on any number of workers, and --evaluate on a
// model that is its own mean predictor (figures and written predictions).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "speech/tts/engine/neural_network/lstm_model_file.h"
#include "tools/lstm_trainer/evaluation.h"
#include "tools/lstm_trainer/training_data.h"

namespace lstm_trainer {
namespace {

// Runs a tool through the shell and returns its exit status, or -1 when it could not be started or
// did not exit normally. Standard error is merged into the output because the tool prints its
// refusals there and the tests search for them.
int RunTool(const std::string& tool, const std::string& arguments, std::string* output) {
  const std::string command = file::BuildToolCommand(tool) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n;
  output->clear();
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output->append(buffer, n);
  // Called after the pipe is read to its end, so the tool has been able to write everything before
  // its status is collected.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Checks the encoder against bytes written by hand, not just against the decoder: an error made
// alike in both directions would survive a round trip.
TEST(TrainingDataTest, LittleEndianFrameMajorFloats) {
  Sequence s;
  s.input.resize(2, 2);
  // Eigen's comma initialiser fills row by row while a frame is a column, so the values are stored
  // in another order than they are typed here.
  s.input << 1.0f, 2.0f,    // row 0: frames 0 and 1
      -2.0f, 0.5f;          // row 1
  s.target.resize(1, 2);
  s.target << 0.0f, 1.0f;
  const speech::sonel::nn::NNDataUtteranceRawProto raw = EncodeSequence(s);
  EXPECT_EQ(raw.num_frames(), 2);
  EXPECT_EQ(raw.input_dim(), 2);
  EXPECT_EQ(raw.output_dim(), 1);
  // Frame 0 (1, -2), then frame 1 (2, 0.5), each float32 little-endian.
  const std::string expected_input("\x00\x00\x80\x3f\x00\x00\x00\xc0\x00\x00\x00\x40\x00\x00\x00\x3f",
                                   16);
  EXPECT_EQ(raw.input(), expected_input);
  // The explicit length is needed because the bytes contain zeros; without it the string would end
  // at the first one.
  EXPECT_EQ(raw.output(), std::string("\x00\x00\x00\x00\x00\x00\x80\x3f", 8));
  Sequence back;
  std::string error;
  ASSERT_TRUE(DecodeSequence(raw, &back, &error)) << error;
  EXPECT_EQ(back.input, s.input);
  EXPECT_EQ(back.target, s.target);

  // Each case breaks one rule of the sizes. Two frames of 2 inputs need 2 * 2 * 4 = 16 bytes and
  // of 1 output 8 bytes. In the last case 2^30 frames of 4 inputs would need 2^34 bytes, more than
  // 32 bits can hold.
  struct Case {
    const char* what;
    int frames, input_dim, output_dim;
    size_t input_bytes, output_bytes;
  } bad[] = {
      {"no frames", 0, 2, 1, 0, 0},
      {"no inputs", 2, 0, 1, 0, 8},
      {"input one byte short", 2, 2, 1, 15, 8},
      {"output one value long", 2, 2, 1, 16, 12},
      {"a frame count that overflows the size", 1 << 30, 4, 1, 16, 8},
  };
  for (const Case& c : bad) {
    speech::sonel::nn::NNDataUtteranceRawProto r;
    r.set_num_frames(c.frames);
    r.set_input_dim(c.input_dim);
    r.set_output_dim(c.output_dim);
    r.set_input(std::string(c.input_bytes, '\0'));
    r.set_output(std::string(c.output_bytes, '\0'));
    EXPECT_FALSE(DecodeSequence(r, &back, &error)) << c.what;
  }
}

// Packed inputs give back every bit of the dense ones, normalised too,
// whatever their columns repeat.
TEST(TrainingDataTest, PackedInputsUnpackExactly) {
  // `run` is the distance between columns drawn afresh in full; `changing` is how many of the top
  // rows are drawn anew in every column.
  struct Case {
    const char* what;
    int rows, cols, run, changing;
  };
  const Case cases[] = {
      {"runs of 12 columns, 2 rows changing", 64, 60, 12, 2},
      {"every column a key", 64, 20, 1, 2},
      {"more rows changing than a sixteenth", 64, 30, 10, 9},
      {"fewer than 16 rows (every change makes a key)", 5, 9, 3, 1},
      {"one column", 32, 1, 1, 0},
  };
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-2, 2);
  for (const Case& c : cases) {
    Eigen::MatrixXf x(c.rows, c.cols);
    for (int j = 0; j < c.cols; ++j) {
      for (int r = 0; r < c.rows; ++r) {
        // Column 0 is always drawn in full, so column j - 1 is never read before it exists. With a
        // run of 12 and 2 changing rows, columns 0, 12, 24 and so on are new and the others differ
        // from their neighbour in rows 0 and 1 only.
        x(r, j) = (j % c.run == 0 || r < c.changing) ? value(rng) : x(r, j - 1);
      }
    }
    // NaN and negative zero are the values that an ordinary comparison gets wrong: NaN differs
    // from itself, and -0.0 equals 0.0. Comparing the bytes with memcmp covers both.
    x(0, 0) = std::nanf("");
    if (c.cols > 3) x(c.rows - 1, 3) = -0.0f;
    const PackedColumns packed(x);
    EXPECT_EQ(packed.rows(), c.rows) << c.what;
    EXPECT_EQ(packed.cols(), c.cols) << c.what;
    Eigen::MatrixXf unpacked;
    packed.Unpack(&unpacked);
    ASSERT_EQ(unpacked.rows(), c.rows);
    ASSERT_EQ(unpacked.cols(), c.cols);
    EXPECT_EQ(std::memcmp(unpacked.data(), x.data(), sizeof(float) * x.size()), 0) << c.what;

    Eigen::VectorXf mean(c.rows), sd(c.rows);
    for (int r = 0; r < c.rows; ++r) {
      // Each row has its own mean and deviation, so statistics applied to the wrong row would
      // show. The deviations start at 1, so none is 0.
      mean(r) = 0.1f * r;
      sd(r) = 1.0f + 0.3f * r;
    }
    PackedColumns normalised(x);
    normalised.Normalise(mean, sd);
    normalised.Unpack(&unpacked);
    // The dense reference subtracts and then divides in float. Bit equality depends on the packed
    // version rounding the same way; multiplying by a reciprocal, for instance, could differ in
    // the last bit.
    const Eigen::MatrixXf dense = ((x.colwise() - mean).array().colwise() / sd.array()).matrix();
    EXPECT_EQ(std::memcmp(unpacked.data(), dense.data(), sizeof(float) * x.size()), 0) << c.what;
  }
}

// Uses three frames spread over two sentences, so that averaging per sentence instead of per frame
// would give other values.
TEST(TrainingDataTest, StatisticsAndNormalisation) {
  std::vector<Sequence> sequences(2);
  sequences[0].input.resize(2, 2);
  // Filled by rows: input 0 is 1, 3 and input 1 is 7, 7, which stays constant through the second
  // sentence as well.
  sequences[0].input << 1, 3, 7, 7;
  sequences[0].target.resize(1, 2);
  sequences[0].target << 0, 2;
  sequences[1].input.resize(2, 1);
  sequences[1].input << 5, 7;
  sequences[1].target.resize(1, 1);
  sequences[1].target << 4;
  const speech::sonel::nn::NNDataStatsProto stats = ComputeStats(sequences);
  // Counts frames, 2 + 1, not sentences.
  EXPECT_EQ(stats.input().occ(), 3);
  EXPECT_DOUBLE_EQ(stats.input().mean(0), 3);            // (1 + 3 + 5) / 3
  EXPECT_DOUBLE_EQ(stats.input().variance(0), 8.0 / 3);  // (4 + 0 + 4) / 3
  EXPECT_EQ(stats.input().min(0), 1);
  EXPECT_EQ(stats.input().max(0), 5);
  EXPECT_DOUBLE_EQ(stats.output().mean(0), 2);
  std::vector<float> means, sds;
  std::string error;
  ASSERT_TRUE(Normalisation(stats.input(), 2, &means, &sds, &error)) << error;
  EXPECT_FLOAT_EQ(sds[0], std::sqrt(8.0f / 3));
  EXPECT_EQ(means[1], 7);
  EXPECT_EQ(sds[1], 1);  // the constant input: never 0, which the predictors refuse
  // Statistics of two inputs are refused when three are asked for.
  EXPECT_FALSE(Normalisation(stats.input(), 3, &means, &sds, &error));
}

// 25 sentences of 8 to 16 frames: 3 inputs, 2 targets with memory.
std::vector<Sequence> Fixture() {
  // The fixed seed makes each call return the same sentences, so separate tests can rely on equal
  // data.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<Sequence> sequences(25);
  for (Sequence& s : sequences) {
    // The remainder is 0 to 8, which gives 8 to 16 frames.
    const int frames = 8 + static_cast<int>(rng() % 9);
    s.input.resize(3, frames);
    s.target.resize(2, frames);
    float memory = 0;
    for (int t = 0; t < frames; ++t) {
      for (int i = 0; i < 3; ++i) s.input(i, t) = u(rng);
      // Each frame keeps 0.6 of the earlier state: a contribution of 1 counts 0.6 one frame later
      // and 0.36 after two. Target 0 therefore cannot be computed from the current input alone.
      memory = 0.6f * memory + std::sin(2.0f * s.input(0, t));
      s.target(0, t) = 2.0f + memory;
      // A product of two inputs, without memory. The factor and the offset give this target a mean
      // and spread unlike those of target 0, so the normalisation has something to do.
      s.target(1, t) = 10.0f * s.input(1, t) * s.input(2, t) - 3.0f;
    }
  }
  return sequences;
}

// Writes each sentence to its own file and a list that names them one per line, then returns the
// list's path. The entries are bare file names, as the files lie beside the list.
std::string WriteList(const file::ScratchDir& dir, const std::string& name,
                      const std::vector<Sequence>& sequences) {
  std::string list;
  for (size_t i = 0; i < sequences.size(); ++i) {
    const std::string file_name = name + "_" + std::to_string(i) + ".raw";
    dir.Write(file_name, EncodeSequence(sequences[i]).SerializeAsString());
    list += file_name + "\n";
  }
  return dir.Write(name + ".list", list);
}

// A list reads into the same sequences on any number of workers, and the
// error names the list's first faulty utterance however the work is spread.
TEST(TrainingDataTest, AListReadsTheSameOnAnyThreadCountAndNamesItsFirstFault) {
  file::ScratchDir dir;
  std::vector<Sequence> sequences = Fixture();
  // Leaves good_0 to good_8, the names that the checks and the faulty lists below use.
  sequences.resize(9);
  WriteList(dir, "good", sequences);
  Sequence narrow = sequences[0];
  // Keeps the first target row and drops the second, so the file is valid by itself and is at
  // fault only beside the others.
  narrow.target.conservativeResize(1, Eigen::NoChange);
  dir.Write("narrow.raw", EncodeSequence(narrow).SerializeAsString());
  dir.Write("garbage.raw", "\x08\xff");

  std::vector<Sequence> one;
  std::vector<std::string> names;
  std::string error;
  // The read with one worker is the reference for all the others.
  ASSERT_TRUE(ReadDataList(dir.Path("good.list"), &one, nullptr, &error, nullptr, true, 1))
      << error;
  ASSERT_EQ(one.size(), sequences.size());
  // Sixteen workers are more than the nine utterances, so some have nothing to do.
  for (int threads : {2, 4, 16}) {
    std::vector<Sequence> many;
    ASSERT_TRUE(ReadDataList(dir.Path("good.list"), &many, nullptr, &error, &names, true, threads))
        << error;
    ASSERT_EQ(many.size(), one.size());
    EXPECT_EQ(names.front(), "good_0.raw");
    EXPECT_EQ(names.back(), "good_8.raw");
    Eigen::MatrixXf a, b;
    for (size_t i = 0; i < many.size(); ++i) {
      // The lists are read with packing on, so the inputs are compared through Inputs(), with a
      // buffer for each side to keep the two results apart.
      EXPECT_EQ(many[i].Inputs(&a), one[i].Inputs(&b)) << threads << " threads, utterance " << i;
      EXPECT_EQ(many[i].target, one[i].target) << threads << " threads, utterance " << i;
    }
  }

  struct Case {
    const char* list;
    const char* message;
  };
  // The first three lists hold two faults each, and the earlier one must be reported. In the
  // first, missing.raw stands third and narrow.raw fifth; in the second, narrow.raw comes before
  // missing.raw. The last list has only blank lines.
  const Case cases[] = {
      {"good_0.raw\ngood_1.raw\nmissing.raw\ngood_3.raw\nnarrow.raw\ngood_5.raw\n",
       "missing.raw"},
      {"good_0.raw\ngood_1.raw\ngood_2.raw\nnarrow.raw\ngood_4.raw\nmissing.raw\n",
       "narrow.raw: dimensions differ from the list's first utterance"},
      {"good_0.raw\ngood_1.raw\ngood_2.raw\ngood_3.raw\ngood_4.raw\ngarbage.raw\nmissing.raw\n",
       "garbage.raw: not an NNDataUtteranceRawProto"},
      {"\n\n", "no utterances"},
  };
  for (const Case& c : cases) {
    dir.Write("faulty.list", c.list);
    for (int threads : {1, 3, 8}) {
      std::vector<Sequence> read;
      error.clear();
      EXPECT_FALSE(
          ReadDataList(dir.Path("faulty.list"), &read, nullptr, &error, nullptr, true, threads));
      EXPECT_NE(error.find(c.message), std::string::npos) << threads << " threads: " << error;
      // The later fault must not be named either: narrow.raw where missing.raw comes first,
      // otherwise missing.raw. The message is compared as a std::string because comparing two char
      // pointers would compare addresses.
      EXPECT_EQ(error.find(c.message == std::string("missing.raw") ? "narrow" : "missing.raw"),
                std::string::npos)
          << threads << " threads: " << error;
    }
  }
}

// Three inputs and two outputs match Fixture(). Several tests make their variants by finding and
// replacing pieces of this text, such as "num_units: 2" or "learning_rate: 0.1"; if a piece no
// longer occurs, find returns npos and replace throws.
constexpr char kSpec[] = R"(
neural_network {
  bias: true
  layer { name: "in" num_units: 3 [lstm_portable.InputLayerSpec.ext] {} }
  layer { name: "h" num_units: 6 [lstm_portable.LSTMLayerSpec.ext] {} }
  layer {
    name: "out" num_units: 2 activation: ACTIVATION_LINEAR
    [lstm_portable.OutputLayerSpec.ext] { loss_function: LOSS_SQUARED_ERROR }
  }
  connection { from: "in" to: "h" }
  connection { from: "h" to: "out" }
}
optimizer {
  learning_rate: 0.1
  momentum_options { momentum: 0.5 }
  gradient_limit: 1
  weight_limit: 1
}
weights_spec { glorot: true }
)";

// Collects the held-out losses from the tool's epoch lines in printed order. Epoch 0 is printed
// too, so the index of a loss is its epoch.
std::vector<double> HeldoutLosses(const std::string& output) {
  std::vector<double> losses;
  size_t at = 0;
  while ((at = output.find("held-out loss ", at)) != std::string::npos) {
    // The length of the searched text; atof then reads up to the comma or line end after the
    // number.
    at += 14;
    losses.push_back(std::atof(output.c_str() + at));
  }
  return losses;
}

// Gives each test a scratch directory with 20 training sentences, 5 held-out ones, the training
// statistics and the spec. The tests run the built tool on them as a user would, through its
// command line and its files.
class TrainerToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("ENGINE_BINARY_DIR"), nullptr) << "run through ctest";
    std::vector<Sequence> all = Fixture();
    // Taken before the resize below, which drops these last five sentences from `all`.
    heldout_.assign(all.begin() + 20, all.end());
    all.resize(20);
    train_list_ = WriteList(dir_, "train", all);
    heldout_list_ = WriteList(dir_, "heldout", heldout_);
    stats_ = dir_.Write("stats", ComputeStats(all).SerializeAsString());
    spec_ = dir_.Write("spec.textproto", kSpec);
  }

  // Trains into `name`; returns the tool's output.
  std::string Train(const std::string& name, const std::string& flags) {
    std::string output;
    // The extra flags come after the defaults, and the tool reads its flags from left to right, so
    // --batch=8 in `flags` overrides --batch=2. EXPECT is used since an ASSERT cannot stand in a
    // function that returns a value.
    EXPECT_EQ(RunTool("lstm_trainer",
                      "--spec=" + spec_ + " --train=" + train_list_ + " --heldout=" +
                          heldout_list_ + " --stats=" + stats_ + " --epochs=2 --batch=2 " + flags +
                          " " + dir_.Path(name),
                      &output),
              0)
        << output;
    return output;
  }

  // The exit status of one epoch of training with `flag`, written to `out`.
  int TrainOneEpoch(const std::string& flag, const std::string& out) {
    // The output is discarded, as callers need only the status. Without --stats the tool computes
    // the statistics from the training list.
    std::string output;
    return RunTool("lstm_trainer", "--spec=" + spec_ + " --train=" + train_list_ +
                                       " --heldout=" + heldout_list_ + " --epochs=1 " + flag +
                                       " " + out,
                   &output);
  }

  file::ScratchDir dir_;
  std::vector<Sequence> heldout_;
  // Paths, not contents. Tests assign spec_ anew to make Train and TrainOneEpoch use another
  // architecture.
  std::string train_list_, heldout_list_, stats_, spec_;
};

// Compares runs that differ in one setting at a time: threads must not change the model file,
// while the seed and the batch size must.
TEST_F(TrainerToolTest, LossFallsAndTheSeedAloneFixesTheBytes) {
  const std::string one = Train("one", "--seed=3 --threads=1");
  const std::string four = Train("four", "--seed=3 --threads=4");
  // Eight sentences a step on one worker and on eight.
  Train("one_batch8", "--seed=3 --threads=1 --batch=8");
  Train("eight_batch8", "--seed=3 --threads=8 --batch=8");
  Train("other", "--seed=4 --threads=4");
  const std::vector<double> losses = HeldoutLosses(one);
  ASSERT_EQ(losses.size(), 3u) << one;  // epochs 0 (the initial weights), 1, 2
  EXPECT_LT(losses[2], losses[0]) << one;
  // The stricter of the two bounds: a loss that starts at 1 has to end below 0.9.
  EXPECT_LT(losses[2], 0.9 * losses[0]) << one;
  EXPECT_NE(four.find("frames/s on 4 threads"), std::string::npos) << four;

  const std::string model_one = file::ReadFile(dir_.Path("one"));
  ASSERT_FALSE(model_one.empty());
  // Floating-point sums depend on their order, so equal bytes require the workers' results to be
  // combined in the same way for 1 and 4 threads.
  EXPECT_EQ(file::ReadFile(dir_.Path("four")), model_one);
  EXPECT_NE(file::ReadFile(dir_.Path("other")), model_one);
  const std::string model_batch8 = file::ReadFile(dir_.Path("one_batch8"));
  ASSERT_FALSE(model_batch8.empty());
  EXPECT_EQ(file::ReadFile(dir_.Path("eight_batch8")), model_batch8);
  // Same seed, but 8 sentences a step instead of 2 make fewer optimiser steps an epoch, and so
  // another model.
  EXPECT_NE(model_batch8, model_one);

  // The file is an lstm_portable model with every parameter but the step
  // counter and the training statistics; the provenance is beside it.
  speech::tts::LstmModelFile model;
  std::string error;
  ASSERT_TRUE(speech::tts::ReadLstmModelFile(model_one, &model, &error)) << error;
  ASSERT_TRUE(model.parsed_portable);
  std::vector<std::string> names;
  for (const auto& m : model.portable.parameters().weight_matrix()) names.push_back(m.name());
  // Goes with the layers and biases of kSpec; a change to the architecture there changes this
  // count.
  EXPECT_EQ(names.size(), 8u);
  for (const std::string& name : names) EXPECT_NE(name, "{training_time_step}");
  EXPECT_EQ(model.portable.input_mean_std_dev().mean_size(), 3);
  EXPECT_EQ(model.portable.output_mean_std_dev().std_dev_size(), 2);
  const std::string provenance = file::ReadFile(dir_.Path("one.provenance"));
  for (const char* field : {"command: ", "seed: 3", "training list: ", "held-out list: ",
                            "epochs: 2", "epoch 2: ", "training time: "}) {
    EXPECT_NE(provenance.find(field), std::string::npos) << field << "\n" << provenance;
  }
}

// A spec that cannot be trained must end in status 1 with its reason, and a file already at the
// output path must keep its contents.
TEST_F(TrainerToolTest, RefusalsLeaveTheTargetAlone) {
  dir_.Write("kept", "earlier model");
  // Each spec is kSpec with one piece replaced. The number given to replace is the length of the
  // piece searched for, 12 for "num_units: 2", so the two have to change together.
  struct Case {
    const char* what;
    std::string spec;
    const char* message;
  } cases[] = {
      {"outputs of the wrong count",
       std::string(kSpec).replace(std::string(kSpec).find("num_units: 2"), 12, "num_units: 3"),
       "units, the data 2 targets"},
      {"dropout",
       std::string(kSpec).replace(std::string(kSpec).find("[lstm_portable.LSTMLayerSpec.ext] {}"),
                                  36, "[lstm_portable.DropoutLayerSpec.ext] { probability: 0.5 }"),
       "dropout is not taken"},
      {"no learning rate",
       std::string(kSpec).replace(std::string(kSpec).find("learning_rate: 0.1"), 18, ""),
       "learning_rate must be positive"},
  };
  for (const Case& c : cases) {
    const std::string spec = dir_.Write("bad.textproto", c.spec);
    std::string output;
    EXPECT_EQ(RunTool("lstm_trainer",
                      "--spec=" + spec + " --train=" + train_list_ + " --heldout=" +
                          heldout_list_ + " --epochs=1 " + dir_.Path("kept"),
                      &output),
              1)
        << c.what;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.what << ": " << output;
    EXPECT_EQ(file::ReadFile(dir_.Path("kept")), "earlier model") << c.what;
  }
}

// A device as the training list is no file to read, and a provenance that
// cannot be written (a directory is there) leaves the model as it was too.
TEST_F(TrainerToolTest, UnreadableInputsAndUnwritableOutputsLeaveTheTargetAlone) {
  dir_.Write("kept", "earlier model");
  ASSERT_EQ(mkdir(dir_.Path("kept.provenance").c_str(), 0755), 0);
  // The first case must be refused for what the path is, since /dev/zero never ends. The second
  // trains its epoch and fails only at the commit, after the model was added to the set ahead of
  // its provenance, so it shows that the model is not replaced alone.
  const struct {
    std::string train;
    std::string message;
  } kCases[] = {
      {"/dev/zero", "/dev/zero is not a regular file"},
      {train_list_, "cannot write " + dir_.Path("kept.provenance") + " (no output was changed)"},
  };
  for (const auto& c : kCases) {
    std::string output;
    EXPECT_EQ(RunTool("lstm_trainer",
                      "--spec=" + spec_ + " --train=" + c.train + " --heldout=" + heldout_list_ +
                          " --epochs=1 " + dir_.Path("kept"),
                      &output),
              1);
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_EQ(file::ReadFile(dir_.Path("kept")), "earlier model");
  }
}

// A target of weight w is normalised by its deviation over sqrt(w): the
// model keeps that deviation (its users denormalise with it), the other
// target keeps its own; bad weights are refused.
TEST_F(TrainerToolTest, AWeightedTargetIsNormalisedByItsDeviationOverTheRootOfItsWeight) {
  Train("plain", "--seed=3");
  // Dimensions count from 0, so this gives the second target a weight of 4. The seed is that of
  // the plain run.
  Train("weighted", "--seed=3 --weight=1:4");
  speech::sonel::nn::NNDataStatsProto stats;
  ASSERT_TRUE(stats.ParseFromString(file::ReadFile(stats_)));
  speech::tts::LstmModelFile plain, weighted;
  std::string error;
  ASSERT_TRUE(speech::tts::ReadLstmModelFile(file::ReadFile(dir_.Path("plain")), &plain, &error));
  ASSERT_TRUE(
      speech::tts::ReadLstmModelFile(file::ReadFile(dir_.Path("weighted")), &weighted, &error));
  const auto& p = plain.portable.output_mean_std_dev();
  const auto& w = weighted.portable.output_mean_std_dev();
  ASSERT_EQ(w.std_dev_size(), 2);
  EXPECT_FLOAT_EQ(p.std_dev(0), std::sqrt(stats.output().variance(0)));
  // The target without a weight keeps its deviation unchanged.
  EXPECT_FLOAT_EQ(w.std_dev(0), p.std_dev(0));
  // The root of 4 is 2, so the stored deviation is half the plain one.
  EXPECT_FLOAT_EQ(w.std_dev(1), std::sqrt(stats.output().variance(1)) / 2);
  // A weight changes the scale only; the mean stays.
  EXPECT_FLOAT_EQ(w.mean(1), p.mean(1));

  dir_.Write("kept", "earlier model");
  // The first five fail while the flag is parsed: zero, negative, a dimension that is no number,
  // an empty weight and NaN. The last one parses, but the data has only targets 0 and 1.
  for (const char* flag : {"--weight=1:0", "--weight=1:-2", "--weight=x:1", "--weight=1:",
                           "--weight=1:nan", "--weight=2:1"}) {
    EXPECT_EQ(TrainOneEpoch(flag, dir_.Path("kept")), 1) << flag;
    EXPECT_EQ(file::ReadFile(dir_.Path("kept")), "earlier model") << flag;
  }
}

// --final_rate: the last epoch steps with the model file's rate times R. Without
// momentum, a vanishing final rate leaves epoch 2's weights (and held-out
// loss) those of epoch 1; bad ratios are refused.
TEST_F(TrainerToolTest, TheFinalRateScalesTheLastEpochsSteps) {
  std::string spec = kSpec;
  // Momentum can carry epoch 1's last steps over into epoch 2, where the weights would then still
  // move at a vanishing rate.
  spec.replace(spec.find("momentum: 0.5"), 13, "momentum: 0");
  spec_ = dir_.Write("plain_sgd.textproto", spec);
  const std::vector<double> plain = HeldoutLosses(Train("plain", "--seed=3"));
  // Two epochs go from the full rate to R times it, so epoch 2 steps with 0.1 * 1e-9 = 1e-10.
  const std::vector<double> still = HeldoutLosses(Train("still", "--seed=3 --final_rate=1e-9"));
  ASSERT_EQ(plain.size(), 3u);
  ASSERT_EQ(still.size(), 3u);
  EXPECT_EQ(still[1], plain[1]);  // epoch 1 steps with the model file's rate
  // The losses are read from text with six significant digits; the tolerance allows about one unit
  // in the last of them.
  EXPECT_NEAR(still[2], still[1], 1e-5 * still[1]);
  // Shows that epoch 2 does move the loss at the full rate. Without this, the check above could
  // pass because training had stalled.
  EXPECT_GT(std::abs(plain[2] - plain[1]), 1e-3 * plain[1]);
  for (const char* flag : {"--final_rate=0", "--final_rate=1.5", "--final_rate=x",
                           "--final_rate="}) {
    EXPECT_EQ(TrainOneEpoch(flag, dir_.Path("none")), 1) << flag;
    // No earlier file is there in this case, so a refusal must not create one.
    EXPECT_FALSE(file::Exists(dir_.Path("none"))) << flag;
  }
}

TEST_F(TrainerToolTest, EvaluateOfTheMeanPredictorGivesRatiosOfOne) {
  // Durations: one target. Train a duration-shaped model, then zero its
  // output layer so that it predicts the output means.
  std::vector<Sequence> durations = heldout_;
  // Keeps the first target and scales it to plausible seconds: 2 becomes 0.07. The eval() computes
  // the result before the assignment, because the source is part of the very matrix that is
  // resized from two rows to one.
  for (Sequence& s : durations) s.target = (s.target.topRows(1).array() * 0.01f + 0.05f).matrix().eval();
  const std::string list = WriteList(dir_, "durations", durations);
  std::string spec = kSpec;
  spec.replace(spec.find("num_units: 2"), 12, "num_units: 1");
  spec_ = dir_.Write("durations.textproto", spec);
  std::string output;
  // The same list serves for training and held-out data; only the model's shape and its statistics
  // matter here, as its output layer is zeroed next.
  ASSERT_EQ(RunTool("lstm_trainer", "--spec=" + spec_ + " --train=" + list + " --heldout=" + list +
                                        " --epochs=1 " + dir_.Path("durations.model"),
                    &output),
            0)
      << output;
  speech::tts::LstmModelFile model;
  std::string error;
  ASSERT_TRUE(speech::tts::ReadLstmModelFile(file::ReadFile(dir_.Path("durations.model")), &model,
                                             &error));
  for (auto& m : *model.portable.mutable_parameters()->mutable_weight_matrix()) {
    // Selects the matrices of the output layer, weights and bias. With both at 0 the linear output
    // is 0 in every frame, which denormalises to the output mean.
    if (m.name().compare(0, 4, "out_") != 0) continue;
    for (auto& column : *m.mutable_column_vector()) {
      for (float& v : *column.mutable_value()) v = 0;
    }
  }
  std::string bytes;
  ASSERT_TRUE(speech::tts::WriteLstmModelFile(model.portable, speech::tts::LstmModelEncoding::kBinary,
                                              &bytes, &error));
  dir_.Write("mean.model", bytes);
  ASSERT_EQ(RunTool("lstm_trainer", "--evaluate --kind=durations " + dir_.Path("mean.model") + " " +
                                        list,
                    &output),
            0)
      << output;
  EXPECT_NE(output.find("phone duration RMSE: "), std::string::npos) << output;
  // Only the RMSE line can show this ratio: the mean predictor's correlation is 0, so that line
  // prints "-".
  EXPECT_NE(output.find("ratio 1.0000)"), std::string::npos) << output;

  // The figure itself, from the definition: the RMSE of the mean in ms.
  const auto& stats = model.portable.output_mean_std_dev();
  // Recomputed here from the stored mean and the targets, since a ratio of 1 would also hold if
  // both figures were wrong in the same way.
  double se = 0, n = 0;
  for (const Sequence& s : durations) {
    for (Eigen::Index t = 0; t < s.target.cols(); ++t) {
      se += std::pow(stats.mean(0) - s.target(0, t), 2);
      n += 1;
    }
  }
  std::vector<Figure> figures;
  // The two zeros are mcep and bap, which durations ignore.
  ASSERT_TRUE(Evaluate(model.portable, durations, ModelKind::kDurations, 0, 0, &figures, &error))
      << error;
  ASSERT_EQ(figures.size(), 2u);
  // The factor 1000 turns seconds into milliseconds. The tolerance leaves room for the predictions
  // being float.
  EXPECT_NEAR(figures[0].model, 1000 * std::sqrt(se / n), 1e-3);
  // Equal to the last bits because a zero output times the deviation plus the mean is the mean
  // itself, and both figures come from the same code.
  EXPECT_DOUBLE_EQ(figures[0].model, figures[0].mean_predictor);
  EXPECT_EQ(figures[1].model, 0);  // a constant prediction has no correlation
  // A layout that does not fit the targets is refused.
  EXPECT_FALSE(Evaluate(model.portable, durations, ModelKind::kAcoustics, 40, 5, &figures, &error));

  // --predictions: each utterance's inputs, and the mean as its every
  // predicted target, under the utterance file's base name.
  ASSERT_EQ(RunTool("lstm_trainer", "--evaluate --kind=durations --predictions=" +
                                        dir_.Path("predicted/mean") + " " + dir_.Path("mean.model") +
                                        " " + list,
                    &output),
            0)
      << output;
  for (size_t i = 0; i < durations.size(); ++i) {
    // The names are those WriteList gave the utterances. Neither predicted/ nor predicted/mean
    // existed before the run, so the tool has to make both levels.
    const std::string path = dir_.Path("predicted/mean/durations_" + std::to_string(i) + ".raw");
    speech::sonel::nn::NNDataUtteranceRawProto raw;
    Sequence predicted;
    ASSERT_TRUE(raw.ParseFromString(file::ReadFile(path))) << path;
    ASSERT_TRUE(DecodeSequence(raw, &predicted, &error)) << path << ": " << error;
    // The inputs are written as they were read, not normalised, so they must match exactly.
    EXPECT_EQ(predicted.input, durations[i].input) << path;
    ASSERT_EQ(predicted.target.rows(), 1) << path;
    ASSERT_EQ(predicted.target.cols(), durations[i].target.cols()) << path;
    for (Eigen::Index t = 0; t < predicted.target.cols(); ++t) {
      EXPECT_NEAR(predicted.target(0, t), stats.mean(0), 1e-6) << path << " frame " << t;
    }
  }
}

// Acoustic figures from their definitions, on a model that predicts its
// output means (no hidden layer, zero weights): 3 mel-cepstra, 1 band, log
// F0 and voicing.
TEST(EvaluationTest, AcousticFiguresOfTheMeanPredictorFromTheirDefinitions) {
  // With zero weights and biases every frame is predicted as the output means: c0 9, c1 1, c2 2,
  // band -20, log F0 5 and voicing 0.2, which counts as voiced.
  lstm_portable::SerializedModel model;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(R"(
    neural_network {
      bias: true
      layer { name: "in" num_units: 1 [lstm_portable.InputLayerSpec.ext] {} }
      layer { name: "out" num_units: 6 activation: ACTIVATION_LINEAR
              [lstm_portable.OutputLayerSpec.ext] { loss_function: LOSS_SQUARED_ERROR } }
      connection { from: "in" to: "out" }
    }
    parameters {
      weight_matrix { name: "out_in" column_vector { value: 0 value: 0 value: 0 value: 0 value: 0 value: 0 } }
      weight_matrix { name: "out_bias" column_vector { value: 0 value: 0 value: 0 value: 0 value: 0 value: 0 } }
    }
    input_mean_std_dev { mean: 0 std_dev: 1 }
    output_mean_std_dev { mean: 9 mean: 1 mean: 2 mean: -20 mean: 5 mean: 0.2
                          std_dev: 1 std_dev: 1 std_dev: 1 std_dev: 1 std_dev: 1 std_dev: 1 })",
                                                            &model));
  // Four frames: c0 differs everywhere (never counted); voiced, voiced,
  // unvoiced, voiced.
  Sequence s;
  s.input = Eigen::MatrixXf::Zero(1, 4);
  s.target.resize(6, 4);
  // One row per target and one column per frame. The band differs from its mean in frame 2, but no
  // figure reads that row.
  s.target << 0, 0, 0, 0,                  // c0
      1, 1.3f, 1, 0,                       // c1
      2, 1.6f, 2, 2,                       // c2
      -20, -20, 0, -20,                    // band
      5, 5 + std::log(2.0f), 4, 5.1f,      // log F0
      1, 1, -1, 1;                         // voicing
  std::vector<Figure> figures;
  std::string error;
  // The layout must add up to the rows: 3 mel-cepstra, 1 band, log F0 and voicing make 6.
  ASSERT_TRUE(Evaluate(model, {s}, ModelKind::kAcoustics, 3, 1, &figures, &error)) << error;
  ASSERT_EQ(figures.size(), 3u);
  const double k = 10 / std::log(10.0) * std::sqrt(2.0);
  // Frames 0 and 2 match in c1 and c2. Frame 1 differs by 0.3 and 0.4, which gives 0.5, and frame
  // 3 by 1 in c1. The mean, 0.375, times k is about 2.30 dB.
  const double mcd = k * (0 + std::sqrt(0.09 + 0.16) + 0 + 1) / 4;
  EXPECT_NEAR(figures[0].model, mcd, 1e-4);
  // Voiced in both: frames 0, 1 and 3 (the prediction is voiced everywhere).
  const double cents = std::sqrt((0 + 1200.0 * 1200.0 + std::pow(1200 / std::log(2.0) * 0.1, 2)) / 3);
  EXPECT_NEAR(figures[1].model, cents, 1e-2);
  EXPECT_NEAR(figures[2].model, 25.0, 1e-9);  // one frame of four
  for (const Figure& f : figures) EXPECT_EQ(f.model, f.mean_predictor) << f.name;
  // The unit is itself a percent sign and must come out as it is, with a space before it.
  EXPECT_EQ(FigureLine(figures[2]), "voicing error: 25.0000 % (mean predictor 25.0000 %, ratio 1.0000)");
}

}  // namespace
}  // namespace lstm_trainer
