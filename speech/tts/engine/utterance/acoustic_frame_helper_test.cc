/*
 * Tests the helper on small utterances built in memory: which output indexes it accepts, how
 * appended frames are numbered and linked, and what reads outside the frames return. Log text is
 * captured to check the error lines as well as the results.
 */
#include "speech/tts/engine/utterance/acoustic_frame_helper.h"

#include <android/host_log_sink.h>

#include "gtest/gtest.h"
#include "speech/tts/engine/utterance/link_accessors.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;

// Needs at least one output for the helper at index 0 to accept. A frames_in_first of 0 adds no
// frames.
Utterance UtteranceWithOutputs(int outputs, int frames_in_first) {
  Utterance utterance;
  for (int i = 0; i < outputs; ++i) {
    utterance.mutable_parametric_synthesis_data()->add_output();
  }
  AcousticFrameHelper helper(&utterance, 0);
  helper.AppendWithoutLinks(frames_in_first);
  return utterance;
}

TEST(AcousticFrameHelperTest, OutputIndexOutsideTheOutputsIsAnError) {
  struct Case {
    int outputs;
    int index;
    const char* log;  // "" when accepted.
  };
  const Case cases[] = {
      {2, 1, ""},
      {2, 2, "ERROR: output_index 2 out of range."},
      {2, -1, "ERROR: output_index -1 out of range."},
      {0, 0, "ERROR: output_index 0 out of range."},
  };
  for (const Case& c : cases) {
    Utterance utterance;
    for (int i = 0; i < c.outputs; ++i) {
      utterance.mutable_parametric_synthesis_data()->add_output();
    }
    // An empty expected log stands for an accepted index.
    const bool accepted = c.log[0] == '\0';
    // Capture starts before both constructors, so it holds the lines of the writable and the
    // read-only helper.
    ScopedLogCapture capture;
    AcousticFrameHelper writable(&utterance, c.index);
    const AcousticFrameHelper read_only(utterance, c.index);
    EXPECT_EQ(writable.ok(), accepted);
    EXPECT_EQ(read_only.ok(), accepted);
    // The writable check comes before anything is created.
    EXPECT_EQ(utterance.has_parametric_synthesis_data(), c.outputs > 0);
    if (!accepted) {
      // Each of the two helpers logs the line once. The text is compared before the append below,
      // which logs an error of its own.
      EXPECT_EQ(capture.Text(), std::string(c.log) + "\n" + c.log);
      EXPECT_EQ(writable.Size(), 0);
      // The parent 4 plays no part here: the append fails before any link is set.
      EXPECT_EQ(writable.AppendWithLinks(4), nullptr);
      EXPECT_EQ(writable.GetMutableVocoderParam(0), nullptr);
      EXPECT_TRUE(read_only.GetAcousticFrames().empty());
    }
  }
  ScopedLogCapture capture;
  AcousticFrameHelper null_helper(nullptr, 0);
  EXPECT_FALSE(null_helper.ok());
  EXPECT_EQ(capture.Text(), "ERROR: utterance is NULL.");
}

TEST(AcousticFrameHelperTest, AppendsNumberFramesInOrder) {
  Utterance utterance = UtteranceWithOutputs(1, 5);
  AcousticFrameHelper helper(&utterance, 0);
  ASSERT_EQ(helper.Size(), 5);
  const auto* last = helper.AppendWithoutLinks(3);
  ASSERT_NE(last, nullptr);
  // Five frames hold indexes 0 to 4, so the three new ones get 5, 6 and 7, and the last is
  // returned.
  EXPECT_EQ(GetOwnIndex(*last), 7);
  // A count of 0 gives null even on a writable helper and leaves the size at 8.
  EXPECT_EQ(helper.AppendWithoutLinks(0), nullptr);
  EXPECT_EQ(helper.Size(), 8);
  for (int i = 0; i < helper.Size(); ++i) EXPECT_EQ(GetOwnIndex(helper.Get(i)), i);
  const auto* linked = helper.AppendWithLinks(4);
  EXPECT_EQ(GetOwnIndex(*linked), 8);
  EXPECT_EQ(GetParent(*linked), 4);
  // Only own_index and parent are set by the append; the child links stay absent.
  EXPECT_FALSE(linked->links().has_first_child());
  EXPECT_FALSE(linked->links().has_last_child());
}

TEST(AcousticFrameHelperTest, VocoderParametersAndFrameBounds) {
  Utterance utterance = UtteranceWithOutputs(1, 2);
  AcousticFrameHelper helper(&utterance, 0);
  EXPECT_FALSE(helper.Get(1).has_vocoder_param());
  // Creates the parameters of frame 1 alone; frame 0 is read further down and must still have
  // none.
  helper.GetMutableVocoderParam(1)->set_log_f0(4.5f);
  EXPECT_TRUE(helper.Get(1).has_vocoder_param());
  // The reader looks at the same utterance, so it sees the value just set through the writable
  // helper.
  AcousticFrameHelper reader(static_cast<const Utterance&>(utterance), 0);
  EXPECT_EQ(reader.GetVocoderParam(1).log_f0(), 4.5f);
  EXPECT_FALSE(reader.GetVocoderParam(0).has_log_f0());
  ScopedLogCapture capture;
  // Comparing addresses shows that the shared default frame itself is returned, not a copy. Index
  // 2 is the first one past the two frames.
  EXPECT_EQ(&reader.Get(2), &AcousticFrameHelper::AcousticFrame::default_instance());
  EXPECT_EQ(helper.GetMutable(-1), nullptr);
  EXPECT_EQ(helper.GetMutableVocoderParam(2), nullptr);
  EXPECT_EQ(reader.AppendWithLinks(0), nullptr);  // Read-only.
  // One line for each of the four calls: three from the frame index check and one from the refused
  // append.
  EXPECT_EQ(capture.lines().size(), 4u);
}

}  // namespace
}  // namespace tts
}  // namespace speech
