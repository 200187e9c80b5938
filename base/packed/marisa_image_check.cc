#include "base/packed/marisa_image_check.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace speech {
namespace {

// The library's image header, its "no link" cache value and its deepest
// chain of trie levels.
constexpr char kHeader[] = "We love Marisa.";
constexpr uint32_t kNoExtra = 0xFFFFFFFFu >> 8;
constexpr uint32_t kUnusedCache = 0xFFFFFFFFu;
constexpr int kMaxLevels = 127;

uint32_t LoadU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads the image as the library maps it: scalars as they are, vectors as a
// uint64 byte size, the items and zero bytes up to a multiple of 8.
class Cursor {
 public:
  Cursor(const unsigned char* data, size_t size) : at_(data), left_(size) {}

  bool Bytes(size_t n, const unsigned char** bytes) {
    if (n > left_) return false;
    *bytes = at_;
    at_ += n;
    left_ -= n;
    return true;
  }
  bool U32(uint32_t* value) {
    const unsigned char* p;
    if (!Bytes(4, &p)) return false;
    *value = LoadU32(p);
    return true;
  }
  bool U64(uint64_t* value) {
    const unsigned char* p;
    if (!Bytes(8, &p)) return false;
    *value = static_cast<uint64_t>(LoadU32(p)) | static_cast<uint64_t>(LoadU32(p + 4)) << 32;
    return true;
  }
  bool Vector(size_t item, const unsigned char** items, size_t* count) {
    uint64_t bytes = 0;
    const unsigned char* padding;
    if (!U64(&bytes) || bytes > left_ || bytes % item != 0 || !Bytes(bytes, items) ||
        !Bytes((8 - bytes % 8) % 8, &padding)) {
      return false;
    }
    *count = bytes / item;
    return true;
  }
  size_t left() const { return left_; }

 private:
  const unsigned char* at_;
  size_t left_;
};

// One stored bit vector: its bits (64-bit little-endian units), size, count
// of ones, rank index (12 bytes per 512 bits) and select samples.
struct Bits {
  const unsigned char* units = nullptr;
  size_t unit_bytes = 0;
  uint32_t size = 0;
  uint32_t ones = 0;
  const unsigned char* ranks = nullptr;
  size_t num_ranks = 0;
  const unsigned char* select0s = nullptr;
  size_t num_select0s = 0;
  const unsigned char* select1s = nullptr;
  size_t num_select1s = 0;

  bool operator[](size_t i) const { return (units[i / 8] >> (i % 8)) & 1; }
  uint64_t Word(size_t w) const {
    uint64_t word = 0;
    for (int b = 7; b >= 0; --b) word = (word << 8) | units[w * 8 + b];
    return word;
  }
};

class Checker {
 public:
  explicit Checker(std::string* reason) : reason_(reason) {}

  bool Fail(const std::string& what) {
    *reason_ = what;
    return false;
  }

  bool ReadBits(Cursor* c, const char* what, Bits* bits) {
    size_t units = 0;
    if (!c->Vector(1, &bits->units, &units) || units % 4 != 0 || !c->U32(&bits->size) ||
        !c->U32(&bits->ones) || !c->Vector(12, &bits->ranks, &bits->num_ranks) ||
        !c->Vector(4, &bits->select0s, &bits->num_select0s) ||
        !c->Vector(4, &bits->select1s, &bits->num_select1s)) {
      return Fail(std::string(what) + ": cut short");
    }
    bits->unit_bytes = units;
    if (static_cast<uint64_t>(units) * 8 < bits->size || bits->ones > bits->size) {
      return Fail(std::string(what) + ": fewer bits than its size");
    }
    return true;
  }

