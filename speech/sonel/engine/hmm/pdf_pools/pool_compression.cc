/*
 * Converts a standard pdf pool into a pool of a chosen storage kind, with one CompressPool
 * overload per pair of source and target. Standard targets take a plain copy and lossless targets
 * do their own packing, while quantized targets go through Quantize. That helper checks the
 * counts, trains a mean and a variance codebook for each dimension, and then codes the pdfs
 * against them. Its results stay in local buffers until the target's Assign takes them, and F0
 * pools pass their voicing flags along as well.
 */
#include "speech/sonel/engine/hmm/pdf_pools/pool_compression.h"

#include <limits>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/pdf_pools/scalar_quantizer.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

constexpr int kMaxIterations = 100;
constexpr float kThreshold = 1e-6f;

// The Gaussians of a pdf of either standard pool.
const std::vector<OneDimPdf>& Gaussians(const std::vector<OneDimPdf>& pdf) { return pdf; }
// Lets Quantize treat both pools alike. The voicing flag of an F0 pdf is not reachable this way,
// so the F0 overload of CompressPool gathers it separately.
const std::vector<OneDimPdf>& Gaussians(const F0Pdf& pdf) { return pdf.dimensions; }

// The pdf counts of the source; false when they do not fit 16 bits.
template <typename States>
bool Counts(const States& states, std::vector<uint32_t>* counts) {
  // The largest count that passes is 65535; 65536 states, or 65536 pdfs in one state, are rejected
  // before any training starts.
  constexpr uint32_t kMax = std::numeric_limits<uint16_t>::max();
  if (states.size() > kMax) {
    SONEL_ERROR("%d states do not fit a compressed pool", static_cast<int>(states.size()));
    return false;
  }
  counts->clear();
  for (const auto& state : states) {
    if (state.size() > kMax) {
      SONEL_ERROR("%d pdfs in one state do not fit a compressed pool",
                  static_cast<int>(state.size()));
      return false;
    }
    counts->push_back(static_cast<uint32_t>(state.size()));
  }
  return true;
}

// Trains the codebooks of every dimension and codes every pdf.
template <typename T, typename States>
bool Quantize(uint32_t dimension, const States& states, std::vector<uint32_t>* counts,
              std::vector<std::vector<T>>* codes, std::vector<float>* means,
              std::vector<float>* variances) {
  typedef QuantizationTraits<T> Q;
  const uint32_t m_levels = Q::kMeanLevels, v_levels = Q::kVarianceLevels;
  if (!Counts(states, counts)) return false;
  // Both books are flat, one block of codewords after another by dimension. With 256 mean levels,
  // codeword 5 of dimension 2 sits at 2 * 256 + 5 = 517.
  means->assign(static_cast<size_t>(dimension) * m_levels, 0.0f);
  variances->assign(static_cast<size_t>(dimension) * v_levels, 0.0f);
  SONEL_INFO("[quantization]>>> preparing PDFs ...");
  SONEL_INFO("\t %d states, %d components ...", static_cast<int>(states.size()),
             static_cast<int>(dimension));
  uint64_t total = 0;
  for (const auto& state : states) total += state.size();
  SONEL_INFO("\t total: %d means and variances for each dimension ...", static_cast<int>(total));
  codes->assign(states.size(), std::vector<T>());
  for (size_t s = 0; s < states.size(); ++s) {
    (*codes)[s].assign(static_cast<size_t>(states[s].size()) * dimension, 0);
  }
  SONEL_INFO("\t codebook sizes: mean: %d, var: %d", static_cast<int>(m_levels),
             static_cast<int>(v_levels));
  // Each dimension supplies one mean and one variance per pdf, so the total is compared with each
  // book size separately. With 8-bit codes and 20 pdfs, the means warn (20 < 32) but the variances
  // do not (20 >= 8).
  if (total < m_levels) {
    SONEL_WARN("means: Too many clusters (%d) for the dataset of size %d",
               static_cast<int>(m_levels), static_cast<int>(total));
  }
  if (total < v_levels) {
    SONEL_WARN("vars: Too many clusters (%d) for the dataset of size %d",
               static_cast<int>(v_levels), static_cast<int>(total));
  }
  // Without pdfs there is nothing to train on. The zeroed books already have their full size and
  // the code arrays are empty, so the results still have the shape that Assign checks.
  if (total == 0) return true;
  std::vector<float> mean_values, variance_values, mean_book, variance_book;
  mean_values.reserve(total);
  variance_values.reserve(total);
  for (uint32_t d = 0; d < dimension; ++d) {
    mean_values.clear();
    variance_values.clear();
    for (const auto& state : states) {
      for (const auto& pdf : state) {
        mean_values.push_back(Gaussians(pdf)[d].mean);
        variance_values.push_back(Gaussians(pdf)[d].variance);
      }
    }
    if (!scalar_quant::lloyd_max(mean_values, m_levels, kMaxIterations, kThreshold, &mean_book,
                                 false) ||
        !scalar_quant::lloyd_max(variance_values, v_levels, kMaxIterations, kThreshold,
                                 &variance_book, false)) {
      return false;
    }
    // The copy loops below read a full set of codewords, so each book is brought to exactly that
    // length first, with zeros filling whatever training did not supply.
    mean_book.resize(m_levels, 0.0f);
    variance_book.resize(v_levels, 0.0f);
    for (uint32_t i = 0; i < m_levels; ++i) (*means)[d * m_levels + i] = mean_book[i];
    for (uint32_t i = 0; i < v_levels; ++i) (*variances)[d * v_levels + i] = variance_book[i];
    // Coding has to happen inside the dimension loop, because the next dimension trains into the
    // same two books. Codes are stored pdf by pdf: with 3 dimensions, pdf 2 and dimension 1 land
    // at 2 * 3 + 1 = 7.
    for (size_t s = 0; s < states.size(); ++s) {
      for (size_t j = 0; j < states[s].size(); ++j) {
        float unused;
        const int m = scalar_quant::lookup_code(mean_book, Gaussians(states[s][j])[d].mean, &unused);
        const int v =
            scalar_quant::lookup_code(variance_book, Gaussians(states[s][j])[d].variance, &unused);
        (*codes)[s][j * dimension + d] =
            QuantizedPdfPool<T>::MakeCode(static_cast<uint32_t>(m), static_cast<uint32_t>(v));
      }
    }
  }
  return true;
}

}  // namespace

