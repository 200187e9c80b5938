// speech::sonel::CompositeAudio: the voice's composite audio file ("CAF"),
// every recording of a unit-selection voice in one file with an index of
// where each lies. The index is read once (LoadIndex) and kept in memory;
// waveforms, pitchmarks and voicing are read from the file on demand,
// each read through a private clone of the file resource, so that readers
// never disturb each other's positions.
//
// Layout (little-endian; offsets in bytes from the start of the file):
//   header, 8 bytes: reserved byte, coding type (WaveCodingType), sample-
//     rate code (1 8000, 2 48000, 3 44100, 4 22050, any other 16000 Hz),
//     version (1 to 4), uint32 magic 0x0BA1DCE0;
//   version 4 only: uint32 CRC of the file (kept, not verified);
//   uint32 count of recordings, then one index record per recording:
//     version 1: 32-byte name, three uint32 offsets (44 bytes);
//     version 2: 32-byte name, three uint64 offsets (56 bytes);
//     versions 3 and 4: 256-byte name, three uint64 offsets (280 bytes);
//   per recording: at wave_offset the coded waveform (pm_offset -
//     wave_offset bytes, read by WaveIO), at pm_offset n int32 pitchmarks
//     (sample positions, ascending), at vuv_offset n voicing bytes, with
//     n = (vuv_offset - pm_offset) / 4.
// The writer of this layout is composite_audio_writer.h.
//
// The file resource is the caller's: it must stay open for the life of the
// object. Failures log at ERROR and come back as false, null, -1 or 0;
// every index and every record's offsets are checked against the file
// before anything is read, so a damaged file never makes a read outside it.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_COMPOSITE_AUDIO_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_COMPOSITE_AUDIO_H_

#include <cstdint>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/wave_data.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/sonel/engine/unit_selection/audio/audio_collection.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

enum CompositeAudioVersion { VERSION_1 = 1, VERSION_2 = 2, VERSION_3 = 3, VERSION_4 = 4 };

// One index record in the in-memory (version-3) form.
struct CompositeAudioValueVersion3 {
  char name[256];  // NUL-padded
  uint64_t wave_offset;
  uint64_t pm_offset;
  uint64_t vuv_offset;
};

class CompositeAudio {
 public:
  // Empty: no file, no records, coding 0, sample-rate code 63 (16000 Hz),
  // version 4, CRC 0.
  CompositeAudio();
  virtual ~CompositeAudio();
  CompositeAudio(const CompositeAudio&) = delete;
  CompositeAudio& operator=(const CompositeAudio&) = delete;

  static uint32_t CafMagic() { return 0x0BA1DCE0u; }
  // Size of an index record of `version` (0 for an unknown version).
  static int RecordSize(int version);

  // Reads header, CRC, count and records from the start of `file`, which
  // stays the caller's. False on a bad header, a count the file cannot hold
  // or a short record (the records before it are kept).
  virtual bool LoadIndex(tts::FileResource* file);

  // The first record named `name`, or -1.
  int NameToIndex(const std::string& name) const;
  // The record's name; "" after an ERROR line for an index past the records.
  virtual std::string IndexToName(uint16_t index) const;
  // The recording's samples at sample_rate() (owned by the caller), or null.
  WaveData* GetWave(int index) const;
  // The recording's pitchmarks as a one-channel track (times in seconds;
  // voiced where the voicing byte is 1), owned by the caller, or null.
  virtual Track* GetTrack(int index) const;
  // Pitchmark k of recording `index`; 0 when it cannot be read.
  int GetPitchmark(int index, int k) const;
  virtual int sample_rate() const;
  // Same coding, rate, version and recordings (waveforms and tracks equal;
  // offsets too when `compare_offsets`), whatever the order of the records.
  bool Equals(const CompositeAudio& other, bool compare_offsets) const;

  // A new unit-audio reader over this file, owned by the caller.
  virtual AudioCollection* NewAudioCollection() const;

  // What the audio collection reads.
  const std::vector<CompositeAudioValueVersion3>& records() const { return records_; }
  tts::FileResource* file() const { return file_; }
  int coding_type() const { return coding_type_; }
  int sample_rate_code() const { return sample_rate_code_; }
  int version() const { return version_; }
  uint32_t crc() const { return crc_; }
  int size() const { return static_cast<int>(records_.size()); }

  // The record at `index` when its offsets are ordered and lie inside the
  // file (pm_offset - wave_offset below 2^31, whole pitchmarks); otherwise
  // null after an ERROR line naming `caller`.
  const CompositeAudioValueVersion3* CheckedRecord(int64_t index, const char* caller) const;
  // Pitchmarks of a checked record.
  static int64_t PitchmarkCount(const CompositeAudioValueVersion3& record) {
    return static_cast<int64_t>((record.vuv_offset - record.pm_offset) >> 2);
  }

 private:
  tts::FileResource* file_ = nullptr;
  std::vector<CompositeAudioValueVersion3> records_;
  bool owns_file_ = false;
  int coding_type_ = 0;
  int sample_rate_code_ = 63;
  int version_ = VERSION_4;
  uint32_t crc_ = 0;
  int64_t file_length_ = 0;
};

// A new composite audio over `file` with its index loaded (whatever
// LoadIndex returned); owned by the caller.
CompositeAudio* NewCompositeAudio(tts::FileResource* file);

// The unit-audio reader of `caf` (owned by the caller), or null for none.
AudioCollection* NewCompositeAudioCollection(const CompositeAudio* caf);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_COMPOSITE_AUDIO_H_
