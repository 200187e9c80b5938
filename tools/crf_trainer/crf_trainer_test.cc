// Runs crf_trainer on a synthetic task and tags held-out sentences with the
// models it writes, read as the engine reads them.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "crfpp_tts/crfpp.h"
#include "crfpp_tts/crfpp_test_util.h"
#include "crfpp_tts/decoder_feature_index.h"
#include "crfpp_tts/model.h"
#include "crfpp_tts/encoder_feature_index.h"
#include "file/file.h"
#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "tools/crf_trainer/synthetic_task.h"

namespace crfpp_tts {
namespace {

// Trains models by running the crf_trainer program through the shell, then loads the files it
// wrote and tags sentences made from another seed. The fixture writes the template and training
// files; RunTool starts the tool, Load turns a written file into a Model, Tag turns sentences into
// one flat list of tags, and Accuracy scores that list against the reference tags. RunTool
// overwrites one tool.log in the scratch directory, hands back its text (both output streams), and
// returns the raw status of system(), which is 0 when the tool succeeded.
int RunTool(const file::ScratchDir& dir, const std::string& arguments, std::string* output) {
  const std::string log = dir.Path("tool.log");
  const std::string command =
      file::BuildToolCommand("crf_trainer") + " " + arguments + " >" + log + " 2>&1";
  const int status = system(command.c_str());
  *output = file::ReadFile(log);
  return status;
}

// Gives null when the file cannot be opened; a failure to build the model also records a test
// failure with the library's message. ASSERT needs a function returning void, so callers must
// check for null themselves. The file resource is destroyed on return, before the model is used.
std::unique_ptr<Model> Load(const std::string& path) {
  std::unique_ptr<speech::tts::FileResource> file(
      speech::tts::SimpleFileResource::Open(path, speech::tts::FileResource::READ));
  if (file == nullptr) return nullptr;
  std::unique_ptr<Model> model(CreateModelFromFileResource(file.get()));
  EXPECT_NE(model, nullptr) << getLastError();
  return model;
}

// The tags of every held-out token, in order.
std::vector<std::string> Tag(Model* model, const std::vector<synthetic::Sentence>& sentences) {
  std::vector<std::string> tags;
  std::unique_ptr<Tagger> tagger(model->createTagger());
  for (const synthetic::Sentence& sentence : sentences) {
    // One tagger serves the whole list, so the rows of the previous sentence must go before new
    // ones are added.
    tagger->clear();
    for (const synthetic::Token& t : sentence) {
      // The reference tag is left out of the row, so the model has to predict it.
      EXPECT_TRUE(tagger->add((t.word + "\t" + t.noise).c_str())) << tagger->what();
    }
    EXPECT_TRUE(tagger->parse()) << tagger->what();
    for (size_t i = 0; i < tagger->size(); ++i) tags.push_back(tagger->tag_label(i));
  }
  return tags;
}

// Walks the flat tag list in step with the tokens: k is the next tag and ends as the divisor. Tags
// X Y Z against references X Z Z give right = 2 and k = 3, so 0.67. The size test comes first to
// keep the index in range. With no tags the result is 0/0, a NaN, which fails EXPECT_GT.
double Accuracy(const std::vector<std::string>& tags,
                const std::vector<synthetic::Sentence>& sentences) {
  size_t k = 0, right = 0;
  for (const synthetic::Sentence& sentence : sentences) {
    for (const synthetic::Token& t : sentence) right += k < tags.size() && tags[k++] == t.tag;
  }
  return static_cast<double>(right) / static_cast<double>(k);
}

class CrfTrainerTest : public testing::Test {
 protected:
  void SetUp() override {
    templates_ = dir_.Write("templates", synthetic::kTemplates);
    // Fixed seeds repeat the same data on each run. A sentence has 5 + rng() % 8 tokens, so 5 to
    // 12, and the 80 held-out sentences hold between 400 and 960.
    train_ = dir_.Write("train.txt", synthetic::TrainingText(synthetic::Make(250, 1)));
    heldout_ = synthetic::Make(80, 2);
  }

