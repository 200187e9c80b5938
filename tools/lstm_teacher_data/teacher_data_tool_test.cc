// lstm_teacher_data --feature_set and --pairs over the English data and the
// slt voice the build makes (skipped without them): the pairs of four
// sentences of a training, a held-out and a test list, the same files for
// one and two jobs, durations that add up to the acoustic frames, one input
// per feature of the feature set, the teacher's word class of each phone's
// word.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "speech/tts/engine/utterance/features.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"
#include "tools/lstm_trainer/training_data.h"

namespace lstm_teacher_data {
namespace {

int RunTool(const std::string& arguments, std::string* output) {
  const std::string command =
      file::BuildToolCommand("lstm_teacher_data") + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n;
  output->clear();
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output->append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

lstm_trainer::Sequence Read(const std::string& path) {
  speech::sonel::nn::NNDataUtteranceRawProto raw;
  lstm_trainer::Sequence s;
  std::string error;
  EXPECT_TRUE(raw.ParseFromString(file::ReadFile(path))) << path;
  EXPECT_TRUE(lstm_trainer::DecodeSequence(raw, &s, &error)) << path << ": " << error;
  return s;
}

TEST(TeacherDataToolTest, PairsOfTheSltTeacher) {
  const char* binary = std::getenv("ENGINE_BINARY_DIR");
  const char* source = std::getenv("ENGINE_SOURCE_DIR");
  ASSERT_TRUE(binary != nullptr && source != nullptr) << "run through ctest";
  const std::string data = std::string(binary) + "/data/en-US";
  if (!file::Exists(data + "/hmm/slt.voice") || !file::Exists(data + "/lexicon.lex06")) {
    GTEST_SKIP() << "the English data and the slt voice are not built";
  }
  file::ScratchDir dir;
  // A search path of the build's English data and the feature set.
  const std::string search = dir.Path("search");
  std::filesystem::create_directories(search);
  for (const auto& entry : std::filesystem::directory_iterator(data)) {
    std::filesystem::create_symlink(entry.path(), search + "/" + entry.path().filename().string());
  }
  std::string output;
  ASSERT_EQ(RunTool("--feature_set " + data + "/phonology.textproto " + data +
                        "/lexicon.textproto " + search + "/lstm_features.textproto",
                    &output),
            0)
      << output;
  speech::tts::FeatureSet features;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      file::ReadFile(search + "/lstm_features.textproto"), &features));
  const int inputs = features.question_size() + features.nf_size() + features.custom_size();
  EXPECT_GT(inputs, 300);

  const std::string training = dir.Write("training", "The quick brown fox jumps over the lazy dog.\n"
                                                     "I can breathe better when the air is clean.\n");
  const std::string heldout = dir.Write("heldout", "She choked with emotion when she spoke.\n");
  const std::string test =
      dir.Write("test", "The kettle is on the stove, so help yourself to tea.\n");
  const std::string flags = "--pairs --definition=" + std::string(source) +
                            "/voices/en-US/default_pipeline.pbtxt --search_path=" + search +
                            " --voice=" + data + "/hmm/slt --features=lstm_features.textproto ";
  const std::string lists = training + " " + heldout + " " + test + " ";
  ASSERT_EQ(RunTool(flags + lists + dir.Path("one"), &output), 0) << output;
  EXPECT_NE(output.find("pairs: 4 sentences, 0 skipped, "), std::string::npos) << output;
  ASSERT_EQ(RunTool(flags + "--jobs=2 " + lists + dir.Path("two"), &output), 0) << output;

  // The word-class question of the word itself (an OR over word ids at
  // s_position 0) that holds "the": true for the phones of both "the"s of
  // the first sentence (dh ax each) and nothing else.
  int det = -1;
  for (int q = 0; q < features.question_size() && det < 0; ++q) {
    const speech::tts::Question& question = features.question(q);
    for (const speech::tts::Question& sub : question.q()) {
      if (sub.nf().feature() == "id" && sub.nf().s_position() == 0 && sub.sval() == "the") det = q;
    }
  }
  ASSERT_GE(det, 0);
  ASSERT_EQ(features.nf_size() + features.custom_size(), 18);  // integers, after the questions
  // No count over the whole utterance is an integer input (a request of
  // many sentences would take it far beyond the training sentences').
  for (const speech::tts::NavigationFeature& nf : features.nf()) {
    EXPECT_EQ(nf.feature().find("_in_sentence"), std::string::npos) << nf.feature();
  }
  EXPECT_EQ(features.custom_size(), 0);
  {
    const lstm_trainer::Sequence first = Read(dir.Path("one/durations/training_0.raw"));
    EXPECT_EQ(first.input.row(det).sum(), 4.0f);
  }

