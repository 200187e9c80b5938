// The iSAC call set over Opus (see isac.h).
#include "platform/isac/isac.h"

#include <opus/opus.h>

#include <cstring>

// One codec handle. The encoder and the decoder each stay null until their own Init call succeeds,
// and Encode and Decode return -1 without theirs. The encoding side also carries up to two
// finished 10 ms packets from one call to the next, so interleaving two audio streams on one
// handle would mix them in a frame.
struct IsacInstance {
  OpusEncoder* encoder = nullptr;
  OpusDecoder* decoder = nullptr;
  // Kept outside the encoder so that a rate set before EncoderInit, or before a repeated one,
  // reaches the next encoder created.
  int32_t bit_rate = 32000;
  // The 10 ms Opus frames of the 30 ms frame being encoded.
  int packets_in_frame = 0;
  // The Opus repacketizer keeps pointers into these buffers, not copies, so they must stay
  // unchanged until the merged payload has been written.
  uint8_t packets[3][kIsacMaxPayloadBytes / 3];
  opus_int32 packet_lengths[3] = {0, 0, 0};
};

namespace {

constexpr int kSampleRate = 16000;
// Opus's transform mode: its decoder state settles within the two frames of
// warm-up a partial read decodes, which its linear-prediction mode does not.
constexpr int kPacketsPerFrame = kIsacFrameSamples / kIsacPacketSamples;
// Room for each 10 ms Opus frame, leaving the repacketized packet's own
// header within the 600-byte payload.
constexpr int kMaxOpusFrameBytes = kIsacMaxPayloadBytes / 3 - 4;

int16_t Create(IsacInstance** instance) {
  if (instance == nullptr) return -1;
  *instance = new IsacInstance;
  return 0;
}

int16_t Free(IsacInstance* instance) {
  if (instance == nullptr) return -1;
  if (instance->encoder != nullptr) opus_encoder_destroy(instance->encoder);
  if (instance->decoder != nullptr) opus_decoder_destroy(instance->decoder);
  delete instance;
  return 0;
}

// With no encoder yet this succeeds without doing anything: the rate waits in bit_rate and
// EncoderInit calls here again.
int16_t ApplyBitRate(IsacInstance* instance) {
  if (instance->encoder == nullptr) return 0;
  return opus_encoder_ctl(instance->encoder, OPUS_SET_BITRATE(instance->bit_rate)) == OPUS_OK ? 0
                                                                                             : -1;
}

// May be called again on a live handle: the old encoder is destroyed first, so a failed creation
// leaves the handle with no encoder.
int16_t EncoderInit(IsacInstance* instance, int16_t coding_mode) {
  if (instance == nullptr || coding_mode != 1) return -1;
  if (instance->encoder != nullptr) opus_encoder_destroy(instance->encoder);
  int error = OPUS_OK;
  // The restricted low-delay application is what holds Opus to its transform mode.
  instance->encoder = opus_encoder_create(kSampleRate, 1, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &error);
  if (error != OPUS_OK || instance->encoder == nullptr) {
    instance->encoder = nullptr;
    return -1;
  }
  // Drops packets left from a partly collected frame, which came from the previous encoder and
  // must not be merged with those of the new one.
  instance->packets_in_frame = 0;
  return ApplyBitRate(instance);
}

int16_t DecoderInit(IsacInstance* instance) {
  if (instance == nullptr) return -1;
  if (instance->decoder != nullptr) opus_decoder_destroy(instance->decoder);
  int error = OPUS_OK;
  instance->decoder = opus_decoder_create(kSampleRate, 1, &error);
  if (error != OPUS_OK || instance->decoder == nullptr) {
    instance->decoder = nullptr;
    return -1;
  }
  return 0;
}

int16_t Control(IsacInstance* instance, int32_t rate, int frame_ms) {
  // Only 30 ms is accepted because Encode is built around three 10 ms packets per payload.
  if (instance == nullptr || rate < 10000 || rate > 32000 || frame_ms != 30) return -1;
  instance->bit_rate = rate;
  return ApplyBitRate(instance);
}

// Takes 10 ms of samples per call. The first two calls of a frame return 0 and leave payload
// untouched; the third merges the three packets and returns the payload's byte count. The payload
// pointer must be non-null on every call.
int Encode(IsacInstance* instance, const int16_t* samples, uint8_t* payload) {
  if (instance == nullptr || instance->encoder == nullptr || samples == nullptr ||
      payload == nullptr) {
    return -1;
  }
  const int index = instance->packets_in_frame;
  // The cap is 600 / 3 - 4 = 196 bytes. At 32000 bit/s a 10 ms packet averages 32000 / 100 / 8 =
  // 40 bytes, well below it.
  const opus_int32 length = opus_encode(instance->encoder, samples, kIsacPacketSamples,
                                        instance->packets[index], kMaxOpusFrameBytes);
  // The index has not advanced, so the next call writes to the same slot.
  if (length < 0) return -1;
  instance->packet_lengths[index] = length;
  if (++instance->packets_in_frame < kPacketsPerFrame) return 0;
  // Reset before merging, so that a failure below loses this frame only and the next call starts a
  // new one at slot 0.
  instance->packets_in_frame = 0;

  OpusRepacketizer* repacketizer = opus_repacketizer_create();
  if (repacketizer == nullptr) return -1;
  int result = 0;
  for (int p = 0; p < kPacketsPerFrame && result == 0; ++p) {
    // Opus merges only packets that share the same mode, bandwidth, frame size and channel count,
    // and refuses others.
    if (opus_repacketizer_cat(repacketizer, instance->packets[p], instance->packet_lengths[p]) !=
        OPUS_OK) {
      result = -1;
    }
  }
  if (result == 0) {
    const opus_int32 total = opus_repacketizer_out(repacketizer, payload, kIsacMaxPayloadBytes);
    result = total > 0 ? total : -1;
  }
  opus_repacketizer_destroy(repacketizer);
  return result;
}

int Decode(IsacInstance* instance, const uint8_t* payload, int16_t length, int16_t* samples,
           int16_t* speech_type) {
  // Opus treats a null or empty packet as a lost one and conceals it, so such input is turned away
  // here.
  if (instance == nullptr || instance->decoder == nullptr || payload == nullptr ||
      samples == nullptr || length < 1) {
    return -1;
  }
  const int decoded = opus_decode(instance->decoder, payload, length, samples, kIsacFrameSamples, 0);
  if (speech_type != nullptr) *speech_type = 1;
  // A valid packet of another duration also counts as failure: one with a single 10 ms frame
  // decodes to 160 samples, not 480, and returns -1 although samples has been written to.
  return decoded == kIsacFrameSamples ? decoded : -1;
}

}  // namespace

