#include "grammar/manager/testing/grammar_fixtures.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "grammar/manager/sttable_far_stream_reader.h"

namespace speech {
namespace tts {
namespace grammar_testing {
namespace {

template <typename T>
void Append(std::string* out, T value) {
  out->append(reinterpret_cast<const char*>(&value), sizeof(value));
}

}  // namespace

nlp_fst::StdVectorFst ByteRule(const std::vector<std::pair<char, char>>& changes,
                               const std::string& also_copied) {
  nlp_fst::StdVectorFst fst;
  fst.SetStart(fst.AddState());
  fst.SetFinal(0, nlp_fst::TropicalWeight::One());
  for (int c = ' '; c <= '~'; ++c) {
    int out = c;
    for (const auto& [from, to] : changes) {
      if (from == c) out = static_cast<unsigned char>(to);
    }
    fst.AddArc(0, nlp_fst::StdArc(c, out, nlp_fst::TropicalWeight::One(), 0));
  }
  for (char c : also_copied) {
    const int label = static_cast<unsigned char>(c);
    fst.AddArc(0, nlp_fst::StdArc(label, label, nlp_fst::TropicalWeight::One(), 0));
  }
  nlp_fst::ArcSort(&fst, nlp_fst::ILabelCompare<nlp_fst::StdArc>());
  fst.Properties(nlp_fst::kFstProperties, true);
  return fst;
}

std::string FstBytes(const nlp_fst::StdFst& fst) {
  std::ostringstream out;
  fst.Write(out, nlp_fst::FstWriteOptions("fixture"));
  return out.str();
}

std::string STTableBytes(const std::vector<ArchiveEntry>& entries) {
  std::string out;
  Append<int32_t>(&out, kSTTableMagicNumber);
  Append<int32_t>(&out, kSTTableFileVersion);
  std::vector<int64_t> positions;
  for (const ArchiveEntry& entry : entries) {
    positions.push_back(out.size());
    Append<int32_t>(&out, entry.key.size());
    out += entry.key;
    out += entry.fst_bytes;
  }
  for (const int64_t position : positions) Append<int64_t>(&out, position);
  Append<int64_t>(&out, positions.size());
  return out;
}

bool RunCommand(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

}  // namespace grammar_testing
}  // namespace tts
}  // namespace speech
