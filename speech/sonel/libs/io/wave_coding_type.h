// How a unit's audio is coded on disk.
#ifndef SPEECH_SONEL_LIBS_IO_WAVE_CODING_TYPE_H_
#define SPEECH_SONEL_LIBS_IO_WAVE_CODING_TYPE_H_

namespace speech {
namespace sonel {

// 0: RIFF WAV, linear 16-bit samples. 1: a RIFF coding that is recognised but
// has no sample reader or writer. 2: RIFF WAV, 8-bit mu-law samples
// ("ulaw8"). 3 to 8: the compressed container at bottleneck rates 18000,
// 20000, 22000, 24000, 26000 and 30000 bit/s.
typedef int WaveCodingType;

inline constexpr WaveCodingType kWaveCodingLinear16 = 0;
inline constexpr WaveCodingType kWaveCodingRiffOther = 1;
inline constexpr WaveCodingType kWaveCodingUlaw8 = 2;
inline constexpr WaveCodingType kWaveCodingIsacFirst = 3;
inline constexpr WaveCodingType kWaveCodingIsacLast = 8;

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_LIBS_IO_WAVE_CODING_TYPE_H_
