/*
 * Writes and parses WAV headers and moves samples between the file and vectors of shorts, encoding
 * or decoding mu-law on the way. The header calls and the sample calls are tied together by
 * standard_ulaw_: writing or reading a header settles the mu-law scale, and the sample calls after
 * it follow that choice. A header therefore has to be handled before its samples, on the same
 * object. Sizes taken from a file are compared with the bytes left before they are used to seek or
 * allocate.
 */
#include "speech/sonel/libs/io/wav_riff_codec.h"

#include <cstdint>
#include <cstring>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace sonel {
namespace {

using stored_io::ReadValue;
using stored_io::WriteValue;

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatMulaw = 7;

int64_t Remaining(tts::FileResource* file) { return file->length() - file->Tell(); }

}  // namespace

bool WavRiffCodec::Initialize(WaveCodingType coding_type) {
  if (coding_type < kWaveCodingLinear16 || coding_type > kWaveCodingUlaw8) return false;
  coding_type_ = coding_type;
  // Back to the 14-bit scale, which is what mu-law audio read without a header gets.
  standard_ulaw_ = false;
  return true;
}

short WavRiffCodec::DecodeUlaw(unsigned char code) const {
  return standard_ulaw_ ? UlawCodec::StandardUlawToInt16(code) : UlawCodec::UlawToInt16(code);
}

unsigned char WavRiffCodec::EncodeUlaw(short sample) const {
  return standard_ulaw_ ? UlawCodec::StandardInt16ToUlaw(sample) : UlawCodec::Int16ToUlaw(sample);
}

bool WavRiffCodec::WriteHeader(int sample_rate, int num_samples, FileResource* file) {
  const bool ulaw = coding_type_ == kWaveCodingUlaw8;
  // Has to be set before the first sample is encoded, since EncodeUlaw picks its scale from this
  // flag.
  if (ulaw) standard_ulaw_ = true;
  const uint32_t data_bytes = static_cast<uint32_t>(num_samples) * BytesPerSample();
  const uint16_t bytes_per_sample = static_cast<uint16_t>(BytesPerSample());
  // The RIFF length counts everything after its own eight bytes, so 36 of the 44 header bytes plus
  // the data: three linear samples give 6 and 42. The && chain keeps the fields in file order and
  // stops at the first failed write.
  return file->write("RIFF", 1, 4) == 4 && WriteValue<uint32_t>(file, data_bytes + 36) &&
         file->write("WAVEfmt ", 1, 8) == 8 && WriteValue<uint32_t>(file, 16) &&
         WriteValue<uint16_t>(file, ulaw ? kFormatMulaw : kFormatPcm) &&
         WriteValue<uint16_t>(file, 1) && WriteValue<uint32_t>(file, sample_rate) &&
         WriteValue<uint32_t>(file, static_cast<uint32_t>(sample_rate) * bytes_per_sample) &&
         WriteValue<uint16_t>(file, bytes_per_sample) &&
         WriteValue<uint16_t>(file, static_cast<uint16_t>(8 * bytes_per_sample)) &&
         file->write("data", 1, 4) == 4 && WriteValue<uint32_t>(file, data_bytes);
}

bool WavRiffCodec::UpdateHeaderWaveLength(FileResource* file, unsigned num_samples) {
  const uint32_t data_bytes = num_samples * BytesPerSample();
  // Offsets 4 and 40 fit only the 44-byte layout that WriteHeader produces. The file is left at
  // offset 44, the first sample, not at its end.
  return file->Seek(FileResource::FROM_START, 4) && WriteValue<uint32_t>(file, data_bytes + 36) &&
         file->Seek(FileResource::FROM_START, 40) && WriteValue<uint32_t>(file, data_bytes);
}

bool WavRiffCodec::ReadChunk(FileResource* file, std::string* id) {
  char bytes[4];
  if (file->read(bytes, 1, 4) != 4) return false;
  id->assign(bytes, 4);
  return true;
}

bool WavRiffCodec::CheckChunk(FileResource* file, const char* id) {
  std::string read_id;
  // The four bytes are consumed even when they do not match, so a caller cannot try a second id at
  // the same place.
  return ReadChunk(file, &read_id) && read_id == id;
}

