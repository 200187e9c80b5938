/*
 * Builds small transducers and archive bytes for the grammar tests. Rules are made arc by arc with
 * bytes as labels, then sorted by input label and given computed properties, so they can be
 * searched and written as they are. An FST turned into bytes becomes the payload of an archive
 * entry, and the archive writer records where each entry starts so that it can put the index
 * behind them. The writer does not check keys, order or payload, which lets tests create damaged
 * archives.
 */
#include "grammar/manager/testing/grammar_fixtures.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "grammar/manager/sttable_far_stream_reader.h"
#include "grammar/rule_compiler/rule_compiler.h"

namespace speech {
namespace tts {
namespace grammar_testing {
namespace {

// Writes the value's memory in host byte order. Callers name T explicitly because it fixes the
// field's width: a 64-bit size() becomes four bytes with int32_t.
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
      // There is no break, so the last change listed for a byte wins. A target of 0 is the epsilon
      // label, which deletes the byte.
      if (from == c) out = static_cast<unsigned char>(to);
    }
    fst.AddArc(0, nlp_fst::StdArc(c, out, nlp_fst::TropicalWeight::One(), 0));
  }
  for (char c : also_copied) {
    // Going through unsigned char keeps bytes above 127 positive: 0xC3 becomes label 195, not a
    // negative number.
    const int label = static_cast<unsigned char>(c);
    fst.AddArc(0, nlp_fst::StdArc(label, label, nlp_fst::TropicalWeight::One(), 0));
  }
  nlp_fst::ArcSort(&fst, nlp_fst::ILabelCompare<nlp_fst::StdArc>());
  fst.Properties(nlp_fst::kFstProperties, true);
  return fst;
}

nlp_fst::StdVectorFst StringMapRule(const std::vector<StringPair>& pairs, bool repeated) {
  using nlp_fst::StdArc;
  nlp_fst::StdVectorFst fst;
  const int start = fst.AddState();
  fst.SetStart(start);
  // With `repeated` each path leads back to the start state, which is also final. That allows any
  // number of pairs in a row, including none.
  const int end = repeated ? start : fst.AddState();
  fst.SetFinal(end, nlp_fst::TropicalWeight::One());
  for (const StringPair& pair : pairs) {
    // (input label, output label) steps of the path.
    std::vector<std::pair<int, int>> steps;
    const size_t at = pair.output.find(pair.input);
    auto byte = [](char c) { return static_cast<int>(static_cast<unsigned char>(c)); };
    // For input "b" and output "abc", `at` is 1 and the steps are 0:a, b:b, 0:c. For "ab" and "x",
    // which does not contain it, they are a:0, b:0, 0:x.
    if (!pair.input.empty() && at != std::string::npos) {
      for (size_t i = 0; i < at; ++i) steps.push_back({0, byte(pair.output[i])});
      for (char c : pair.input) steps.push_back({byte(c), byte(c)});
      for (size_t i = at + pair.input.size(); i < pair.output.size(); ++i) {
        steps.push_back({0, byte(pair.output[i])});
      }
    } else {
      for (char c : pair.input) steps.push_back({byte(c), 0});
      for (char c : pair.output) steps.push_back({0, byte(c)});
    }
    // A pair with both sides empty has no arc to add, so it contributes no path.
    if (steps.empty()) continue;
    int state = start;
    for (size_t i = 0; i < steps.size(); ++i) {
      // The last step goes to the shared end state and each earlier one to a new state, so pairs
      // share no inner states.
      const int next = i + 1 == steps.size() ? end : fst.AddState();
      fst.AddArc(state, StdArc(steps[i].first, steps[i].second, nlp_fst::TropicalWeight::One(),
                               next));
      state = next;
    }
  }
  nlp_fst::ArcSort(&fst, nlp_fst::ILabelCompare<StdArc>());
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
    // The position is taken before the key length is appended, so it points at that length. The
    // first entry is at 8, and with a one-byte key its FST starts at 8 + 4 + 1 = 13.
    positions.push_back(out.size());
    Append<int32_t>(&out, entry.key.size());
    out += entry.key;
    out += entry.fst_bytes;
  }
  for (const int64_t position : positions) Append<int64_t>(&out, position);
  // The count comes last so that a reader can find the start of the index from the end of the
  // archive.
  Append<int64_t>(&out, positions.size());
  return out;
}

bool AddCompiledRules(const std::string& source, GrmManager* grm, std::string* error) {
  grammar_compiler::RuleCompiler compiler;
  // A failed compilation returns before any rule is added, so `grm` is left as it was.
  if (!compiler.CompileSource(source, "fixture.grm")) {
    *error = compiler.error();
    return false;
  }
  for (const std::string& name : compiler.ExportedRules()) {
    grm->AddFst(name, new nlp_fst::StdVectorFst(*compiler.GetRule(name)));
  }
  return true;
}

bool RunCommand(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

}  // namespace grammar_testing
}  // namespace tts
}  // namespace speech
