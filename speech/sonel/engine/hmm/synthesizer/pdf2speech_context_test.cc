// Tests of the layout of the parameter-to-speech context's shared buffer.
#include "speech/sonel/engine/hmm/synthesizer/pdf2speech_context.h"

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using ::speech::sonel::testing_util::ScopedSonelLog;

// Static-only streams (no windows needed): T frames of `dimension` values.
void Shape(MlParameterStream* stream, int frames, int dimension) {
  stream->num_frames = frames;
  stream->vector_size = dimension;
  stream->static_size = dimension;
}

void ShapeAll(Pdf2SpeechContext* context) {
  Shape(&context->mcep, 10, 3);  // 2*30 + 10 + 20 + 30 = 120 floats
  Shape(&context->lf0, 6, 1);    // 12 + 6 + 12 + 6 = 36
  Shape(&context->me, 10, 2);    // 40 + 10 + 20 + 20 = 90
  Shape(&context->fourth, 10, 1);  // 20 + 10 + 20 + 10 = 60
}

// Checks each stream's start as an offset in floats from the buffer's base, for the combinations
// of excitation type and optional streams that change the layout.
TEST(Pdf2SpeechContextTest, StreamsAndExcitationFollowEachOther) {
  struct Case {
    const char* what;
    bool mixed_excitation;
    ExcitationType type;
    bool fourth;
    uint64_t floats;
    int excitation_offset;  // -1: none
    bool me_placed, fourth_placed;
  };
  // With everything placed, the starts are 0, 120, 120 + 36 = 156, 156 + 90 = 246 and 246 + 60 =
  // 306 for the excitation. Pulse drops both optional streams although the fourth is asked for, so
  // the excitation moves up to 156.
  const Case cases[] = {
      {"pulse with mixed excitation", true, kExcitationPulse, true, 120 + 36 + 80, 156, false,
       false},
      {"aperiodicity with fourth", true, kExcitationApServer, true, 120 + 36 + 90 + 60 + 80, 306,
       true, true},
      {"aperiodicity without fourth", true, kExcitationApServer, false, 120 + 36 + 90 + 80, 246,
       true, false},
      {"no mixed excitation", false, kExcitationApServer, true, 120 + 36 + 80, -1, false, false},
  };
  for (const Case& c : cases) {
    // A fresh context per case, so that no pointer placed by an earlier case can satisfy the null
    // checks.
    Pdf2SpeechContext context;
    ShapeAll(&context);
    ASSERT_TRUE(context.init(80, c.mixed_excitation, c.type, nullptr, nullptr, nullptr, c.fourth))
        << c.what;
    const float* base = context.shared_buffer();
    EXPECT_EQ(context.shared_buffer_size(), c.floats) << c.what;
    EXPECT_EQ(context.mcep.matrices.means, base) << c.what;
    EXPECT_EQ(context.lf0.matrices.means, base + 120) << c.what;
    if (c.excitation_offset < 0) {
      EXPECT_EQ(context.excitation, nullptr) << c.what;
    } else {
      EXPECT_EQ(context.excitation, base + c.excitation_offset) << c.what;
    }
    // A stream that init leaves out keeps its null pointer, even though ShapeAll gave it
    // dimensions.
    EXPECT_EQ(context.me.matrices.means, c.me_placed ? base + 156 : nullptr) << c.what;
    EXPECT_EQ(context.fourth.matrices.means, c.fourth_placed ? base + 246 : nullptr) << c.what;
    EXPECT_EQ(context.excitation_length, 80);
    EXPECT_EQ(context.frame_counter, 0);
    EXPECT_EQ(context.sample_counter, 0);
    ASSERT_NE(context.samples, nullptr);
    for (uint64_t i = 0; i < context.shared_buffer_size(); ++i) ASSERT_EQ(base[i], 0.0f);
  }
}

TEST(Pdf2SpeechContextTest, RefusesABufferBeyondThirtyTwoBitBytes) {
  Pdf2SpeechContext context;
  // 10000000 x 40 is 4e8 values; three arrays of that size alone make 1.2e9 floats, or 4.8e9
  // bytes, above the 32-bit limit of 4294967295.
  Shape(&context.mcep, 10000000, 40);  // about 1.2e9 floats
  Shape(&context.lf0, 10, 1);
  ScopedSonelLog log;
  EXPECT_FALSE(context.init(80, false, kExcitationPulse, nullptr, nullptr, nullptr, false));
  EXPECT_TRUE(log.Has("is too large")) << log.Text();
  // The size check comes before the allocation, so a refused init on a new context leaves the
  // buffer null and the test never needs gigabytes of memory.
  EXPECT_EQ(context.shared_buffer(), nullptr);
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
