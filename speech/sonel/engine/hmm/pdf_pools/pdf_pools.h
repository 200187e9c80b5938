// speech::sonel::hmm::PdfPools: the pool set of an HMM voice, stored as the
// binary block of the voice file's MODELS section:
//
//   int32 N (HMM states); the duration pool (duration form); the cepstral
//   pool; the mixed-excitation pool (voices with mixed excitation); the F0
//   pool; the supra-segmental pool of one state (voices with that stream).
//
// Every pool is followed by zero bytes up to a multiple of 4 of its own
// size (PdfIoManager), so pools stay 4-byte aligned for memory mapping.
// Four instances exist, one per storage kind (see the typedefs below). The
// messages are ERROR lines of the engine-core logger unless stated.
#ifndef SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_PDF_POOLS_H_
#define SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_PDF_POOLS_H_

#include <cstdint>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"
#include "speech/sonel/engine/hmm/pdf_pools/binary_pdf_pool.h"
#include "speech/sonel/engine/hmm/pdf_pools/pool_compression.h"
#include "speech/sonel/engine/hmm/pdf_pools/pool_io.h"
#include "speech/sonel/engine/hmm/pdf_pools/quantized_pdf_pool.h"
#include "speech/sonel/engine/hmm/pdf_pools/standard_pdf_pool.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {

// Reads and writes one pool and the padding after it.
template <typename Pool>
struct PdfIoManager {
  static bool Load(tts::FileResource* file, Pool* pool, uint32_t num_states, bool flag) {
    const int64_t start = file->Tell();
    if (start < 0 || !pool->Load(file, num_states, flag)) return false;
    return pool_io::SkipPadding(file, static_cast<uint64_t>(file->Tell() - start));
  }
  static bool Save(const Pool& pool, tts::FileResource* file, uint32_t num_states, bool flag) {
    const int64_t start = file->Tell();
    if (start < 0 || !pool.Save(file, num_states, flag)) return false;
    return pool_io::WritePadding(file, static_cast<uint64_t>(file->Tell() - start));
  }
};

namespace internal {
// The size lines of the quantized pools after saving; nothing for others.
template <typename Pool>
void LogEncodedSize(const Pool&) {}
template <typename T>
void LogEncodedSize(const QuantizedPdfPool<T>& pool) {
  SONEL_INFO("[pdf pool]\tEncoded in %d bytes.", static_cast<int>(pool.EstimateSize()));
}
template <typename T>
void LogEncodedSize(const QuantizedF0PdfPool<T>& pool) {
  SONEL_INFO("[pdf pool]\t(F0 pdf) Encoded in %d bytes (voicing and regular pool).",
             static_cast<int>(pool.EstimateSize()));
}
}  // namespace internal

template <typename Pool, typename F0Pool>
class PdfPools {
 public:
  PdfPools() = default;
  PdfPools(const PdfPools&) = delete;
  PdfPools& operator=(const PdfPools&) = delete;

  // Reads the block at the file position; false at the first failure
  // ("hmm: Failed to load duration PDFs", "... cepstra PDFs", "... mixed
  // excitation PDFs", "... mixed F0 PDFs", "... supra-segmental PDFs"; a
  // short or negative state count fails silently).
  bool Load(tts::FileResource* file, bool has_mixed_excitation, bool has_supra_segmental,
            bool is_gtd_f0) {
    int32_t num_states = 0;
    if (!stored_io::ReadValue(file, &num_states) || num_states < 0) return false;
    num_states_ = static_cast<uint32_t>(num_states);
    if (!PdfIoManager<Pool>::Load(file, &duration_, num_states_, true)) {
      SONEL_ERROR("hmm: Failed to load duration PDFs");
      return false;
    }
    if (!PdfIoManager<Pool>::Load(file, &cepstra_, num_states_, false)) {
      SONEL_ERROR("hmm: Failed to load cepstra PDFs");
      return false;
    }
    cepstral_dimension_ = cepstra_.dimension();
    if (has_mixed_excitation) {
      if (!PdfIoManager<Pool>::Load(file, &mixed_excitation_, num_states_, false)) {
        SONEL_ERROR("hmm: Failed to load mixed excitation PDFs");
        return false;
      }
      mixed_excitation_dimension_ = mixed_excitation_.dimension();
    }
    if (!PdfIoManager<F0Pool>::Load(file, &f0_, num_states_, is_gtd_f0)) {
      SONEL_ERROR("hmm: Failed to load mixed F0 PDFs");
      return false;
    }
    if (has_supra_segmental) {
      if (!PdfIoManager<Pool>::Load(file, &supra_segmental_, 1, false)) {
        SONEL_ERROR("hmm: Failed to load supra-segmental PDFs");
        return false;
      }
      supra_segmental_dimension_ = supra_segmental_.dimension();
    }
    f0_dimension_ = is_gtd_f0 ? 1 : f0_.dimension();
    return true;
  }

