/*
 * Stores 16 kHz speech as a header followed by iSAC frames, each a 16-bit payload length and the
 * payload, and decodes stretches of it again. The floating-point codec encodes and the fixed-point
 * one decodes. Initialize has to succeed before audio is written or read. Frames carry no index,
 * so both public reads go through SecureReadAudioData, which walks the length fields from the
 * container's start. Between reads the codec keeps the last two decoded frames, with the frame its
 * decoder run began at and the container they came from, so that neighbouring reads can reuse
 * them.
 */
#include "speech/sonel/libs/io/isac_codec.h"

#include <algorithm>
#include <cstring>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace sonel {
namespace {

using stored_io::ReadValue;
using stored_io::WriteValue;

constexpr int kSampleRate = 16000;
// Reading everything: the last frame index of a stretch this long is never
// reached by a real container.
constexpr int kUnboundedSamples = (1 << 30) - 1;

// The caller checks the range first, because the difference indexes a table of six rates directly:
// the fourth iSAC coding gives 24000.
int BottleneckRate(WaveCodingType coding_type) {
  static const int kRates[] = {18000, 20000, 22000, 24000, 26000, 30000};
  return kRates[coding_type - kWaveCodingIsacFirst];
}

// Negative counts become 0. With frames of 480 samples (three 10 ms packets at 16 kHz), 1 gives
// 480, 480 stays and 481 gives 960.
int RoundUpToFrames(int num_samples) {
  const int frames = (std::max(num_samples, 0) + IsacCodec::kFrameSamples - 1) /
                     IsacCodec::kFrameSamples;
  return frames * IsacCodec::kFrameSamples;
}

}  // namespace

// The buffer holds two frames: the one before the latest in the first half, the latest in the
// second.
IsacCodec::IsacCodec() : decode_buffer_(2 * kFrameSamples, 0) {
  std::memset(payload_, 0, sizeof(payload_));
}

bool IsacCodec::set_coding_type(WaveCodingType coding_type) {
  coding_type_ = coding_type;
  sample_rate_khz_ = 16;
  packet_length_ = kPacketSamples;
  frame_length_ = kFrameSamples;
  decode_buffer_.assign(2 * kFrameSamples, 0);
  // No frame number from 0 up matches -2, so nothing counts as buffered, and -1 below is no file
  // offset.
  last_decoded_ = -2;
  buffered_container_ = -1;
  // The check comes after the reset: an unknown coding is still stored and the buffer cleared, but
  // the old bottleneck rate stays and the table is not indexed.
  if (coding_type < kWaveCodingIsacFirst || coding_type > kWaveCodingIsacLast) return false;
  bottleneck_rate_ = BottleneckRate(coding_type);
  return true;
}

bool IsacCodec::Initialize(WaveCodingType coding_type) {
  if (!set_coding_type(coding_type)) return false;
  if (!floating_point_.Create() || !fixed_point_.Create()) {
    SONEL_ERROR("Error initializing iSAC API!");
    return false;
  }
  floating_point_.SetEncoderSampleRate(sample_rate_khz_);
  floating_point_.SetDecoderSampleRate(sample_rate_khz_);
  fixed_point_.SetEncoderSampleRate(sample_rate_khz_);
  fixed_point_.SetDecoderSampleRate(sample_rate_khz_);
  if (!floating_point_.EncoderInit(1) || !fixed_point_.EncoderInit(1)) {
    SONEL_ERROR("Failed to initialize encoder!");
    return false;
  }
  if (!floating_point_.DecoderInit() || !fixed_point_.DecoderInit()) {
    SONEL_ERROR("Failed to initialize decoder!");
    return false;
  }
  // The 30 is the frame length in milliseconds, the three 10 ms packets that WriteAudioData feeds
  // per frame.
  if (!floating_point_.Control(bottleneck_rate_, 30) ||
      !fixed_point_.Control(bottleneck_rate_, 30)) {
    SONEL_ERROR("Cannot set bottleneck");
    return false;
  }
  return true;
}

// The header takes 14 bytes. Its sample count is rounded up because WriteAudioData pads the last
// frame: 1000 samples are recorded as 1440. The highest bottleneck rate, 30000, still fits the
// 16-bit field.
bool IsacCodec::WriteHeader(int sample_rate, int num_samples, FileResource* file) {
  if (sample_rate != kSampleRate) {
    SONEL_ERROR("codec ISAC does not support a sampling rate of %d Hz", sample_rate);
    return false;
  }
  if (!WriteValue<int32_t>(file, RoundUpToFrames(num_samples)) ||
      !WriteValue<int32_t>(file, sample_rate) ||
      !WriteValue<int16_t>(file, static_cast<int16_t>(coding_type_)) ||
      !WriteValue<int16_t>(file, static_cast<int16_t>(bottleneck_rate_)) ||
      !WriteValue<int16_t>(file, static_cast<int16_t>(sample_rate_khz_))) {
    SONEL_ERROR("IsacCodec::WriteHeader: error during writing header");
    return false;
  }
  return true;
}

