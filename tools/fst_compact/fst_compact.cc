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
// Every input is checked as the engine's loaders check it (a damaged FST or
// archive is refused, never converted). The output is written beside its
// target and renamed over it on success; on failure an existing target is
// left as it was.
// Exit status 0 on success, 1 after an error message.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "grammar/compact/grammar_compact_fst.h"
#include "grammar/manager/fst_layout_check.h"
#include "grammar/manager/sttable_far_stream_reader.h"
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

// The input as a stream and its size; false when it is not a readable
// regular file.
bool OpenInput(const std::string& in, std::ifstream* stream, int64_t* size) {
  if (!file::IsRegularFile(in)) return false;
  stream->open(in, std::ios::in | std::ios::binary);
  if (!stream->is_open()) return false;
  stream->seekg(0, std::ios::end);
  *size = static_cast<int64_t>(stream->tellg());
  stream->seekg(0);
  return *size >= 0 && stream->good();
}

// The archive of the converted entries, in *bytes, made in memory so that
// its writing is checked to the last byte.
bool ConvertArchive(const std::string& type, const std::string& in, std::string* bytes) {
  std::ifstream stream;
  int64_t size = 0;
  std::unique_ptr<speech::tts::STTableFarStreamReader<StdArc>> reader;
  if (OpenInput(in, &stream, &size)) {
    reader.reset(speech::tts::STTableFarStreamReader<StdArc>::Open(&stream));
  }
  if (reader == nullptr) {
    std::fprintf(stderr, "fst_compact: cannot read archive %s\n", in.c_str());
    return false;
  }
  std::vector<std::unique_ptr<Fst<StdArc>>> converted;
  std::vector<std::pair<std::string, const Fst<StdArc>*>> entries;
  for (; !reader->Done(); reader->Next()) {
    converted.push_back(ConvertOne(*reader->GetFst(), type, "entry " + reader->GetKey()));
    if (converted.back() == nullptr) return false;
    entries.emplace_back(reader->GetKey(), converted.back().get());
  }
  if (reader->Error() || !speech::tts::WriteSTTableArchive(entries, bytes)) {
    std::fprintf(stderr, "fst_compact: archive error\n");
    return false;
  }
  return true;
}

// The converted FST file in *bytes.
bool ConvertFile(const std::string& type, const std::string& in, std::string* bytes) {
  std::ifstream stream;
  int64_t size = 0;
  std::unique_ptr<Fst<StdArc>> fst;
  if (OpenInput(in, &stream, &size)) {
    fst.reset(speech::tts::ReadCheckedFst(&stream, size, nlp_fst::FstReadOptions(in)));
  }
  if (fst == nullptr) {
    std::fprintf(stderr, "fst_compact: cannot read FST %s\n", in.c_str());
    return false;
  }
  auto converted = ConvertOne(*fst, type, in);
  if (converted == nullptr) return false;
  std::ostringstream written;
  if (!converted->Write(written, nlp_fst::FstWriteOptions(in))) {
    std::fprintf(stderr, "fst_compact: cannot convert %s to %s\n", in.c_str(), type.c_str());
    return false;
  }
  *bytes = written.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  static const char kUsage[] = "usage: fst_compact <fst type> <input fst or sttable archive> <output>\n";
  if (base::HelpRequested(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "fst_compact: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  if (argc != 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string type = argv[1], in = argv[2], out = argv[3];
  std::string bytes;
  const bool converted = nlp_fst::IsSTTable(in) ? ConvertArchive(type, in, &bytes)
                                                : ConvertFile(type, in, &bytes);
  if (!converted) return 1;
  if (!file::ReplaceFileContents(out, bytes)) {
    std::fprintf(stderr, "fst_compact: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
