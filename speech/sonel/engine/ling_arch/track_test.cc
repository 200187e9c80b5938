/*
 * Checks Track against values worked out by hand: searching by time, resizing, the file and
 * in-memory forms, padding, cutting, comparing and combining. MakeTrack builds tracks whose values
 * tell their own frame and channel, so a misplaced value shows where it came from. Header and
 * Floats put together file images byte by byte, and StoredFile holds them so that a load can be
 * repeated through each kind in kAllKinds. Tests of refused input also look for the logged reason,
 * which tells one refusal from another; the log capture has to exist before the call it watches.
 */
#include "speech/sonel/engine/ling_arch/track.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "android/host_log_sink.h"
#include "gtest/gtest.h"

#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::kAllKinds;
using testing_util::KindName;
using testing_util::ReadKind;
using testing_util::ScopedSonelLog;
using testing_util::StoredFile;

// A track with the given times and `channels` channels; value (f, c) is
// f * 10 + c + 0.25, and every third frame is unvoiced.
std::unique_ptr<Track> MakeTrack(const std::vector<float>& times, int channels) {
  auto track = std::make_unique<Track>();
  // The frames must exist before the setters below can address them.
  track->resize(static_cast<int>(times.size()), channels);
  for (int f = 0; f < track->num_frames(); ++f) {
    track->set_time(f, times[f]);
    // Frames 2, 5, 8 and so on are unvoiced, so four frames read "1101".
    track->set_voiced(f, f % 3 != 2);
    // Frame 2, channel 1 holds 21.25. Values are distinct as long as there are at most ten
    // channels, and the quarter is exact in binary, so tests can compare with EXPECT_EQ.
    for (int c = 0; c < channels; ++c) track->set_value(f, c, f * 10.0f + c + 0.25f);
  }
  return track;
}

// The last line gets its line feed too, so a body can be appended directly.
std::string Header(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The raw bytes in the host's order, with no count and no terminator.
std::string Floats(const std::vector<float>& values) {
  return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 4);
}

// Equals looks at times, voicing bits and values but passes tracks with different shifts, so the
// shift and the voicing flag are compared on their own. The shift gets a float tolerance because
// it travels as decimal text in the header.
void ExpectSameTrack(const Track& expected, const Track& actual, const std::string& what) {
  EXPECT_TRUE(expected.Equals(actual, 0.0f)) << what;
  EXPECT_EQ(expected.voicing_enabled(), actual.voicing_enabled()) << what;
  EXPECT_FLOAT_EQ(expected.shift(), actual.shift()) << what;
}

TEST(TrackTest, NewTrackIsEmpty) {
  Track track;
  EXPECT_EQ(track.num_frames(), 0);
  EXPECT_EQ(track.num_channels(), 0);
  EXPECT_FALSE(track.voicing_enabled());
  EXPECT_EQ(track.shift(), 0.0f);
  EXPECT_EQ(track.voicing().size(), 0u);
}

