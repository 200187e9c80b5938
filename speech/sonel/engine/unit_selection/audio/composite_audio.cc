/*
 * Loads the index of a composite audio file and reads single recordings out of it on demand.
 * LoadIndex turns the records of any supported version into one in-memory form, and the readers
 * then work from those records and the cached file length. Each of GetWave, GetTrack and
 * GetPitchmark first passes its index through CheckedRecord, then opens a positioned clone with
 * CloneAt and reads from that. LoadIndex itself moves the position of the caller's resource.
 * Equals is built on these same readers, and the functions at the end wrap a loaded object in an
 * AudioCollection.
 */
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"

#include <cstring>
#include <memory>

#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/libs/io/wave_io.h"

namespace speech {
namespace sonel {
namespace {

// The checksum and the count are not part of these bytes: whether a checksum follows depends on
// the version byte inside them.
constexpr int kHeaderBytes = 8;

// Assembles an unsigned value byte by byte, so neither the host's byte order nor the alignment of
// bytes matters: E0 DC A1 0B gives 0x0BA1DCE0. Each byte is widened to T before the shift, which
// 64-bit offsets need for shifts of up to 56.
template <typename T>
T LittleEndian(const unsigned char* bytes) {
  T value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(bytes[i]) << (8 * i);
  return value;
}

// The version-3 form of one record of `version` read into `bytes`.
void ConvertRecord(int version, const unsigned char* bytes, CompositeAudioValueVersion3* record) {
  // Zeroing first pads a 32-byte name to the 256-byte field and terminates it even when it fills
  // all 32 bytes.
  std::memset(record, 0, sizeof(*record));
  const int name_bytes = version <= VERSION_2 ? 32 : 256;
  std::memcpy(record->name, bytes, name_bytes);
  // A 256-byte name may arrive without a terminator. The lookups and log lines treat name as a C
  // string, so its last byte is forced to NUL.
  record->name[sizeof(record->name) - 1] = '\0';
  // The offsets follow the name directly, at byte 32 or 256 depending on the version.
  const unsigned char* offsets = bytes + name_bytes;
  if (version == VERSION_1) {
    record->wave_offset = LittleEndian<uint32_t>(offsets);
    record->pm_offset = LittleEndian<uint32_t>(offsets + 4);
    record->vuv_offset = LittleEndian<uint32_t>(offsets + 8);
  } else {
    record->wave_offset = LittleEndian<uint64_t>(offsets);
    record->pm_offset = LittleEndian<uint64_t>(offsets + 8);
    record->vuv_offset = LittleEndian<uint64_t>(offsets + 16);
  }
}

// A private clone of `file` at `offset`, or null after an ERROR line.
std::unique_ptr<tts::FileResource> CloneAt(const tts::FileResource* file, uint64_t offset,
                                           const char* caller) {
  // A null file takes the same error path as a failed clone or seek, which covers an object that
  // has not loaded a file.
  std::unique_ptr<tts::FileResource> clone(file == nullptr ? nullptr : file->Clone());
  if (clone == nullptr ||
      !clone->Seek(tts::FileResource::FROM_START, static_cast<int64_t>(offset))) {
    SONEL_ERROR("%s: File seek error at position %d", caller, static_cast<int>(offset));
    return nullptr;
  }
  return clone;
}

}  // namespace

CompositeAudio::CompositeAudio() = default;

CompositeAudio::~CompositeAudio() {
  if (owns_file_) delete file_;
}

// The sizes are the name plus three offsets: 32 + 3 * 4 = 44, 32 + 3 * 8 = 56 and 256 + 3 * 8 =
// 280. LoadIndex relies on 0 to reject a version and reads records into a 280-byte buffer, so a
// larger record needs a larger buffer there.
int CompositeAudio::RecordSize(int version) {
  switch (version) {
    case VERSION_1:
      return 44;
    case VERSION_2:
      return 56;
    case VERSION_3:
    case VERSION_4:
      return 280;
    default:
      return 0;
  }
}

bool CompositeAudio::LoadIndex(tts::FileResource* file) {
  if (file == nullptr) {
    SONEL_ERROR("Invalid file resource");
    return false;
  }
  if (owns_file_ && file_ != file) delete file_;
  file_ = file;
  owns_file_ = false;
  // Old records go before the first step that can fail, because their offsets belong to the
  // previous file.
  records_.clear();
  // CheckedRecord later compares offsets with this cached length, so the file must not shrink
  // while the object is in use.
  file_length_ = file->length();
  unsigned char header[kHeaderBytes];
  if (!file->Seek(tts::FileResource::FROM_START, 0) ||
      file->read(header, 1, kHeaderBytes) != kHeaderBytes) {
    SONEL_ERROR("Composite audio: Failed to read wave header");
    return false;
  }
  // These fields are stored before the magic number is checked, so after a failed load they can
  // describe the rejected file. The coding is not judged here; GetWave finds out whether WaveIO
  // supports it.
  coding_type_ = header[1];
  sample_rate_code_ = header[2];
  version_ = header[3];
  const uint32_t magic = LittleEndian<uint32_t>(header + 4);
  if (magic != CafMagic()) {
    SONEL_ERROR("Invalid composite audio file, magic number mismatch (%d)",
                static_cast<int32_t>(magic));
    return false;
  }
  const int record_size = RecordSize(version_);
  if (record_size == 0) {
    SONEL_ERROR(
        "Invalid composite audio file: expected VERSION_1, VERSION_2, VERSION_3 or VERSION_4 "
        "index data");
    return false;
  }
  unsigned char word[4];
  // Just version 4 has this word. Reading it for another version would consume the count and shift
  // each record by four bytes.
  if (version_ == VERSION_4) {
    if (file->read(word, 1, 4) != 4) {
      SONEL_ERROR("Composite audio: Failed to read CRC checksum");
      return false;
    }
    crc_ = LittleEndian<uint32_t>(word);
  } else {
    crc_ = 0;
  }
  if (file->read(word, 1, 4) != 4) {
    SONEL_ERROR("Composite audio: Failed to read waveform count");
    return false;
  }
  // The count is unsigned 32-bit and a record has at most 280 bytes, so the 64-bit product below
  // cannot overflow. With 480 bytes left, a count of 2 needs 560 and is refused.
  const uint32_t count = LittleEndian<uint32_t>(word);
  // The index must fit in the file: a damaged count never sizes the table.
  const int64_t index_bytes = static_cast<int64_t>(count) * record_size;
  if (index_bytes > file_length_ - file->Tell()) {
    SONEL_ERROR("Composite audio: %u index records of %d bytes do not fit in a file of %lld bytes",
                count, record_size, static_cast<long long>(file_length_));
    return false;
  }
  // The table has its full size before the loop, so after a short read size() still equals count
  // and the entries not reached are zero.
  records_.resize(count);
  unsigned char bytes[280];
  for (uint32_t i = 0; i < count; ++i) {
    if (file->read(bytes, 1, record_size) != record_size) {
      SONEL_ERROR("Composite audio: Failed to read index record %u", i);
      return false;
    }
    ConvertRecord(version_, bytes, &records_[i]);
  }
  return true;
}

const CompositeAudioValueVersion3* CompositeAudio::CheckedRecord(int64_t index,
                                                                 const char* caller) const {
  if (index < 0 || index >= static_cast<int64_t>(records_.size())) {
    SONEL_ERROR("Invalid filename id: %d", static_cast<int>(index));
    return nullptr;
  }
  const CompositeAudioValueVersion3& r = records_[static_cast<size_t>(index)];
  const uint64_t length = static_cast<uint64_t>(file_length_);
  // The order of these tests matters. The differences are unsigned and would wrap if the offsets
  // were not ascending. The waveform length must fit the int that GetWave passes on. The last test
  // leaves room for one voicing byte per pitchmark, and it subtracts from length because adding to
  // vuv_offset could overflow: a 24-byte pitchmark block means 6 voicing bytes.
  if (r.wave_offset > r.pm_offset || r.pm_offset > r.vuv_offset ||
      (r.vuv_offset - r.pm_offset) % 4 != 0 || r.pm_offset - r.wave_offset > 0x7FFFFFFFu ||
      r.vuv_offset > length || (r.vuv_offset - r.pm_offset) / 4 > length - r.vuv_offset) {
    SONEL_ERROR("%s: entry %d (%s) has offsets outside the file", caller,
                static_cast<int>(index), r.name);
    return nullptr;
  }
  return &r;
}

// A linear scan, run once per record in each pass of Equals, so comparing large files costs the
// square of the record count.
int CompositeAudio::NameToIndex(const std::string& name) const {
  for (size_t i = 0; i < records_.size(); ++i) {
    if (name == records_[i].name) return static_cast<int>(i);
  }
  return -1;
}

// The index is narrowed to 16 bits at the call: -1 arrives as 65535, and records from 65536 on
// cannot be named this way.
std::string CompositeAudio::IndexToName(uint16_t index) const {
  if (index >= records_.size()) {
    SONEL_ERROR("Invalid filename id: %d", index);
    return "";
  }
  return records_[index].name;
}

int CompositeAudio::sample_rate() const {
  switch (sample_rate_code_) {
    case 1:
      return 8000;
    case 2:
      return 48000;
    case 3:
      return 44100;
    case 4:
      return 22050;
    // Code 0 and the initial code 63 both end up here.
    default:
      return 16000;
  }
}

WaveData* CompositeAudio::GetWave(int index) const {
  const CompositeAudioValueVersion3* r = CheckedRecord(index, "CompositeAudio::GetWave");
  if (r == nullptr) return nullptr;
  std::unique_ptr<tts::FileResource> clone =
      CloneAt(file_, r->wave_offset, "CompositeAudio::GetWave");
  if (clone == nullptr) return nullptr;
  std::unique_ptr<WaveData> wave(new WaveData);
  wave->set_sample_rate(sample_rate());
  // The reader is built for the file's coding, and initialized() is asked before any bytes are
  // read, so an unsupported coding ends in the error branch.
  WaveIO wave_io(coding_type_);
  std::vector<short> samples;
  if (!wave_io.initialized() ||
      !wave_io.ReadAudioContainer(static_cast<int>(r->pm_offset - r->wave_offset), &samples,
                                  clone.get())) {
    SONEL_ERROR("CompositeAudio::GetWave: File seek error at position %d",
                static_cast<int>(r->wave_offset));
    return nullptr;
  }
  wave->samples().assign(samples.begin(), samples.end());
  return wave.release();
}

Track* CompositeAudio::GetTrack(int index) const {
  const CompositeAudioValueVersion3* r = CheckedRecord(index, "CompositeAudio::GetTrack");
  if (r == nullptr) return nullptr;
  const int64_t n = PitchmarkCount(*r);
  std::unique_ptr<tts::FileResource> clone =
      CloneAt(file_, r->pm_offset, "CompositeAudio::GetTrack");
  if (clone == nullptr) return nullptr;
  std::vector<int32_t> pitchmarks(static_cast<size_t>(n));
  std::vector<unsigned char> voicing(static_cast<size_t>(n));
  // The voicing bytes are read without a second seek: vuv_offset equals pm_offset + 4 * n, which
  // is where the clone stands after n pitchmarks. With n of 0 both reads are skipped and the track
  // is empty.
  if ((n > 0 && clone->SafeRead(pitchmarks.data(), n, false) != n) ||
      (n > 0 && clone->read(voicing.data(), 1, n) != n)) {
    SONEL_ERROR("CompositeAudio::GetTrack: cannot read the %d pitchmarks of entry %d",
                static_cast<int>(n), index);
    return nullptr;
  }
  std::unique_ptr<Track> track(new Track);
  track->resize(static_cast<int>(n), 1);
  const float inverse_rate = 1.0f / static_cast<float>(sample_rate());
  BitVector voiced(static_cast<uint32_t>(n), false);
  for (int64_t i = 0; i < n; ++i) {
    // Sample positions become seconds: 80 at 16000 Hz gives 0.005.
    track->set_time(static_cast<int>(i), static_cast<float>(pitchmarks[i]) * inverse_rate);
    if (voicing[i] == 1) voiced.set(static_cast<uint32_t>(i));
  }
  track->SetVoicing(voiced);
  track->set_voicing_enabled(true);
  return track.release();
}

// A result of 0 is ambiguous, since it is also a possible position. Each call makes its own clone,
// so GetTrack suits reading a whole recording better.
int CompositeAudio::GetPitchmark(int index, int k) const {
  const CompositeAudioValueVersion3* r = CheckedRecord(index, "CompositeAudio::GetPitchmark");
  if (r == nullptr) return 0;
  if (k < 0 || k >= PitchmarkCount(*r)) {
    SONEL_ERROR("CompositeAudio::GetPitchmark: pitchmark %d of entry %d out of range", k, index);
    return 0;
  }
  // The widening cast makes the byte offset 4 * k a 64-bit value before it is added.
  std::unique_ptr<tts::FileResource> clone =
      CloneAt(file_, r->pm_offset + 4 * static_cast<uint64_t>(k), "CompositeAudio::GetPitchmark");
  int32_t value = 0;
  if (clone == nullptr || clone->SafeRead(&value, 1, false) != 1) return 0;
  return value;
}

// Runs the cheap comparisons first: header fields, record count, then names and, on request,
// offsets. The waveforms and tracks are decoded after that. Records are paired by name, and a
// repeated name resolves to its first record.
bool CompositeAudio::Equals(const CompositeAudio& other, bool compare_offsets) const {
  if (coding_type_ != other.coding_type_) {
    SONEL_ERROR("Different coding types");
    return false;
  }
  if (sample_rate_code_ != other.sample_rate_code_) {
    SONEL_ERROR("Different sample rates %d, %d", other.sample_rate_code_, sample_rate_code_);
    return false;
  }
  if (version_ != other.version_) {
    SONEL_ERROR("Different file versions");
    return false;
  }
  if (records_.size() != other.records_.size()) {
    SONEL_ERROR("Different number of waveforms (got %d, expected %d)", other.size(), size());
    return false;
  }
  SONEL_INFO("%d entries in both CAFs", size());
  for (const CompositeAudioValueVersion3& mine : records_) {
    const int j = other.NameToIndex(mine.name);
    if (j < 0) {
      SONEL_ERROR("Entry %s not found in given CAF", mine.name);
      return false;
    }
    if (!compare_offsets) continue;
    const CompositeAudioValueVersion3& theirs = other.records_[j];
    if (mine.wave_offset != theirs.wave_offset) {
      SONEL_ERROR("Different entries: wave_offset differs");
      return false;
    }
    if (mine.pm_offset != theirs.pm_offset) {
      SONEL_ERROR("Different entries: pm_offset differs");
      return false;
    }
    if (mine.vuv_offset != theirs.vuv_offset) {
      SONEL_ERROR("Different entries: vuv_offset differs");
      return false;
    }
  }
  // Walking the other file's names catches one that is absent here, which the first loop can miss
  // when names repeat: {a, a} against {a, b} passes there. For b, NameToIndex gives -1, GetWave
  // returns null and the files count as different.
  for (int j = 0; j < other.size(); ++j) {
    const std::string name = other.records_[j].name;
    const int i = NameToIndex(name);
    std::unique_ptr<WaveData> a(GetWave(i)), b(other.GetWave(j));
    if (a == nullptr || b == nullptr || !a->Equals(*b, 0)) {
      SONEL_ERROR("Waveform data for file %s differs", name.c_str());
      return false;
    }
    std::unique_ptr<Track> s(GetTrack(i)), t(other.GetTrack(j));
    if (s == nullptr || t == nullptr || !s->Equals(*t, 0)) {
      SONEL_ERROR("Tracks for file %s differ", name.c_str());
      return false;
    }
  }
  return true;
}

// The resource receives the address of this object, not a copy, and is then handed to the new
// collection.
AudioCollection* CompositeAudio::NewAudioCollection() const {
  auto* resource = new CompositeFileCollectionResource;
  resource->Initialise(this);
  return new AudioCollection(resource);
}

// The result is non-null even when loading failed, so a caller that must know has to look at
// size() or the log.
CompositeAudio* NewCompositeAudio(tts::FileResource* file) {
  auto* caf = new CompositeAudio;
  caf->LoadIndex(file);
  return caf;
}

AudioCollection* NewCompositeAudioCollection(const CompositeAudio* caf) {
  return caf == nullptr ? nullptr : caf->NewAudioCollection();
}

}  // namespace sonel
}  // namespace speech
