/*
 * Aligns two tracks by dynamic programming and resamples one of them through the resulting frame
 * map. Path fills the cost table and traces back the cheapest route; dtw reduces that route to one
 * source frame per reference frame and copies times, voicing and values. The warping overloads
 * either forward to dtw or apply a ready map to a track in place. Inputs are checked before an
 * output is touched.
 */
#include "speech/sonel/engine/hmm/math/warp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace warp {
namespace {

// The cheapest path of `other` along `reference`: pairs (reference frame,
// other frame) in ascending order. Empty when either track has one frame.
std::vector<std::pair<int, int>> Path(const Track& reference, const Track& other) {
  const int n = reference.num_frames();
  const int m = other.num_frames();
  const int channels = std::min(reference.num_channels(), other.num_channels());
  const size_t width = static_cast<size_t>(m) + 1;
  std::vector<double> norm_r(n, 0.0);
  std::vector<double> norm_o(m, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < channels; ++k) norm_r[i] += double{reference.value(i, k)} * reference.value(i, k);
    norm_r[i] = std::sqrt(norm_r[i]);
  }
  for (int j = 0; j < m; ++j) {
    for (int k = 0; k < channels; ++k) norm_o[j] += double{other.value(j, k)} * other.value(j, k);
    norm_o[j] = std::sqrt(norm_o[j]);
  }
  // D starts as the local cost; row and column 0 cost 1 (no similarity).
  std::vector<double> d((static_cast<size_t>(n) + 1) * width, 1.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) {
      double s = 0.0;
      const double denominator = norm_r[i] * norm_o[j];
      // A frame of zeros has norm 0; it skips the division and keeps s = 0, which gives the full
      // cost of 1. Otherwise (3, 4) against (4, 3) gives 24 / 25, a cost of 0.04.
      if (denominator > 0.0) {
        for (int k = 0; k < channels; ++k) {
          s += std::fabs(double{reference.value(i, k)} * other.value(j, k));
        }
        s /= denominator;
      }
      d[(i + 1) * width + j + 1] = 1.0 - s;
    }
  }
  for (size_t j = 0; j < width; ++j) d[j] = DBL_MAX;
  for (int i = 0; i <= n; ++i) d[i * width] = DBL_MAX;
  // Must come after both border loops, which also write this corner. The DBL_MAX borders keep a
  // path from entering at the side, so it starts from this zero, diagonally into frames (0, 0).
  d[0] = 0.0;
  std::vector<uint8_t> choice(static_cast<size_t>(n) * m, 0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) {
      const double candidates[3] = {d[i * width + j], d[i * width + j + 1],
                                    d[(i + 1) * width + j]};
      int best = 0;
      for (int c = 1; c < 3; ++c) {
        // Strictly less, so a tie keeps the earlier candidate: diagonal, then upper, then left.
        if (candidates[c] < candidates[best]) best = c;
      }
      // The cell already holds its local cost. Row order guarantees that the three neighbours are
      // final by now.
      d[(i + 1) * width + j + 1] += candidates[best];
      choice[static_cast<size_t>(i) * m + j] = static_cast<uint8_t>(best);
    }
  }
  std::vector<std::pair<int, int>> path;
  int i = n - 1;
  int j = m - 1;
  // The step comes before the store, so the end cell is left out and the last pair stored has a
  // zero index. Three frames against three on the diagonal store (1, 1) and (0, 0), reversed on
  // return.
  while (i != 0 && j != 0) {
    switch (choice[static_cast<size_t>(i) * m + j]) {
      case 0: --i; --j; break;
      case 1: --i; break;
      default: --j; break;
    }
    path.emplace_back(i, j);
  }
  return std::vector<std::pair<int, int>>(path.rbegin(), path.rend());
}

}  // namespace

bool dtw(const Track& reference, const Track& other, Track* warped, std::vector<int>* frame_map) {
  if (reference.num_frames() <= 0 || other.num_frames() <= 0 || other.num_channels() <= 0) {
    SONEL_ERROR("Cannot warp empty tracks (%d and %d frames)", reference.num_frames(),
                other.num_frames());
    return false;
  }
  const std::vector<std::pair<int, int>> path = Path(reference, other);
  if (path.empty()) {
    SONEL_ERROR("Too few frames for dynamic time warping (%d and %d frames)",
                reference.num_frames(), other.num_frames());
    return false;
  }
  const int n = reference.num_frames();
  std::vector<int> map(n);
  size_t p = 0;
  // p moves forward without resetting because the path ascends in reference frames. With the path
  // (0, 0), (1, 1) and n = 3, frames 0 and 1 map to 0 and 1, and frame 2 runs past the end and
  // takes the last pair's 1.
  for (int f = 0; f < n; ++f) {
    while (p < path.size() && path[p].first < f) ++p;
    map[f] = p < path.size() ? path[p].second : path.back().second;
  }
  // Both inputs are still read after this resize, so warped must be a separate track.
  warped->resize(n, other.num_channels());
  warped->set_voicing_enabled(other.voicing_enabled());
  for (int f = 0; f < n; ++f) {
    warped->set_time(f, reference.time(f));
    warped->set_voiced(f, other.voiced(map[f]));
    for (int k = 0; k < other.num_channels(); ++k) {
      warped->set_value(f, k, other.value(map[f], k));
    }
  }
  if (frame_map != nullptr) *frame_map = std::move(map);
  return true;
}

bool dtw(const Track& reference, const Track& other, Track* warped) {
  return dtw(reference, other, warped, nullptr);
}

bool warping(const Track& reference, const Track& other, Track* warped,
             std::vector<int>* frame_map, bool use_dtw) {
  if (!use_dtw) {
    SONEL_ERROR("Dynamic frequency warping not implemented");
    return false;
  }
  return dtw(reference, other, warped, frame_map);
}

bool warping(const Track& reference, const Track& other, Track* warped, bool use_dtw) {
  return warping(reference, other, warped, nullptr, use_dtw);
}

bool warping(const std::vector<int>& frame_map, Track* track) {
  // The whole map is checked first, so a bad entry returns before the track is resized.
  for (int f : frame_map) {
    if (f < 0 || f >= track->num_frames()) {
      SONEL_ERROR("Frame map entry %d is outside the track of %d frames", f,
                  track->num_frames());
      return false;
    }
  }
  // Reads need a copy because a map may reorder frames: with {1, 0}, frame 0 is overwritten before
  // frame 1 asks for its old content.
  Track old;
  old.FillFrom(*track);
  const int frames = static_cast<int>(frame_map.size());
  track->resize(frames, old.num_channels());
  for (int i = 0; i < frames; ++i) {
    const int from = frame_map[i];
    track->set_time(i, old.time(from));
    track->set_voiced(i, old.voiced(from));
    for (int k = 0; k < old.num_channels(); ++k) track->set_value(i, k, old.value(from, k));
  }
  return true;
}

}  // namespace warp
}  // namespace sonel
}  // namespace speech
