/*
 * Scores models against a target through stored divergences, and derives silence lengths from HMM
 * durations. GatherTargetPdfs turns a label into pdf indices per state and stream, and
 * VelkorStateCost sets them against a model's packed indices for one state. VelkorSearch takes the
 * state cost as a callback and pays for a state only while its candidate is the cheapest in the
 * heap, so poor models can stay half scored. A negative cost, divergence or duration means failure
 * and is tested before it is added to a sum. VelkorRewriteSilence stands apart and builds on
 * VelkorModelDuration.
 */
#include "speech/sonel/engine/hybrid/velkor/velkor_search.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"

namespace speech {
namespace sonel {
namespace {

constexpr int kDurationModelType = 0;
constexpr int kSupraSegmentalModelType = 4;
constexpr int kDurationStream = 3;

// These trees are asked for state 0 only, and the index found is repeated for each state of the
// target.
bool SingleStateModelType(int model_type) {
  return model_type == kDurationModelType || model_type == kSupraSegmentalModelType;
}

}  // namespace

int VelkorSimilarityType(int64_t value) {
  // Tested before the cast, so a large 64-bit value can't wrap into 0 to 3. The fallback 4 is
  // above kKl, so VelkorStateCost treats it like KL.
  if (value >= 0 && value <= kKl) return static_cast<int>(value);
  SONEL_ERROR("Incorrect similarity type %d", static_cast<int>(value));
  return 4;
}

bool GatherTargetPdfs(const VelkorHmmModels& hmm, const std::vector<int32_t>& streams,
                      const std::string& label, const std::string& supra_label,
                      VelkorTargetPdfs* target) {
  const uint32_t n = hmm.num_states();
  target->streams = streams;
  target->pdfs.assign(n, std::vector<uint32_t>(streams.size(), 0));
  for (size_t r = 0; r < streams.size(); ++r) {
    const int type = VelkorStreamModelType(streams[r]);
    if (type < 0 || !hmm.has_model_type(type)) {
      SONEL_ERROR("Pdf lookup failure");
      return false;
    }
    const std::string& text = type == kSupraSegmentalModelType ? supra_label : label;
    for (uint32_t s = 0; s < n; ++s) {
      const int id = hmm.PdfId(type, text, SingleStateModelType(type) ? 0 : static_cast<int>(s));
      if (id <= 0) {
        SONEL_ERROR("Pdf lookup failure");
        return false;
      }
      target->pdfs[s][r] = static_cast<uint32_t>(id - 1);
    }
  }
  return true;
}

float VelkorStateCost(const VelkorData& data, const std::vector<uint32_t>& packed,
                      const VelkorTargetPdfs& target, const VelkorWeights& weights, int state,
                      bool use_state_weight, float state_weight, std::vector<float>* terms) {
  std::vector<float> added(target.streams.size(), 0.0f);
  // With state_weight 0.25, each stream but duration counts 1 / 0.75 = 1.33 times as much.
  const float k = use_state_weight ? 1.0f / (1.0f - state_weight) : 1.0f;
  float cost = 0;
  for (size_t r = 0; r < target.streams.size(); ++r) {
    const int32_t id = target.streams[r];
    const VelkorStream* stream = data.stream(id);
    const int type = VelkorStreamModelType(id);
    const int32_t slot = type < 0 ? -1 : data.slots[type];
    // A packed vector holds num_states entries per slot. For a slot of -1 this index is
    // meaningless, and the slot test below rejects it before packed is read.
    const size_t at = static_cast<size_t>(slot) * data.num_states + static_cast<size_t>(state);
    if (stream == nullptr || slot < 0 || at >= packed.size() || state < 0 ||
        static_cast<size_t>(state) >= stream->states.size() ||
        static_cast<size_t>(state) >= target.pdfs.size() ||
        r >= target.pdfs[static_cast<size_t>(state)].size()) {
      SONEL_ERROR("failed to lookup KL PDF score");
      return -1.0f;
    }
    const VelkorDivergenceMatrix& m = stream->states[static_cast<size_t>(state)];
    const uint32_t h = packed[at];
    const uint32_t g = target.pdfs[static_cast<size_t>(state)][r];
    float u = m.At(h, g);
    if (u >= 0 && weights.similarity >= kKl) {
      const float back = m.At(g, h);
      // A failed second lookup must replace the sum: 2.0 + (-1) would pass for a cost of 1.0.
      u = back < 0 ? back : u + back;
    }
    if (u < 0) {
      SONEL_ERROR("failed to lookup KL PDF score");
      return -1.0f;
    }
    const float w = weights.stream[id];
    added[r] = use_state_weight && id != kDurationStream ? w * k * u : w * u;
    cost += added[r];
  }
  // Reached only when each stream had a divergence, so a failed state leaves terms untouched.
  // Adding lets a caller collect terms over several states.
  if (terms != nullptr) {
    terms->resize(added.size(), 0.0f);
    for (size_t r = 0; r < added.size(); ++r) (*terms)[r] += added[r];
  }
  return cost;
}

// Each candidate of a search has its own index, so no two keys tie and the finishing order is
// repeatable.
bool VelkorCandidateHeap::Less(const VelkorCandidate* a, const VelkorCandidate* b) {
  if (a->total != b->total) return a->total < b->total;
  if (a->states_done != b->states_done) return a->states_done < b->states_done;
  return a->index < b->index;
}

// Moves go through here to keep heap_[c->heap_index] == c, by which Update and Remove find c
// without searching.
void VelkorCandidateHeap::Place(size_t at, VelkorCandidate* c) {
  heap_[at] = c;
  c->heap_index = static_cast<int32_t>(at);
}

void VelkorCandidateHeap::Up(size_t at) {
  VelkorCandidate* c = heap_[at];
  while (at > 0) {
    const size_t parent = (at - 1) / 2;
    if (!Less(c, heap_[parent])) break;
    Place(at, heap_[parent]);
    at = parent;
  }
  Place(at, c);
}

void VelkorCandidateHeap::Down(size_t at) {
  VelkorCandidate* c = heap_[at];
  const size_t n = heap_.size();
  for (;;) {
    size_t child = 2 * at + 1;
    if (child >= n) break;
    // The smaller child must be the one to rise, or it would end up below its larger sibling.
    if (child + 1 < n && Less(heap_[child + 1], heap_[child])) ++child;
    if (!Less(heap_[child], c)) break;
    Place(at, heap_[child]);
    at = child;
  }
  Place(at, c);
}

void VelkorCandidateHeap::Push(VelkorCandidate* c) {
  if (c->heap_index >= 0) SONEL_FATAL("Candidate pushed twice");
  heap_.push_back(c);
  c->heap_index = static_cast<int32_t>(heap_.size() - 1);
  Up(heap_.size() - 1);
}

VelkorCandidate* VelkorCandidateHeap::Top() const {
  if (heap_.empty()) SONEL_FATAL("Top of an empty candidate heap");
  return heap_.front();
}

void VelkorCandidateHeap::Pop() { Remove(Top()); }

void VelkorCandidateHeap::Update(VelkorCandidate* c) {
  if (c->heap_index < 0 || static_cast<size_t>(c->heap_index) >= heap_.size() ||
      heap_[static_cast<size_t>(c->heap_index)] != c) {
    SONEL_FATAL("Candidate not in the heap");
  }
  const size_t at = static_cast<size_t>(c->heap_index);
  // The key may have changed either way, so both directions are tried and at most one moves c. The
  // index is read again because Up may have changed it.
  Up(at);
  Down(static_cast<size_t>(c->heap_index));
}

void VelkorCandidateHeap::Remove(VelkorCandidate* c) {
  Update(c);  // checks membership
  const size_t at = static_cast<size_t>(c->heap_index);
  VelkorCandidate* last = heap_.back();
  heap_.pop_back();
  c->heap_index = -1;
  // The last entry fills the gap. Coming from another branch, it may be smaller than its new
  // parent and have to rise. If c was last itself, there is no gap.
  if (last != c) {
    Place(at, last);
    Up(at);
    Down(static_cast<size_t>(last->heap_index));
  }
}

VelkorSearchResult VelkorSearch(const std::vector<VelkorSearchModel>& models, int num_states,
                                const VelkorLimits& limits,
                                const std::function<float(int, int)>& state_cost,
                                const std::function<bool(int)>& context_matches,
                                std::vector<VelkorCandidate>* pool) {
  VelkorSearchResult result;
  result.mismatch.assign(models.size(), 0.0f);
  // Grown before the first Push, because the heap keeps pointers into the pool and a later resize
  // would leave them dangling.
  if (pool->size() < models.size()) pool->resize(models.size() + models.size() / 4);
  VelkorCandidateHeap heap;
  for (size_t j = 0; j < models.size(); ++j) {
    VelkorCandidate& c = (*pool)[j];
    c = VelkorCandidate();
    c.model_id = models[j].id;
    c.index = static_cast<int32_t>(j);
    heap.Push(&c);
  }
  int64_t units = 0;
  while (!heap.empty()) {
    VelkorCandidate* c = heap.Top();
    // With state costs of 0 or more, nothing still in the heap can finish below this total, so
    // scores come out ascending without a sort.
    if (c->states_done >= num_states) {
      heap.Pop();
      result.scores.push_back({c->model_id, c->total});
      units += models[static_cast<size_t>(c->index)].unit_count;
      // With max_units 100 and models of 60 units, the second finish reaches 120 and cuts if its
      // total is above 0, giving a cutoff of 2. The model that triggers the cut stays in the
      // scores.
      if ((limits.pruning && units > limits.min_units && c->total > limits.max_score) ||
          (units > limits.max_units && c->total > 0)) {
        result.cutoff = static_cast<int>(result.scores.size());
        break;
      }
      continue;
    }
    const int s = c->states_done;
    const float cost = state_cost(c->index, s);
    if (cost < 0) {  // Logged by the state cost; never made cheaper by it.
      heap.Remove(c);
      ++result.abandoned;
      continue;
    }
    c->total += cost;
    // Charged with the last state, while the candidate is still in the heap, so a mismatched model
    // falls behind those that are now cheaper.
    if (s == num_states - 1 && limits.mismatch_cost != 0 && !context_matches(c->index)) {
      c->total += limits.mismatch_cost;
      result.mismatch[static_cast<size_t>(c->index)] = limits.mismatch_cost;
    }
    ++c->states_done;
    heap.Update(c);
  }
  // Unfinished and abandoned models keep the partial total they had reached; only for models in
  // scores is it a full cost.
  result.totals.resize(models.size());
  for (size_t j = 0; j < models.size(); ++j) {
    (*pool)[j].heap_index = -1;
    result.totals[j] = (*pool)[j].total;
  }
  return result;
}

float VelkorModelDuration(const VelkorHmmModels& hmm, const std::string& label) {
  if (!hmm.has_model_type(kDurationModelType)) {
    SONEL_ERROR("Duration trees not loaded");
    return -1.0f;
  }
  const int pdf = hmm.PdfId(kDurationModelType, label, 0);
  if (pdf <= 0) {
    SONEL_ERROR("Could not find duration for model \"%s\"", label.c_str());
    return -1.0f;
  }
  int64_t frames = 0;
  for (uint32_t s = 0; s < hmm.num_states(); ++s) {
    float mean = 0;
    float variance = 0;
    const bool found = hmm.DurationState(pdf, static_cast<int>(s), &mean, &variance);
    // At least one frame per state, with halves rounded up: means of 0.4, 2.5 and 3.2 give 1 + 3 +
    // 3 = 7 frames.
    const int dur = static_cast<int>(std::lround(std::max(mean, 1.0f)));
    // Written as negations so that NaN fails too.
    if (!found || !(mean >= 0) || !(variance >= 0)) {
      SONEL_ERROR(
          "Invalid duration PDF dur_estimate: pdf_id: %d state: %d final dur: %d (mean: %f var: "
          "%f)",
          pdf, static_cast<int>(s), found ? dur : 0, mean, variance);
      SONEL_ERROR("Encountered invalid duration data. Voice may be corrupt");
      return -1.0f;
    }
    frames += dur;
  }
  return static_cast<float>(frames) * hmm.frame_seconds();
}

bool VelkorRewriteSilence(const VelkorHmmModels& hmm, LinguisticItem* item) {
  LinguisticItem* word = item->parent();
  // parent() above was the first step; two more reach the third ancestor.
  for (int up = 1; up < 3 && word != nullptr; ++up) word = word->parent();
  if (word == nullptr) {
    SONEL_ERROR("No word in specification");
    return false;
  }
  const Val* voicemod = word->features().contains("voicemod") ? word->GetVal("voicemod") : nullptr;
  if (voicemod != nullptr && voicemod->feats() != nullptr &&
      voicemod->feats()->contains("model_dur_mean")) {
    SONEL_WARN("voicemod.model_dur_mean is not overwriten");
    return true;
  }
  std::string label;
  item->GetString("hmm_label", &label);
  if (label.find("__sil+") == std::string::npos) return true;
  const float a = VelkorModelDuration(hmm, label);
  if (a <= 0) {
    SONEL_ERROR("Invalid duration for model name \"%s\"", label.c_str());
    return false;
  }
  LinguisticItem* next = item->next();
  // Without a next item there is nothing to add, so the word stays as it is, though this item's
  // own duration has been checked.
  if (next == nullptr) return true;
  std::string word_name;
  word->GetString("name", &word_name);
  if (word_name != "sil") {
    SONEL_ERROR("sil expected in word name, found \"%s\"", word_name.c_str());
    return false;
  }
  std::string next_label;
  next->GetString("hmm_label", &next_label);
  const float b = VelkorModelDuration(hmm, next_label);
  if (b <= 0) {
    SONEL_ERROR("Invalid duration for model name \"%s\"", next_label.c_str());
    return false;
  }
  TreeMap* map = word->features().add("voicemod");
  if (map == nullptr) {
    SONEL_ERROR("No word in specification");
    return false;
  }
  // Seconds become milliseconds: 0.05 and 0.1 give 150.
  auto* values = new std::vector<float>{(a + b) * 1000.0f, 1.0f};
  map->set_val("model_dur_mean", new Val(Val::FLOAT_LIST, values));
  return true;
}

}  // namespace sonel
}  // namespace speech
