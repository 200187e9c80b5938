// The speech codec behind the engine's compressed unit audio.
//
// The engine's audio container (speech/sonel/libs/io/isac_codec.h) calls
// these functions by the names of the WebRTC iSAC library: a floating-point
// set (WebRtcIsac_*) that writes containers and a fixed-point set
// (WebRtcIsacfix_*) that reads them. That library is not available here, so
// this layer implements the same calls over Opus: a 30 ms payload is three
// 10 ms Opus frames at 16 kHz (transform mode) repacketized into one Opus
// packet, and the bottleneck rate sets the Opus bit rate. A real iSAC build can replace this
// directory; containers written through this layer hold Opus payloads and
// are not iSAC-compatible.
//
// Every call returns a negative value on failure.
#ifndef PLATFORM_ISAC_ISAC_H_
#define PLATFORM_ISAC_ISAC_H_

#include <cstdint>

extern "C" {

typedef struct IsacInstance IsacInstance;

// The samples of one encode call (10 ms) and of one payload (30 ms).
enum { kIsacPacketSamples = 160, kIsacFrameSamples = 480, kIsacMaxPayloadBytes = 600 };

int16_t WebRtcIsac_Create(IsacInstance** instance);
int16_t WebRtcIsac_Free(IsacInstance* instance);
// `coding_mode` 1 is instantaneous (channel-independent) rate control, the
// only mode this layer offers.
int16_t WebRtcIsac_EncoderInit(IsacInstance* instance, int16_t coding_mode);
int16_t WebRtcIsac_DecoderInit(IsacInstance* instance);
// Only 16 kHz is supported.
int16_t WebRtcIsac_SetEncSampRate(IsacInstance* instance, uint16_t sample_rate_khz);
int16_t WebRtcIsac_SetDecSampRate(IsacInstance* instance, uint16_t sample_rate_khz);
// Bottleneck rate in bit/s (10000 to 32000) and frame length in ms (30).
int16_t WebRtcIsac_Control(IsacInstance* instance, int32_t rate, int frame_ms);
// Takes 160 samples; returns 0 until three packets make a 30 ms frame, then
// that frame's payload length (at most kIsacMaxPayloadBytes) in `payload`.
int WebRtcIsac_Encode(IsacInstance* instance, const int16_t* samples, uint8_t* payload);
// Decodes one payload into 480 samples; returns the sample count.
int WebRtcIsac_Decode(IsacInstance* instance, const uint8_t* payload, int16_t length,
                      int16_t* samples, int16_t* speech_type);

int16_t WebRtcIsacfix_Create(IsacInstance** instance);
int16_t WebRtcIsacfix_Free(IsacInstance* instance);
int16_t WebRtcIsacfix_EncoderInit(IsacInstance* instance, int16_t coding_mode);
int16_t WebRtcIsacfix_DecoderInit(IsacInstance* instance);
int16_t WebRtcIsacfix_Control(IsacInstance* instance, int16_t rate, int16_t frame_ms);
int WebRtcIsacfix_Encode(IsacInstance* instance, const int16_t* samples, uint8_t* payload);
int WebRtcIsacfix_Decode(IsacInstance* instance, const uint8_t* payload, int16_t length,
                         int16_t* samples, int16_t* speech_type);

}  // extern "C"

#endif  // PLATFORM_ISAC_ISAC_H_