TEST(TrackTest, IndexSearches) {
  // IndexBelow gives the last frame strictly before t and IndexAbove the first at or after it, so
  // at t = 0.1 they give 0 and 1. Outside the track all three are clamped to the first or last
  // frame.
  const auto track = MakeTrack({0.0f, 0.1f, 0.2f}, 1);
  struct Case {
    float t;
    int index, below, above;
  } cases[] = {
      {0.05f, 0, 0, 1},  // the tie goes to the earlier frame
      {0.06f, 1, 0, 1},  {-1.0f, 0, 0, 0}, {5.0f, 2, 2, 2},
      {0.1f, 1, 0, 1},   {0.0f, 0, 0, 0},  {0.2f, 2, 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(track->Index(c.t), c.index) << c.t;
    EXPECT_EQ(track->IndexBelow(c.t), c.below) << c.t;
    EXPECT_EQ(track->IndexAbove(c.t), c.above) << c.t;
  }
  // With one frame there is nothing to choose between, so any time gives frame 0.
  const auto one = MakeTrack({0.5f}, 1);
  for (float t : {-1.0f, 0.5f, 9.0f}) EXPECT_EQ(one->Index(t), 0);
  // Without frames there is no index to clamp to, and -1 is the answer.
  Track empty;
  EXPECT_EQ(empty.Index(0.0f), -1);
  EXPECT_EQ(empty.IndexBelow(0.0f), -1);
  EXPECT_EQ(empty.IndexAbove(0.0f), -1);
  // Bisection over a long track agrees with the linear nearest frame.
  std::vector<float> times;
  for (int i = 0; i < 101; ++i) times.push_back(i * 0.01f);
  // The search needs only the times, so the track has no channels.
  const auto long_track = MakeTrack(times, 0);
  // The probes begin before the first frame and end after the last. The step is no multiple of the
  // frame spacing, so they fall at varying distances from the frames.
  for (float t = -0.02f; t < 1.05f; t += 0.0037f) {
    int best = 0;
    for (int i = 1; i < 101; ++i) {
      // The strict comparison keeps the earlier frame on a tie, the same choice Index makes.
      if (std::fabs(t - times[i]) < std::fabs(t - times[best])) best = i;
    }
    EXPECT_EQ(long_track->Index(t), best) << t;
  }
}

TEST(TrackTest, ResizeMarksOnlyNewFramesVoiced) {
  auto track = MakeTrack({0, 1, 2}, 2);  // frame 2 unvoiced
  track->resize(5, 2);
  // The bits were "110"; frame 2 stays unvoiced and the two new frames are added as voiced.
  EXPECT_EQ(track->voicing().ToString(), "11011");
  EXPECT_EQ(track->value(2, 1), 21.25f);
  EXPECT_EQ(track->value(4, 1), 0.0f);
  // Clearing a bit first would expose a resize that marks frames voiced again when only the
  // channels change.
  track->set_voiced(4, false);
  track->resize(5, 3);  // same frame count: bits untouched
  EXPECT_EQ(track->voicing().ToString(), "11010");
  // A third channel changes the width of a row, so this checks that old values keep their frame
  // and channel and that the added channel is zero.
  EXPECT_EQ(track->value(1, 1), 11.25f);
  EXPECT_EQ(track->value(1, 2), 0.0f);
}

TEST(TrackTest, SaveAndLoadEveryWay) {
  for (bool voicing : {true, false}) {
    auto track = MakeTrack({0.0f, 0.005f, 0.01f, 0.015f}, 3);
    // Besides the times this sets the frame shift, which the header check below needs.
    track->FillTime(0.005f, 0);
    track->set_voicing_enabled(voicing);
    StoredFile file;
    ASSERT_TRUE(file.Write([&](tts::FileResource* f) { return track->Save(f); }));
    const std::string bytes = file.Bytes();
    // FrameShift is written with 9 decimals of the float's value.
    char shift[32];
    // 0.005f is slightly below 0.005, and nine decimals round it to 0.005000000. Formatting the
    // float here keeps the expectation tied to its real value.
    snprintf(shift, sizeof(shift), "FrameShift %.9f", 0.005f);
    const std::string expected_header =
        Header({"EST_File Track", "DataType binary2", "NumFrames 4", "NumChannels 3", shift,
                voicing ? "VoicingEnabled true" : "VoicingEnabled false", "EST_Header_End"});
    ASSERT_EQ(bytes.substr(0, expected_header.size()), expected_header);
    // After the header come 16 bytes of times, 4 voicing bytes only if voicing is enabled, and 48
    // bytes of values: 68 or 64 in all.
    EXPECT_EQ(bytes.size(), expected_header.size() + 4 * 4 + (voicing ? 4 : 0) + 4 * 3 * 4);
    for (ReadKind kind : kAllKinds) {
      auto f = file.Open(kind);
      ASSERT_NE(f, nullptr);
      Track loaded;
      ASSERT_TRUE(loaded.Load(f.get())) << KindName(kind);
      if (voicing) {
        ExpectSameTrack(*track, loaded, KindName(kind));
      } else {
        // Without voicing every loaded frame is voiced.
        EXPECT_EQ(loaded.voicing().ToString(), "1111") << KindName(kind);
        // The file held no voicing, while the source track still has frame 2 unvoiced. Its bits
        // are raised to match, as Equals compares them.
        for (int i = 0; i < 4; ++i) track->set_voiced(i, true);
        ExpectSameTrack(*track, loaded, KindName(kind));
      }
    }
  }
}

TEST(TrackTest, LoadTakesHeaderKeysInAnyOrder) {
  // VoicingEnabled and NumChannels come before NumFrames, so nothing can be sized until the header
  // ends, and the unknown Comment key has to be skipped. The body holds both times, then both
  // voicing bytes, then both values. The voicing string is given its length because a zero byte
  // would otherwise end it.
  const std::string text =
      Header({"EST_File Track", "VoicingEnabled true", "NumChannels 1", "Comment x",
              "FrameShift 0.010000000", "DataType binary2", "NumFrames 2", "EST_Header_End"}) +
      Floats({0.0f, 0.01f}) + std::string("\x01\x00", 2) + Floats({7.0f, 8.0f});
  StoredFile file;
  file.SetBytes(text);
  for (ReadKind kind : kAllKinds) {
    Track track;
    // The opened resource is a temporary that ends with this statement, so the checks below also
    // require the track to hold its own copy of the data.
    ASSERT_TRUE(track.Load(file.Open(kind).get())) << KindName(kind);
    EXPECT_EQ(track.num_frames(), 2);
    EXPECT_EQ(track.num_channels(), 1);
    EXPECT_FLOAT_EQ(track.shift(), 0.01f);
    EXPECT_TRUE(track.voicing_enabled());
    EXPECT_EQ(track.voicing().ToString(), "10");
    // Times are stored as raw floats and come back exactly, unlike the shift, which is parsed from
    // text.
    EXPECT_EQ(track.time(1), 0.01f);
    EXPECT_EQ(track.value(1, 0), 8.0f);
  }
}

TEST(TrackTest, TrackWithoutFramesLoadsFromEveryResource) {
  Track empty;
  // The channel count has to survive although there are no values and the body is empty.
  empty.resize(0, 60);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* f) { return empty.Save(f); }));
  for (ReadKind kind : kAllKinds) {
    Track loaded;
    ASSERT_TRUE(loaded.Load(file.Open(kind).get())) << KindName(kind);
    EXPECT_EQ(loaded.num_frames(), 0);
    EXPECT_EQ(loaded.num_channels(), 60);
  }
}