  file::ScratchDir dir_;
  std::string templates_, train_;
  std::vector<synthetic::Sentence> heldout_;
};

TEST_F(CrfTrainerTest, BothAlgorithmsLearnTheTask) {
  for (const char* algorithm : {"crf", "perceptron"}) {
    SCOPED_TRACE(algorithm);
    const std::string out = dir_.Path(std::string(algorithm) + ".model");
    const std::string text = dir_.Path(std::string(algorithm) + ".txt");
    std::string log;
    // The explicit 40 replaces both of the tool's defaults, 100 for crf and 10 for perceptron.
    ASSERT_EQ(RunTool(dir_,
                      "--template=" + templates_ + " --train=" + train_ + " --algorithm=" +
                          algorithm + " --iterations=40 --text_model=" + text + " " + out,
                      &log),
              0)
        << log;
    std::unique_ptr<Model> model = Load(out);
    ASSERT_NE(model, nullptr);
    // The comment line and the blank line of kTemplates are gone from the stored template; the
    // remaining lines keep their order.
    EXPECT_STREQ(model->getTemplate(), "U00:%x[0,0]\nU01:%x[1,0]\nU02:%x[-1,0]\nU03:%x[0,1]\nB\nB01:%x[1,0]\n");
    const std::vector<std::string> tags = Tag(model.get(), heldout_);
    EXPECT_GT(Accuracy(tags, heldout_), 0.95) << log;

    // The text model converts to a binary model that tags the same.
    EncoderFeatureIndex converter;
    const std::string converted = dir_.Path(std::string(algorithm) + ".converted");
    ASSERT_TRUE(converter.convert(text.c_str(), converted.c_str())) << converter.what();
    std::unique_ptr<Model> again = Load(converted);
    ASSERT_NE(again, nullptr);
    // Compares tags, not weights: a small change of a weight passes as long as it changes no tag.
    EXPECT_EQ(Tag(again.get(), heldout_), tags);
  }
}

TEST_F(CrfTrainerTest, ModelsDoNotDependOnTheThreadCount) {
  std::string log, bytes[2];
  // No --algorithm is given, so this trains with the default, crf, the one that uses several
  // threads.
  for (int threads : {1, 3}) {
    const std::string out = dir_.Path("t" + std::to_string(threads) + ".model");
    ASSERT_EQ(RunTool(dir_,
                      "--template=" + templates_ + " --train=" + train_ +
                          " --iterations=15 --threads=" + std::to_string(threads) + " " + out,
                      &log),
              0)
        << log;
    bytes[threads == 1 ? 0 : 1] = file::ReadFile(out);
  }
  // The fields and the weights are the same bytes; the trie maps the same
  // feature strings to the same ids.
  testing_util::ModelParts one, three;
  ASSERT_TRUE(testing_util::SplitModel(bytes[0], &one));
  ASSERT_TRUE(testing_util::SplitModel(bytes[1], &three));
  EXPECT_EQ(one.head, three.head);
  EXPECT_EQ(one.weights, three.weights);
  ASSERT_EQ(one.trie.size(), three.trie.size());
  std::unique_ptr<Model> a = Load(dir_.Path("t1.model"));
  std::unique_ptr<Model> b = Load(dir_.Path("t3.model"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The cast is unchecked and relies on the model being a ModelImpl. The index pointers are
  // borrowed, so a and b must outlive them.
  DecoderFeatureIndex* ia = static_cast<ModelImpl*>(a.get())->feature_index();
  DecoderFeatureIndex* ib = static_cast<ModelImpl*>(b.get())->feature_index();
  // Many of these pairs cannot occur: U03 reads the noise column, so "U03:w0" is never a feature,
  // and "zz" is in no column. Two negative ids also compare equal, so the count of known features
  // shows that real ids were compared.
  size_t known = 0;
  for (const char* prefix : {"U00:", "U01:", "U02:", "U03:", "B01:"}) {
    for (const char* value : {"w0", "w3", "w9", "n1", "n4", "_B-1", "_B+1", "zz"}) {
      const std::string feature = std::string(prefix) + value;
      EXPECT_EQ(ia->getID(feature), ib->getID(feature)) << feature;
      known += ia->getID(feature) >= 0;
    }
  }
  // This template has no macro, so its feature string is the bare "B" at whatever position it is
  // used.
  EXPECT_EQ(ia->getID("B"), ib->getID("B"));
  EXPECT_GT(known, 10u);
}

TEST_F(CrfTrainerTest, BadInputsFailAndLeaveTheTargetAlone) {
  const std::string out = dir_.Write("kept.model", "earlier model");
  // The first row has three columns and the second two, which gives the "3 2" in the expected
  // message.
  const std::string ragged = dir_.Write("ragged.txt", "w1 n1 X\nw2 X\n");
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"--template=/nonexistent --train=" + train_ + " " + out, "open failed: /nonexistent"},
      {"--template=" + templates_ + " --train=/nonexistent " + out,
       "no such file or directory: /nonexistent"},
      {"--template=" + templates_ + " --train=" + ragged + " " + out,
       "inconsistent column size: 3 2"},
      {"--template=" + templates_ + " --train=" + train_ + " --algorithm=svm " + out,
       "--algorithm must be crf or perceptron"},
      {"--template=" + templates_ + " --train=" + train_ + " --c=0 " + out, "--c must be"},
      {"--template=" + templates_ + " --train=" + train_ + " --iterations=x " + out,
       "--iterations must be"},
      {"--template=" + templates_ + " --train=" + train_, "an output file are required"},
      {"--template=" + templates_ + " --train=" + train_ + " --iterations=2 /nonexistent/m",
       "cannot write the model /nonexistent/m"},
      // The text model cannot be written (a directory is there): the
      // binary model is not replaced either.
      {"--template=" + templates_ + " --train=" + train_ + " --iterations=2 --text_model=" +
           dir_.path() + " " + out,
       "cannot write the text model " + dir_.path() + " (no output was changed)"},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after one fails. The tool exits with 2
  // for usage errors and 1 for others; the test accepts any status but 0.
  for (const auto& c : cases) {
    std::string log;
    EXPECT_NE(RunTool(dir_, c.arguments, &log), 0) << c.arguments;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(file::ReadFile(out), "earlier model");
  }
}

}  // namespace
}  // namespace crfpp_tts
