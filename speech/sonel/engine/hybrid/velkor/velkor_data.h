// VelkorData: what the Velkor target cost reads beside a DI unit-selection
// voice and its HMM voice: every model's packed pdf-index vector, one
// pdf-to-pdf divergence matrix per scored stream and HMM state, the slot
// table of the packed vectors and the base-unit state weights.
//
// Stored layout (a file beside the DI voice; little-endian, every field a
// 4-byte word, strings padded with zero bytes to a multiple of 4):
//   "VLKR"  u32 version (1)
//   u32 N                  HMM states per model (1..kMaxStates)
//   i32 slot[5]            per model type 0..4 the slot of its N indices in a
//                          packed vector, or -1; used slots are 0..K-1, each
//                          once (K = the number of used slots)
//   u32 model_count, then per model (ascending, distinct ids):
//       i32 model_id, u32 pdf[K x N]
//                          entry for model type t, state s: slot(t) x N + s;
//                          a pdf index is the HMM pdf id minus 1
//   u32 stream_count, then per stream (distinct ids, 0..4):
//       u32 stream_id      (the stream's model type must have a slot)
//       then for each state s in 0..N-1 one matrix:
//         u32 n, u32 pdf[n]  the pdfs the voice's models use in (stream, s),
//                          strictly ascending; they index rows and columns
//         u32 kind         0 packed symmetric: n(n-1)/2 + 1 floats, the upper
//                          triangle without the diagonal row by row, (i, j)
//                          with i < j at i(n-2) - i(i-1)/2 + j - 1 (swapped
//                          when i > j), the diagonal in the one extra slot;
//                          1 full: n x n floats, row-major, row stride n
//         floats           no NaN; a negative value means "no divergence"
//   u32 weight_count, then per base type (distinct names):
//       u32 length, name bytes (padded), u32 count, f32 weight[count]
// Nothing may follow. Every model's pdf for a stored stream and state must
// be in that matrix's pdf list, so a candidate's row always exists; a target
// pdf outside the list gives the lookup failure (-1).
#ifndef SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_DATA_H_
#define SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_DATA_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace speech {
namespace sonel {

constexpr uint32_t kVelkorMaxStates = 64;
constexpr int kVelkorModelTypes = 5;   // dur, mcp, me, lf0, supra_segmental
constexpr int kVelkorStreamCount = 5;  // track_mfc ... track_supra_segmental_f0

// The model type whose trees and packed pdfs stream `id` uses (table of the
// stream ids), or -1 for an unknown stream.
int VelkorStreamModelType(int stream_id);

// Position of (i, j), i != j, in a packed symmetric matrix over n pdfs.
uint64_t PackedSymmetricIndex(uint64_t i, uint64_t j, uint64_t n);

struct VelkorDivergenceMatrix {
  std::vector<uint32_t> pdfs;  // strictly ascending
  bool packed = true;
  std::vector<float> values;   // packed: n(n-1)/2 + 1, full: n x n

  // The row of `pdf`, or -1.
  int Row(uint32_t pdf) const;
  // m(a, b) for two pdf indices; -1 when either is not in the list.
  float At(uint32_t a, uint32_t b) const;
};

struct VelkorStream {
  int32_t id = 0;
  std::vector<VelkorDivergenceMatrix> states;  // one per HMM state
};

struct VelkorData {
  uint32_t num_states = 0;
  int32_t slots[kVelkorModelTypes] = {-1, -1, -1, -1, -1};
  std::unordered_map<int32_t, std::vector<uint32_t>> models;  // packed vectors
  std::vector<VelkorStream> streams;
  std::map<std::string, std::vector<float>> state_weights;

  uint32_t used_slots() const;
  // The stream of `id`, or null.
  const VelkorStream* stream(int32_t id) const;
};

// The stored bytes of `data`; false (with a reason in *error) when it breaks
// a rule of the layout, so a writer never stores what the loader refuses.
bool WriteVelkorData(const VelkorData& data, std::string* bytes, std::string* error);
// Parses stored bytes; false with the first broken rule in *error.
bool ReadVelkorData(const uint8_t* bytes, size_t size, VelkorData* data, std::string* error);
// Reads a file; false after an ERROR line.
bool LoadVelkorDataFile(const std::string& path, VelkorData* data);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HYBRID_VELKOR_VELKOR_DATA_H_