TEST(TrackTest, EveryTruncationFailsToLoad) {
  for (bool voicing : {true, false}) {
    // The body is 39 bytes with voicing and 36 without. The counts in the header fix that length,
    // so even a file short of its last byte must be refused.
    auto track = MakeTrack({0.0f, 0.01f, 0.02f}, 2);
    track->set_voicing_enabled(voicing);
    StoredFile file;
    ASSERT_TRUE(file.Write([&](tts::FileResource* f) { return track->Save(f); }));
    const ScopedSonelLog log;
    testing_util::ExpectEveryTruncationFails(
        &file,
        [](tts::FileResource* f) {
          // A new track for each cut, so nothing left from an earlier load can hide a failure.
          Track loaded;
          return loaded.Load(f);
        },
        voicing ? "voiced track" : "track");
  }
}

TEST(TrackTest, LoadRefusesBadHeaders) {
  // Sixteen bytes are more than the 8 that one frame of one channel needs, so the small cases are
  // refused for their header and not for a short body.
  const std::string body = Floats({0.0f, 1.0f, 2.0f, 3.0f});
  // 2000000000 still fits a 32-bit int, so those counts parse and must be caught by comparing them
  // with the file size. 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would then look
  // small enough.
  struct Case {
    const char* what;
    std::vector<std::string> header;
    const char* error;
  } cases[] = {
      {"ascii data",
       {"EST_File Track", "DataType ascii", "NumFrames 1", "NumChannels 1", "EST_Header_End"},
       "Track is not binary2 format data"},
      {"no data type",
       {"EST_File Track", "NumFrames 1", "NumChannels 1", "EST_Header_End"},
       "Track is not binary2 format data"},
      {"no channel count",
       {"EST_File Track", "DataType binary2", "NumFrames 1", "EST_Header_End"},
       "NumChannels was not found in the track header"},
      {"no frame count",
       {"EST_File Track", "DataType binary2", "NumChannels 1", "EST_Header_End"},
       "NumFrames was not found in the track header"},
      {"negative frame shift",
       {"EST_File Track", "DataType binary2", "NumFrames 1", "NumChannels 1", "FrameShift -0.5",
        "EST_Header_End"},
       "Invalid frame shift: -0.500000"},
      {"no header end",
       {"EST_File Track", "DataType binary2", "NumFrames 1", "NumChannels 1"},
       "Unexpected end of file while loading track"},
      {"negative frame count",
       {"EST_File Track", "DataType binary2", "NumFrames -2", "NumChannels 1", "EST_Header_End"},
       "Invalid track size in the header: -2 frames of 1 channels"},
      {"negative channel count",
       {"EST_File Track", "DataType binary2", "NumFrames 1", "NumChannels -1", "EST_Header_End"},
       "Invalid track size in the header: 1 frames of -1 channels"},
      {"more frames than the file holds",
       {"EST_File Track", "DataType binary2", "NumFrames 2000000000", "NumChannels 1",
        "EST_Header_End"},
       "more than the file holds"},
      {"more channels than the file holds",
       {"EST_File Track", "DataType binary2", "NumFrames 1", "NumChannels 2000000000",
        "EST_Header_End"},
       "more than the file holds"},
      {"a product that overflows",
       {"EST_File Track", "DataType binary2", "NumFrames 65536", "NumChannels 65536",
        "EST_Header_End"},
       "more than the file holds"},
      {"no number",
       {"EST_File Track", "DataType binary2", "NumFrames many", "NumChannels 1", "EST_Header_End"},
       "Invalid NumFrames in the track header: 'many'"},
  };
  for (const Case& c : cases) {
    StoredFile file;
    file.SetBytes(Header(c.header) + body);
    for (ReadKind kind : kAllKinds) {
      // A new capture for each load, so a message from the previous kind cannot satisfy the check.
      const ScopedSonelLog log;
      Track track;
      EXPECT_FALSE(track.Load(file.Open(kind).get())) << c.what << ", " << KindName(kind);
      EXPECT_TRUE(log.Has(c.error)) << c.what << ", " << KindName(kind) << ": " << log.Text();
    }
  }
}

