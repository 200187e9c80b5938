/*
 * Builds a composite audio file as one string in memory, then hands it to the file layer in a
 * single replacement. The header and a zeroed index come first; each recording then appends its
 * waveform, pitchmarks and voicing and goes back to fill its index record with the name and three
 * offsets. Offsets count from the start of the string, so they are also file positions. The
 * version 4 checksum is patched in last, once the bytes it covers are final.
 */
#include "speech/sonel/engine/unit_selection/audio/composite_audio_writer.h"

#include <cstring>

#include "file/file.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"
#include "speech/sonel/libs/io/wave_io.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace speech {
namespace sonel {
namespace {

// Appends the low sizeof(T) bytes, least significant first whatever the host's byte order: a
// uint32_t 0x01020304 becomes 04 03 02 01.
template <typename T>
void Put(T value, std::string* bytes) {
  for (size_t i = 0; i < sizeof(T); ++i) {
    bytes->push_back(static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF));
  }
}

// Same byte order as Put, but overwrites bytes that must already exist in the string; it never
// grows it.
template <typename T>
void PutAt(T value, size_t at, std::string* bytes) {
  for (size_t i = 0; i < sizeof(T); ++i) {
    (*bytes)[at + i] = static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
  }
}

}  // namespace

// The -1 for an unlisted rate can be stored straight into the options, since EncodeCompositeAudio
// rejects codes outside 0 to 4.
int CompositeAudioRateCode(int rate) {
  switch (rate) {
    case 16000:
      return 0;
    case 8000:
      return 1;
    case 48000:
      return 2;
    case 44100:
      return 3;
    case 22050:
      return 4;
    default:
      return -1;
  }
}

