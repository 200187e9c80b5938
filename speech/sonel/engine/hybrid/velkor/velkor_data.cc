/*
 * Turns Velkor data into stored bytes and back, and answers divergence lookups on the parsed
 * result. Parsing runs front to back: the slot table fixes how wide each model's packed vector is,
 * those vectors are read next, and every stream's matrices are then checked against them, so the
 * sections cannot be reordered. Writing emits the same sections and then runs the parser over its
 * own output, which keeps the content rules in one place. Parser and writer report failure as
 * false with a reason string, which the file loader logs instead of returning.
 */
#include "speech/sonel/engine/hybrid/velkor/velkor_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

constexpr char kMagic[4] = {'V', 'L', 'K', 'R'};
constexpr uint32_t kVersion = 1;

// Model type of each stream id: cepstra, cepstra, log f0, duration,
// supra-segmental.
constexpr int kStreamModelTypes[kVelkorStreamCount] = {1, 1, 3, 0, 4};

// Packed keeps n(n-1)/2 pairs plus one shared diagonal value: n = 3 gives 4, n = 1 gives 1, and an
// empty list still has that one value. Counting in 64 bits keeps n x n from wrapping for a 32-bit
// n.
uint64_t MatrixValueCount(uint64_t n, bool packed) {
  return packed ? n * (n - (n > 0 ? 1 : 0)) / 2 + 1 : n * n;
}

class Writer {
 public:
  void U32(uint32_t v) { Raw(&v, 4); }
  void I32(int32_t v) { Raw(&v, 4); }
  void F32(float v) { Raw(&v, 4); }
  void Text(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    out_.append(s);
    // The outer % 4 makes a length of 4 add nothing, while 3 characters get one zero byte and 5
    // get three. The stored length leaves the padding out.
    out_.append((4 - s.size() % 4) % 4, '\0');
  }
  void Raw(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
  std::string* out() { return &out_; }

 private:
  std::string out_;
};

// Cursor over borrowed bytes, which must outlive it. at_ never passes n_, so n_ - at_ cannot wrap,
// and a Raw read that does not fit returns false without moving the cursor. Fits divides the
// remaining bytes instead of multiplying count by size, so a huge count cannot overflow the test.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool U32(uint32_t* v) { return Raw(v, 4); }
  bool I32(int32_t* v) { return Raw(v, 4); }
  bool F32(float* v) { return Raw(v, 4); }
  bool Raw(void* v, size_t n) {
    if (n_ - at_ < n) return false;
    memcpy(v, p_ + at_, n);
    at_ += n;
    return true;
  }
  // True when `count` items of `size` bytes still fit.
  bool Fits(uint64_t count, uint64_t size) const { return count <= (n_ - at_) / size; }
  bool Text(std::string* s) {
    uint32_t length = 0;
    if (!U32(&length) || !Fits(length, 1)) return false;
    const size_t padded = length + (4 - length % 4) % 4;
    if (n_ - at_ < padded) return false;
    s->assign(reinterpret_cast<const char*>(p_ + at_), length);
    at_ += padded;
    return true;
  }
  bool done() const { return at_ == n_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
};

bool Fail(std::string* error, const std::string& why) {
  *error = why;
  return false;
}

// Each count is held against the bytes left before a vector is sized by it, so a corrupt count
// cannot ask for a huge allocation. This is also why the value loop may ignore what F32 returns.
bool ReadMatrix(Reader* in, VelkorDivergenceMatrix* m, std::string* error) {
  uint32_t n = 0;
  if (!in->U32(&n) || !in->Fits(n, 4)) return Fail(error, "truncated pdf list");
  m->pdfs.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    if (!in->U32(&m->pdfs[i])) return Fail(error, "truncated pdf list");
    // Strict order rules out duplicates as well, and Row's binary search depends on it.
    if (i > 0 && m->pdfs[i] <= m->pdfs[i - 1]) return Fail(error, "pdf list not ascending");
  }
  uint32_t kind = 0;
  if (!in->U32(&kind) || kind > 1) return Fail(error, "bad matrix kind");
  m->packed = kind == 0;
  const uint64_t count = MatrixValueCount(n, m->packed);
  if (!in->Fits(count, 4)) return Fail(error, "truncated matrix");
  m->values.resize(static_cast<size_t>(count));
  for (float& v : m->values) {
    in->F32(&v);
    if (std::isnan(v)) return Fail(error, "NaN in a matrix");
  }
  return true;
}

}  // namespace

int VelkorStreamModelType(int stream_id) {
  return stream_id >= 0 && stream_id < kVelkorStreamCount ? kStreamModelTypes[stream_id] : -1;
}

