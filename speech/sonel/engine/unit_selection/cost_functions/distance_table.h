// speech::sonel::DistanceTable: a named symmetric table of distances
// between n symbols with a zero diagonal, kept as the upper triangle (row i
// holds the distances to the symbols j > i at j - i - 1). The tagged-text
// voice file carries a section of them:
//
//   <DISTANCE_TABLES> 1
//      <TABLE> name 3
//    1.23  2.00
//    3.46
//      <END_TABLE>
//   <END_DISTANCE_TABLES>
//
// (values "%5.2f " row by row). Loaded tables are quantised to tenths and
// clamped at 25.5, the values a one-byte ScaledDistanceMatrix of scale 10
// gives back. Also the binary vector-quantisation data set (uint32 count,
// uint32 dimension, then the floats, host byte order).
//
// Read failures log at ERROR and return false or null: a damaged table
// fails the whole section, it is never stored.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_DISTANCE_TABLE_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_DISTANCE_TABLE_H_

#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/scaled_distance_matrix.h"
#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class DistanceTable {
 public:
  DistanceTable() = default;

  // For n > 0: n symbols, every distance 0, named `name`; n = 0 changes
  // nothing.
  void Init(unsigned n, const std::string& name);
  // Stores the distance of i < j (both below n); false otherwise.
  bool SetDistance(unsigned i, unsigned j, float value);
  // The distance of i and j in either order; 0 on the diagonal and beyond
  // the table.
  float GetDistance(unsigned i, unsigned j) const;
  const std::string& GetName() const { return name_; }
  unsigned size() const { return size_; }

  // The "<TABLE>" ... "<END_TABLE>" lines.
  bool WriteAscii(tts::FileResource* file) const;
  // Reads one table written by WriteAscii; false after an ERROR line on a
  // wrong tag, a bad size, a missing or bad value or a missing end tag.
  bool ReadAscii(tts::FileResource* file);
  // Replaces every distance by what a matrix of `scale` gives back.
  void ScaleAndUnscaleDistances(float scale);
  // A one-byte matrix of the table (scale 0 means 1), owned by the caller.
  ScaledDistanceMatrix* CreateScaledDistanceMatrix(float scale) const;

 private:
  std::vector<std::vector<float>> rows_;
  unsigned size_ = 0;
  std::string name_;
};

typedef StringHashMap<std::unique_ptr<DistanceTable>> DistanceTables;

// `count` tables (the caller has read "<DISTANCE_TABLES>" and the count and
// reads "<END_DISTANCE_TABLES>" afterwards), each quantised with scale 10
// and stored under its name (a later one replaces an earlier namesake).
// Null after an ERROR line when any table is damaged.
std::unique_ptr<DistanceTables> ReadMFCDistanceTablesAscii(tts::FileResource* file, int count);
// The whole section, tables in name order.
bool WriteMFCDistanceTablesAscii(tts::FileResource* file, const DistanceTables& tables);

// The vector-quantisation data set file; the reader refuses counts the file
// cannot hold, the writer replaces the file only when complete.
bool ReadVQDataSet(const std::string& path, std::vector<std::vector<float>>* vectors);
bool WriteVQDataSet(const std::string& path, const std::vector<std::vector<float>>& vectors);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_DISTANCE_TABLE_H_
