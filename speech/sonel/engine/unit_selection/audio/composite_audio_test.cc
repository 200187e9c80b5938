/*
 * Checks the composite audio reader against files made by its writer, and the writer against the
 * limits of the layout. Most tests encode synthetic recordings to a byte string, load it through
 * the fixture and compare what comes back; the damage tests alter single bytes first, at positions
 * that follow from the header and record sizes. The fixture holds one open file at a time, and a
 * CompositeAudio keeps reading from its file after loading. A test that uses several of them must
 * therefore take each resource out of the fixture before the next Load.
 */
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio_testing.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio_writer.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;
using tts::FileResource;

// CRC-32 straight from its definition: the message as a polynomial over
// GF(2), bits least significant first, with the register preset and the
// result inverted.
uint32_t NaiveCrc32(const std::string& bytes) {
  // Works one bit at a time and shares no code with Crc32, so the two can check each other.
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    for (int bit = 0; bit < 8; ++bit) {
      // In this reversed form the low bit of the register stands for the highest power, so it is
      // compared with the next message bit, and the register shifts right.
      const bool top = ((crc ^ (b >> bit)) & 1) != 0;
      crc = (crc >> 1) ^ (top ? 0xEDB88320u : 0);
    }
  }
  return ~crc;
}

// Copies the bytes because at need not be aligned. The value is in host order, so it matches the
// little-endian layout on a little-endian machine. The caller must leave four bytes after at.
uint32_t Word(const std::string& bytes, size_t at) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

class CompositeAudioTest : public testing::Test {
 protected:
  // Writes `bytes` and loads its index; the resource stays open.
  bool Load(const std::string& bytes, CompositeAudio* caf) {
    // The counter gives each load a file name of its own. Resetting file_ closes the previous
    // resource, so an object loaded from it can no longer be read.
    file_.reset(OpenBytes(dir_, "caf" + std::to_string(++files_), bytes).release());
    return file_ != nullptr && caf->LoadIndex(file_.get());
  }

  file::ScratchDir dir_;
  std::unique_ptr<FileResource> file_;
  int files_ = 0;
  ScopedSonelLog log_;
};

TEST(Crc32Test, CheckValueAndOracle) {
  // This is the published check value of CRC-32 for the nine digits.
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  // The final byte, 0xff, would expose a sign extension in code that handles plain char. The last
  // check passes the checksum of the first 5 bytes as the start value for the rest.
  const std::string bytes = "composite audio \x01\x02\xff";
  EXPECT_EQ(Crc32(bytes.data(), bytes.size()), NaiveCrc32(bytes));
  // Continued over two pieces, the same as over the whole.
  EXPECT_EQ(Crc32(bytes.data() + 5, bytes.size() - 5, Crc32(bytes.data(), 5)), NaiveCrc32(bytes));
}

