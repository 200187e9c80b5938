// speech::sonel::hmm::gv::Model: the global-variance model of one stream:
// per static dimension the mean and the variance of the utterance-level
// variance of that dimension.
//
// Stored record (little-endian): uint32 D; D doubles of means; D doubles of
// variances (36 bytes for D = 2). The record's size is checked against the
// bytes left in the file before anything is allocated or mapped.
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_GV_MODEL_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_GV_MODEL_H_

#include <cstdint>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace gv {

class Model {
 public:
  // No dimensions, owning.
  Model() = default;
  // `dimension` zero means and variances.
  explicit Model(uint32_t dimension);
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  // Frees the arrays when owning.
  ~Model();

  // LoadFromFile.
  bool Load(tts::FileResource* file);
  // Reads a record into owned arrays; false at a short read or when the
  // record is longer than what is left of the file (nothing is allocated
  // then).
  bool LoadFromFile(tts::FileResource* file);
  // Points the arrays into a memory-mapped file (the file must outlive the
  // model); where the data are not aligned for doubles, or the file is not
  // mapped, they are read into owned arrays instead. False when the record
  // is longer than what is left of the file.
  bool LoadMemoryMapped(tts::FileResource* file);
  // Writes the record; false after "Failed to write dimension", "Failed to
  // write mean" or "Failed to write variance".
  bool Save(tts::FileResource* file) const;

  // Same dimension, and every mean and variance within `tolerance`; each
  // differing coefficient is logged at DEBUG.
  bool Equals(const Model& other, float tolerance) const;

  uint32_t dimension() const { return dimension_; }
  const double* mean() const { return mean_; }
  const double* variance() const { return variance_; }
  double* mutable_mean() { return mean_; }
  double* mutable_variance() { return variance_; }
  bool owns_data() const { return owns_data_; }

 private:
  void Release();
  bool ReadDimension(tts::FileResource* file);

  double* mean_ = nullptr;
  double* variance_ = nullptr;
  uint32_t dimension_ = 0;
  bool owns_data_ = true;
};

}  // namespace gv
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_GV_MODEL_H_