TEST(TrackTest, SaveFailureIsReported) {
  auto track = MakeTrack({0.0f}, 1);
  tts::MemoryFileResourceImpl<tts::SimpleFileResource> read_only;
  const ScopedSonelLog log;
  const android_host::ScopedLogCapture quiet;
  // A failed write must show both in the result and in the log.
  EXPECT_FALSE(track->Save(&read_only));
  EXPECT_TRUE(log.Has("Failed to write to track file"));
}

TEST(TrackTest, SerializeAndStringParse) {
  auto track = MakeTrack({0.0f, 0.0125f, 0.025f, 0.0375f}, 2);
  track->FillTime(0.0125f, 0);
  std::string text;
  // This form differs from the one Save writes: the shift has five decimals, the voicing is a
  // string of bits in the header, and the body goes frame by frame.
  track->Serialize(&text);
  const std::string header = Header({"EST_File Track", "DataType binary2", "NumFrames 4",
                                     "NumChannels 2", "FrameShift 0.01250", "Voicing 1101",
                                     "EST_Header_End"});
  ASSERT_EQ(text.substr(0, header.size()), header);
  // Each of the 4 frames is one time followed by its 2 channel values, 12 bytes, so the body is 48
  // bytes.
  ASSERT_EQ(text.size(), header.size() + 4 * 3 * 4);
  Track parsed;
  ASSERT_TRUE(parsed.StringParse(text));
  // Nothing set the flag on this new track, so it comes from parsing the text.
  EXPECT_TRUE(parsed.voicing_enabled());
  EXPECT_TRUE(track->Equals(parsed, 0.0f));
  EXPECT_FLOAT_EQ(parsed.shift(), 0.0125f);

  // Keys in another order, carriage returns before the line feeds.
  const std::string reordered =
      "EST_File Track\r\nNumChannels 1\r\nVoicing 01\r\nNumFrames 2\r\nFrameShift 0.5\r\n"
      "DataType binary2\r\nEST_Header_End\n" +
      Floats({0.0f, 3.0f, 0.5f, 4.0f});
  // The track parsed before had four frames and two channels, and this text must replace them.
  // Voicing stands before NumFrames, so its bits arrive before the count they must match. In the
  // body 0.5 is the time of frame 1 and 4.0 its value.
  ASSERT_TRUE(parsed.StringParse(reordered));
  EXPECT_EQ(parsed.voicing().ToString(), "01");
  EXPECT_EQ(parsed.value(1, 0), 4.0f);
  EXPECT_EQ(parsed.shift(), 0.5f);

  // A track without frames comes back too.
  Track empty;
  empty.resize(0, 3);
  std::string empty_text;
  empty.Serialize(&empty_text);
  ASSERT_TRUE(parsed.StringParse(empty_text));
  EXPECT_EQ(parsed.num_frames(), 0);
  EXPECT_EQ(parsed.num_channels(), 3);
}

TEST(TrackTest, StringParseRefusesBadText) {
  auto track = MakeTrack({0.0f, 0.01f}, 2);
  std::string good;
  track->Serialize(&good);
  struct Case {
    const char* what;
    std::string text;
    const char* error;
  } cases[] = {
      {"empty", "", "Track: data is emtpy"},
      {"no EST_File", "EST Track\n", "This is not EST_File"},
      {"no Track", "EST_File Wave\n", "This is not Track data"},
      {"ascii", "EST_File Track\nDataType ascii\nEST_Header_End\n",
       "Expected binary2 data, found ascii"},
      {"no counts", "EST_File Track\nDataType binary2\nEST_Header_End\n", "missing or invalid"},
      {"no header end", "EST_File Track\nNumFrames 0\nNumChannels 0\n", "no EST_Header_End"},
      {"bits for other frames",
       "EST_File Track\nNumFrames 2\nNumChannels 0\nVoicing 1\nEST_Header_End\n" +
           Floats({0.0f, 1.0f}),
       "1 voicing bits for 2 frames"},
      {"huge counts",
       "EST_File Track\nNumFrames 2000000000\nNumChannels 2000000000\nEST_Header_End\n",
       "data holds less than"},
  };
  for (const Case& c : cases) {
    const ScopedSonelLog log;
    Track parsed;
    EXPECT_FALSE(parsed.StringParse(c.text)) << c.what;
    EXPECT_TRUE(log.Has(c.error)) << c.what << ": " << log.Text();
  }
  // Every cut of a serialized track fails without reading past its end.
  const ScopedSonelLog log;
  // Stops one short of the full size, since the whole text is valid.
  for (size_t n = 0; n < good.size(); ++n) {
    // A copy of exactly n bytes, so that a read past it is caught.
    std::unique_ptr<char[]> bytes(new char[n + 1]);
    std::memcpy(bytes.get(), good.data(), n);
    Track parsed;
    EXPECT_FALSE(parsed.StringParse(std::string(bytes.get(), n))) << "cut to " << n;
  }
}