  // Writes the block; the F0 pool of a standard voice in the GTD form when
  // `is_gtd_f0`, so that the voice reads back. False at the first failure.
  bool Save(tts::FileResource* file, bool has_mixed_excitation, bool has_supra_segmental,
            bool is_gtd_f0) const {
    if (!stored_io::WriteValue(file, static_cast<int32_t>(num_states_))) return false;
    SONEL_INFO("[pdf pool] Saving durations ...");
    if (!SavePool(file, duration_, num_states_, true)) return false;
    SONEL_INFO("[pdf pool] Saving cepstra ...");
    if (!SavePool(file, cepstra_, num_states_, false)) return false;
    if (has_mixed_excitation) {
      SONEL_INFO("[pdf pool] Saving mixed excitation ...");
      if (!SavePool(file, mixed_excitation_, num_states_, false)) return false;
    }
    SONEL_INFO("[pdf pool] Saving F0s ...");
    if (!PdfIoManager<F0Pool>::Save(f0_, file, num_states_, is_gtd_f0)) return false;
    internal::LogEncodedSize(f0_);
    if (has_supra_segmental) {
      SONEL_INFO("[pdf pool] Saving supra-segmental ...");
      if (!SavePool(file, supra_segmental_, 1, false)) return false;
    }
    return true;
  }

  // Compares the state count, the dimensions and then the duration,
  // cepstral, mixed-excitation and F0 pools (supra-segmental pools are not
  // compared); the first difference is logged and gives false.
  bool IsEquivalent(const PdfPools& other, float tolerance) const {
    if (num_states_ != other.num_states_) {
      SONEL_ERROR("Different number of states: (this %d) vs (other %d)",
                  static_cast<int>(num_states_), static_cast<int>(other.num_states_));
      return false;
    }
    if (cepstral_dimension_ != other.cepstral_dimension_) {
      SONEL_ERROR("Different mcp dimension: (this %d) vs (other %d)",
                  static_cast<int>(cepstral_dimension_),
                  static_cast<int>(other.cepstral_dimension_));
      return false;
    }
    if (mixed_excitation_dimension_ != other.mixed_excitation_dimension_) {
      SONEL_ERROR("Different me dimensions: (this %d) vs (other %d)",
                  static_cast<int>(mixed_excitation_dimension_),
                  static_cast<int>(other.mixed_excitation_dimension_));
      return false;
    }
    if (f0_dimension_ != other.f0_dimension_) {
      SONEL_ERROR("Different number of F0 streams: (this %d) vs (other %d)",
                  static_cast<int>(f0_dimension_), static_cast<int>(other.f0_dimension_));
      return false;
    }
    SONEL_INFO("Comparing durations ...");
    if (!duration_.Equal(other.duration_, tolerance)) {
      SONEL_ERROR("Durations differ");
      return false;
    }
    SONEL_INFO("Comparing spectrum ...");
    if (!cepstra_.Equal(other.cepstra_, tolerance)) {
      SONEL_ERROR("Spectrum differs");
      return false;
    }
    SONEL_INFO("Comparing mixed excitation ...");
    if (!mixed_excitation_.Equal(other.mixed_excitation_, tolerance)) {
      SONEL_ERROR("Mixed excitation differs");
      return false;
    }
    SONEL_INFO("Comparing F0 ...");
    if (!f0_.Equal(other.f0_, tolerance)) {
      SONEL_ERROR("F0 differs");
      return false;
    }
    return true;
  }

