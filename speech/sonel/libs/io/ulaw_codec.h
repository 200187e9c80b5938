// G.711 mu-law segment coding.
//
// Int16ToUlaw and UlawToInt16 work on the 14-bit scale the engine's stored
// voices use: a sample of magnitude 8159 or more takes the largest code, and
// decoded samples lie in -8031..8031. The Standard* pair is the usual 16-bit
// mapping that other audio tools expect (the 14-bit codes of the top 14
// bits), used for the mu-law WAV files the engine writes.
#ifndef SPEECH_SONEL_LIBS_IO_ULAW_CODEC_H_
#define SPEECH_SONEL_LIBS_IO_ULAW_CODEC_H_

#include <cstdint>

namespace speech {
namespace sonel {

class UlawCodec {
 public:
  static unsigned char Int16ToUlaw(short value);
  static short UlawToInt16(unsigned char code);
  // Index of the first entry of `table` that is >= value, or `size`.
  static short SegmentSearch(short value, const short* table, int size);

  static unsigned char StandardInt16ToUlaw(short value) {
    return Int16ToUlaw(static_cast<short>(value >> 2));
  }
  static short StandardUlawToInt16(unsigned char code) {
    return static_cast<short>(UlawToInt16(code) * 4);
  }
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_LIBS_IO_ULAW_CODEC_H_