TEST(TrackTest, TextForm) {
  auto track = MakeTrack({0.0f, 0.5f}, 2);
  track->set_voicing_enabled(true);
  // The argument sets the decimals of the channel values only; times and the frame shift keep
  // nine. A line is the time, the voicing as 0 or 1, then the channels.
  EXPECT_EQ(track->ToString(2),
            "EST_File Track\nDataType ascii\nNumFrames 2\nNumChannels 2\n"
            "FrameShift 0.000000000\nVoicingEnabled true\nEST_Header_End\n"
            "0.000000000 1 0.25 1.25\n0.500000000 1 10.25 11.25\n");
  // Without an argument the values get six decimals.
  EXPECT_NE(track->ToString().find(" 0.250000 1.250000\n"), std::string::npos);
}

TEST(TrackTest, SetTimesCopiesOnlyWhatItIsGiven) {
  auto track = MakeTrack({9, 9, 9, 9}, 1);
  const ScopedSonelLog log;
  // Exactly two floats on the heap: a read past them is caught by the
  // sanitizer build.
  std::unique_ptr<float[]> times(new float[2]{0.5f, 1.5f});
  // Two times for four frames: the mismatch is logged, the first two are copied, and frames 2 and
  // 3 keep their 9.
  track->SetTimes(times.get(), 2);
  EXPECT_TRUE(log.Has("Track::SetTimes: input `times` has different number of frames (2 != 4)"));
  EXPECT_EQ(track->time(0), 0.5f);
  EXPECT_EQ(track->time(1), 1.5f);
  EXPECT_EQ(track->time(2), 9.0f);
  const float more[] = {1, 2, 3, 4, 5, 6};
  // With too many times the first four fill the track and the last two are ignored.
  track->SetTimes(more, 6);
  EXPECT_EQ(track->time(3), 4.0f);
}

TEST(TrackTest, SetVoicing) {
  auto track = MakeTrack({0, 1, 2}, 1);
  // Setting the bits does not switch voicing on; the flag is separate.
  EXPECT_TRUE(track->SetVoicing(BitVector(std::string("010"))));
  EXPECT_EQ(track->voicing().ToString(), "010");
  EXPECT_FALSE(track->voicing_enabled());
  const ScopedSonelLog log;
  // Unlike SetTimes, a wrong length is refused as a whole and the old bits stay.
  EXPECT_FALSE(track->SetVoicing(BitVector(std::string("01"))));
  EXPECT_TRUE(log.Has("Track::SetVoicing: input has different number of frames (2 != 3)"));
  EXPECT_EQ(track->voicing().ToString(), "010");
}

TEST(TrackTest, PadRepeatsTheLastFrameAndKeepsTimes) {
  auto track = MakeTrack({0.0f, 0.01f, 0.02f}, 2);  // frame 2 unvoiced
  track->FillTime(0.01f, 0);
  ASSERT_TRUE(track->Pad(2));
  ASSERT_EQ(track->num_frames(), 5);
  // The added frames repeat the last one with its voicing too, so "110" grows by two zeros.
  EXPECT_EQ(track->voicing().ToString(), "11000");
  EXPECT_TRUE(track->voicing_enabled());
  EXPECT_FLOAT_EQ(track->shift(), 0.01f);
  // Starts at frame 2, the source of the copies, to show that it is unchanged as well.
  for (int f = 2; f < 5; ++f) {
    EXPECT_EQ(track->value(f, 0), 20.25f);
    EXPECT_EQ(track->value(f, 1), 21.25f);
  }
  EXPECT_EQ(track->value(1, 1), 11.25f);
  EXPECT_FLOAT_EQ(track->time(1), 0.01f);
  // Times are not repeated: they go on from 0.02 by the frame shift.
  EXPECT_FLOAT_EQ(track->time(3), 0.03f);
  EXPECT_FLOAT_EQ(track->time(4), 0.04f);

  // Without a frame shift the new frames go on by the last step.
  auto unshifted = MakeTrack({0.0f, 0.2f, 0.5f}, 1);
  ASSERT_TRUE(unshifted->Pad(1));
  // The last step is 0.5 - 0.2 = 0.3, which puts the new frame at 0.8.
  EXPECT_FLOAT_EQ(unshifted->time(3), 0.8f);

  // Zero is accepted and changes nothing, while a negative count is refused and leaves the track
  // as it was.
  ASSERT_TRUE(track->Pad(0));
  EXPECT_EQ(track->num_frames(), 5);
  const android_host::ScopedLogCapture log;
  EXPECT_FALSE(track->Pad(-1));
  EXPECT_NE(log.Text().find("condition failed: num_pads (-1) > 0 (0)."), std::string::npos);
  EXPECT_EQ(track->num_frames(), 5);

  Track empty;
  empty.resize(0, 2);
  // There is no last frame to repeat here, so the new frames are zeros.
  ASSERT_TRUE(empty.Pad(2));
  EXPECT_EQ(empty.num_frames(), 2);
  EXPECT_EQ(empty.value(1, 1), 0.0f);
}

