// speech::sonel::warp: dynamic time warping of one track onto another.
//
// dtw aligns `other` (m frames) to `reference` (n frames): the local cost of
// frames (i, j) is 1 minus their normalised absolute correlation
// sum_k |R(i,k) O(j,k)| / (|R(i)| |O(j)|) over the channels both tracks
// have; the accumulated cost takes the cheapest of the diagonal, upper and
// left neighbours (ties in that order). The path is traced back from
// (n-1, m-1) (that cell itself is not on the path) while both indices are
// non-zero. `warped` gets n frames of O's channels: frame f is O's frame of
// the first path position whose reference index is at least f (the last
// position when none is), with R's time. The four-argument form also writes
// that O frame number to frame_map[f].
//
// Every function returns false after an ERROR line of the engine-core
// logger: empty tracks, a path that has no cell (a track of one frame), a
// frame map that points outside the track. Nothing is changed on failure.
#ifndef SPEECH_SONEL_ENGINE_HMM_MATH_WARP_H_
#define SPEECH_SONEL_ENGINE_HMM_MATH_WARP_H_

#include <vector>

#include "speech/sonel/engine/ling_arch/track.h"

namespace speech {
namespace sonel {
namespace warp {

bool dtw(const Track& reference, const Track& other, Track* warped);
bool dtw(const Track& reference, const Track& other, Track* warped, std::vector<int>* frame_map);

// dtw when `use_dtw`; otherwise fails with "Dynamic frequency warping not
// implemented".
bool warping(const Track& reference, const Track& other, Track* warped, bool use_dtw);
bool warping(const Track& reference, const Track& other, Track* warped,
             std::vector<int>* frame_map, bool use_dtw);

// Rebuilds `track` with frame_map.size() frames, frame i being its old frame
// frame_map[i] (times, values and voicing bit).
bool warping(const std::vector<int>& frame_map, Track* track);

}  // namespace warp
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_MATH_WARP_H_