// Every version, the codings 0, 2 and 3 and every sample-rate code: what
// the writer stores, the reader gives back per recording.
TEST_F(CompositeAudioTest, RoundTripOverVersionsCodingsAndRates) {
  struct Rate {
    int code;
    int hz;
  };
  // Code 0 has no case of its own in the reader and reaches 16000 through the default.
  const Rate rates[] = {{0, 16000}, {1, 8000}, {2, 48000}, {3, 44100}, {4, 22050}};
  for (int version = 1; version <= 4; ++version) {
    for (int coding : {0, 2, 3}) {
      for (const Rate& rate : rates) {
        if (coding == 3 && rate.code != 0) continue;  // 16 kHz only
        SCOPED_TRACE("version " + std::to_string(version) + " coding " + std::to_string(coding) +
                     " rate " + std::to_string(rate.hz));
        // The first name has 30 characters and so fits the 32-byte field of versions 1 and 2 with
        // its terminator. The recordings differ in length, pitchmark spacing and first pitchmark,
        // giving 15 and 19 pitchmarks, so mixed-up entries would show.
        const std::vector<CompositeAudioRecording> recordings = {
            TestRecording("first_recording_with_31_chars_", 2400, 160, 80),
            TestRecording("b", 1920, 100, 30)};
        CompositeAudioOptions options;
        options.version = version;
        options.coding = coding;
        options.sample_rate_code = rate.code;
        std::string bytes;
        ASSERT_TRUE(EncodeCompositeAudio(options, recordings, &bytes));
        CompositeAudio caf;
        ASSERT_TRUE(Load(bytes, &caf));
        EXPECT_EQ(caf.version(), version);
        EXPECT_EQ(caf.coding_type(), coding);
        EXPECT_EQ(caf.sample_rate(), rate.hz);
        ASSERT_EQ(caf.size(), 2);
        if (version == 4) {
          // The checksum covers what follows it: 8 header bytes and the 4 checksum bytes are left
          // out, and the count at byte 12 is the first thing included.
          EXPECT_EQ(caf.crc(), NaiveCrc32(bytes.substr(12)));
        } else {
          // The count follows the header directly.
          EXPECT_EQ(Word(bytes, 8), 2u);
        }
        for (int i = 0; i < 2; ++i) {
          const CompositeAudioRecording& r = recordings[i];
          EXPECT_EQ(caf.IndexToName(i), r.name);
          EXPECT_EQ(caf.NameToIndex(r.name), i);
          std::unique_ptr<WaveData> wave(caf.GetWave(i));
          ASSERT_NE(wave, nullptr);
          EXPECT_EQ(wave->sample_rate(), rate.hz);
          // The comparison is told the coding, because the samples read back need not equal the
          // input exactly for each one.
          ExpectCodedLike(coding, r.samples, wave->samples());
          std::unique_ptr<Track> track(caf.GetTrack(i));
          ASSERT_NE(track, nullptr);
          ASSERT_EQ(track->num_frames(), static_cast<int>(r.pitchmarks.size()));
          EXPECT_EQ(track->num_channels(), 1);
          EXPECT_TRUE(track->voicing_enabled());
          for (size_t k = 0; k < r.pitchmarks.size(); ++k) {
            // Multiplying by the reciprocal repeats the arithmetic of GetTrack, which keeps the
            // rounding alike.
            EXPECT_FLOAT_EQ(track->time(k), r.pitchmarks[k] * (1.0f / rate.hz));
            // Only a voicing byte of 1 is voiced in a track.
            EXPECT_EQ(track->voiced(k), r.voicing[k] == 1) << k;
            EXPECT_EQ(caf.GetPitchmark(i, k), r.pitchmarks[k]);
          }
        }
      }
    }
  }
}

TEST_F(CompositeAudioTest, WriterReplacesTheTargetOnlyOnSuccess) {
  // The target exists beforehand, so a failed write can be told apart from one that truncated or
  // replaced it.
  const std::string path = dir_.Write("voice.caf", "old contents");
  CompositeAudioOptions options;
  options.coding = 1;  // no sample writer
  EXPECT_FALSE(WriteCompositeAudio(path, options, {TestRecording("a", 480, 160, 80)}));
  EXPECT_EQ(file::ReadFile(path), "old contents");
  options.coding = 0;
  ASSERT_TRUE(WriteCompositeAudio(path, options, {TestRecording("a", 480, 160, 80)}));
  // A successful write must leave exactly the bytes that encoding in memory gives, with nothing of
  // the old contents.
  std::string expected;
  ASSERT_TRUE(EncodeCompositeAudio(options, {TestRecording("a", 480, 160, 80)}, &expected));
  EXPECT_EQ(file::ReadFile(path), expected);
}