TEST(TrackTest, MakeSameSize) {
  auto a = MakeTrack({0, 1}, 1);
  auto b = MakeTrack({0, 1, 2, 3}, 1);
  auto c = MakeTrack({0, 1, 2}, 1);
  // The shorter track is padded to the length of the longer, whichever side of the call it is on.
  ASSERT_TRUE(a->MakeSameSize(b.get()));
  EXPECT_EQ(a->num_frames(), 4);
  EXPECT_EQ(b->num_frames(), 4);
  auto d = MakeTrack({0}, 1);
  // With three tracks of 1, 3 and 4 frames the longest sets the size for all.
  ASSERT_TRUE(d->MakeSameSize(c.get(), b.get()));
  EXPECT_EQ(d->num_frames(), 4);
  EXPECT_EQ(c->num_frames(), 4);
  // Frame 3 was added by padding and repeats the value of frame 2.
  EXPECT_EQ(c->value(3, 0), 20.25f);

  Track empty;
  const android_host::ScopedLogCapture log;
  // An empty track is refused rather than padded. The two messages name different arguments, so
  // one capture can serve both checks.
  EXPECT_FALSE(a->MakeSameSize(&empty));
  EXPECT_NE(log.Text().find("condition failed: track->num_frames() (0) > 0 (0)."),
            std::string::npos);
  EXPECT_FALSE(a->MakeSameSize(b.get(), &empty));
  EXPECT_NE(log.Text().find("condition failed: track_b->num_frames() (0) > 0 (0)."),
            std::string::npos);
}

TEST(TrackTest, SubTrackByTimes) {
  const auto track = MakeTrack({0, 1, 2, 3, 4}, 3);
  // Float arguments select the form that cuts by time, and -1, -1 asks for all channels. 1.5 and
  // 2.5 resolve to frames 1 and 2, and the end frame is included.
  std::unique_ptr<Track> sub(track->GetSubTrack(1.5f, 2.5f, -1, -1));
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->num_frames(), 2);
  EXPECT_EQ(sub->num_channels(), 3);
  EXPECT_EQ(sub->time(0), 1.0f);
  EXPECT_EQ(sub->time(1), 2.0f);
  EXPECT_EQ(sub->value(1, 2), 22.25f);
  // This form does not carry the voicing bits over: both frames read as voiced. The form that
  // takes indices does keep them.
  EXPECT_EQ(sub->voicing().ToString(), "11");  // frame 2 was unvoiced
  EXPECT_FALSE(sub->voicing_enabled());

  // Channels below the first keep their place as zeros.
  sub.reset(track->GetSubTrack(-5.0f, 0.5f, 1, 2));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->num_frames(), 1);
  EXPECT_EQ(sub->num_channels(), 2);
  EXPECT_EQ(sub->value(0, 0), 0.0f);
  EXPECT_EQ(sub->value(0, 1), 1.25f);
  // Past the last time: the last frame.
  sub.reset(track->GetSubTrack(9.0f, 10.0f, -1, -1));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->time(0), 4.0f);

  struct Case {
    int first, end;
  } bad[] = {{0, 4}, {0, -1}, {-2, 1}, {2, 1}, {-1, 2}};
  for (const Case& c : bad) {
    const ScopedSonelLog log;
    EXPECT_EQ(track->GetSubTrack(0.0f, 1.0f, c.first, c.end), nullptr) << c.first << " " << c.end;
    EXPECT_TRUE(log.Has("Incorrect number of channels for sub track"));
  }
  Track empty;
  const ScopedSonelLog log;
  EXPECT_EQ(empty.GetSubTrack(0.0f, 1.0f, -1, -1), nullptr);
  EXPECT_TRUE(log.Has("without frames"));
}

