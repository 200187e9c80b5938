// BuildVelkorData: the Velkor data of a unit voice whose models' HMM labels
// are known (units cut from speech the HMM voice generated): each model's
// pdf indices from the voice's trees, and per stream and state a packed
// symmetric matrix of symmetric KL divergences over every pdf of the pool
// (so that a target whose pdf no model uses is still scored), with 0 on the
// diagonal. Built streams: "track_mfc" (cepstra),
// "track_f0" (log f0, two-space pdfs: velkor_divergence.h) and "track_dur"
// (duration, one pdf per model, each state's Gaussian of it).
#ifndef SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_BUILDER_H_
#define SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_BUILDER_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "speech/sonel/engine/hybrid/velkor/velkor_data.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_hmm_models.h"

namespace speech {
namespace sonel {

// False with a reason in *error for another stream, a label the trees give
// no pdf, or a pdf outside its pool.
bool BuildVelkorData(const StandardVelkorHmmModels::Voice& voice,
                     const std::map<int32_t, std::string>& model_labels,
                     const std::vector<int32_t>& streams, VelkorData* data, std::string* error);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_BUILDER_H_