// For i = 1, j = 3, n = 4 this is 1 x 2 - 0 + 3 - 1 = 4, after the three pairs of row 0 and the
// pair (1, 2). Equal positions have no place here: (0, 0) would wrap below zero, so At handles the
// diagonal first.
uint64_t PackedSymmetricIndex(uint64_t i, uint64_t j, uint64_t n) {
  if (i > j) std::swap(i, j);
  return i * (n - 2) - i * (i - (i > 0 ? 1 : 0)) / 2 + j - 1;
}

int VelkorDivergenceMatrix::Row(uint32_t pdf) const {
  auto it = std::lower_bound(pdfs.begin(), pdfs.end(), pdf);
  return it == pdfs.end() || *it != pdf ? -1 : static_cast<int>(it - pdfs.begin());
}

// a picks the row and b the column, which matters in a full matrix, where the two directions may
// differ. Stored negative values are returned as they are.
float VelkorDivergenceMatrix::At(uint32_t a, uint32_t b) const {
  const int i = Row(a);
  const int j = Row(b);
  if (i < 0 || j < 0) return -1.0f;
  const uint64_t n = pdfs.size();
  if (!packed) return values[static_cast<size_t>(i * n + j)];
  // The whole diagonal shares the last value, index 3 for n = 3.
  if (i == j) return values[static_cast<size_t>(n * (n - 1) / 2)];
  return values[static_cast<size_t>(PackedSymmetricIndex(i, j, n))];
}

uint32_t VelkorData::used_slots() const {
  uint32_t k = 0;
  for (int32_t s : slots) k += s >= 0 ? 1 : 0;
  return k;
}