// Walks the header strictly forwards and sets the two outputs only on success. Its end position
// matters: the sample calls count from the byte after the data length.
bool WavRiffCodec::ReadHeader(FileResource* file, int* num_samples, int* sample_rate) {
  if (!CheckChunk(file, "RIFF")) {
    SONEL_ERROR("Invalid file: Expected \"RIFF\" in header");
    return false;
  }
  uint32_t riff_length = 0;
  if (!ReadValue(file, &riff_length)) {
    SONEL_ERROR("Failed to read file length");
    return false;
  }
  if (!CheckChunk(file, "WAVE")) {
    SONEL_ERROR("Invalid file: Expected \"WAVE\" in header");
    return false;
  }
  std::string chunk;
  if (!ReadChunk(file, &chunk)) {
    SONEL_ERROR("Invalid file: Missing RIFF type header");
    return false;
  }
  if (chunk != "fmt " && chunk != "bext") {
    SONEL_ERROR("Invalid file: RIFF type must be fmt or bext");
    return false;
  }
  if (chunk == "bext") {
    uint32_t bext_size = 0;
    // The size is checked against the bytes left before seeking, and "fmt " must follow directly.
    // A size two too large lands inside the id and fails here as well.
    if (!ReadValue(file, &bext_size) || bext_size > Remaining(file) ||
        !file->Seek(FileResource::FROM_CURRENT, bext_size) || !CheckChunk(file, "fmt ")) {
      SONEL_ERROR("Invalid file: fmt subtype not found in bext header");
      return false;
    }
  }
  uint32_t format_size = 0;
  if (!ReadValue(file, &format_size)) {
    SONEL_ERROR("failed to skip file length");
    return false;
  }
  // The fields read below take up exactly 16 bytes. A smaller size would also wrap round in the
  // unsigned format_size - 16.
  if (format_size < 16) {
    SONEL_ERROR("Invalid of the wave format buffer");
    return false;
  }
  uint16_t format_tag = 0, channels = 0;
  if (!ReadValue(file, &format_tag) || !ReadValue(file, &channels)) {
    SONEL_ERROR("Failed to read number of channels");
    return false;
  }
  if (channels != 1) {
    SONEL_ERROR("Attempt to load multi channel audio");
    return false;
  }
  uint32_t rate = 0;
  if (!ReadValue(file, &rate)) {
    SONEL_ERROR("Failed to read sample rate");
    return false;
  }
  uint32_t byte_rate = 0;
  uint16_t block_align = 0, bits_per_sample = 0;
  // The order of the conditions counts: Remaining is right only once the three fields have been
  // read. Whatever exceeds 16 bytes is then skipped, 2 bytes for an 18-byte chunk.
  if (!ReadValue(file, &byte_rate) || !ReadValue(file, &block_align) ||
      !ReadValue(file, &bits_per_sample) || format_size - 16 > Remaining(file) ||
      !file->Seek(FileResource::FROM_CURRENT, format_size - 16)) {
    SONEL_ERROR("Invalid file: truncated format chunk");
    return false;
  }
  // The sample coding this codec reads must match what the header declares.
  const bool pcm16 = format_tag == kFormatPcm && bits_per_sample == 16;
  const bool ulaw8 = format_tag == kFormatMulaw && bits_per_sample == 8;
  int bytes_per_declared_sample = 2;
  // For mu-law the header decides the scale as well as the sample width. For the other codings
  // only 16-bit PCM passes.
  if (coding_type_ == kWaveCodingUlaw8 && ulaw8) {
    standard_ulaw_ = true;
    bytes_per_declared_sample = 1;
  } else if (coding_type_ == kWaveCodingUlaw8 && pcm16) {
    standard_ulaw_ = false;  // Mu-law bytes behind a 16-bit header, 14-bit scale.
  } else if (!pcm16) {
    SONEL_ERROR("Unsupported wave format: format tag %d with %d bits per sample", format_tag,
                bits_per_sample);
    return false;
  }

  // The "data" chunk may follow other chunks.
  static const char kData[] = "data";
  int matched = 0;
  while (matched < 4) {
    const int c = file->get_char();
    if (c < 0) {
      SONEL_ERROR("Unexpected end of file: no data");
      return false;
    }
    // After a mismatch the current byte may itself start the id, so a 'd' counts as one match
    // instead of none: "ddata" is still found. No longer restart is needed, because 'd' occurs
    // only at the start of "data".
    matched = (c == kData[matched]) ? matched + 1 : (c == kData[0] ? 1 : 0);
  }
  uint32_t data_bytes = 0;
  if (!ReadValue(file, &data_bytes)) {
    SONEL_ERROR("Failed to read number of bytes");
    return false;
  }
  // A 16-bit header in front of mu-law bytes declares two bytes for each one stored. Four codes
  // declare 8 bytes while 4 remain, so the remainder is doubled before comparing, and 8 / 2 gives
  // the right count of 4.
  const int64_t available_bytes =
      bytes_per_declared_sample == 2 && coding_type_ == kWaveCodingUlaw8 ? 2 * Remaining(file)
                                                                         : Remaining(file);
  // The second test keeps the sample count within int, which matters for one-byte samples, where
  // the count equals the 32-bit byte length.
  if (static_cast<int64_t>(data_bytes) > available_bytes || data_bytes / bytes_per_declared_sample > 0x7FFFFFFF) {
    SONEL_ERROR("Invalid file: the data chunk declares %u bytes, the file holds %lld", data_bytes,
                static_cast<long long>(available_bytes));
    return false;
  }
  *sample_rate = static_cast<int>(rate);
  *num_samples = static_cast<int>(data_bytes / bytes_per_declared_sample);
  return true;
}

