/*
 * Holds a mean and a variance array of equal length and reads, maps, writes and compares them. The
 * stored form is the dimension, then all means, then all variances, and both loaders share
 * ReadDimension() for the first part. The arrays are either heap copies or pointers into mapped
 * memory, and owns_data_ decides whether Release() deletes them.
 */
#include "speech/sonel/engine/hmm/core/gv_model.h"

#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace gv {

Model::Model(uint32_t dimension)
    : mean_(new double[dimension]()), variance_(new double[dimension]()),
      dimension_(dimension) {}

Model::~Model() { Release(); }

void Model::Release() {
  if (owns_data_) {
    delete[] mean_;
    delete[] variance_;
  }
  mean_ = variance_ = nullptr;
  dimension_ = 0;
  // Ownership returns to true so that arrays allocated by a later load are freed.
  owns_data_ = true;
}

bool Model::Load(tts::FileResource* file) { return LoadFromFile(file); }

// Reads D and checks that both arrays fit in what is left of the file.
bool Model::ReadDimension(tts::FileResource* file) {
  Release();
  uint32_t dimension = 0;
  if (!stored_io::ReadValue(file, &dimension)) return false;
  // The size is computed in 64 bits and checked before any allocation: 10 dimensions need 160
  // bytes.
  if (!stored_io::HasBytes(file, 2 * sizeof(double) * static_cast<uint64_t>(dimension))) {
    SONEL_ERROR("GV model of %u dimensions is longer than the rest of the file", dimension);
    return false;
  }
  dimension_ = dimension;
  return true;
}

bool Model::LoadFromFile(tts::FileResource* file) {
  if (!ReadDimension(file)) return false;
  // At least one element is allocated, so the pointers are not null even for dimension 0.
  mean_ = new double[dimension_ > 0 ? dimension_ : 1];
  variance_ = new double[dimension_ > 0 ? dimension_ : 1];
  return file->SafeRead(mean_, dimension_, false) == dimension_ &&
         file->SafeRead(variance_, dimension_, false) == dimension_;
}

bool Model::LoadMemoryMapped(tts::FileResource* file) {
  if (!ReadDimension(file)) return false;
  stored_io::Payload means_payload, variances_payload;
  if (!stored_io::MapOrRead(file, dimension_, true, &mean_, &means_payload)) return false;
  if (!stored_io::MapOrRead(file, dimension_, true, &variance_, &variances_payload)) {
    // Only a copied array may be deleted. The pointer is then cleared because owns_data_ is still
    // true from Release(), and the destructor would otherwise delete it again or delete mapped
    // memory.
    if (means_payload == stored_io::Payload::kCopied) delete[] mean_;
    mean_ = nullptr;
    return false;
  }
  // The arrays sit 8 * D bytes apart, so both are mapped or both copied.
  owns_data_ = means_payload == stored_io::Payload::kCopied;
  return true;
}

bool Model::Save(tts::FileResource* file) const {
  if (!stored_io::WriteValue(file, dimension_)) {
    SONEL_ERROR("Failed to write dimension");
    return false;
  }
  if (!stored_io::WriteItems(file, mean_, dimension_)) {
    SONEL_ERROR("Failed to write mean");
    return false;
  }
  if (!stored_io::WriteItems(file, variance_, dimension_)) {
    SONEL_ERROR("Failed to write variance");
    return false;
  }
  return true;
}

bool Model::Equals(const Model& other, float tolerance) const {
  if (dimension_ != other.dimension_) return false;
  // The loop continues after a mismatch so that every differing coefficient is logged.
  bool equal = true;
  for (uint32_t i = 0; i < dimension_; ++i) {
    if (std::fabs(mean_[i] - other.mean_[i]) > static_cast<double>(tolerance)) {
      SONEL_DEBUG("Mean coeff %d differs, %f vs %f", static_cast<int>(i), mean_[i],
                  other.mean_[i]);
      equal = false;
    }
    if (std::fabs(variance_[i] - other.variance_[i]) > static_cast<double>(tolerance)) {
      SONEL_DEBUG("Variance coeff %d differs, %f vs %f", static_cast<int>(i), variance_[i],
                  other.variance_[i]);
      equal = false;
    }
  }
  return equal;
}

}  // namespace gv
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