// The pointer goes into the streams vector, so adding a stream can invalidate it.
const VelkorStream* VelkorData::stream(int32_t id) const {
  for (const VelkorStream& s : streams) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

bool WriteVelkorData(const VelkorData& data, std::string* bytes, std::string* error) {
  if (data.num_states == 0 || data.num_states > kVelkorMaxStates) {
    return Fail(error, "bad state count");
  }
  Writer out;
  out.Raw(kMagic, 4);
  out.U32(kVersion);
  out.U32(data.num_states);
  for (int32_t s : data.slots) out.I32(s);
  std::vector<int32_t> ids;
  for (const auto& model : data.models) ids.push_back(model.first);
  // The map has no fixed order, and the parser demands ascending ids.
  std::sort(ids.begin(), ids.end());
  out.U32(static_cast<uint32_t>(ids.size()));
  const size_t width = static_cast<size_t>(data.used_slots()) * data.num_states;
  for (int32_t id : ids) {
    const std::vector<uint32_t>& pdfs = data.models.at(id);
    // The layout stores no length per model, so a vector of another length would shift everything
    // after it.
    if (pdfs.size() != width) return Fail(error, "packed vector of the wrong length");
    out.I32(id);
    for (uint32_t p : pdfs) out.U32(p);
  }
  out.U32(static_cast<uint32_t>(data.streams.size()));
  for (const VelkorStream& stream : data.streams) {
    if (stream.states.size() != data.num_states) return Fail(error, "matrix count != states");
    // A negative id turns into a large unsigned one, which the closing parse refuses.
    out.U32(static_cast<uint32_t>(stream.id));
    for (const VelkorDivergenceMatrix& m : stream.states) {
      out.U32(static_cast<uint32_t>(m.pdfs.size()));
      for (uint32_t p : m.pdfs) out.U32(p);
      out.U32(m.packed ? 0 : 1);
      // The parser derives the value count from n and the kind, so the two must agree here.
      if (m.values.size() != MatrixValueCount(m.pdfs.size(), m.packed)) {
        return Fail(error, "matrix of the wrong size");
      }
      for (float v : m.values) out.F32(v);
    }
  }
  out.U32(static_cast<uint32_t>(data.state_weights.size()));
  for (const auto& entry : data.state_weights) {
    out.Text(entry.first);
    out.U32(static_cast<uint32_t>(entry.second.size()));
    for (float w : entry.second) out.F32(w);
  }
  // The loader is the one judge of the rules: what it refuses is not stored.
  VelkorData check;
  if (!ReadVelkorData(reinterpret_cast<const uint8_t*>(out.out()->data()), out.out()->size(),
                      &check, error)) {
    return false;
  }
  bytes->swap(*out.out());
  return true;
}

// *data is cleared first and filled step by step, so after a failure it holds whatever was parsed
// before the broken rule.
bool ReadVelkorData(const uint8_t* bytes, size_t size, VelkorData* data, std::string* error) {
  *data = VelkorData();
  Reader in(bytes, size);
  char magic[4];
  uint32_t version = 0;
  if (!in.Raw(magic, 4) || memcmp(magic, kMagic, 4) != 0) return Fail(error, "not Velkor data");
  if (!in.U32(&version) || version != kVersion) return Fail(error, "unknown version");
  if (!in.U32(&data->num_states) || data->num_states == 0 ||
      data->num_states > kVelkorMaxStates) {
    return Fail(error, "bad state count");
  }
  const uint32_t n_states = data->num_states;
  for (int32_t& s : data->slots) {
    if (!in.I32(&s) || s < -1 || s >= kVelkorModelTypes) return Fail(error, "bad slot");
  }
  const uint32_t k = data->used_slots();
  std::set<int32_t> seen;
  for (int32_t s : data->slots) {
    if (s < 0) continue;
    // k distinct values below k must be 0..k-1. With two used slots, {0, 2} fails the range test
    // and {1, 1} fails the insert.
    if (s >= static_cast<int32_t>(k) || !seen.insert(s).second) {
      return Fail(error, "slots not 0..K-1 each once");
    }
  }
  const uint64_t width = static_cast<uint64_t>(k) * n_states;
  uint32_t model_count = 0;
  // A record is the id plus its indices, 20 bytes for K = 2 and N = 2. Once all records are known
  // to fit, the unchecked reads in the loop below cannot run out.
  if (!in.U32(&model_count) || !in.Fits(model_count, 4 * (1 + width))) {
    return Fail(error, "truncated models");
  }
  // Lies below every int32 id, so the first model passes whatever its id is, INT32_MIN included.
  int64_t last_id = INT64_MIN;
  std::vector<int32_t> order;
  for (uint32_t m = 0; m < model_count; ++m) {
    int32_t id = 0;
    in.I32(&id);
    if (id <= last_id) return Fail(error, "model ids not ascending");
    last_id = id;
    std::vector<uint32_t>& pdfs = data->models[id];
    pdfs.resize(static_cast<size_t>(width));
    for (uint32_t& p : pdfs) in.U32(&p);
    order.push_back(id);
  }
  uint32_t stream_count = 0;
  if (!in.U32(&stream_count) || stream_count > kVelkorStreamCount) {
    return Fail(error, "bad stream count");
  }
  for (uint32_t r = 0; r < stream_count; ++r) {
    VelkorStream stream;
    uint32_t id = 0;
    if (!in.U32(&id) || id >= kVelkorStreamCount) return Fail(error, "bad stream id");
    stream.id = static_cast<int32_t>(id);
    if (data->stream(stream.id) != nullptr) return Fail(error, "stream stored twice");
    // The id was checked above, so the model type is 0..4 and can index slots.
    const int32_t slot = data->slots[VelkorStreamModelType(stream.id)];
    if (slot < 0) return Fail(error, "stream without a slot");
    stream.states.resize(n_states);
    for (uint32_t s = 0; s < n_states; ++s) {
      if (!ReadMatrix(&in, &stream.states[s], error)) return false;
      for (int32_t model : order) {
        // Slot 1, state 1 with N = 2 reads entry 3. slot < K and s < N keep the index inside the
        // packed vector.
        const uint32_t pdf = data->models[model][static_cast<size_t>(slot) * n_states + s];
        if (stream.states[s].Row(pdf) < 0) return Fail(error, "model pdf outside its matrix");
      }
    }
    data->streams.push_back(std::move(stream));
  }
  uint32_t weight_count = 0;
  // The shortest weight entry takes 8 bytes: the length word of an empty name and a zero count.
  if (!in.U32(&weight_count) || !in.Fits(weight_count, 8)) return Fail(error, "bad weights");
  for (uint32_t w = 0; w < weight_count; ++w) {
    std::string name;
    uint32_t count = 0;
    if (!in.Text(&name) || !in.U32(&count) || !in.Fits(count, 4)) {
      return Fail(error, "truncated weights");
    }
    std::vector<float> weights(count);
    for (float& x : weights) {
      in.F32(&x);
      // Negative weights pass, and the number of weights is not tied to the state count.
      if (!std::isfinite(x) || x >= 1.0f) return Fail(error, "state weight not below 1");
    }
    if (!data->state_weights.emplace(name, std::move(weights)).second) {
      return Fail(error, "base type weighted twice");
    }
  }
  if (!in.done()) return Fail(error, "bytes after the data");
  return true;
}

// A file that cannot be opened leaves *data as it was, while refused content has already
// overwritten it.
bool LoadVelkorDataFile(const std::string& path, VelkorData* data) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    SONEL_ERROR("Cannot open Velkor data '%s'", path.c_str());
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string error;
  if (!ReadVelkorData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), data,
                      &error)) {
    SONEL_ERROR("Corrupt Velkor data '%s': %s", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
