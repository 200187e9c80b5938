// The tiny voice as the voice fuzzer's seed step writes it: both forms load
// through the voice resource as full and as embedded voices, plain and
// mapped, with trailing bytes too (the seed step pads copies), and speak a
// few frames; the tool refuses what it cannot do and leaves no output.
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/label_utterance.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/tts/engine/pipeline/resources/hmm/hmm_voice_resource.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// Runs the tool through the shell and returns the exit status, or -1 when the command did not end
// by exiting. Standard output and standard error share one log in the scratch directory, which the
// next call overwrites. The shell splits the arguments, so one string can carry several; paths in
// it must hold no spaces or characters special to the shell.
int RunTool(const file::ScratchDir& dir, const std::string& arguments, std::string* output) {
  const std::string log = dir.path() + "/tool.log";
  const std::string command =
      file::BuildToolCommand("tiny_hmm_voice") + " " + arguments + " >" + log + " 2>&1";
  const int status = system(command.c_str());
  // Emptied first, so that text of an earlier run cannot stay behind if the log cannot be read.
  output->clear();
  file::ReadFileToString(log, output);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Parses a configuration in text form. A text that does not parse fails the running test, but the
// map is returned all the same, so callers always get a pointer they can follow.
std::unique_ptr<TreeMap> Config(const std::string& text) {
  auto map = std::make_unique<TreeMap>();
  EXPECT_TRUE(TreeMap::StringToTreeMap(text, map.get(), nullptr)) << text;
  return map;
}

// Buffered synthesis of six units alternating between the centre phones
// the trees tell apart; the samples.
std::vector<int16_t> Speak(HmmVoice* voice, TreeMap* config) {
  LinguisticUtterance utterance;
  std::vector<std::string> labels;
  for (int i = 0; i < 6; ++i) labels.push_back(i % 2 == 0 ? "x-a+y" : "x-b+y");
  LabelsToUtterance(labels, &utterance);
  std::unique_ptr<SynthesisState> state(voice->CreateSynthesisState(config, nullptr, &utterance));
  std::vector<int16_t> samples;
  // Without a state there are no samples, which the caller's minimum length then reports as a
  // failure.
  if (state == nullptr) return samples;
  std::vector<int16_t> buffer(512);
  // The limit on calls ends the loop if the state neither finishes nor fails, so such a voice
  // makes a short test fail instead of hanging it.
  for (int calls = 0; !state->finished() && !state->failed() && calls < 10000; ++calls) {
    // The buffer is used again for each call, so only its first `got` entries belong to this one;
    // the rest may be left over from the call before.
    const int got = voice->GenerateBuffer(nullptr, buffer.data(), buffer.size(), state.get());
    samples.insert(samples.end(), buffer.begin(), buffer.begin() + got);
  }
  EXPECT_FALSE(state->failed());
  return samples;
}

// Each form is written once by the tool and then loaded under two configurations, with four
// paddings and from two kinds of source: 2 * 2 * 4 * 2 = 32 loads. Speaking is tried on four of
// them, the unpadded plain file of each form under each configuration.
TEST(TinyHmmVoiceTest, BothFormsLoadFullAndEmbeddedAndSpeak) {
  file::ScratchDir dir;
  std::string output;
  ASSERT_EQ(RunTool(dir, dir.Path("standard.voice"), &output), 0) << output;
  ASSERT_EQ(RunTool(dir, "--lossless " + dir.Path("lossless.voice"), &output), 0) << output;
  for (const char* form : {"standard", "lossless"}) {
    std::string bytes;
    ASSERT_TRUE(file::ReadFileToString(dir.Path(std::string(form) + ".voice"), &bytes));
    // Keeps the voice small: a change that takes either form to 16 KiB or more fails here.
    EXPECT_LT(bytes.size(), 16384u) << form;
    // The seed step's padded copies: one to three newlines after the end.
    for (int pad = 1; pad <= 3; ++pad) {
      // The number in the name is the count of newlines, and the pad strings of the load loop must
      // match it: standard2.voice ends in two extra newlines.
      ASSERT_TRUE(file::ReplaceFileContents(
          dir.Path(std::string(form) + std::to_string(pad) + ".voice"),
          bytes + std::string(pad, '\n')));
    }
  }
  const struct {
    const char* config;
    bool embedded;
  } kConfigs[] = {{"synthesis_method \"hmm\";", false},
                  {"synthesis_method \"embedded_hmm\";", true}};
  for (const auto& c : kConfigs) {
    for (const char* form : {"standard", "lossless"}) {
      for (const char* pad : {"", "1", "2", "3"}) {
        for (auto type : {tts::DataSourceParams::FILE, tts::DataSourceParams::MEMORY}) {
          const std::string name = std::string(form) + pad + ".voice";
          SCOPED_TRACE(std::string(c.config) + " " + name + (type == tts::DataSourceParams::FILE
                                                                 ? " plain"
                                                                 : " mapped"));
          std::unique_ptr<TreeMap> config(Config(c.config));
          tts::DataSourceParams source;
          // The name is relative; the directory goes to Load as an argument of its own.
          source.set_path(name);
          source.set_type(type);
          std::unique_ptr<tts::HmmVoiceResource> resource;
          const Res res = tts::HmmVoiceResource::Load(*config, dir.path(), source, &resource);
          ASSERT_TRUE(res.ok()) << res.message();
          // Speak takes a voice that is not const, hence the cast. The pointer is used only while
          // `resource` is in scope, that is, within this iteration.
          HmmVoice* voice = const_cast<HmmVoice*>(resource->voice());
          EXPECT_EQ(voice->sample_rate(), 16000u);
          const bool lossless = std::string(form) == "lossless";
          if (c.embedded) {
            // The dynamic type tells which class the loader chose. With embedded_hmm the standard
            // form must become the embedded class with standard traits and the lossless form must
            // not. With hmm it is the lossless form that becomes the class with binary traits.
            EXPECT_EQ(dynamic_cast<embedded::SpecializedHmmVoice<StandardHmmVoiceTraits>*>(
                          voice) != nullptr, !lossless);
          } else {
            EXPECT_EQ(dynamic_cast<SpecializedHmmVoice<BinaryHmmVoiceTraits>*>(voice) != nullptr,
                      lossless);
          }
          // Padded and mapped loads end with the type check, which keeps synthesis to one run for
          // each form and configuration.
          if (*pad != '\0' || type != tts::DataSourceParams::FILE) continue;
          // Six units of at least five frames of 80 samples each, not silent
          // (the fixture's unvoiced states are nearly so).
          const std::vector<int16_t> samples = Speak(voice, config.get());
          // 6 * 5 * 80 = 2400 samples, which is 0.15 seconds at 16000 samples a second. It also
          // catches the empty result Speak gives when it gets no state.
          EXPECT_GE(samples.size(), 6u * 5 * 80);
          size_t sounding = 0;
          // The comparison adds 0 or 1. With 2400 samples, more than 240 must differ from zero.
          for (int16_t s : samples) sounding += s != 0;
          EXPECT_GT(sounding, samples.size() / 10);
        }
      }
    }
  }
}

// Runs the tool on command lines it must turn down, and checks the exit status, the message and
// that no output appears. Help comes first as the contrast: it prints the usage too, but exits
// with 0.
TEST(TinyHmmVoiceTest, RefusesWhatItCannotDo) {
  file::ScratchDir dir;
  std::string output;
  EXPECT_EQ(RunTool(dir, "--help", &output), 0);
  EXPECT_NE(output.find("usage: tiny_hmm_voice"), std::string::npos) << output;
  // Status 2 is a usage error, found before a voice is built; status 1 is a failure after that,
  // here a directory that does not exist. For an unknown option the tool prints its complaint and
  // then the usage, and the case looks for the complaint.
  const struct {
    std::string arguments;
    int status;
    const char* message;
  } kCases[] = {
      {"--compact " + dir.Path("a.voice"), 2, "unknown option --compact"},
      {"", 2, "usage: tiny_hmm_voice"},
      {dir.Path("a.voice") + " " + dir.Path("b.voice"), 2, "usage: tiny_hmm_voice"},
      {dir.Path("missing/a.voice"), 1, "cannot write"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(RunTool(dir, c.arguments, &output), c.status);
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
  // Both names were outputs of refused command lines, a.voice in two of them.
  EXPECT_FALSE(file::Exists(dir.Path("a.voice")));
  EXPECT_FALSE(file::Exists(dir.Path("b.voice")));
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
