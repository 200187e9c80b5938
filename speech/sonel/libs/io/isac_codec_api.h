// Thin owners of one codec instance each: the floating-point call set writes
// containers, the fixed-point set reads them (platform/isac/isac.h). Each
// boolean result is true when the library call returned a non-negative value.
#ifndef SPEECH_SONEL_LIBS_IO_ISAC_CODEC_API_H_
#define SPEECH_SONEL_LIBS_IO_ISAC_CODEC_API_H_

#include "platform/isac/isac.h"

namespace speech {
namespace sonel {

class CodecIsacFloatingPointApi {
 public:
  CodecIsacFloatingPointApi() = default;
  ~CodecIsacFloatingPointApi();
  CodecIsacFloatingPointApi(const CodecIsacFloatingPointApi&) = delete;
  CodecIsacFloatingPointApi& operator=(const CodecIsacFloatingPointApi&) = delete;

  // Frees any earlier instance first.
  bool Create();
  bool EncoderInit(short mode);
  bool DecoderInit();
  bool SetEncoderSampleRate(int khz);
  bool SetDecoderSampleRate(int khz);
  bool Control(int rate, int frame_ms);
  // The payload length, 0 while a frame is incomplete, negative on error.
  int Encode(const short* samples, unsigned char* payload);
  // The number of samples decoded, negative on error.
  int Decode(const unsigned char* payload, short length, short* samples, short* speech_type);

 private:
  IsacInstance* instance_ = nullptr;
};

class CodecIsacFixedPointApi {
 public:
  CodecIsacFixedPointApi() = default;
  ~CodecIsacFixedPointApi();
  CodecIsacFixedPointApi(const CodecIsacFixedPointApi&) = delete;
  CodecIsacFixedPointApi& operator=(const CodecIsacFixedPointApi&) = delete;

  bool Create();
  bool EncoderInit(short mode);
  bool DecoderInit();
  // The fixed-point build runs at 16 kHz only: these do nothing.
  bool SetEncoderSampleRate(int /*khz*/) { return true; }
  bool SetDecoderSampleRate(int /*khz*/) { return true; }
  bool Control(int rate, int frame_ms);
  int Encode(const short* samples, unsigned char* payload);
  int Decode(const unsigned char* payload, short length, short* samples, short* speech_type);

 private:
  IsacInstance* instance_ = nullptr;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_LIBS_IO_ISAC_CODEC_API_H_