bool WavRiffCodec::WriteAudioData(const std::vector<short>& samples, FileResource* file) {
  if (samples.empty()) return true;
  const int n = static_cast<int>(samples.size());
  if (coding_type_ == kWaveCodingLinear16) {
    const int64_t written = file->write(samples.data(), sizeof(short), n);
    if (written != n) {
      SONEL_ERROR("WaveIO::WriteAudioData: Failed to write audio data: Expected to write %d "
                  "samples, only managed %d", n, static_cast<int>(written));
      return false;
    }
    return true;
  }
  if (coding_type_ == kWaveCodingUlaw8) {
    std::vector<unsigned char> codes(samples.size());
    // Codes are built in a separate buffer, so the caller's samples stay unchanged and go out in
    // one write.
    for (size_t i = 0; i < samples.size(); ++i) codes[i] = EncodeUlaw(samples[i]);
    const int64_t written = file->write(codes.data(), 1, n);
    if (written != n) {
      SONEL_ERROR("WaveIO::WriteAudioData: Failed to write ulaw8 audio data: wrote %d samples, "
                  "expected %d", static_cast<int>(written), n);
      return false;
    }
    return true;
  }
  // Reached for coding 1, which Initialize accepts although no samples can be written for it.
  SONEL_ERROR("WaveIO::WriteAudioData: Unsupported coding type");
  return false;
}

bool WavRiffCodec::ReadAudioData(int first_sample, int num_samples, std::vector<short>* samples,
                                 FileResource* file) {
  if (coding_type_ != kWaveCodingLinear16 && coding_type_ != kWaveCodingUlaw8) {
    SONEL_ERROR("WaveIO::ReadSamples: Unsupported coding type (%d)", coding_type_);
    return false;
  }
  if (first_sample < 0 || num_samples < 0) {
    SONEL_ERROR("WaveIO::ReadSamples: invalid range of %d samples from sample %d", num_samples,
                first_sample);
    return false;
  }
  // Computed in 64 bits, because a large first_sample times two would not fit in an int.
  const int64_t skip = static_cast<int64_t>(first_sample) * BytesPerSample();
  if (skip > Remaining(file) || !file->Seek(FileResource::FROM_CURRENT, skip)) {
    SONEL_ERROR("WaveIO::ReadSamples: only %d out of %d values read", 0, num_samples);
    return false;
  }
  // Never allocate more than the file can hold.
  const int64_t available = Remaining(file) / BytesPerSample();
  // A range that runs past the end fails as a whole, before *samples is resized; no shortened
  // result is delivered.
  if (num_samples > available) {
    SONEL_ERROR("WaveIO::ReadSamples: only %d out of %d values read", static_cast<int>(available),
                num_samples);
    return false;
  }
  samples->resize(num_samples);
  if (num_samples == 0) return true;
  int64_t read = 0;
  if (coding_type_ == kWaveCodingLinear16) {
    read = file->read(samples->data(), sizeof(short), num_samples);
  } else {
    std::vector<unsigned char> codes(num_samples);
    read = file->read(codes.data(), 1, num_samples);
    // Decodes only the codes that were really read. The scale comes from the last header handled,
    // or is the 14-bit one if there was none since Initialize.
    for (int64_t i = 0; i < read; ++i) (*samples)[i] = DecodeUlaw(codes[i]);
  }
  if (read != num_samples) {
    SONEL_ERROR("WaveIO::ReadSamples: only %d out of %d values read", static_cast<int>(read),
                num_samples);
    return false;
  }
  return true;
}

bool WavRiffCodec::ReadAudioContainer(int size, std::vector<short>* samples, FileResource* file) {
  if (coding_type_ > kWaveCodingUlaw8) return false;
  // An odd trailing byte is left out for linear samples: 7 bytes hold 3 of them. Coding 1 passes
  // the test above but is refused by ReadAudioData.
  const int num_samples = coding_type_ == kWaveCodingLinear16 ? size / 2 : size;
  return ReadAudioData(0, num_samples, samples, file);
}

}  // namespace sonel
}  // namespace speech
