/*
 * Forwards each call to the WebRTC iSAC C library on the instance the object holds, turning status
 * codes into booleans but passing Encode and Decode results through unchanged. Create must succeed
 * before any other call, since instance_ is null until then and is handed on unchecked.
 */
#include "speech/sonel/libs/io/isac_codec_api.h"

namespace speech {
namespace sonel {

CodecIsacFloatingPointApi::~CodecIsacFloatingPointApi() {
  if (instance_ != nullptr) WebRtcIsac_Free(instance_);
}

bool CodecIsacFloatingPointApi::Create() {
  if (instance_ != nullptr) WebRtcIsac_Free(instance_);
  // Cleared before the library call so that, if creation fails without storing a new pointer, the
  // destructor or a later Create does not free the old instance twice.
  instance_ = nullptr;
  return WebRtcIsac_Create(&instance_) >= 0;
}

bool CodecIsacFloatingPointApi::EncoderInit(short mode) {
  return WebRtcIsac_EncoderInit(instance_, mode) >= 0;
}

bool CodecIsacFloatingPointApi::DecoderInit() { return WebRtcIsac_DecoderInit(instance_) >= 0; }

bool CodecIsacFloatingPointApi::SetEncoderSampleRate(int khz) {
  // Any value but 16 selects 32, so 8 would also give 32 rather than fail.
  return WebRtcIsac_SetEncSampRate(instance_, khz == 16 ? 16 : 32) >= 0;
}

bool CodecIsacFloatingPointApi::SetDecoderSampleRate(int khz) {
  return WebRtcIsac_SetDecSampRate(instance_, khz == 16 ? 16 : 32) >= 0;
}

bool CodecIsacFloatingPointApi::Control(int rate, int frame_ms) {
  return WebRtcIsac_Control(instance_, rate, frame_ms) >= 0;
}

int CodecIsacFloatingPointApi::Encode(const short* samples, unsigned char* payload) {
  // Returned raw because 0 is not an error here: the caller has to tell it apart from a negative
  // result.
  return WebRtcIsac_Encode(instance_, samples, payload);
}

int CodecIsacFloatingPointApi::Decode(const unsigned char* payload, short length, short* samples,
                                      short* speech_type) {
  return WebRtcIsac_Decode(instance_, payload, length, samples, speech_type);
}

CodecIsacFixedPointApi::~CodecIsacFixedPointApi() {
  if (instance_ != nullptr) WebRtcIsacfix_Free(instance_);
}

bool CodecIsacFixedPointApi::Create() {
  if (instance_ != nullptr) WebRtcIsacfix_Free(instance_);
  instance_ = nullptr;
  return WebRtcIsacfix_Create(&instance_) >= 0;
}

bool CodecIsacFixedPointApi::EncoderInit(short mode) {
  return WebRtcIsacfix_EncoderInit(instance_, mode) >= 0;
}

bool CodecIsacFixedPointApi::DecoderInit() { return WebRtcIsacfix_DecoderInit(instance_) >= 0; }

bool CodecIsacFixedPointApi::Control(int rate, int frame_ms) {
  // The fixed-point call takes 16-bit arguments, so rate must not exceed 32767; 18000 passes
  // through unchanged.
  return WebRtcIsacfix_Control(instance_, static_cast<int16_t>(rate),
                               static_cast<int16_t>(frame_ms)) >= 0;
}

int CodecIsacFixedPointApi::Encode(const short* samples, unsigned char* payload) {
  return WebRtcIsacfix_Encode(instance_, samples, payload);
}

int CodecIsacFixedPointApi::Decode(const unsigned char* payload, short length, short* samples,
                                   short* speech_type) {
  return WebRtcIsacfix_Decode(instance_, payload, length, samples, speech_type);
}

}  // namespace sonel
}  // namespace speech