TEST(TrackTest, SubTrackByIndices) {
  auto track = MakeTrack({0, 1, 2, 3, 4}, 3);
  track->FillTime(1.0f, 0);
  // Integer arguments select the form that cuts by index. Here both ends are inclusive, for frames
  // and for channels.
  std::unique_ptr<Track> sub(track->GetSubTrack(1, 2, 0, 0));
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->num_frames(), 2);
  EXPECT_EQ(sub->num_channels(), 1);
  EXPECT_EQ(sub->time(1), 2.0f);
  EXPECT_EQ(sub->value(1, 0), 20.25f);
  // Source frames 1 and 2, voiced and unvoiced.
  EXPECT_EQ(sub->voicing().ToString(), "10");
  EXPECT_TRUE(sub->voicing_enabled());
  EXPECT_EQ(sub->shift(), 1.0f);
  sub.reset(track->GetSubTrack(0, 4, 1, 2));
  ASSERT_NE(sub, nullptr);
  // The channels are renumbered from 0 in this form, so channel 1 of the result is source channel
  // 2.
  EXPECT_EQ(sub->value(4, 1), 42.25f);

  // Since the ends are inclusive, 5 frames and 3 channels make 5 and 3 the first invalid end
  // indices.
  struct Case {
    int f0, f1, c0, c1;
    const char* error;
  } bad[] = {
      {2, 1, 0, 0, "Incorrect frame indices for sub-track 0<2<=1<5\n"},
      {-1, 1, 0, 0, "Incorrect frame indices for sub-track 0<-1<=1<5"},
      {0, 5, 0, 0, "Incorrect frame indices for sub-track 0<0<=5<5"},
      {0, 1, 2, 1, "Incorrect channel indices for sub-track 0<2<=1<3"},
      {0, 1, 0, 3, "Incorrect channel indices for sub-track 0<0<=3<3"},
      {0, 1, -1, 0, "Incorrect channel indices for sub-track 0<-1<=0<3"},
  };
  for (const Case& c : bad) {
    const ScopedSonelLog log;
    EXPECT_EQ(track->GetSubTrack(c.f0, c.f1, c.c0, c.c1), nullptr) << c.error;
    EXPECT_TRUE(log.Has(c.error)) << log.Text();
  }
}

TEST(TrackTest, Equals) {
  auto a = MakeTrack({0.0f, 1.0f}, 2);
  auto b = MakeTrack({0.0f, 1.0f}, 2);
  // 11.25 and 11.75 are exact in binary, so the difference is exactly 0.5 and the tolerance can be
  // tested at its edge.
  b->set_value(1, 1, a->value(1, 1) + 0.5f);
  EXPECT_TRUE(a->Equals(*b, 0.5f));  // equal to the tolerance
  {
    const ScopedSonelLog log;
    EXPECT_FALSE(a->Equals(*b, 0.25f));
    // The error is this track minus the other, while the brackets show the other value first.
    EXPECT_TRUE(log.Has("error(1, 1)=-0.500000, [11.750000,11.250000]")) << log.Text();
  }
  // Each difference is undone before the next is made, so only one can cause the failure.
  b->set_value(1, 1, a->value(1, 1));
  b->set_time(1, 1.75f);
  {
    const ScopedSonelLog log;
    // The tolerance covers times as well: 1.0 - 1.75 is beyond 0.5.
    EXPECT_FALSE(a->Equals(*b, 0.5f));
    EXPECT_TRUE(log.Has("time error(1)=-0.750000"));
  }
  b->set_time(1, 1.0f);
  b->set_voiced(0, false);
  {
    const ScopedSonelLog log;
    // Voicing has no tolerance; one differing bit is enough.
    EXPECT_FALSE(a->Equals(*b, 0.5f));
    EXPECT_TRUE(log.Has("voicing error(frame 0): other=0, this=1"));
  }
  auto c = MakeTrack({0.0f, 1.0f}, 3);
  const ScopedSonelLog log;
  EXPECT_FALSE(a->Equals(*c, 100.0f));
  // Tracks of different size are unequal without a message, however large the tolerance.
  EXPECT_EQ(log.Text(), "");
}