bool CompressPool(const StandardPdfPool& source, StandardPdfPool* target) {
  // A standard target stores no 16-bit counts, so this copy needs no count check.
  target->set_dimension(source.dimension());
  *target->mutable_states() = source.states();
  return true;
}

bool CompressPool(const StandardF0PdfPool& source, StandardF0PdfPool* target) {
  target->set_dimension(source.dimension());
  *target->mutable_states() = source.states();
  return true;
}

bool CompressPool(const StandardPdfPool& source, LosslessPdfPool* target) {
  return target->CompressFrom(source);
}

bool CompressPool(const StandardF0PdfPool& source, LosslessF0PdfPool* target) {
  return target->CompressFrom(source);
}

template <typename T>
bool CompressPool(const StandardPdfPool& source, QuantizedPdfPool<T>* target) {
  std::vector<uint32_t> counts;
  std::vector<std::vector<T>> codes;
  std::vector<float> means, variances;
  // The left operand fills the buffers that Assign reads, so the order of the two calls matters.
  return Quantize<T>(source.dimension(), source.states(), &counts, &codes, &means, &variances) &&
         target->Assign(source.dimension(), counts, codes, means, variances);
}

template <typename T>
bool CompressPool(const StandardF0PdfPool& source, QuantizedF0PdfPool<T>* target) {
  std::vector<uint32_t> counts;
  std::vector<std::vector<T>> codes;
  std::vector<float> means, variances;
  if (!Quantize<T>(source.dimension(), source.states(), &counts, &codes, &means, &variances)) {
    return false;
  }
  // One flag per pdf, not per dimension, in the same state and pdf order as the codes, so each
  // state's flags match its entry in the counts.
  std::vector<std::vector<bool>> voiced(source.states().size());
  for (size_t s = 0; s < voiced.size(); ++s) {
    for (const F0Pdf& pdf : source.states()[s]) voiced[s].push_back(pdf.voiced);
  }
  return target->Assign(source.dimension(), counts, codes, means, variances, voiced);
}

// The template bodies live in this source file, so callers elsewhere can link only against the
// code types instantiated here; a further type needs its own lines.
template bool CompressPool(const StandardPdfPool&, QuantizedPdfPool<uint16_t>*);
template bool CompressPool(const StandardPdfPool&, QuantizedPdfPool<uint8_t>*);
template bool CompressPool(const StandardF0PdfPool&, QuantizedF0PdfPool<uint16_t>*);
template bool CompressPool(const StandardF0PdfPool&, QuantizedF0PdfPool<uint8_t>*);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