  // Converts the pools of a standard pool set into this set's kind (see
  // pool_compression.h), taking over its state count and dimensions. False
  // when a pool does not fit this kind (its counts exceed 16 bits).
  template <typename SourcePools>
  bool CompressFrom(const SourcePools& source, bool has_mixed_excitation,
                    bool has_supra_segmental) {
    num_states_ = source.num_states();
    cepstral_dimension_ = source.cepstral_dimension();
    mixed_excitation_dimension_ = source.mixed_excitation_dimension();
    f0_dimension_ = source.f0_dimension();
    SONEL_DEBUG("[quantization]>>> Compressing duration ...");
    if (!CompressPool(source.duration(), &duration_)) return false;
    SONEL_DEBUG("[quantization]>>> Compressing cepstra ...");
    if (!CompressPool(source.cepstra(), &cepstra_)) return false;
    if (has_mixed_excitation) {
      SONEL_DEBUG("[quantization]>>> Compressing mixed excitation ...");
      if (!CompressPool(source.mixed_excitation(), &mixed_excitation_)) return false;
    }
    if (has_supra_segmental) {
      SONEL_DEBUG("[quantization]>>> Compressing supra-segmental ...");
      if (!CompressPool(source.supra_segmental(), &supra_segmental_)) return false;
    }
    SONEL_DEBUG("[quantization]>>> Compressing F0 ...");
    return CompressPool(source.f0(), &f0_);
  }

  uint32_t num_states() const { return num_states_; }
  uint32_t cepstral_dimension() const { return cepstral_dimension_; }
  uint32_t mixed_excitation_dimension() const { return mixed_excitation_dimension_; }
  uint32_t supra_segmental_dimension() const { return supra_segmental_dimension_; }
  uint32_t f0_dimension() const { return f0_dimension_; }
  const Pool& duration() const { return duration_; }
  const Pool& cepstra() const { return cepstra_; }
  const Pool& mixed_excitation() const { return mixed_excitation_; }
  const Pool& supra_segmental() const { return supra_segmental_; }
  const F0Pool& f0() const { return f0_; }

  // For building a pool set (voice compression, tests): the pools and the
  // numbers that Load would record.
  Pool* mutable_duration() { return &duration_; }
  Pool* mutable_cepstra() { return &cepstra_; }
  Pool* mutable_mixed_excitation() { return &mixed_excitation_; }
  Pool* mutable_supra_segmental() { return &supra_segmental_; }
  F0Pool* mutable_f0() { return &f0_; }
  // Sets N and takes the dimensions from the pools.
  void UpdateDimensions(uint32_t num_states, bool is_gtd_f0) {
    num_states_ = num_states;
    cepstral_dimension_ = cepstra_.dimension();
    mixed_excitation_dimension_ = mixed_excitation_.dimension();
    supra_segmental_dimension_ = supra_segmental_.dimension();
    f0_dimension_ = is_gtd_f0 ? 1 : f0_.dimension();
  }

 private:
  static bool SavePool(tts::FileResource* file, const Pool& pool, uint32_t num_states,
                       bool is_duration) {
    if (!PdfIoManager<Pool>::Save(pool, file, num_states, is_duration)) return false;
    internal::LogEncodedSize(pool);
    return true;
  }

  uint32_t num_states_ = 0;
  uint32_t cepstral_dimension_ = 0;
  uint32_t mixed_excitation_dimension_ = 0;
  uint32_t supra_segmental_dimension_ = 0;
  uint32_t f0_dimension_ = 0;
  Pool duration_;
  Pool cepstra_;
  Pool mixed_excitation_;
  Pool supra_segmental_;
  F0Pool f0_;
};

typedef PdfPools<StandardPdfPool, StandardF0PdfPool> StandardPdfPools;
typedef PdfPools<LosslessPdfPool, LosslessF0PdfPool> LosslessPdfPools;
typedef PdfPools<QuantizedPdfPool<uint16_t>, QuantizedF0PdfPool<uint16_t>> Quantized16PdfPools;
typedef PdfPools<QuantizedPdfPool<uint8_t>, QuantizedF0PdfPool<uint8_t>> Quantized8PdfPools;

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_PDF_POOLS_H_
