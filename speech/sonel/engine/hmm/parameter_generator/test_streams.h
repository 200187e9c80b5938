// Random streams and a dense reference solve for the parameter generator
// tests and benchmarks.
#ifndef SPEECH_SONEL_ENGINE_HMM_PARAMETER_GENERATOR_TEST_STREAMS_H_
#define SPEECH_SONEL_ENGINE_HMM_PARAMETER_GENERATOR_TEST_STREAMS_H_

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Eigen/Dense"
#include "speech/sonel/engine/hmm/core/dynamic_window.h"
#include "speech/sonel/engine/hmm/parameter_generator/ml_parameter_generator.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace testing_util {

// Static, delta and acceleration windows.
inline std::unique_ptr<DynamicWindow> ThreeWindows() {
  return std::unique_ptr<DynamicWindow>(
      DynamicWindow::FromString("1 1.0\n3 -0.5 0.0 0.5\n3 1.0 -2.0 1.0\n"));
}

// Per frame and value (frame-major, window-major inside a frame) the means
// and precisions of a random stream: static means follow a slow random
// walk, dynamic means are small, precisions lie in [0.5, 4] (statics) and
// [2, 40] (dynamics).
struct RandomStream {
  RandomStream(int frames, int statics, int windows, unsigned seed)
      : num_frames(frames), static_size(statics), vector_size(statics * windows) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    means.resize(static_cast<size_t>(frames) * vector_size);
    precisions.resize(means.size());
    std::vector<float> walk(statics, 0.0f);
    for (int t = 0; t < frames; ++t) {
      for (int d = 0; d < windows; ++d) {
        for (int m = 0; m < statics; ++m) {
          const size_t i = static_cast<size_t>(t) * vector_size + d * statics + m;
          if (d == 0) {
            walk[m] += unit(random) - 0.5f;
            means[i] = walk[m];
            precisions[i] = 0.5f + 3.5f * unit(random);
          } else {
            means[i] = 0.2f * (unit(random) - 0.5f);
            precisions[i] = 2.0f + 38.0f * unit(random);
          }
        }
      }
    }
  }

  // Copies the stream into an initialised MlParameterStream.
  void Fill(MlParameterStream* stream) const {
    std::copy(means.begin(), means.end(), stream->matrices.means);
    std::copy(precisions.begin(), precisions.end(), stream->matrices.precisions);
  }

  int num_frames;
  int static_size;
  int vector_size;
  std::vector<float> means;
  std::vector<float> precisions;
};

// Dense normal equations of dimension m: R = W' U W and r = W' U mu.
inline void DenseNormalEquations(const RandomStream& s, const DynamicWindow& windows, int m,
                                 Eigen::MatrixXd* r_matrix, Eigen::VectorXd* r_vector) {
  const int frames = s.num_frames;
  *r_matrix = Eigen::MatrixXd::Zero(frames, frames);
  *r_vector = Eigen::VectorXd::Zero(frames);
  for (int tau = 0; tau < frames; ++tau) {
    for (int d = 0; d < windows.num_windows(); ++d) {
      const size_t i = static_cast<size_t>(tau) * s.vector_size + d * s.static_size + m;
      const double u = s.precisions[i];
      for (int j = windows.left_offset(d); j <= windows.right_offset(d); ++j) {
        if (tau + j < 0 || tau + j >= frames) continue;
        const double wj = windows.coefficient(d, j);
        (*r_vector)(tau + j) += wj * u * s.means[i];
        for (int k = windows.left_offset(d); k <= windows.right_offset(d); ++k) {
          if (tau + k < 0 || tau + k >= frames) continue;
          (*r_matrix)(tau + j, tau + k) += wj * u * windows.coefficient(d, k);
        }
      }
    }
  }
}

}  // namespace testing_util
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_PARAMETER_GENERATOR_TEST_STREAMS_H_