  // The rank and select indexes must be the ones the bits give (those the
  // library's lookups rely on are required; others may be left out).
  bool CheckIndex(const Bits& bits, bool needs_rank, bool needs_select0, bool needs_select1,
                  const char* what) {
    const std::string name(what);
    const uint32_t size = bits.size;
    // A bit vector no lookup ranks or selects in may go without an index.
    if (bits.num_ranks == 0 && bits.num_select0s == 0 && bits.num_select1s == 0 && !needs_rank) {
      return true;
    }
    const size_t num_ranks = size / 512 + (size % 512 != 0 ? 1 : 0) + 1;
    if (bits.num_ranks != num_ranks) return Fail(name + ": rank index of another size");
    std::vector<uint32_t> abs(num_ranks, 0), rel(num_ranks * 8, 0);
    std::vector<uint32_t> select0, select1;
    uint32_t ones = 0, zeros = 0;
    const size_t words = (static_cast<size_t>(size) + 63) / 64;
    for (size_t w = 0; w < words; ++w) {
      const size_t rank_id = w / 8, sub = w % 8;
      if (sub == 0) {
        abs[rank_id] = ones;
      } else {
        rel[rank_id * 8 + sub] = ones - abs[rank_id];
      }
      uint64_t word = bits.Word(w);
      const size_t valid = size - w * 64 < 64 ? size - w * 64 : 64;
      if (valid < 64) word &= (uint64_t{1} << valid) - 1;
      const uint32_t word_ones = static_cast<uint32_t>(__builtin_popcountll(word));
      const uint32_t word_zeros = static_cast<uint32_t>(valid) - word_ones;
      // A select sample falls in this word: find it bit by bit.
      if ((ones + word_ones + 511) / 512 != (ones + 511) / 512 ||
          (zeros + word_zeros + 511) / 512 != (zeros + 511) / 512) {
        uint32_t o = ones, z = zeros;
        for (size_t b = 0; b < valid; ++b) {
          const uint32_t position = static_cast<uint32_t>(w * 64 + b);
          if ((word >> b) & 1) {
            if (o++ % 512 == 0) select1.push_back(position);
          } else if (z++ % 512 == 0) {
            select0.push_back(position);
          }
        }
      }
      ones += word_ones;
      zeros += word_zeros;
    }
    if (size % 512 != 0) {
      const size_t rank_id = (size - 1) / 512;
      for (size_t sub = ((size - 1) / 64) % 8 + 1; sub < 8; ++sub) {
        rel[rank_id * 8 + sub] = ones - abs[rank_id];
      }
    }
    abs.back() = ones;
    if (ones != bits.ones) return Fail(name + ": count of ones differs from its bits");
    for (size_t r = 0; r < num_ranks; ++r) {
      const uint32_t* v = &rel[r * 8];
      const uint32_t lo = (v[1] & 0x7F) | (v[2] & 0xFF) << 7 | (v[3] & 0xFF) << 15 |
                          (v[4] & 0x1FF) << 23;
      const uint32_t hi = (v[5] & 0x1FF) | (v[6] & 0x1FF) << 9 | (v[7] & 0x1FF) << 18;
      const unsigned char* stored = bits.ranks + 12 * r;
      if (LoadU32(stored) != abs[r] || LoadU32(stored + 4) != lo || LoadU32(stored + 8) != hi) {
        return Fail(name + ": rank index differs from its bits");
      }
    }
    select0.push_back(size);
    select1.push_back(size);
    return SameSamples(bits.select0s, bits.num_select0s, select0, needs_select0, name) &&
           SameSamples(bits.select1s, bits.num_select1s, select1, needs_select1, name);
  }

  bool SameSamples(const unsigned char* stored, size_t count, const std::vector<uint32_t>& expected,
                   bool needed, const std::string& name) {
    if (count == 0 && !needed) return true;
    if (count != expected.size()) return Fail(name + ": select index of another size");
    for (size_t i = 0; i < count; ++i) {
      if (LoadU32(stored + 4 * i) != expected[i]) return Fail(name + ": select index differs");
    }
    return true;
  }

