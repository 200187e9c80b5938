/*
 * Turns the pdfs of an HMM voice into lookup data: for each labelled model its pdf index per
 * state, and for each requested stream and state a matrix of divergences between all pdfs of the
 * pool. The streams are checked and given slots first, because the number of slots fixes the
 * length of every model's index row. Indices and matrix rows both count from zero in pool order,
 * so two models' indices lead straight to their divergence.
 */
#include "speech/sonel/engine/hybrid/velkor/velkor_builder.h"

#include <functional>
#include <memory>

#include "speech/sonel/engine/hybrid/velkor/velkor_divergence.h"

namespace speech {
namespace sonel {
namespace {

constexpr int kDurationType = 0;
constexpr int kLogF0Type = 3;

// Log F0 has its own pdf type and no pool here, so callers must branch on kLogF0Type first. They
// dereference the result untested, so a further model type needs a pool here before its stream is
// accepted.
const hmm::StandardPdfPool* PoolOf(const StandardVelkorHmmModels::Voice& voice, int type) {
  if (type == kDurationType) return &voice.pools().duration();
  if (type == 1) return &voice.pools().cepstra();
  return nullptr;
}

uint32_t PoolSize(const StandardVelkorHmmModels::Voice& voice, int type, uint32_t state) {
  if (type == kLogF0Type) return voice.pools().f0().num_pdfs(state);
  return PoolOf(voice, type)->num_pdfs(state);
}

DiagonalGaussian Gaussian(const hmm::StandardPdfPool& pool, uint32_t state, uint32_t index) {
  DiagonalGaussian g;
  for (const OneDimPdf& d : pool.pdf(state, index)) {
    g.mean.push_back(d.mean);
    g.variance.push_back(d.variance);
  }
  return g;
}

TwoSpaceGaussian LogF0Gaussian(const StandardVelkorHmmModels::Voice& voice, uint32_t state,
                               uint32_t index) {
  const hmm::F0Pdf& pdf = voice.pools().f0().pdf(state, index);
  TwoSpaceGaussian g;
  g.voiced_weight = pdf.voiced_weight;
  for (const OneDimPdf& d : pdf.dimensions) {
    g.voiced.mean.push_back(d.mean);
    g.voiced.variance.push_back(d.variance);
  }
  return g;
}

// The divergence of rows i and j of one stream and state.
std::function<float(size_t, size_t)> Divergences(const StandardVelkorHmmModels::Voice& voice,
                                                 int type, uint32_t state,
                                                 const std::vector<uint32_t>& pdfs) {
  if (type == kLogF0Type) {
    std::vector<TwoSpaceGaussian> gaussians;
    for (uint32_t p : pdfs) gaussians.push_back(LogF0Gaussian(voice, state, p));
    auto table = std::make_shared<TwoSpaceSymmetricKl>(gaussians);
    // The table is held by shared pointer because the returned function outlives this call and may
    // be copied. The arguments i and j are positions in pdfs, not pdf numbers.
    return [table](size_t i, size_t j) { return static_cast<float>((*table)(i, j)); };
  }
  auto gaussians = std::make_shared<std::vector<DiagonalGaussian>>();
  for (uint32_t p : pdfs) gaussians->push_back(Gaussian(*PoolOf(voice, type), state, p));
  return [gaussians](size_t i, size_t j) {
    return static_cast<float>(SymmetricKlDivergence((*gaussians)[i], (*gaussians)[j]));
  };
}

}  // namespace

// On false, data holds whatever was filled before the error and is not usable.
bool BuildVelkorData(const StandardVelkorHmmModels::Voice& voice,
                     const std::map<int32_t, std::string>& model_labels,
                     const std::vector<int32_t>& streams, VelkorData* data, std::string* error) {
  const StandardVelkorHmmModels hmm(&voice);
  *data = VelkorData();
  data->num_states = hmm.num_states();
  const uint32_t n = data->num_states;
  std::vector<int> types;  // model type of each slot
  for (int32_t stream : streams) {
    const int type = VelkorStreamModelType(stream);
    if (stream != 0 && stream != 2 && stream != 3) {
      *error = "stream " + std::to_string(stream) + " is not built";
      return false;
    }
    if (!hmm.has_model_type(type)) {
      *error = "the HMM voice has no trees for stream " + std::to_string(stream);
      return false;
    }
    // A negative slot means the type has none yet. Streams of the same model type share one slot,
    // numbered in order of first appearance.
    if (data->slots[type] < 0) {
      data->slots[type] = static_cast<int32_t>(types.size());
      types.push_back(type);
    }
  }
  for (const auto& entry : model_labels) {
    std::vector<uint32_t>& packed = data->models[entry.first];
    // Laid out slot by slot: with 5 states, slot 1 and state 2 are at 1 * 5 + 2 = 7.
    packed.resize(types.size() * n);
    for (size_t slot = 0; slot < types.size(); ++slot) {
      for (uint32_t s = 0; s < n; ++s) {
        // Durations are looked up with state 0 for every s, so the same id is repeated across the
        // states, yet each is checked against the pool of its own state.
        const int id =
            hmm.PdfId(types[slot], entry.second, types[slot] == kDurationType ? 0 : static_cast<int>(s));
        // Ids count from 1: a pool of 40 pdfs accepts 1 to 40, stored as 0 to 39. Testing for id
        // <= 0 first keeps the unsigned cast from wrapping.
        if (id <= 0 || static_cast<uint32_t>(id - 1) >= PoolSize(voice, types[slot], s)) {
          *error = "no pdf for \"" + entry.second + "\"";
          return false;
        }
        packed[slot * n + s] = static_cast<uint32_t>(id - 1);
      }
    }
  }
  for (int32_t id : streams) {
    // A stream listed twice gets its matrices only once.
    if (data->stream(id) != nullptr) continue;
    const int type = VelkorStreamModelType(id);
    VelkorStream stream;
    stream.id = id;
    for (uint32_t s = 0; s < n; ++s) {
      // Every pdf of the pool: a target's pdf may be one that no unit of
      // the voice was spoken with, and must still find its divergences.
      std::vector<uint32_t> pdfs(PoolSize(voice, type, s));
      // The list is the identity, which makes matrix positions equal to the indices stored in the
      // models.
      for (uint32_t p = 0; p < pdfs.size(); ++p) pdfs[p] = p;
      stream.states.push_back(PackSymmetricMatrix(pdfs, Divergences(voice, type, s, pdfs), 0.0f));
    }
    data->streams.push_back(std::move(stream));
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