TEST_F(CompositeAudioTest, WriterRefusesWhatTheLayoutCannotHold) {
  struct Case {
    const char* what;
    CompositeAudioOptions options;
    CompositeAudioRecording recording;
  };
  // 32 characters fill the version 2 field and leave no room for the terminating NUL.
  CompositeAudioRecording long_name = TestRecording(std::string(32, 'n'), 480, 160, 80);
  CompositeAudioRecording unpaired = TestRecording("a", 480, 160, 80);
  unpaired.voicing.pop_back();
  // The braces hold version, coding and sample-rate code. Each case breaks one rule, so a refusal
  // points to that rule.
  const Case cases[] = {
      {"a 32-character name in version 2", {2, 0, 0}, long_name},
      {"pitchmarks without voicing", {3, 0, 0}, unpaired},
      {"version 5", {5, 0, 0}, TestRecording("a", 480, 160, 80)},
      {"rate code 5", {3, 0, 5}, TestRecording("a", 480, 160, 80)},
      {"the container at 22050 Hz", {3, 3, 4}, TestRecording("a", 480, 160, 80)},
      {"coding 9", {3, 9, 0}, TestRecording("a", 480, 160, 80)},
  };
  for (const Case& c : cases) {
    std::string bytes;
    EXPECT_FALSE(EncodeCompositeAudio(c.options, {c.recording}, &bytes)) << c.what;
  }
  // A 32-character name fits the 256-byte field of version 3.
  std::string bytes;
  EXPECT_TRUE(EncodeCompositeAudio({3, 0, 0}, {long_name}, &bytes));
}

TEST_F(CompositeAudioTest, DamagedFilesAreRefused) {
  std::string good;
  ASSERT_TRUE(EncodeCompositeAudio({3, 0, 0}, {TestRecording("a", 960, 160, 80),
                                                TestRecording("b", 960, 160, 80)},
                                   &good));
  // Reversing bytes 4 to 7 makes the magic number read as 0xE0DCA10B, which the log prints as the
  // signed value -522411765.
  std::string swapped_magic = good;
  std::swap(swapped_magic[4], swapped_magic[7]);
  std::swap(swapped_magic[5], swapped_magic[6]);
  std::string bad_version = good;
  bad_version[3] = 5;
  std::string count_too_large = good;
  // In version 3 the count starts at byte 8, least significant byte first, so this changes 2 to 3.
  count_too_large[8] = 3;  // 3 records, 2 present: the index runs past the data
  std::string count_huge = good;
  // Byte 11 is the top byte of the count, which becomes 0x7f000002, over two thousand million
  // records.
  count_huge[11] = '\x7f';
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // The cut at 10 bytes leaves 2 of the 4 count bytes. The cut at 492 leaves 480 bytes after the
  // count, where two records need 560.
  const Case cases[] = {
      {"an empty file", "", "Composite audio: Failed to read wave header"},
      {"magic bytes in the wrong order", swapped_magic,
       "magic number mismatch (-522411765)"},
      {"version 5", bad_version, "expected VERSION_1, VERSION_2, VERSION_3 or VERSION_4"},
      {"no count", good.substr(0, 10), "Composite audio: Failed to read waveform count"},
      {"a truncated index", good.substr(0, 12 + 280 + 100), "do not fit in a file"},
      {"a count past the file", count_huge, "do not fit in a file"},
  };
  for (const Case& c : cases) {
    log_.Reset();
    CompositeAudio caf;
    EXPECT_FALSE(Load(c.bytes, &caf)) << c.what;
    EXPECT_TRUE(log_.Has(c.message)) << c.what << ": " << log_.Text();
    // A refused count must not have sized the table, not even the huge one.
    EXPECT_LE(caf.size(), 2) << c.what;
  }
  // Three records claimed, two whole ones and the data after them: the
  // third record is read from the audio data and its offsets are refused.
  CompositeAudio caf;
  // Loading succeeds because three records' worth of bytes does exist after the count; offsets are
  // examined when a recording is requested.
  ASSERT_TRUE(Load(count_too_large, &caf)) << log_.Text();
  ASSERT_EQ(caf.size(), 3);
  // Offsets are measured from the start of the file, so the wrong count does not disturb the two
  // real recordings.
  for (int whole : {0, 1}) {
    std::unique_ptr<WaveData> wave(caf.GetWave(whole));
    ASSERT_NE(wave, nullptr) << whole;
    EXPECT_EQ(wave->samples().size(), 960u);
  }
  log_.Reset();
  EXPECT_EQ(caf.GetWave(2), nullptr);
  EXPECT_TRUE(log_.Has("CompositeAudio::GetWave: entry 2")) << log_.Text();
  EXPECT_TRUE(log_.Has("has offsets outside the file")) << log_.Text();
  log_.Reset();
  EXPECT_EQ(caf.GetTrack(2), nullptr);
  EXPECT_TRUE(log_.Has("has offsets outside the file")) << log_.Text();
  std::string no_crc = good;
  no_crc[3] = 4;  // version 4 without its CRC: the count is read from the CRC field
  CompositeAudio v4;
  // With 14 bytes, version 4 takes bytes 8 to 11 as the checksum and finds just 2 of the 4 it
  // needs for the count.
  EXPECT_FALSE(Load(no_crc.substr(0, 14), &v4));
}