  // One trie level and the levels its links lead to; *num_nodes receives
  // its node count.
  bool CheckLevel(Cursor* c, int level, size_t* num_nodes) {
    if (level > kMaxLevels) return Fail("too many trie levels");
    Bits louds, terminal, links, end_flags;
    const unsigned char *bases, *extra_units, *tail, *cache;
    size_t num_bases = 0, extra_unit_bytes = 0, tail_size = 0, cache_size = 0;
    uint32_t value_size = 0, mask = 0, num_l1_nodes = 0, config = 0;
    uint64_t num_extras = 0;
    // Lookups walk the first level down (select0) and restore keys (select1
    // of the terminal flags); every level is walked up (select1).
    const bool first = level == 1;
    if (!ReadBits(c, "tree", &louds) || !CheckIndex(louds, true, first, true, "tree") ||
        !ReadBits(c, "terminal flags", &terminal) ||
        !CheckIndex(terminal, first, false, first, "terminal flags") ||
        !ReadBits(c, "link flags", &links) || !CheckIndex(links, true, false, false, "link flags")) {
      return false;
    }
    if (!c->Vector(1, &bases, &num_bases) || !c->Vector(1, &extra_units, &extra_unit_bytes) ||
        !c->U32(&value_size) || !c->U32(&mask) || !c->U64(&num_extras) ||
        !c->Vector(1, &tail, &tail_size)) {
      return Fail("node tables cut short");
    }
    if (!ReadBits(c, "tail ends", &end_flags) ||
        !CheckIndex(end_flags, false, false, false, "tail ends")) {
      return false;
    }
    size_t next_nodes = 0;
    const bool has_next = links.ones != 0 && tail_size == 0;
    if (has_next && !CheckLevel(c, level + 1, &next_nodes)) return false;
    if (!c->Vector(12, &cache, &cache_size) || !c->U32(&num_l1_nodes) || !c->U32(&config)) {
      return Fail("cache cut short");
    }

    // The tree: "10" for the root, one list of children per node (ones
    // ended by a zero) and a final zero. Node k is the k-th one; its parent
    // is the number of zeros before it, less one, and must come before it.
    const uint32_t n = louds.ones;
    if (n == 0 || louds.size != 2 * static_cast<uint64_t>(n) + 2 || !louds[0] || louds[1] ||
        louds[louds.size - 1]) {
      return Fail("tree of a broken shape");
    }
    std::vector<uint32_t> parent(n, 0);
    uint32_t ones = 0, zeros = 0, root_children = 0;
    for (uint32_t p = 0; p < louds.size; ++p) {
      if (!louds[p]) {
        ++zeros;
        continue;
      }
      if (ones > 0) {
        if (zeros == 0 || zeros - 1 >= ones) return Fail("tree node before its parent");
        parent[ones] = zeros - 1;
        if (zeros == 1) ++root_children;
      }
      ++ones;
    }
    // Only the first level's keys are numbered by its terminal flags.
    const bool terminal_fits = terminal.size == n + 1 || (!first && terminal.size == 0);
    if (!terminal_fits || links.size != n || num_bases != n) {
      return Fail("node tables of another size than the tree");
    }
    if (num_l1_nodes != root_children) return Fail("root children miscounted");
    if (value_size > 32 || mask != (value_size == 32 ? 0xFFFFFFFFu : (1u << value_size) - 1) ||
        num_extras != links.ones ||
        static_cast<uint64_t>(extra_unit_bytes) * 8 < num_extras * value_size) {
      return Fail("link table of a broken shape");
    }
    const bool text_tail = end_flags.size == 0;
    if (!text_tail && end_flags.size != tail_size) return Fail("tail ends of another size");
    if (tail_size > 0 && (text_tail ? tail[tail_size - 1] != 0 : !end_flags[tail_size - 1])) {
      return Fail("tail does not end a string");
    }

    // Every link lands on a tail string or on a node of the next level.
    std::vector<uint32_t> edge(n);
    uint64_t link_id = 0;
    for (uint32_t k = 0; k < n; ++k) {
      if (!links[k]) {
        edge[k] = bases[k] | kNoExtra << 8;
        continue;
      }
      uint64_t extra = 0;
      const uint64_t first = link_id++ * value_size;
      for (uint32_t b = 0; b < value_size; ++b) {
        const uint64_t bit = first + b;
        extra |= static_cast<uint64_t>((extra_units[bit / 8] >> (bit % 8)) & 1) << b;
      }
      const uint64_t link = bases[k] | extra << 8;
      if (has_next ? link >= next_nodes
                   : link >= tail_size || (text_tail && tail[link] == 0)) {
        return Fail("link outside its target");
      }
      edge[k] = bases[k] | static_cast<uint32_t>(extra << 8);
    }

    // The cache: a power of two of entries, each unused or a copy of one
    // edge (parent, child, the child's label or link).
    if (cache_size == 0 || (cache_size & (cache_size - 1)) != 0) {
      return Fail("cache of a broken size");
    }
    for (size_t i = 0; i < cache_size; ++i) {
      const unsigned char* entry = cache + 12 * i;
      const uint32_t from = LoadU32(entry), to = LoadU32(entry + 4), link = LoadU32(entry + 8);
      if (from == kUnusedCache && to == kUnusedCache) continue;
      if (to == 0 || to >= n || parent[to] != from || edge[to] != link) {
        return Fail("cache entry that is no edge of the tree");
      }
    }
    *num_nodes = n;
    return true;
  }

 private:
  std::string* reason_;
};

}  // namespace

bool CheckMarisaImage(const char* data, size_t size, std::string* reason) {
  Cursor cursor(reinterpret_cast<const unsigned char*>(data), size);
  const unsigned char* header;
  if (!cursor.Bytes(sizeof(kHeader), &header) || memcmp(header, kHeader, sizeof(kHeader)) != 0) {
    *reason = "not a trie image";
    return false;
  }
  Checker checker(reason);
  size_t nodes = 0;
  if (!checker.CheckLevel(&cursor, 1, &nodes)) return false;
  if (cursor.left() != 0) return checker.Fail("bytes after the trie");
  return true;
}

}  // namespace speech
