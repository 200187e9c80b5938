// IsacCodec: 16 kHz speech in the engine's compressed-unit container.
//
// Layout (little-endian): a 14-byte header (int32 sample count raised to a
// multiple of 480, int32 sample rate 16000, int16 coding type 3..8, int16
// bottleneck rate in bit/s, int16 rate in kHz), then one record per 30 ms
// frame: an int16 payload length L (1..600) and L payload bytes coding 480
// samples.
//
// Reads decode only the frames a stretch of samples needs, warming the
// decoder up on the two frames before it; the last two decoded frames are
// kept for the next read of the same container, and reused only where that
// read would decode them alike: a read's samples never depend on the reads
// before it. Every failure logs and returns false; a failed read leaves the
// output partly filled.
#ifndef SPEECH_SONEL_LIBS_IO_ISAC_CODEC_H_
#define SPEECH_SONEL_LIBS_IO_ISAC_CODEC_H_

#include <cstdint>
#include <string>
#include <vector>

#include "speech/sonel/libs/io/isac_codec_api.h"
#include "speech/sonel/libs/io/wave_coding_type.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class IsacCodec {
 public:
  using FileResource = tts::FileResource;

  static constexpr int kFrameSamples = 480;
  static constexpr int kPacketSamples = 160;
  static constexpr int kMaxPayloadBytes = 600;

  IsacCodec();

  // Rates and buffers for a coding type of 3 to 8; false for any other.
  bool set_coding_type(WaveCodingType coding_type);
  // set_coding_type, then creates and initialises encoder and decoder.
  bool Initialize(WaveCodingType coding_type);
  bool WriteHeader(int sample_rate, int num_samples, FileResource* file);
  // Writes the sample count (raised to a multiple of 480, like WriteHeader)
  // at the current position, which the caller puts on the header's start.
  bool UpdateHeaderWaveLength(FileResource* file, int num_samples);
  bool ReadHeader(FileResource* file, int* num_samples, int* sample_rate);
  bool WriteAudioData(const std::vector<short>& samples, FileResource* file);
  // The file is positioned at the first frame record of a container.
  bool ReadAudioData(int first_sample, int num_samples, std::vector<short>* samples,
                     FileResource* file);
  // Every frame of a container of `size` bytes.
  bool ReadAudioContainer(int size, std::vector<short>* samples, FileResource* file);
  // Samples first_sample .. first_sample + num_samples - 1, reading at most
  // max_bytes of frame records (-1: no limit). num_samples below 1 reads
  // every frame within the budget.
  bool SecureReadAudioData(int first_sample, int num_samples, int max_bytes,
                           std::vector<short>* samples, FileResource* file);

  int bottleneck_rate() const { return bottleneck_rate_; }

 private:
  bool ResetDecoders();
  // Moves the newer half of the decode buffer to the older and decodes
  // `length` payload bytes into the newer.
  bool DecodeIntoBuffer(int length);

  int bottleneck_rate_ = 0;
  int sample_rate_khz_ = 16;
  int packet_length_ = kPacketSamples;
  int frame_length_ = kFrameSamples;
  short speech_type_ = 0;
  WaveCodingType coding_type_ = 0;
  CodecIsacFloatingPointApi floating_point_;
  CodecIsacFixedPointApi fixed_point_;
  unsigned char payload_[kMaxPayloadBytes];
  // The older decoded frame, then the newer.
  std::vector<short> decode_buffer_;
  // The frame in the newer half (warm-up frames included), -2 when nothing
  // usable is buffered.
  int last_decoded_ = -2;
  // The first frame the decoder decoded after its last reset. A read whose
  // first frame is f reuses a buffered f only when that run started at
  // max(0, f - 2), where its own would: the decoder's state depends on
  // more than the two warm-up frames, and a read's samples must not depend
  // on what was read before.
  int run_start_ = 0;
  // The container the buffered frames belong to: its file (the start of a
  // memory file's data, null for other files; its name and length) and
  // where its frames start (-1: none). A read of any other container
  // decodes afresh.
  const char* buffered_data_ = nullptr;
  std::string buffered_filename_;
  int64_t buffered_length_ = -1;
  int64_t buffered_container_ = -1;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_LIBS_IO_ISAC_CODEC_H_