// Writes at the current position, so the caller must first seek to the start of the header, whose
// first field is this count.
bool IsacCodec::UpdateHeaderWaveLength(FileResource* file, int num_samples) {
  if (!WriteValue<int32_t>(file, RoundUpToFrames(num_samples))) {
    SONEL_ERROR("IsacCodec::WriteHeader: error during writing header");
    return false;
  }
  return true;
}

// Reads the fields in the order WriteHeader wrote them and leaves the file at the first frame's
// length, where the audio reads expect it.
bool IsacCodec::ReadHeader(FileResource* file, int* num_samples, int* sample_rate) {
  int32_t samples = 0, rate = 0;
  int16_t coding_type = 0, bottleneck = 0, khz = 0;
  if (!ReadValue(file, &samples) || !ReadValue(file, &rate) || !ReadValue(file, &coding_type) ||
      !ReadValue(file, &bottleneck) || !ReadValue(file, &khz)) {
    SONEL_ERROR("IsacCodec::ReadAudioData: error reading header");
    return false;
  }
  // Every frame takes at least three bytes, which bounds what a corrupt count
  // can make a caller allocate.
  const int64_t max_frames = (file->length() - file->Tell()) / 3;
  // Counts that are not whole frames are refused, since WriteHeader rounds up. With 300 bytes
  // left, at most 100 frames are accepted.
  if (samples < 0 || samples % kFrameSamples != 0 || samples / kFrameSamples > max_frames ||
      rate != kSampleRate || coding_type < kWaveCodingIsacFirst ||
      coding_type > kWaveCodingIsacLast || khz != 16) {
    SONEL_ERROR("IsacCodec::ReadAudioData: invalid header (%d samples at %d Hz, coding %d)",
                samples, rate, coding_type);
    return false;
  }
  *num_samples = samples;
  *sample_rate = rate;
  // Members change after all checks have passed, so a refused header leaves the codec's settings
  // as they were.
  coding_type_ = coding_type;
  bottleneck_rate_ = bottleneck;
  sample_rate_khz_ = khz;
  buffered_container_ = -1;  // A new container begins.
  return true;
}

bool IsacCodec::WriteAudioData(const std::vector<short>& samples, FileResource* file) {
  // Each container starts from a fresh encoder, as its reader starts from a
  // fresh decoder.
  if (!floating_point_.EncoderInit(1) || !floating_point_.Control(bottleneck_rate_, 30)) {
    SONEL_ERROR("Failed to initialize encoder!");
    return false;
  }
  const int n = static_cast<int>(samples.size());
  const int frames = RoundUpToFrames(n) / kFrameSamples;
  short packet[kPacketSamples];
  for (int f = 0; f < frames; ++f) {
    int length = 0;
    for (int p = 0; p < 3; ++p) {
      const int start = kPacketSamples * (3 * f + p);
      const short* input = nullptr;
      // A packet that lies wholly in the input is encoded in place; a later one goes through a
      // zero-padded copy, so the last frame still gets its three packets. With 500 samples, the
      // packet at 480 holds 20 samples and 140 zeros.
      if (start + kPacketSamples <= n) {
        input = samples.data() + start;
      } else {
        const int available = std::max(n - start, 0);
        std::fill(packet, packet + kPacketSamples, 0);
        std::copy(samples.begin() + start, samples.begin() + start + available, packet);
        input = packet;
      }
      // The encoder collects packets and delivers a payload once the frame is full, so the length
      // left after the third call is the one that counts. Zero there means that no frame came out.
      length = floating_point_.Encode(input, payload_);
      if (length < 0) {
        SONEL_ERROR("IsacCodec::WriteAudioData: Error in encoder");
        return false;
      }
    }
    if (length <= 0 || length > kMaxPayloadBytes) {
      SONEL_ERROR("IsacCodec::WriteAudioData: error during filling encoder with 10 ms packets");
      return false;
    }
    if (!WriteValue<int16_t>(file, static_cast<int16_t>(length))) {
      SONEL_ERROR("IsacCodec::WriteAudioData: error during writing payload-size for frame %d", f);
      return false;
    }
    if (file->write(payload_, 1, length) != length) {
      SONEL_ERROR("IsacCodec::WriteAudioData: error during writing payload for frame %d", f);
      return false;
    }
  }
  return true;
}