TEST(TrackTest, CombinedTracks) {
  std::vector<float> times(10);
  for (int i = 0; i < 10; ++i) times[i] = i;
  auto a = MakeTrack(times, 2);
  auto b = MakeTrack(times, 3);
  // Frame 0 is now voiced in a but not in b, and the combined track must have it unvoiced.
  b->set_voiced(0, false);
  Track combined;
  ASSERT_TRUE(combined.SetCombinedTrack(*a, *b));
  EXPECT_EQ(combined.num_frames(), 10);
  EXPECT_EQ(combined.num_channels(), 5);
  EXPECT_EQ(combined.value(4, 1), 41.25f);
  // Channels are laid side by side, those of a first, so channel 2 is channel 0 of b.
  EXPECT_EQ(combined.value(4, 2), 40.25f);
  EXPECT_EQ(combined.value(4, 4), 42.25f);
  EXPECT_FALSE(combined.voiced(0));
  EXPECT_FALSE(combined.voiced(2));
  EXPECT_TRUE(combined.voiced(1));
  EXPECT_TRUE(combined.voicing_enabled());

  Track three;
  ASSERT_TRUE(three.SetCombinedTrack(*a, *b, *a));
  EXPECT_EQ(three.num_channels(), 7);
  // The third input starts at channel 2 + 3 = 5, so channel 6 is its channel 1.
  EXPECT_EQ(three.value(9, 6), 91.25f);
  // A track may combine itself with another.
  ASSERT_TRUE(a->SetCombinedTrack(*a, *b));
  EXPECT_EQ(a->num_channels(), 5);
  // Channel 4 is channel 2 of b. With a as both input and result, its old values must be read
  // before they are replaced.
  EXPECT_EQ(a->value(3, 4), 32.25f);

  auto short_track = MakeTrack({0, 1}, 1);
  const ScopedSonelLog log;
  EXPECT_FALSE(combined.SetCombinedTrack(*b, *short_track));
  EXPECT_TRUE(log.Has("Mismatching number of frames: 10 vs. 2"));
  // Only the last input is too short, so the frame count has to be checked for all three.
  EXPECT_FALSE(three.SetCombinedTrack(*b, *b, *short_track));
}

TEST(TrackTest, FillingAndFreeFunctions) {
  Track track;
  track.resize(3, 2);
  // The second argument is an offset in frames: time f is (f + 2) * 0.5.
  track.FillTime(0.5f, 2);
  EXPECT_EQ(track.time(0), 1.0f);
  EXPECT_EQ(track.time(2), 2.0f);
  EXPECT_EQ(track.shift(), 0.5f);
  // The track has two channels, so the 99 is dropped.
  track.FrameIn(std::vector<float>{1.0f, -3.0f, 99.0f}, 0);
  track.FrameIn(std::vector<double>{0.0f}, 1);
  // A single number sets channel 0 and leaves the other channel alone.
  track.FrameIn(7.0f, 2);
  std::vector<double> out(5, 1.0);
  // The vector is fitted to the channel count: five elements shrink to two here, and an empty
  // vector grows to two below.
  track.FrameOut(&out, 0);
  EXPECT_EQ(out, (std::vector<double>{1.0, -3.0}));
  std::vector<float> outf;
  track.FrameOut(&outf, 2);
  EXPECT_EQ(outf, (std::vector<float>{7.0f, 0.0f}));

  int size = 0;
  // The caller owns the array. It holds the channel values row by row without times, so flat[4] is
  // frame 2, channel 0.
  std::unique_ptr<float[]> flat(TrackToFloatPointer(track, &size));
  ASSERT_EQ(size, 6);
  EXPECT_EQ(flat[1], -3.0f);
  EXPECT_EQ(flat[4], 7.0f);

  Track copy;
  // Raw bytes carry values only and the times stay zero. The matrix passed below brings the times
  // with it.
  copy.CopyFrom(reinterpret_cast<const char*>(flat.get()), 3, 2);
  EXPECT_EQ(copy.value(2, 0), 7.0f);
  EXPECT_EQ(copy.time(2), 0.0f);
  copy.CopyFrom(track.data(), 3, 2);
  EXPECT_TRUE(copy.Equals(track, 0.0f));
  Track other;
  other.FillTime(track);  // nothing to fill
  other.resize(2, 1);
  // Only the frames this track has are filled, two of the three times.
  other.FillTime(track);
  EXPECT_EQ(other.time(1), 1.5f);

  Track copied;
  copied.set_voicing_enabled(true);
  // Copy takes over frames and values but not the shift, which stays 0 although the source has
  // 0.5. The flag set beforehand must still be set.
  ASSERT_TRUE(Copy(track, &copied));
  EXPECT_TRUE(copied.Equals(track, 0.0f));
  EXPECT_TRUE(copied.voicing_enabled());
  EXPECT_EQ(copied.shift(), 0.0f);

  // Zero and negative values have no logarithm and become -1.0e10. The times are not converted.
  ConvertToLogarithmic(&track);
  EXPECT_EQ(track.value(0, 0), 0.0f);
  EXPECT_EQ(track.value(0, 1), -1.0e10f);
  EXPECT_EQ(track.value(1, 0), -1.0e10f);
  EXPECT_FLOAT_EQ(track.value(2, 0), std::log(7.0f));
  EXPECT_EQ(track.time(2), 2.0f);

  Track filled;
  filled.FillFrom(track);
  EXPECT_TRUE(filled.Equals(track, 0.0f));
  filled.Clear();
  EXPECT_EQ(filled.num_frames(), 0);
  EXPECT_EQ(filled.shift(), 0.0f);
  // size still held 6 from the call above, so this shows that it is written even when null is
  // returned.
  EXPECT_EQ(TrackToFloatPointer(filled, &size), nullptr);
  EXPECT_EQ(size, 0);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
