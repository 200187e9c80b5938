// The parts of the Velkor target cost: candidates scored state by state
// against a target described by HMM pdfs, through precomputed divergences
// (VelkorData), finished cheapest first by a best-first search that stops
// when enough units are covered; and the HMM durations that rewrite the
// length of a silence.
//
// Candidate search (one item, one base type of M models, N states): every
// model becomes a candidate with total 0 on an indexed min-heap ordered by
// total, then finished states, then position in the base type's list (so on
// equal totals the one with fewer finished states is expanded first). The
// top candidate either is finished (popped, appended to the scores, its
// units added to the running sum S; the search cuts when S > min_units and
// total > max_score with pruning, or S > max_units and total > 0, and the
// finished count becomes "model_cutoff") or gains the cost of its next
// state. A state cost below 0 (a failed lookup) abandons the candidate: it
// leaves the heap and is never scored, instead of making it cheaper.
//
// A state's cost is the sum over the scored streams of weight x u, where u
// is m(candidate pdf, target pdf) for the symmetric similarity types 0-2 and
// m(h, g) + m(g, h) for KL (3) and the unknown type 4; with base-unit state
// weight w for the state, every stream but duration is scaled by 1/(1 - w).
#ifndef SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_SEARCH_H_
#define SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_SEARCH_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "speech/sonel/engine/hybrid/velkor/velkor_data.h"
#include "speech/sonel/engine/unit_selection/cost_functions/item_scores.h"

namespace speech {
namespace sonel {

class LinguisticItem;

// What the cost asks of the HMM voice.
class VelkorHmmModels {
 public:
  virtual ~VelkorHmmModels() = default;
  virtual uint32_t num_states() const = 0;
  // Frame period over sample rate.
  virtual float frame_seconds() const = 0;
  virtual bool has_model_type(int model_type) const = 0;
  // The pdf id (from 1) that the trees of `model_type` give `label` in
  // `state`; 0 or less when the lookup fails.
  virtual int PdfId(int model_type, const std::string& label, int state) const = 0;
  // Mean and variance (frames) of `state` of duration pdf `pdf_id`.
  virtual bool DurationState(int pdf_id, int state, float* mean, float* variance) const = 0;
};

enum VelkorSimilarity { kSymmetricKl = 0, kBhattacharyya = 1, kEntropyNormalizedKl = 2, kKl = 3 };

// The similarity type of a configured value: 0..3, anything else 4 after
// "Incorrect similarity type %d".
int VelkorSimilarityType(int64_t value);

struct VelkorWeights {
  int similarity = kSymmetricKl;
  float stream[kVelkorStreamCount] = {1, 1, 1, 1, 1};
};

// Target pdf indices (pdf id - 1) of one item, [state][stream position].
struct VelkorTargetPdfs {
  std::vector<int32_t> streams;               // the scored stream ids
  std::vector<std::vector<uint32_t>> pdfs;    // N x streams.size()
};

// The target pdfs of `label` for `streams` (state 0 for the duration and
// supra-segmental trees); false after "Pdf lookup failure".
bool GatherTargetPdfs(const VelkorHmmModels& hmm, const std::vector<int32_t>& streams,
                      const std::string& label, const std::string& supra_label,
                      VelkorTargetPdfs* target);

// The cost of `state` of a candidate with packed pdf vector `packed`; -1
// after "failed to lookup KL PDF score". `state_weight` is w, used when
// `use_state_weight`. With `terms` (one per scored stream), each stream's
// term is added to its entry.
float VelkorStateCost(const VelkorData& data, const std::vector<uint32_t>& packed,
                      const VelkorTargetPdfs& target, const VelkorWeights& weights, int state,
                      bool use_state_weight, float state_weight,
                      std::vector<float>* terms = nullptr);

struct VelkorCandidate {
  int32_t model_id = 0;
  float total = 0;
  int32_t states_done = 0;
  int32_t index = 0;
  int32_t heap_index = -1;
};

// Indexed binary min-heap of candidates (by total, states_done, index).
// Taking the top of an empty heap, or updating or popping an entry that is
// not in it, is a violated invariant of the search.
class VelkorCandidateHeap {
 public:
  void Push(VelkorCandidate* c);
  VelkorCandidate* Top() const;
  void Pop();
  // Restores the order after c's key grew or shrank.
  void Update(VelkorCandidate* c);
  // Removes c wherever it is.
  void Remove(VelkorCandidate* c);
  bool empty() const { return heap_.empty(); }
  size_t size() const { return heap_.size(); }

 private:
  static bool Less(const VelkorCandidate* a, const VelkorCandidate* b);
  void Place(size_t at, VelkorCandidate* c);
  void Up(size_t at);
  void Down(size_t at);
  std::vector<VelkorCandidate*> heap_;
};

struct VelkorLimits {
  bool pruning = false;  // "model_pruning" configured
  float max_score = 0;
  int64_t min_units = 0;
  int64_t max_units = 100;
  float mismatch_cost = 0;  // "triphone_mismatch_cost"
};

struct VelkorSearchModel {
  int32_t id;
  uint16_t unit_count;
};

struct VelkorSearchResult {
  std::vector<ItemScore> scores;  // finished models, ascending totals
  int cutoff = -1;                // "model_cutoff", -1 when no cut
  int abandoned = 0;              // candidates whose state cost failed
  std::vector<float> mismatch;    // per model: the mismatch cost added (t or 0)
  std::vector<float> totals;      // per model: its total when the search ended
};

// The best-first search over `models` with `num_states` states.
// state_cost(position, state) gives a state's cost (below 0 abandons);
// context_matches(position) tells whether the mismatch cost is spared.
// `pool` is reused between items.
VelkorSearchResult VelkorSearch(const std::vector<VelkorSearchModel>& models, int num_states,
                                const VelkorLimits& limits,
                                const std::function<float(int, int)>& state_cost,
                                const std::function<bool(int)>& context_matches,
                                std::vector<VelkorCandidate>* pool);

// Duration of the model of `label` in seconds (frames: max(mean, 1) per
// state, rounded, times the frame time); -1 after an ERROR line.
float VelkorModelDuration(const VelkorHmmModels& hmm, const std::string& label);

// The silence rewrite of one specification item (the word is its third
// ancestor): sets the word's "voicemod" / "model_dur_mean" to
// {(a + b) x 1000, 1.0} from the durations of this and the next item's
// "hmm_label" when this label holds "__sil+". False after an ERROR line.
bool VelkorRewriteSilence(const VelkorHmmModels& hmm, LinguisticItem* item);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_SEARCH_H_