// Here -1 means no byte budget: the sample count decides where the read ends. The file must stand
// at the first frame's length.
bool IsacCodec::ReadAudioData(int first_sample, int num_samples, std::vector<short>* samples,
                              FileResource* file) {
  return SecureReadAudioData(first_sample, num_samples, -1, samples, file);
}

// Here -1 samples means the output grows until the size in bytes, counted from the current
// position, is used up.
bool IsacCodec::ReadAudioContainer(int size, std::vector<short>* samples, FileResource* file) {
  return SecureReadAudioData(0, -1, size, samples, file);
}

bool IsacCodec::ResetDecoders() { return floating_point_.DecoderInit() && fixed_point_.DecoderInit(); }

bool IsacCodec::DecodeIntoBuffer(int length) {
  // Keeps the latest frame by moving it to the first half. The second half is cleared so that a
  // short decode leaves silence there, not old samples. The caller updates last_decoded_.
  std::copy(decode_buffer_.begin() + kFrameSamples, decode_buffer_.end(), decode_buffer_.begin());
  std::fill(decode_buffer_.begin() + kFrameSamples, decode_buffer_.end(), 0);
  const int decoded = fixed_point_.Decode(payload_, static_cast<short>(length),
                                          decode_buffer_.data() + kFrameSamples, &speech_type_);
  if (decoded < 1) {
    SONEL_ERROR("IsacCodec::ReadAudioData: error in decoder.\n");
    return false;
  }
  return true;
}

