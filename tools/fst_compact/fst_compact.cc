// fst_compact: converts an FST file or an STTable archive of FSTs over the
// standard arc into one of the registered FST types, for example
//
//   fst_compact compact_low_order_label_densifying_2224_shrunk_array in.far out.far
//   fst_compact compact_low_order_1124 rule.fst rule_compact.fst
//
// An STTable archive gives an STTable archive with every entry converted
// under its own key; any other input is read as one FST file. The
// label-densifying and look-ahead types take their label tables (and the
// look-ahead types their alphabets) from each FST's own labels.
// Exit status 0 on success, 1 after an error message (and no output file).
#include <cstdio>
#include <memory>
#include <string>

#include "grammar/compact/grammar_compact_fst.h"
#include "speech/portable/compat/openfst.h"

namespace {

using nlp_fst::Fst;
using nlp_fst::StdArc;

std::unique_ptr<Fst<StdArc>> ConvertOne(const Fst<StdArc>& fst, const std::string& type,
                                        const std::string& what) {
  std::unique_ptr<Fst<StdArc>> converted(nlp_fst::Convert(fst, type));
  if (converted == nullptr || converted->Properties(nlp_fst::kError, false)) {
    std::fprintf(stderr, "fst_compact: cannot convert %s to %s\n", what.c_str(), type.c_str());
    return nullptr;
  }
  return converted;
}

int ConvertArchive(const std::string& type, const std::string& in, const std::string& out) {
  std::unique_ptr<nlp_fst::FarReader<StdArc>> reader(nlp_fst::FarReader<StdArc>::Open(in));
  if (reader == nullptr) {
    std::fprintf(stderr, "fst_compact: cannot read archive %s\n", in.c_str());
    return 1;
  }
  std::unique_ptr<nlp_fst::FarWriter<StdArc>> writer(
      nlp_fst::FarWriter<StdArc>::Create(out, nlp_fst::FarType::STTABLE));
  if (writer == nullptr) {
    std::fprintf(stderr, "fst_compact: cannot create archive %s\n", out.c_str());
    return 1;
  }
  for (; !reader->Done(); reader->Next()) {
    const Fst<StdArc>* fst = reader->GetFst();
    if (fst == nullptr) {
      std::fprintf(stderr, "fst_compact: cannot read entry %s of %s\n",
                   reader->GetKey().c_str(), in.c_str());
      return 1;
    }
    auto converted = ConvertOne(*fst, type, "entry " + reader->GetKey());
    if (converted == nullptr) return 1;
    writer->Add(reader->GetKey(), *converted);
  }
  if (reader->Error() || writer->Error()) {
    std::fprintf(stderr, "fst_compact: archive error\n");
    return 1;
  }
  return 0;
}

int ConvertFile(const std::string& type, const std::string& in, const std::string& out) {
  std::unique_ptr<Fst<StdArc>> fst(Fst<StdArc>::Read(in));
  if (fst == nullptr) {
    std::fprintf(stderr, "fst_compact: cannot read FST %s\n", in.c_str());
    return 1;
  }
  auto converted = ConvertOne(*fst, type, in);
  if (converted == nullptr) return 1;
  if (!converted->Write(out)) {
    std::fprintf(stderr, "fst_compact: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <fst type> <input fst or sttable archive> <output>\n",
                 argv[0]);
    return 1;
  }
  const std::string type = argv[1], in = argv[2], out = argv[3];
  const int status =
      nlp_fst::IsSTTable(in) ? ConvertArchive(type, in, out) : ConvertFile(type, in, out);
  // No partial output is left behind.
  if (status != 0) std::remove(out.c_str());
  return status;
}
