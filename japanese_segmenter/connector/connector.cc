/*
 * Reads and writes the compressed connection matrix. Create checks the image's layout once and
 * records pointers into it, which lets lookups run without further bounds checks on the image. A
 * lookup goes through the cache first, then through two levels of bits, where the count of set
 * bits before a position gives the index into the next level. The writer produces the same layout,
 * so a change to either side must be matched in the other.
 */
#include "japanese_segmenter/connector/connector.h"

#include <map>

#include "japanese_segmenter/base/logging.h"

namespace ruzen {
namespace {

constexpr uint16_t kMagic = 0xCDAB;
constexpr int kHeaderBytes = 8;
constexpr int kInfiniteByte = 255;
constexpr int kInfiniteCost = 30000;

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void AppendU16(int value, std::string* out) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Bytes of chunk bits per row, one bit per 8 columns, rounded up to whole 32-bit words: 37 columns
// need 5 bits and take 4 bytes, 300 columns need 38 bits and take 8.
int ChunkBitBytes(int columns) { return (((columns + 7) / 8 + 31) / 32) * 4; }

int PopCount(const uint8_t* p, int bytes) {
  int count = 0;
  for (int i = 0; i < bytes; ++i) count += __builtin_popcount(p[i]);
  return count;
}

void PadTo4(std::string* s) {
  while (s->size() % 4 != 0) s->push_back('\0');
}

}  // namespace

// The key 0xFFFFFFFF marks an empty slot. It would stand for rid and lid 65535, which no matrix
// reaches, as the 16-bit row count keeps ids below 65535.
Connector::Connector(int cache_size)
    : cache_mask_(static_cast<uint32_t>(cache_size - 1)),
      cache_keys_(cache_size, 0xFFFFFFFFu),
      cache_costs_(cache_size, 0) {}

std::unique_ptr<Connector> Connector::Create(const char* image, size_t size, int cache_size) {
  // A power of two makes cache_size - 1 a mask of low bits, which GetTransitionCost uses to pick a
  // slot.
  RUZEN_CHECK(cache_size > 0 && (cache_size & (cache_size - 1)) == 0);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(image);
  if (size < kHeaderBytes) {
    RUZEN_ERROR << "Connection matrix: image of " << size << " bytes is shorter than its header";
    return nullptr;
  }
  if (ReadU16(data) != kMagic) {
    RUZEN_ERROR << "Connection matrix: wrong magic " << ReadU16(data);
    return nullptr;
  }
  const int resolution = ReadU16(data + 2);
  const int rows = ReadU16(data + 4);
  const int columns = ReadU16(data + 6);
  if (rows != columns) {
    RUZEN_ERROR << "Connection matrix: " << rows << " rows but " << columns << " columns";
    return nullptr;
  }
  if (resolution == 0) {
    RUZEN_ERROR << "Connection matrix: resolution 0";
    return nullptr;
  }
  std::unique_ptr<Connector> connector(new Connector(cache_size));
  connector->resolution_ = resolution;
  connector->two_byte_values_ = resolution == 1;
  size_t offset = kHeaderBytes;
  // An odd row count adds one padding value: 3 rows take 8 bytes. Together with the multiple-of-4
  // lengths this keeps each row's bit data 4-aligned within the image.
  const size_t default_bytes = 2 * static_cast<size_t>(rows + rows % 2);
  if (size - offset < default_bytes) {
    RUZEN_ERROR << "Connection matrix: the default costs run past the image";
    return nullptr;
  }
  connector->default_costs_ = data + offset;
  offset += default_bytes;
  const size_t chunk_bytes = ChunkBitBytes(columns);
  connector->rows_.resize(rows);
  for (int r = 0; r < rows; ++r) {
    // offset never passes size, because each advance follows a check or, for the chunk bits, is
    // covered by this one; the unsigned subtraction therefore cannot wrap.
    if (size - offset < 4 + chunk_bytes) {
      RUZEN_ERROR << "Connection matrix: row " << r << " runs past the image";
      return nullptr;
    }
    const int compact_bytes = ReadU16(data + offset);
    const int value_bytes = ReadU16(data + offset + 2);
    if (compact_bytes % 4 != 0 || value_bytes % 4 != 0) {
      RUZEN_ERROR << "Connection matrix: row " << r << " has lengths " << compact_bytes << " and "
                  << value_bytes << ", not multiples of 4";
      return nullptr;
    }
    offset += 4;
    const uint8_t* chunk = data + offset;
    offset += chunk_bytes;
    if (size - offset < static_cast<size_t>(compact_bytes) + value_bytes) {
      RUZEN_ERROR << "Connection matrix: row " << r << " runs past the image";
      return nullptr;
    }
    const uint8_t* compact = data + offset;
    const uint8_t* values = compact + compact_bytes;
    offset += compact_bytes + value_bytes;
    const int chunks = PopCount(chunk, static_cast<int>(chunk_bytes));
    // Each set chunk bit owns one compact byte. Without this check the count below could read
    // beyond the row's compact bits.
    if (chunks > compact_bytes) {
      RUZEN_ERROR << "Connection matrix: row " << r << " has " << chunks
                  << " chunks but room for " << compact_bytes;
      return nullptr;
    }
    // Counts just the bytes that belong to chunks, leaving out the padding after them.
    const int stored = PopCount(compact, chunks);
    if (stored * (connector->two_byte_values_ ? 2 : 1) > value_bytes) {
      RUZEN_ERROR << "Connection matrix: row " << r << " has " << stored
                  << " costs but room for " << value_bytes << " bytes";
      return nullptr;
    }
    Row& row = connector->rows_[r];
    row.chunk_bits.Init(chunk, static_cast<int>(chunk_bytes));
    row.compact_bits.Init(compact, chunks);
    row.values = values;
  }
  return connector;
}

// Example with resolution 2, chunk bit 0 set, compact bits 0b101 and values 10 and 255: lid 2
// gives j = 0, p = 2 and v = 1, so byte 255 yields 30000 * 2 = 60000. For lid 1 the compact bit is
// clear and the row's default comes back unscaled.
int Connector::LookupCost(uint16_t rid, uint16_t lid) const {
  RUZEN_CHECK(rid < rows_.size() && lid < rows_.size());
  const Row& row = rows_[rid];
  const int default_cost = ReadU16(default_costs_ + 2 * rid);
  const int j = lid / 8;
  if (!row.chunk_bits.Get(j)) return default_cost;
  // The compact bytes of empty chunks are not stored, so the chunk's place is the number of set
  // chunk bits before j.
  const int p = 8 * row.chunk_bits.Rank1(j) + lid % 8;
  if (!row.compact_bits.Get(p)) return default_cost;
  const int v = row.compact_bits.Rank1(p);
  if (two_byte_values_) return ReadU16(row.values + 2 * v) * resolution_;
  const int byte = row.values[v];
  return (byte == kInfiniteByte ? kInfiniteCost : byte) * resolution_;
}

int Connector::GetTransitionCost(uint16_t rid, uint16_t lid) const {
  // Different pairs can share a slot, such as (0, 3) and (1, 0) in slot 3, so the full pair is
  // kept as the key. A miss overwrites the slot. Although the method is const it changes the
  // cache, so threads sharing a connector need their own locking.
  const uint32_t slot = (3u * rid + lid) & cache_mask_;
  const uint32_t key = static_cast<uint32_t>(lid) | static_cast<uint32_t>(rid) << 16;
  if (cache_keys_[slot] == key) return cache_costs_[slot];
  const int cost = LookupCost(rid, lid);
  cache_keys_[slot] = key;
  cache_costs_[slot] = cost;
  return cost;
}

// Resetting the keys is enough, since a cost is used only when its key matches.
void Connector::ClearCache() { std::fill(cache_keys_.begin(), cache_keys_.end(), 0xFFFFFFFFu); }

bool WriteConnectionMatrix(const std::vector<int>& costs, int size, int resolution,
                           std::string* image, std::string* error) {
  if (size <= 0 || size > 0xFFFF || costs.size() != static_cast<size_t>(size) * size) {
    *error = "the cost table is not a square matrix of 1..65535 rows";
    return false;
  }
  if (resolution < 1 || resolution > 0xFFFF) {
    *error = "resolution outside 1..65535";
    return false;
  }
  for (int cost : costs) {
    if (cost < 0 || cost > 0xFFFF) {
      *error = "a cost outside 0..65535";
      return false;
    }
  }
  std::vector<int> defaults(size);
  for (int r = 0; r < size; ++r) {
    std::map<int, int> counts;
    for (int c = 0; c < size; ++c) ++counts[costs[static_cast<size_t>(r) * size + c]];
    int best = 0, best_count = -1;
    // The map runs in ascending order and the comparison is strict, so a tie goes to the smallest
    // cost: 5, 3, 3, 5 gives 3.
    for (const auto& entry : counts) {
      if (entry.second > best_count) best = entry.first, best_count = entry.second;
    }
    defaults[r] = best;
  }
  image->clear();
  AppendU16(kMagic, image);
  AppendU16(resolution, image);
  AppendU16(size, image);
  AppendU16(size, image);
  for (int d : defaults) AppendU16(d, image);
  if (size % 2 != 0) AppendU16(0, image);
  const int chunk_bytes = ChunkBitBytes(size);
  for (int r = 0; r < size; ++r) {
    const int* row = &costs[static_cast<size_t>(r) * size];
    std::string chunk(chunk_bytes, '\0'), compact, values;
    for (int j = 0; j * 8 < size; ++j) {
      uint8_t bits = 0;
      for (int k = 0; k < 8 && j * 8 + k < size; ++k) {
        const int cost = row[j * 8 + k];
        if (cost == defaults[r]) continue;
        bits |= 1 << k;
        if (resolution == 1) {
          AppendU16(cost, &values);
        } else {
          // Rounds to the nearest step: at resolution 8, cost 20 becomes 3 and reads back as 24.
          // Results above 254 become 255, the mark for the infinite cost.
          const int v = (cost + resolution / 2) / resolution;
          values.push_back(static_cast<char>(v > kInfiniteByte - 1 ? kInfiniteByte : v));
        }
      }
      // A chunk holding just defaults leaves its bit clear and adds no compact byte, as
      // LookupCost's rank arithmetic expects.
      if (bits == 0) continue;
      chunk[j / 8] = static_cast<char>(chunk[j / 8] | (1 << (j % 8)));
      compact.push_back(static_cast<char>(bits));
    }
    PadTo4(&compact);
    PadTo4(&values);
    // Rows before this one are already in the image, so its content is usable only after a true
    // return.
    if (compact.size() > 0xFFFF || values.size() > 0xFFFF) {
      *error = "a row does not fit its 16-bit lengths";
      return false;
    }
    AppendU16(static_cast<int>(compact.size()), image);
    AppendU16(static_cast<int>(values.size()), image);
    *image += chunk;
    *image += compact;
    *image += values;
  }
  return true;
}

}  // namespace ruzen