TEST_F(CompositeAudioTest, IndexesAndOffsetsAreChecked) {
  std::string bytes;
  ASSERT_TRUE(EncodeCompositeAudio({3, 0, 0}, {TestRecording("a", 960, 160, 80),
                                                 TestRecording("b", 960, 160, 80),
                                                 TestRecording("a", 480, 160, 80)},
                                   &bytes));
  // Record 1's pitchmark offset beyond the end of the file.
  const size_t record1 = 12 + 280 + 256;
  const uint64_t beyond = bytes.size() + 1000;
  // Both later offsets move to the same place. They stay in order with zero pitchmarks between
  // them, so it is the test against the file length that refuses the record.
  std::memcpy(&bytes[record1 + 8], &beyond, 8);
  std::memcpy(&bytes[record1 + 16], &beyond, 8);
  CompositeAudio caf;
  // The bad offsets do not stop the load; records 0 and 2 have to stay readable.
  ASSERT_TRUE(Load(bytes, &caf));
  EXPECT_EQ(caf.NameToIndex("a"), 0);  // the first of two
  EXPECT_EQ(caf.NameToIndex("zz"), -1);
  log_.Reset();
  EXPECT_EQ(caf.GetTrack(3), nullptr);
  EXPECT_TRUE(log_.Has("Invalid filename id: 3"));
  EXPECT_EQ(caf.GetTrack(-1), nullptr);
  EXPECT_EQ(caf.IndexToName(3), "");
  EXPECT_EQ(caf.GetWave(3), nullptr);
  EXPECT_EQ(caf.GetPitchmark(3, 0), 0);
  EXPECT_EQ(caf.GetPitchmark(0, 6), 0);  // 6 pitchmarks: 0 to 5
  // The highest valid k is 5, at 80 + 800 = 880.
  EXPECT_EQ(caf.GetPitchmark(0, 5), 80 + 5 * 160);
  // Clearing the log drops the messages about index 3, so the text found below comes from record
  // 1.
  log_.Reset();
  EXPECT_EQ(caf.GetWave(1), nullptr);
  EXPECT_EQ(caf.GetTrack(1), nullptr);
  EXPECT_EQ(caf.GetPitchmark(1, 0), 0);
  EXPECT_TRUE(log_.Has("offsets outside the file")) << log_.Text();
  // The second recording named a is hidden from NameToIndex but can be reached by index; its 480
  // samples tell it from the first, which has 960.
  std::unique_ptr<WaveData> wave(caf.GetWave(2));
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->samples().size(), 480u);
}