bool IsacCodec::SecureReadAudioData(int first_sample, int num_samples, int max_bytes,
                                    std::vector<short>* samples, FileResource* file) {
  if (first_sample < 0) {
    SONEL_ERROR("IsacCodec::ReadAudioData: invalid first sample %d", first_sample);
    return false;
  }
  const bool growing = num_samples < 1;
  if (growing) {
    samples->clear();
    samples->reserve(100 * kFrameSamples);
  }

  // The buffered frames count only for the container they were read from:
  // the same data (a memory buffer, or a named file of the same length; a
  // reader's file is often a fresh clone at each read, so its address says
  // nothing) and the same offset in it.
  const int64_t container = file->Tell();
  const int64_t file_length = file->length();
  const char* data = file->BufferPtr();
  // BufferPtr is taken as the address of the current position; subtracting the offset gives the
  // start of the data, which is the same wherever the file stands.
  if (data != nullptr) data -= container;
  if (buffered_data_ != data || buffered_filename_ != file->filename() ||
      buffered_length_ != file_length || buffered_container_ != container) {
    last_decoded_ = -2;
    buffered_data_ = data;
    buffered_filename_ = file->filename();
    buffered_length_ = file_length;
    buffered_container_ = container;
  }

  // Bytes consumed since the container's start, weighed against max_bytes. The limit is inclusive:
  // at position 98 of 100, another two bytes still fit.
  int64_t position = 0;
  const auto fits = [&](int64_t bytes) { return max_bytes <= 0 || position + bytes <= max_bytes; };
  int16_t length = 0;
  const auto read_length = [&](const char* format, int frame) {
    if (!ReadValue(file, &length)) {
      SONEL_ERROR("%s%d", format, frame);
      return false;
    }
    // The bound keeps read_payload within payload_, as the length comes from the file.
    if (length < 1 || length > kMaxPayloadBytes) {
      SONEL_ERROR("IsacCodec::ReadAudioData: invalid payload size %d of frame %d", length, frame);
      return false;
    }
    position += 2;
    return true;
  };
  const auto read_payload = [&](int frame) {
    if (file->read(payload_, 1, length) != length) {
      SONEL_ERROR("IsacCodec:ReadAudioData: error reading payload of frame %d", frame);
      return false;
    }
    position += length;
    return true;
  };
  // Any failure may leave the buffer half written.
  const auto fail = [&]() {
    last_decoded_ = -2;
    return false;
  };

  // A budget of one byte cannot hold the first length.
  if (max_bytes == 1) {
    SONEL_ERROR("IsacCodec::ReadAudioData: error reading header of frame 0");
    return fail();
  }
  if (!read_length("IsacCodec::ReadAudioData: error reading header of frame ", 0)) return fail();
  if (!growing) {
    // Every frame record takes at least three bytes: a stretch whose frames
    // cannot all be in the file is refused before its samples are allocated.
    const int64_t frames_needed =
        (static_cast<int64_t>(first_sample) + num_samples - 1) / kFrameSamples + 1;
    // The first length is already read, hence the 2 taken off. For 500 samples from sample 1000,
    // 1499 / 480 + 1 = 4 frames are needed, so at least 10 bytes must remain.
    if (3 * frames_needed - 2 > file->length() - file->Tell()) {
      SONEL_ERROR("IsacCodec::ReadAudioData: %d samples from sample %d lie beyond the container",
                  num_samples, first_sample);
      return fail();
    }
    samples->assign(num_samples, 0);
  }

  const int first_frame = first_sample / kFrameSamples;
  // A read decodes from a decoder reset on the two frames before its first
  // frame (or from the container's start). The decoder remembers more than
  // two frames, so a buffered first frame counts only when its run began
  // exactly there: then it is what this read would decode, whatever was read
  // before. The frames after it continue that run.
  const bool first_buffered =
      first_frame >= 0 && (last_decoded_ == first_frame || last_decoded_ == first_frame + 1) &&
      run_start_ == std::max(0, first_frame - 2);
  bool budget_spent = false;
  // Walks to the first wanted frame. For frame 10, frames 0 to 7 are skipped by their lengths, the
  // decoder is reset at 8, and 8 and 9 are decoded to warm it up. If frame 10 is already buffered,
  // all ten are skipped.
  for (int k = 0; k < first_frame; ++k) {
    if (!fits(length)) {
      budget_spent = true;
      break;
    }
    if (k < first_frame - 2 || first_buffered) {
      if (!file->Seek(FileResource::FROM_CURRENT, length)) {
        SONEL_ERROR("IsacCodec:ReadAudioData: error seeking header of frame %d", k + 1);
        return fail();
      }
      position += length;
    } else {
      if (k == std::max(0, first_frame - 2)) {
        if (!ResetDecoders()) {
          SONEL_ERROR("IsacCodec::cannot reset decoder for the first pre-decoded frame");
          return fail();
        }
        run_start_ = k;
      }
      if (!read_payload(k) || !DecodeIntoBuffer(length)) return fail();
      last_decoded_ = k;
    }
    if (!fits(2)) {
      budget_spent = true;
      break;
    }
    if (!read_length("IsacCodec:ReadAudioData: error reading header of frame ", k + 1)) {
      return fail();
    }
  }

  const int64_t span = growing ? kUnboundedSamples : num_samples;
  // The sum is done in 64 bits, because first_sample plus the span can exceed an int.
  const int last_frame = static_cast<int>((first_sample + span - 1) / kFrameSamples);
  int produced = 0;
  for (int m = first_frame; m <= last_frame && !budget_spent; ++m) {
    // A payload that does not fit the budget ends the read with the frames decoded so far; it is
    // not an error.
    if (!fits(length)) break;
    // The payload is read even for a buffered frame, because this moves the file on to the next
    // length.
    if (!read_payload(m)) return fail();
    // Within the run: the first frame as decided above, a later one when
    // the buffer already holds it.
    const bool reused = m == first_frame ? first_buffered : last_decoded_ >= m;
    if (!reused) {
      // A read that starts at the first frame starts the decoder afresh.
      if (m == 0) {
        if (!ResetDecoders()) {
          SONEL_ERROR("IsacCodec::cannot reset decoder for the first pre-decoded frame");
          return fail();
        }
        run_start_ = 0;
      }
      if (!DecodeIntoBuffer(length)) return fail();
      last_decoded_ = m;
    }
    // If the buffer has already run one frame ahead (last_decoded_ is m + 1), frame m sits in the
    // first half.
    const short* frame =
        decode_buffer_.data() + (last_decoded_ == m ? kFrameSamples : 0);
    for (int t = 0; t < kFrameSamples; ++t) {
      // The index is relative to the requested start. From sample 1000 the first frame is 2, which
      // begins at 960, so its first 40 samples have negative indices and are dropped.
      const int64_t index = static_cast<int64_t>(kFrameSamples) * m + t - first_sample;
      if (index < 0) continue;
      if (growing) {
        if (samples->capacity() - samples->size() < static_cast<size_t>(kFrameSamples)) {
          samples->reserve(samples->capacity() + 5 * kFrameSamples);
        }
        samples->push_back(frame[t]);
        ++produced;
      } else if (index < num_samples) {
        (*samples)[index] = frame[t];
        ++produced;
      }
    }
    // After the last wanted frame no further length is read, since the container may end there.
    if (m < last_frame) {
      if (!fits(2)) break;
      if (!read_length("IsacCodec::ReadAudioData: error reading header of frame ", m)) {
        return fail();
      }
    }
  }
  // A fixed request must be filled completely. The buffer is not marked invalid here, because the
  // frames in it were decoded in full.
  if (!growing && produced != num_samples) {
    SONEL_ERROR("IsacCodec::ReadAudioData: decoded %d samples, requested %d samples", produced,
                num_samples);
    return false;
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
