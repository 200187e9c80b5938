/*
 * Checks how the synthesis state resets itself and how a voice reads its unit type. The state
 * tests fill the public fields by hand, call one clearing method and look at what is left. The
 * voice test runs the base Initialize three times on one object, so each step starts from the flag
 * the previous one left.
 */
#include "speech/sonel/engine/unit_selection/core/unit_selection_voice.h"

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace {

// Units freed by the state are counted through their destructor under
// ASan; here the state's own bookkeeping is checked.
TEST(UnitSelectionSynthesisStateTest, ClearFreesWhatItForgets) {
  UnitSelectionSynthesisState state;
  EXPECT_EQ(state.drc.mode(), DynamicRangeCompression().mode());
  state.current_unit = new UnitAudio;
  state.next_unit = new UnitAudio;
  state.unprocessed_audio_queue = {new UnitAudio, new UnitAudio};
  // Nonzero starting values make a missed reset visible: any counter left alone would keep the sum
  // checked below at 5 or more.
  state.total_samples = state.position = state.units_emitted = state.units_total = 5;
  state.joint_smoothing = true;
  // Set to true, not left at its default, so that the check after Clear can tell a kept flag from
  // a reset one.
  state.voice_modification = true;
  state.set_status(SYNTHESIS_RUNNING);
  state.Clear();  // a leak here fails the sanitizer build
  EXPECT_EQ(state.current_unit, nullptr);
  EXPECT_EQ(state.next_unit, nullptr);
  EXPECT_TRUE(state.unprocessed_audio_queue.empty());
  EXPECT_EQ(state.total_samples + state.position + state.units_emitted + state.units_total, 0);
  EXPECT_FALSE(state.joint_smoothing);
  EXPECT_TRUE(state.voice_modification);
  EXPECT_EQ(state.status(), SYNTHESIS_NOT_STARTED);
}

TEST(UnitSelectionSynthesisStateTest, QueueClearing) {
  UnitSelectionSynthesisState state;
  state.unprocessed_audio_queue = {new UnitAudio};
  state.ClearUnprocessedAudioQueue();  // no joint smoothing: untouched
  ASSERT_EQ(state.unprocessed_audio_queue.size(), 1u);
  state.joint_smoothing = true;
  // The queue now holds 1 + 4 = 5 units, so a size of 3 afterwards shows that the old entries were
  // replaced and not added to.
  for (int i = 0; i < 4; ++i) state.unprocessed_audio_queue.push_back(new UnitAudio);
  state.ClearUnprocessedAudioQueue();
  ASSERT_EQ(state.unprocessed_audio_queue.size(), 3u);
  for (UnitAudio* unit : state.unprocessed_audio_queue) EXPECT_EQ(unit, nullptr);
  // Leaves a mix of null and real entries, which the destructor has to cope with.
  state.unprocessed_audio_queue[1] = new UnitAudio;  // freed by the destructor
}

TEST(UnitSelectionVoiceTest, InitializeSetsDiphone) {
  // The stubs exist only to make the abstract base instantiable; Initialize is not overridden, so
  // the calls below run the base version.
  class Voice : public UnitSelectionVoice {
   public:
    bool Save(tts::FileResource*) const override { return false; }
    bool SaveMemoryMapped(tts::FileResource*) const override { return false; }
    bool LoadStreamed(tts::FileResource*) override { return false; }
    bool LoadMemoryMapped(tts::FileResource*) override { return false; }
    bool Init(const TreeMap&, const LinguisticAttributes&) override { return false; }
    bool FromFlexible(const UnitSelectionVoice*) override { return false; }
    std::vector<int> GetUnitsInFile(unsigned) const override { return {}; }
    bool FastifyUtterance(LinguisticUtterance*, const LinguisticAttributes*) const override {
      return false;
    }
    void DefastifyUtterance(LinguisticUtterance*) const override {}
  } voice;
  TreeMap config;
  config.set_val("unit_type", new Val(std::string("phone")));
  voice.Initialize(config);
  EXPECT_FALSE(voice.diphone());
  config.set_val("unit_type", new Val(std::string("diphone")));
  voice.Initialize(config);
  EXPECT_TRUE(voice.diphone());
  // Goes back to another unit type after the flag was set, the one order that shows whether
  // Initialize resets it.
  config.set_val("unit_type", new Val(std::string("phone")));
  voice.Initialize(config);
  EXPECT_TRUE(voice.diphone());  // never cleared
}

}  // namespace
}  // namespace sonel
}  // namespace speech
