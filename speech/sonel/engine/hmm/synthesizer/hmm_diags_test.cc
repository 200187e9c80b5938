// Tests of the HMM diagnostics records, their text forms, and the debugger
// traces built on them.
#include "speech/sonel/engine/hmm/synthesizer/hmm_diags.h"

#include <memory>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_debugger.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_diags.pb.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using ::speech::sonel::testing_util::ScopedSonelLog;

TEST(HmmDiagsTest, TextForms) {
  HmmDiagModel model("^a-b+c=", 2);
  model.push_back({"C-Vowel", "L-Nasal"}, {true, false});
  EXPECT_EQ(model.ToString(), "");  // one path of two
  // An empty path still counts as a state, so the model now has its two paths and prints; State =
  // 3 has no question lines under it.
  model.push_back({}, {});
  EXPECT_EQ(model.ToString(), "State = 2\n    yes\t- C-Vowel\n    no\t- L-Nasal\nState = 3\n");

  // A model without one path per state prints nothing; its name still does.
  HmmDiags diags;
  HmmDiag* f0 = diags.Add(HmmDiags::kTagF0);
  f0->models.push_back(model);
  // Expects five paths but gets none, so only its name appears in the text.
  f0->models.push_back(HmmDiagModel("^b-c+d=", 5));
  EXPECT_EQ(f0->ToString(), "^a-b+c=\n" + model.ToString() + "^b-c+d=\n");
  // A record without models has empty text, so only the newline after the tag and the closing
  // newline follow "mcp".
  diags.Add(HmmDiags::kTagMcp);
  EXPECT_EQ(diags.ToString(), "f0\n" + f0->ToString() + "\nmcp\n\n");
  // Unlike Add, Find does not create a record for an unknown tag.
  EXPECT_EQ(diags.Find("me"), nullptr);

  LmgeDiags lmge;
  lmge.frames = {{1.0f, 0.5f}};
  EXPECT_EQ(lmge.ToString(0), "1.000000e+00 5.000000e-01 ");
  EXPECT_EQ(lmge.ToString(1), "");

  // An unset frame count reads as -1, which keeps it apart from a state of 0 frames.
  HmmDiagsProto::HmmModel::State state;
  EXPECT_EQ(state.num_frames(), -1);
  EXPECT_FALSE(state.voiced());
}

// Two 5-state models of 2 frames per state, the second one voiced.
struct DebuggerFixture {
  DebuggerFixture() {
    for (const char* name : {"^sil-a+b=", "^a-b+sil="}) {
      auto* model = new MultiSpaceModel(5, &params, nullptr);
      model->set_name(name);
      float carry = 0;
      // A total of 10 frames over 5 states gives the 2 frames per state that the expected texts
      // below rely on.
      model->set_total_dur(10.0f, 0, nullptr, &carry);
      for (uint32_t s = 0; s < 5; ++s) {
        // The model is pushed only after this loop, so the size is 0 while the first model is
        // built and 1 for the second, which alone becomes voiced.
        model->mutable_state(s)->lf0_pdf.voiced = models.models.size() == 1;
        model->mutable_state(s)->mcep_pdf_id = 3;
        model->mutable_state(s)->lf0_pdf_id = 4;
      }
      models.models.push_back(model);
      models.total_states += 5;
      models.total_frames += 10;
    }
  }
  std::string Read(const std::string& path) {
    std::string text;
    EXPECT_TRUE(file::ReadFileToString(path, &text));
    return text;
  }

  // Declared before the models, which are built with its address: members are destroyed in reverse
  // order, so the parameters outlive them.
  SynthParams params;
  UtteranceHmm models;
  file::ScratchDir dir;
};

TEST(HmmDebuggerTest, TraceDursAsTextAndMessage) {
  DebuggerFixture fixture;
  // TraceDurs does not touch the diagnostics, so null is enough here.
  HmmDebugger debugger(fixture.models, fixture.params, 5, nullptr);
  const std::string path = fixture.dir.Path("durs.txt");
  {
    // The enclosing block ends the file object's life before Read opens the same path.
    std::unique_ptr<tts::FileResource> file(
        tts::SimpleFileResource::Open(path, tts::FileResource::WRITE));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(debugger.TraceDurs(file.get()));
  }
  EXPECT_EQ(fixture.Read(path),
            "^sil-a+b= 5   2 0   2 0   2 0   2 0   2 0\n"
            "^a-b+sil= 5   2 1   2 1   2 1   2 1   2 1\n");

  HmmDiagsProto proto;
  ASSERT_TRUE(debugger.TraceDurs(&proto));
  ASSERT_EQ(proto.model_size(), 2);
  EXPECT_EQ(proto.model(1).name(), "^a-b+sil=");
  ASSERT_EQ(proto.model(1).state_size(), 5);
  EXPECT_EQ(proto.model(1).state(4).num_frames(), 2);
  EXPECT_TRUE(proto.model(1).state(4).voiced());
}

TEST(HmmDebuggerTest, TraceReportsParametersAndStates) {
  DebuggerFixture fixture;
  HmmDiags diags;
  for (const char* tag : {HmmDiags::kTagF0, HmmDiags::kTagMcp}) {
    HmmDiag* diag = diags.Add(tag);
    for (const MultiSpaceModel* model : fixture.models.models) {
      HmmDiagModel paths(model->name(), 5);
      // Even states answer yes and odd ones no, and the tag in the question shows which stream a
      // printed path came from.
      for (int s = 0; s < 5; ++s) paths.push_back({std::string(tag) + "-Q"}, {s % 2 == 0});
      diag->models.push_back(paths);
    }
  }
  const std::string path = fixture.dir.Path("trace.txt");
  {
    std::unique_ptr<tts::FileResource> file(
        tts::SimpleFileResource::Open(path, tts::FileResource::WRITE));
    ASSERT_TRUE(HmmDebugger(fixture.models, fixture.params, 5, &diags).Trace(file.get()));
  }
  const std::string text = fixture.Read(path);
  EXPECT_EQ(text.find("sampling frequency                   -> 16000(Hz)\n"
                      "frame period                           -> 80(point) 5.00(msec)\n"),
            0u)
      << text;
  EXPECT_NE(text.find("number of HMMs        -> 2\nnumber of HMM states  -> 5\n"
                      "length of this speech -> 0.100 sec. (20 frames)\n\n"),
            std::string::npos);
  EXPECT_NE(text.find("2: ^a-b+sil= \n            duration -> 10 \n"), std::string::npos);
  // State 1 of the second model follows 10 frames of the first model and 2 of its own state 0, so
  // it starts at 12 * 80 / 16000 = 0.060 s.
  EXPECT_NE(text.find("  1-state : spectrum -> 3     f0 -> 4     "
                      " 0.060--0.070(sec)   2(frame)   voiced\n"
                      "  F0\n    no\t- f0-Q\n\n  MCP\n    no\t- mcp-Q\n\n"),
            std::string::npos)
      << text;

  // One record short.
  diags.Add(HmmDiags::kTagMcp)->models.pop_back();
  std::unique_ptr<tts::FileResource> file(
      tts::SimpleFileResource::Open(path, tts::FileResource::WRITE));
  // Set up before Trace runs, so that the error it logs can be looked up afterwards.
  ScopedSonelLog log;
  EXPECT_FALSE(HmmDebugger(fixture.models, fixture.params, 5, &diags).Trace(file.get()));
  EXPECT_TRUE(log.Has("HMM Diagnostics: incorrect number of models!"));
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