extern "C" {

int16_t WebRtcIsac_Create(IsacInstance** instance) { return Create(instance); }
int16_t WebRtcIsac_Free(IsacInstance* instance) { return Free(instance); }
int16_t WebRtcIsac_EncoderInit(IsacInstance* instance, int16_t coding_mode) {
  return EncoderInit(instance, coding_mode);
}
int16_t WebRtcIsac_DecoderInit(IsacInstance* instance) { return DecoderInit(instance); }
// Stores nothing: the rate is fixed at 16 kHz, so this only tells the caller whether its choice
// matches.
int16_t WebRtcIsac_SetEncSampRate(IsacInstance* instance, uint16_t sample_rate_khz) {
  return instance != nullptr && sample_rate_khz == 16 ? 0 : -1;
}
int16_t WebRtcIsac_SetDecSampRate(IsacInstance* instance, uint16_t sample_rate_khz) {
  return instance != nullptr && sample_rate_khz == 16 ? 0 : -1;
}
int16_t WebRtcIsac_Control(IsacInstance* instance, int32_t rate, int frame_ms) {
  return Control(instance, rate, frame_ms);
}
int WebRtcIsac_Encode(IsacInstance* instance, const int16_t* samples, uint8_t* payload) {
  return Encode(instance, samples, payload);
}
int WebRtcIsac_Decode(IsacInstance* instance, const uint8_t* payload, int16_t length,
                      int16_t* samples, int16_t* speech_type) {
  return Decode(instance, payload, length, samples, speech_type);
}

int16_t WebRtcIsacfix_Create(IsacInstance** instance) { return Create(instance); }
int16_t WebRtcIsacfix_Free(IsacInstance* instance) { return Free(instance); }
int16_t WebRtcIsacfix_EncoderInit(IsacInstance* instance, int16_t coding_mode) {
  return EncoderInit(instance, coding_mode);
}
int16_t WebRtcIsacfix_DecoderInit(IsacInstance* instance) { return DecoderInit(instance); }
// The rate is 16 bits wide here, which still holds the upper limit of 32000.
int16_t WebRtcIsacfix_Control(IsacInstance* instance, int16_t rate, int16_t frame_ms) {
  return Control(instance, rate, frame_ms);
}
int WebRtcIsacfix_Encode(IsacInstance* instance, const int16_t* samples, uint8_t* payload) {
  return Encode(instance, samples, payload);
}
int WebRtcIsacfix_Decode(IsacInstance* instance, const uint8_t* payload, int16_t length,
                         int16_t* samples, int16_t* speech_type) {
  return Decode(instance, payload, length, samples, speech_type);
}

}  // extern "C"