TEST_F(CompositeAudioTest, EqualsComparesRecordingsWhateverTheirOrder) {
  const CompositeAudioRecording a = TestRecording("a", 960, 160, 80);
  const CompositeAudioRecording b = TestRecording("b", 1440, 120, 40);
  std::string ab, ba, ab_v1, ab_changed;
  ASSERT_TRUE(EncodeCompositeAudio({3, 0, 0}, {a, b}, &ab));
  ASSERT_TRUE(EncodeCompositeAudio({3, 0, 0}, {b, a}, &ba));
  ASSERT_TRUE(EncodeCompositeAudio({1, 0, 0}, {a, b}, &ab_v1));
  CompositeAudioRecording changed = b;
  // One sample differs by one step, the smallest change that the comparison must notice. Names,
  // sizes and offsets stay equal.
  changed.samples[7] += 1;
  ASSERT_TRUE(EncodeCompositeAudio({3, 0, 0}, {a, changed}, &ab_changed));
  CompositeAudio x, y, z, w;
  ASSERT_TRUE(Load(ab, &x));
  // Equals reads from the files of both objects, so each resource is moved out before the next
  // Load would delete it. The last one stays in file_.
  std::unique_ptr<FileResource> keep_x(file_.release());
  ASSERT_TRUE(Load(ba, &y));
  std::unique_ptr<FileResource> keep_y(file_.release());
  ASSERT_TRUE(Load(ab_v1, &z));
  std::unique_ptr<FileResource> keep_z(file_.release());
  ASSERT_TRUE(Load(ab_changed, &w));
  EXPECT_TRUE(x.Equals(y, false));
  log_.Reset();
  // Recording a comes first in one file and second in the other, so its waveform starts at a
  // different offset.
  EXPECT_FALSE(x.Equals(y, true));
  EXPECT_TRUE(log_.Has("Different entries: wave_offset differs"));
  log_.Reset();
  // The same names and offsets, but another version.
  EXPECT_FALSE(x.Equals(z, false));
  EXPECT_TRUE(log_.Has("Different file versions"));
  // Version 1 has shorter index records, so absolute offsets are not compared, just the distance
  // from waveform to pitchmarks. The unsigned subtraction wraps, but in the same way on both
  // sides.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(x.records()[i].wave_offset - x.records()[i].pm_offset,
              z.records()[i].wave_offset - z.records()[i].pm_offset);
  }
  log_.Reset();
  // Recording a passes, so the message has to name b.
  EXPECT_FALSE(x.Equals(w, false));
  EXPECT_TRUE(log_.Has("Waveform data for file b differs"));
}

TEST_F(CompositeAudioTest, DefaultsAndTheFreeFunctions) {
  CompositeAudio empty;
  EXPECT_EQ(empty.sample_rate(), 16000);
  EXPECT_EQ(empty.version(), 4);
  EXPECT_EQ(empty.size(), 0);
  // A null file is refused before any member changes, so the defaults checked above remain.
  EXPECT_FALSE(empty.LoadIndex(nullptr));
  EXPECT_TRUE(log_.Has("Invalid file resource"));
  std::string bytes;
  // Version 2 with rate code 4, so 22050 shows that the header was loaded: an unloaded object
  // would report 16000.
  ASSERT_TRUE(EncodeCompositeAudio({2, 0, 4}, {TestRecording("a", 960, 160, 80)}, &bytes));
  file_ = OpenBytes(dir_, "free", bytes);
  std::unique_ptr<CompositeAudio> caf(NewCompositeAudio(file_.get()));
  EXPECT_EQ(caf->sample_rate(), 22050);
  EXPECT_EQ(caf->size(), 1);
  std::unique_ptr<AudioCollection> collection(NewCompositeAudioCollection(caf.get()));
  ASSERT_NE(collection, nullptr);
  EXPECT_EQ(collection->resource()->size(), 1);
  // No composite audio gives no collection, so a caller can pass on a null without testing it
  // first.
  EXPECT_EQ(NewCompositeAudioCollection(nullptr), nullptr);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