  int64_t training_frames = 0;
  for (const char* list : {"training", "heldout", "test"}) {
    const std::string durations_list = file::ReadFile(dir.Path(std::string("one/") + list + "_durations.list"));
    const std::string acoustics_list = file::ReadFile(dir.Path(std::string("one/") + list + "_acoustics.list"));
    EXPECT_EQ(durations_list, file::ReadFile(dir.Path(std::string("two/") + list + "_durations.list")));
    const int count = std::string(list) == "training" ? 2 : 1;
    for (int n = 0; n < count; ++n) {
      const std::string name = std::string(list) + "_" + std::to_string(n) + ".raw";
      EXPECT_NE(durations_list.find("durations/" + name), std::string::npos);
      EXPECT_NE(acoustics_list.find("acoustics/" + name), std::string::npos);
      for (const char* kind : {"durations/", "acoustics/"}) {
        EXPECT_EQ(file::ReadFile(dir.Path(std::string("one/") + kind + name)),
                  file::ReadFile(dir.Path(std::string("two/") + kind + name)))
            << kind << name;
      }
      const lstm_trainer::Sequence d = Read(dir.Path("one/durations/" + name));
      const lstm_trainer::Sequence a = Read(dir.Path("one/acoustics/" + name));
      EXPECT_EQ(d.input.rows(), inputs);
      EXPECT_EQ(a.input.rows(), inputs + 4);  // coarse code of 3, duration
      EXPECT_EQ(a.target.rows(), 47);
      EXPECT_GT(d.input.cols(), 20);  // phones and pauses
      EXPECT_EQ(std::lround(d.target.sum() * 200), a.input.cols()) << name;
      // Each frame's inputs start with its specification's column.
      int at = 0;
      for (Eigen::Index s = 0; s < d.input.cols(); ++s) {
        const int length = static_cast<int>(std::lround(d.target(0, s) * 200));
        EXPECT_GT(length, 0);
        EXPECT_EQ(a.input.col(at).head(inputs), d.input.col(s)) << name << " " << s;
        at += length;
      }
      if (std::string(list) == "training") training_frames += a.input.cols();
    }
  }
  // The held-out and test sentences' teacher frames for the vocoder, none
  // of the training sentences'.
  EXPECT_TRUE(file::Exists(dir.Path("one/vocode/test_0.textproto")));
  EXPECT_FALSE(file::Exists(dir.Path("one/vocode/training_0.textproto")));
  speech::tts::Utterance vocode;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      file::ReadFile(dir.Path("one/vocode/heldout_0.textproto")), &vocode));
  ASSERT_EQ(vocode.parametric_synthesis_data().output_size(), 1);
  const auto& frames = vocode.parametric_synthesis_data().output(0).frame();
  EXPECT_EQ(frames.size(), Read(dir.Path("one/acoustics/heldout_0.raw")).input.cols());
  ASSERT_GT(frames.size(), 0);
  EXPECT_EQ(frames[0].vocoder_param().amplitude_size(), 120);
  EXPECT_EQ(frames[0].vocoder_param().aperiodicity_size(), 15);
  speech::sonel::nn::NNDataStatsProto stats;
  ASSERT_TRUE(stats.ParseFromString(file::ReadFile(dir.Path("one/acoustics.stats"))));
  EXPECT_EQ(stats.input().occ(), training_frames);
  EXPECT_EQ(stats.output().mean_size(), 47);
  EXPECT_EQ(file::ReadFile(dir.Path("one/acoustics.stats")),
            file::ReadFile(dir.Path("two/acoustics.stats")));

  // A definition whose labels name their pauses "sp": no sentence's phones
  // match the teacher's, each is skipped and counted, and the run fails.
  std::string doctored =
      file::ReadFile(std::string(source) + "/voices/en-US/default_pipeline.pbtxt");
  const std::string labels_stage =
      "stream { name: \"labels\" classname: \"EnglishFullContextLabelStream\" }";
  const size_t at = doctored.find(labels_stage);
  ASSERT_NE(at, std::string::npos);
  doctored.replace(at, labels_stage.size(),
                   "stream { name: \"labels\" classname: \"EnglishFullContextLabelStream\" "
                   "params { [speech.tts.EnglishFullContextLabelParams.id] { pause_name: \"sp\" } } }");
  const std::string definition = dir.Write("doctored.pbtxt", doctored);
  ASSERT_EQ(RunTool("--pairs --definition=" + definition + " --search_path=" + search + " --voice=" +
                        data + "/hmm/slt --features=lstm_features.textproto " + training + " " +
                        heldout + " " + dir.Path("doctored"),
                    &output),
            1)
      << output;
  EXPECT_NE(output.find("skipped \"The quick brown fox jumps over the lazy dog.\""),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("3 of 3 sentences were skipped (more than 2%)"), std::string::npos)
      << output;
}

}  // namespace
}  // namespace lstm_teacher_data
