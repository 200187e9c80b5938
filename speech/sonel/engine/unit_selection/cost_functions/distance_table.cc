/*
 * Stores symmetric distances as a triangle of rows and moves them between memory, the tagged text
 * of a voice file and one-byte matrices. ReadMFCDistanceTablesAscii reads table after table with
 * ReadAscii and quantises each one before storing it, so loaded tables hold only values that a
 * matrix of scale 10 can reproduce. The text reader and the vector data set reader both compare
 * the announced sizes with the file length before they allocate. The writers go on after a failed
 * print and report the combined result at the end.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/distance_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file/file.h"
#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

// A whole token as a number.
bool ParseFloat(const std::string& token, float* value) {
  if (token.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(token.c_str(), &end);
  // The end pointer rejects trailing characters, as in "1.0x", and errno rejects numbers outside
  // the range of double.
  if (end != token.c_str() + token.size() || errno != 0) return false;
  *value = static_cast<float>(v);
  return true;
}

bool ParseSize(const std::string& token, uint64_t* value) {
  // Nine digits at most keeps the value below 10^9, so it fits in an unsigned and n * (n - 1)
  // cannot overflow 64 bits.
  if (token.empty() || token.size() > 9) return false;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
  }
  *value = std::strtoull(token.c_str(), nullptr, 10);
  return true;
}

}  // namespace

void DistanceTable::Init(unsigned n, const std::string& name) {
  if (n == 0) return;
  rows_.assign(n, {});
  // For n = 3 the rows have 2, 1 and 0 entries; the last symbol has no later partner.
  for (unsigned i = 0; i < n; ++i) rows_[i].assign(n - i - 1, 0.0f);
  size_ = n;
  name_ = name;
}

bool DistanceTable::SetDistance(unsigned i, unsigned j, float value) {
  if (size_ == 0 || i + 2 > size_ || j + 1 > size_ || i >= j) return false;
  // Column 0 of a row is the symbol right after i, so (0, 2) is rows_[0][1] and (1, 2) is
  // rows_[1][0].
  rows_[i][j - i - 1] = value;
  return true;
}

float DistanceTable::GetDistance(unsigned i, unsigned j) const {
  if (size_ == 0 || i == j) return 0.0f;
  // Ordering the pair first lets one stored entry serve both directions.
  const unsigned lo = std::min(i, j), hi = std::max(i, j);
  if (lo + 2 > size_ || hi + 1 > size_) return 0.0f;
  return rows_[lo][hi - lo - 1];
}

bool DistanceTable::WriteAscii(tts::FileResource* file) const {
  bool ok = file->fprintf("   <TABLE> %s %d\n", name_.c_str(), size_) > 0;
  // Written as i + 1 < size_ because size_ - 1 would wrap round for an empty table. It also leaves
  // out the last row, which is empty.
  for (unsigned i = 0; i + 1 < size_; ++i) {
    for (float v : rows_[i]) ok = file->fprintf("%5.2f ", v) > 0 && ok;
    ok = file->fprintf("\n") > 0 && ok;
  }
  return file->fprintf("   <END_TABLE>\n") > 0 && ok;
}

bool DistanceTable::ReadAscii(tts::FileResource* file) {
  const std::string tag = file_utils::GetToken(file);
  if (tag != "<TABLE>") {
    SONEL_ERROR("Error in reading voice file. Expected '<TABLE>', got '%s'", tag.c_str());
    return false;
  }
  const std::string name = file_utils::GetToken(file);
  const std::string size_token = file_utils::GetToken(file);
  uint64_t n = 0;
  // Every value takes at least two bytes: a size the rest of the file
  // cannot hold is refused before anything is allocated.
  const int64_t remaining = file->length() - file->Tell();
  // n * (n - 1) / 2 values of two bytes make n * (n - 1) bytes, so 3 symbols need at least 6 and
  // 100000 need almost 10^10.
  if (name.empty() || !ParseSize(size_token, &n) ||
      (n > 1 && n * (n - 1) > static_cast<uint64_t>(std::max<int64_t>(remaining, 0)))) {
    SONEL_ERROR("Distance table '%s': bad size '%s'", name.c_str(), size_token.c_str());
    return false;
  }
  // Everything is read into a local table and moved into *this only after the end tag, so a
  // failure leaves the old contents in place.
  DistanceTable table;
  // Init returns early for size 0, so the name has to be set here for an empty table to keep it.
  table.name_ = name;
  table.Init(static_cast<unsigned>(n), name);
  for (unsigned i = 0; i + 1 < n; ++i) {
    for (unsigned j = i + 1; j < n; ++j) {
      const std::string token = file_utils::GetToken(file);
      float value = 0;
      if (!ParseFloat(token, &value)) {
        SONEL_ERROR("Distance table '%s': bad value '%s' for (%u, %u)", name.c_str(),
                    token.c_str(), i, j);
        return false;
      }
      table.rows_[i][j - i - 1] = value;
    }
  }
  const std::string end = file_utils::GetToken(file);
  if (end != "<END_TABLE>") {
    SONEL_ERROR("Error in reading voice file. Expected '<END_TABLE>', got '%s'", end.c_str());
    return false;
  }
  *this = std::move(table);
  return true;
}

void DistanceTable::ScaleAndUnscaleDistances(float scale) {
  ScaledDistanceMatrix quantiser;
  // The matrix has no cells; it is used only for its conversion at this scale. With scale 10,
  // 1.234 becomes 1.2 and 30 becomes 25.5.
  quantiser.Reset(0, scale);
  for (std::vector<float>& row : rows_) {
    for (float& v : row) v = quantiser.ScaleAndUnscale(v);
  }
}

ScaledDistanceMatrix* DistanceTable::CreateScaledDistanceMatrix(float scale) const {
  auto* matrix = new ScaledDistanceMatrix;
  if (!matrix->Reset(size_, scale == 0 ? 1.0f : scale)) {
    SONEL_ERROR("Distance table '%s' of %u symbols is too large for a matrix", name_.c_str(),
                size_);
    delete matrix;
    return nullptr;
  }
  for (unsigned i = 0; i + 1 < size_; ++i) {
    // The raw distances go in, and the matrix does the scaling to bytes. Setting i < j is enough
    // for reads in either order.
    for (unsigned j = i + 1; j < size_; ++j) matrix->Set(i, j, rows_[i][j - i - 1]);
  }
  return matrix;
}

std::unique_ptr<DistanceTables> ReadMFCDistanceTablesAscii(tts::FileResource* file, int count) {
  auto tables = std::make_unique<DistanceTables>();
  for (int k = 0; k < count; ++k) {
    auto table = std::make_unique<DistanceTable>();
    if (!table->ReadAscii(file)) {
      SONEL_ERROR("Failed to read distance table %d of %d", k + 1, count);
      return nullptr;
    }
    table->ScaleAndUnscaleDistances(10);
    // The name is copied out first because the table it belongs to is moved away in the next
    // statement.
    const std::string name = table->GetName();
    (*tables)[name] = std::move(table);
  }
  return tables;
}

bool WriteMFCDistanceTablesAscii(tts::FileResource* file, const DistanceTables& tables) {
  std::vector<const DistanceTable*> ordered;
  for (const auto& entry : tables) ordered.push_back(entry.second.get());
  // The hash map has no fixed order, so sorting by name makes equal sets of tables produce equal
  // text.
  std::sort(ordered.begin(), ordered.end(), [](const DistanceTable* a, const DistanceTable* b) {
    return a->GetName() < b->GetName();
  });
  bool ok = file->fprintf("<DISTANCE_TABLES> %d\n", static_cast<int>(tables.size())) > 0;
  for (const DistanceTable* table : ordered) ok = table->WriteAscii(file) && ok;
  return file->fprintf("<END_DISTANCE_TABLES>\n") > 0 && ok;
}

bool ReadVQDataSet(const std::string& path, std::vector<std::vector<float>>* vectors) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint32_t counts[2] = {0, 0};
  bool ok = std::fread(counts, sizeof(uint32_t), 2, f) == 2;
  // Stays -1 if seeking or reading the header fails, which the size check below then refuses.
  long size = -1;
  if (ok && std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // Bytes beyond the announced vectors are tolerated; too few are not. The output vector is not
  // touched until this check has passed.
  ok = ok && size >= 8 && std::fseek(f, 8, SEEK_SET) == 0 &&
       static_cast<uint64_t>(counts[0]) * counts[1] * sizeof(float) <=
           static_cast<uint64_t>(size - 8);
  if (ok) {
    vectors->assign(counts[0], std::vector<float>(counts[1]));
    for (std::vector<float>& v : *vectors) {
      if (!v.empty() && std::fread(v.data(), sizeof(float), v.size(), f) != v.size()) ok = false;
    }
  }
  std::fclose(f);
  if (!ok) SONEL_ERROR("Failed to read the vector data set %s", path.c_str());
  return ok;
}

bool WriteVQDataSet(const std::string& path, const std::vector<std::vector<float>>& vectors) {
  // The first vector sets the dimension for all. An empty set is written as two zero counts, 8
  // bytes in total.
  const uint32_t dimension = vectors.empty() ? 0 : static_cast<uint32_t>(vectors[0].size());
  std::string bytes;
  const uint32_t counts[2] = {static_cast<uint32_t>(vectors.size()), dimension};
  bytes.append(reinterpret_cast<const char*>(counts), sizeof(counts));
  for (const std::vector<float>& v : vectors) {
    if (v.size() != dimension) {
      SONEL_ERROR("Vector data set: vectors of %d and %d values", static_cast<int>(dimension),
                  static_cast<int>(v.size()));
      // Returns before the file is replaced, so an existing data set survives a refused write.
      return false;
    }
    bytes.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float));
  }
  return file::ReplaceFileContents(path, bytes);
}

}  // namespace sonel
}  // namespace speech