// Handles one byte per step through a 256-entry table, built on the first call. The inversion on
// entry undoes the one on return, so passing the result for one block as `crc` for the next gives
// the same value as a single call over both.
uint32_t Crc32(const void* data, size_t size, uint32_t crc) {
  static const struct Table {
    uint32_t entries[256];
    Table() {
      for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        entries[i] = c;
      }
    }
  } table;
  const auto* bytes = static_cast<const unsigned char*>(data);
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool EncodeCompositeAudio(const CompositeAudioOptions& options,
                          const std::vector<CompositeAudioRecording>& recordings,
                          std::string* bytes) {
  const int record_size = CompositeAudio::RecordSize(options.version);
  if (record_size == 0) {
    SONEL_ERROR("Composite audio writer: unknown version %d", options.version);
    return false;
  }
  if (options.sample_rate_code < 0 || options.sample_rate_code > 4) {
    SONEL_ERROR("Composite audio writer: unknown sample-rate code %d", options.sample_rate_code);
    return false;
  }
  const bool compressed =
      options.coding >= kWaveCodingIsacFirst && options.coding <= kWaveCodingIsacLast;
  if (compressed && options.sample_rate_code != 0) {
    SONEL_ERROR("Composite audio writer: coding %d holds 16000 Hz audio only", options.coding);
    return false;
  }
  if (options.coding == kWaveCodingRiffOther) {
    SONEL_ERROR("Composite audio writer: coding %d has no sample writer", options.coding);
    return false;
  }
  WaveIO wave_io(options.coding);
  if (!wave_io.initialized()) return false;
  // The longest name is one byte shorter than the field, 31 or 255, which leaves room for a
  // terminating zero. The offsets follow the field, so a record needs at least 32 + 12 = 44 bytes
  // in version 1 and 32 + 24 = 56 in version 2.
  const size_t name_bytes = options.version <= VERSION_2 ? 32 : 256;

  std::string out;
  out.push_back(0);
  out.push_back(static_cast<char>(options.coding));
  out.push_back(static_cast<char>(options.sample_rate_code));
  out.push_back(static_cast<char>(options.version));
  Put<uint32_t>(CompositeAudio::CafMagic(), &out);
  // This is 8, after four single bytes and the magic. In version 4 a placeholder sits here, moving
  // the count to 12 and the index to 16; otherwise they are at 8 and 12.
  const size_t crc_at = out.size();
  if (options.version == VERSION_4) Put<uint32_t>(0, &out);
  if (recordings.size() > 0xFFFFFFFFu) {
    SONEL_ERROR("Composite audio writer: too many recordings");
    return false;
  }
  Put<uint32_t>(static_cast<uint32_t>(recordings.size()), &out);
  const size_t index_at = out.size();
  // The index is reserved before any audio because its offsets are known only as the recordings
  // are appended. The zero fill also pads and terminates the names copied in later.
  out.resize(index_at + recordings.size() * record_size, '\0');

  for (size_t i = 0; i < recordings.size(); ++i) {
    const CompositeAudioRecording& r = recordings[i];
    if (r.name.empty() || r.name.size() >= name_bytes || r.name.find('\0') != std::string::npos) {
      SONEL_ERROR("Composite audio writer: name \"%s\" does not fit a field of %d bytes",
                  r.name.c_str(), static_cast<int>(name_bytes));
      return false;
    }
    if (r.pitchmarks.size() != r.voicing.size()) {
      SONEL_ERROR("Composite audio writer: %s has %d pitchmarks and %d voicing labels",
                  r.name.c_str(), static_cast<int>(r.pitchmarks.size()),
                  static_cast<int>(r.voicing.size()));
      return false;
    }
    const uint64_t wave_offset = out.size();
    tts::StringFileResource sink(&out);
    // Coded audio has to land after the header, the index and earlier recordings, so the sink is
    // moved to the end before writing.
    sink.Seek(tts::FileResource::FROM_END, 0);
    const std::vector<short> samples(r.samples.begin(), r.samples.end());
    if (!wave_io.WriteAudioData(samples, &sink)) {
      SONEL_ERROR("Composite audio writer: cannot code the waveform of %s", r.name.c_str());
      return false;
    }
    const uint64_t pm_offset = out.size();
    for (int32_t p : r.pitchmarks) Put<uint32_t>(static_cast<uint32_t>(p), &out);
    // No pitchmark count is stored in the record, but the offsets imply it: 5 pitchmarks put the
    // voicing 20 bytes after pm_offset.
    const uint64_t vuv_offset = out.size();
    out.append(reinterpret_cast<const char*>(r.voicing.data()), r.voicing.size());
    // A position rather than a pointer, because the appends above may move the string's storage.
    const size_t at = index_at + i * record_size;
    std::memcpy(&out[at], r.name.data(), r.name.size());
    if (options.version == VERSION_1) {
      // The voicing offset is the largest of the three, so this one test covers them all.
      if (vuv_offset > 0xFFFFFFFFu) {
        SONEL_ERROR("Composite audio writer: offsets beyond 4 GB need version 2 or later");
        return false;
      }
      PutAt<uint32_t>(static_cast<uint32_t>(wave_offset), at + name_bytes, &out);
      PutAt<uint32_t>(static_cast<uint32_t>(pm_offset), at + name_bytes + 4, &out);
      PutAt<uint32_t>(static_cast<uint32_t>(vuv_offset), at + name_bytes + 8, &out);
    } else {
      PutAt<uint64_t>(wave_offset, at + name_bytes, &out);
      PutAt<uint64_t>(pm_offset, at + name_bytes + 8, &out);
      PutAt<uint64_t>(vuv_offset, at + name_bytes + 16, &out);
    }
  }
  if (options.version == VERSION_4) {
    // Must follow the last index patch. The sum starts just past its own field, so it takes in the
    // count, the index and all recordings, but not the first 12 bytes.
    PutAt<uint32_t>(Crc32(out.data() + crc_at + 4, out.size() - crc_at - 4), crc_at, &out);
  }
  // Reached only on success, so a failed call leaves the caller's string as it was.
  bytes->swap(out);
  return true;
}

bool WriteCompositeAudio(const std::string& path, const CompositeAudioOptions& options,
                         const std::vector<CompositeAudioRecording>& recordings) {
  std::string bytes;
  if (!EncodeCompositeAudio(options, recordings, &bytes)) return false;
  if (!file::ReplaceFileContents(path, bytes)) {
    SONEL_ERROR("Composite audio writer: cannot write %s", path.c_str());
    return false;
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
