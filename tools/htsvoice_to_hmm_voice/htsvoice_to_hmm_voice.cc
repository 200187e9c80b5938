// htsvoice_to_hmm_voice: converts an HTS voice file (format version 1.0)
// into a standard engine HMM voice (COMPRESSION 0, voice type 0) and its
// engine-core configuration, or describes an engine voice.
//
//   htsvoice_to_hmm_voice [--gv_label=LABEL] [--postfilter_coef=BETA]
//                         [--dynamic_range_compression_type=NAME]
//                         [--mixed_excitation_twin] IN.htsvoice OUT.voice OUT.config
//   htsvoice_to_hmm_voice --describe=VOICE [--questions]
//
// --questions adds, after the description, the questions of the voice's
// duration, mcp and lf0 trees, one line each in the order the trees hold
// them: the stream, the question's name and its patterns
// ("mcp L-Phone_Boin "*^a-*","*^i-*""). The patterns are the definition of
// the voice's label layout.
//
// --postfilter_coef writes the voice's postfilter coefficient (in
// [-0.8, 0.8]) into both configurations; an HTS voice file does not hold
// it, the voice's synthesis settings do.
//
// --dynamic_range_compression_type writes the output stage the vocoder
// limits its samples with ("non": clipping only, the engine's default;
// "linear": the fixed compression curve; "adaptive": the attack/release
// compressor) into both configurations.
//
// --mixed_excitation_twin writes, instead of the voice itself, its 16 kHz
// twin with a band-aperiodicity stream (mixed_excitation_twin.h); its
// configurations select the aperiodicity-shaped mixed excitation ("hmm")
// and the harmonic vocoder ("embedded_hmm").
//
// Besides OUT.config (synthesis method "hmm") it writes the configuration's
// embedded twin (synthesis method "embedded_hmm") beside it: OUT.config with
// ".config" replaced by "_embedded.config" (or "_embedded" appended).
//
// An HTS voice file is a text header of three sections, [GLOBAL], [STREAM]
// and [POSITION], of KEY:VALUE lines, then "[DATA]\n" and the data. The
// positions are inclusive byte ranges into the data:
//   DURATION_PDF     int32 P; per pdf N means, then N variances (floats)
//   STREAM_PDF[MCP]  N int32 counts; per pdf D means, D variances
//   STREAM_PDF[LF0]  N int32 counts; per pdf D means, D variances, the
//                    voiced weight w
//   *_TREE           HTS text trees and questions ({*}[2] .. are states 0..)
//   STREAM_WIN[X]    one window line per range
//   GV_PDF[X]        int32 count; per pdf VECTOR_LENGTH means and variances
//   GV_TREE[X]       the tree choosing the GV pdf
// D is VECTOR_LENGTH x NUM_WINDOWS. The voice keeps the MCP and LF0
// streams; a Japanese LPF stream is dropped. The GV pdf of a stream is the
// leaf reached by answering every question "no" (or by --gv_label); the
// engine's GV models hold precisions, so the variances are inverted.
//
// Outputs are written to temporary files beside the targets and renamed
// over them once complete; nothing else is touched.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "base/packed/checksum.h"
#include "file/file.h"
#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree_io.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "strings/split.h"
#include "tools/htsvoice_to_hmm_voice/mixed_excitation_twin.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using tts::FileResource;

// A read-only file over a string that outlives it.
class StringFile : public tts::MemoryFileResourceImpl<tts::SimpleFileResource> {
 public:
  explicit StringFile(const std::string& text) { SetData(text.data(), text.size(), false); }
};

bool Fail(const std::string& message) {
  fprintf(stderr, "htsvoice_to_hmm_voice: %s\n", message.c_str());
  return false;
}

// The parsed header and the data of an HTS voice file.
class HtsVoice {
 public:
  bool Parse(const std::string& contents) {
    const size_t data = contents.find("[DATA]\n");
    if (data == std::string::npos) return Fail("no [DATA] section");
    data_ = contents.substr(data + 7);
    std::string section;
    size_t begin = 0;
    while (begin < data) {
      size_t end = contents.find('\n', begin);
      if (end == std::string::npos || end > data) end = data;
      std::string line = contents.substr(begin, end - begin);
      begin = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      if (line[0] == '[') {
        section = line;
        if (section != "[GLOBAL]" && section != "[STREAM]" && section != "[POSITION]") {
          return Fail("unknown header section " + section);
        }
        continue;
      }
      const size_t colon = line.find(':');
      if (section.empty() || colon == std::string::npos) return Fail("bad header line: " + line);
      values_[line.substr(0, colon)] = line.substr(colon + 1);
    }
    return true;
  }

  bool Has(const std::string& key) const { return values_.count(key) > 0; }
  bool Get(const std::string& key, std::string* value) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return Fail("header key " + key + " missing");
    *value = it->second;
    return true;
  }
  bool GetInt(const std::string& key, int* value) const {
    std::string text;
    if (!Get(key, &text)) return false;
    char* end = nullptr;
    const long number = strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number <= 0 || number > (1 << 30)) {
      return Fail(key + " is not a positive number: " + text);
    }
    *value = static_cast<int>(number);
    return true;
  }
  // The data of the comma-separated inclusive ranges of `key`.
  bool Blocks(const std::string& key, std::vector<std::string>* blocks) const {
    std::string text;
    if (!Get(key, &text)) return false;
    blocks->clear();
    size_t begin = 0;
    while (begin <= text.size()) {
      size_t end = text.find(',', begin);
      if (end == std::string::npos) end = text.size();
      const std::string range = text.substr(begin, end - begin);
      begin = end + 1;
      unsigned long long first = 0, last = 0;
      char extra = 0;
      if (sscanf(range.c_str(), "%llu-%llu%c", &first, &last, &extra) != 2 || first > last ||
          last >= data_.size()) {
        return Fail(key + ": position \"" + range + "\" is out of range");
      }
      blocks->push_back(data_.substr(first, last - first + 1));
    }
    return true;
  }
  bool Block(const std::string& key, std::string* block) const {
    std::vector<std::string> blocks;
    if (!Blocks(key, &blocks)) return false;
    if (blocks.size() != 1) return Fail(key + " must name one range");
    *block = blocks[0];
    return true;
  }

 private:
  std::map<std::string, std::string> values_;
  std::string data_;
};

// Reads little-endian numbers from a data block.
class Reader {
 public:
  explicit Reader(const std::string& block) : block_(block) {}
  template <typename T>
  bool Read(T* value) {
    if (block_.size() - at_ < sizeof(T)) return false;
    memcpy(value, block_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  size_t left() const { return block_.size() - at_; }

 private:
  const std::string& block_;
  size_t at_ = 0;
};

// N counts of a pool block; false when they disagree with the block's size
// for pdfs of `floats_per_pdf` floats.
bool ReadCounts(Reader* reader, int num_states, uint64_t floats_per_pdf, const std::string& name,
                std::vector<uint32_t>* counts) {
  counts->clear();
  uint64_t total = 0;
  for (int s = 0; s < num_states; ++s) {
    int32_t count = 0;
    if (!reader->Read(&count) || count < 0) return Fail(name + ": bad pdf counts");
    counts->push_back(static_cast<uint32_t>(count));
    total += static_cast<uint32_t>(count);
  }
  if (reader->left() != total * floats_per_pdf * 4) {
    return Fail(name + ": the pdf counts disagree with the block's size");
  }
  return true;
}

bool ConvertDurations(const std::string& block, int num_states, StandardPdfPool* pool) {
  Reader reader(block);
  int32_t count = 0;
  if (!reader.Read(&count) || count < 0 ||
      reader.left() != static_cast<uint64_t>(count) * num_states * 8) {
    return Fail("DURATION_PDF: the pdf count disagrees with the block's size");
  }
  pool->set_dimension(1);
  auto* states = pool->mutable_states();
  states->assign(num_states, StandardPdfPool::States::value_type(count, {OneDimPdf()}));
  for (int32_t p = 0; p < count; ++p) {
    for (int s = 0; s < num_states; ++s) reader.Read(&(*states)[s][p][0].mean);
    for (int s = 0; s < num_states; ++s) reader.Read(&(*states)[s][p][0].variance);
  }
  return true;
}

bool ConvertCepstra(const std::string& block, int num_states, uint32_t dimension,
                    StandardPdfPool* pool) {
  Reader reader(block);
  std::vector<uint32_t> counts;
  if (!ReadCounts(&reader, num_states, 2 * dimension, "STREAM_PDF[MCP]", &counts)) return false;
  pool->set_dimension(dimension);
  auto* states = pool->mutable_states();
  states->assign(num_states, {});
  for (int s = 0; s < num_states; ++s) {
    (*states)[s].assign(counts[s], std::vector<OneDimPdf>(dimension));
    for (auto& pdf : (*states)[s]) {
      for (auto& g : pdf) reader.Read(&g.mean);
      for (auto& g : pdf) reader.Read(&g.variance);
    }
  }
  return true;
}

bool ConvertF0(const std::string& block, int num_states, uint32_t dimension,
               StandardF0PdfPool* pool) {
  Reader reader(block);
  std::vector<uint32_t> counts;
  if (!ReadCounts(&reader, num_states, 2 * dimension + 1, "STREAM_PDF[LF0]", &counts)) {
    return false;
  }
  pool->set_dimension(dimension);
  auto* states = pool->mutable_states();
  states->assign(num_states, {});
  for (int s = 0; s < num_states; ++s) {
    (*states)[s].assign(counts[s], F0Pdf());
    for (F0Pdf& pdf : (*states)[s]) {
      pdf.dimensions.resize(dimension);
      for (auto& g : pdf.dimensions) reader.Read(&g.mean);
      for (auto& g : pdf.dimensions) reader.Read(&g.variance);
      reader.Read(&pdf.voiced_weight);
      if (!(pdf.voiced_weight >= 0 && pdf.voiced_weight <= 1)) {
        return Fail("STREAM_PDF[LF0]: a voiced weight lies outside [0, 1]");
      }
      pdf.voiced = pdf.voiced_weight > 0.5f;
    }
  }
  return true;
}

// The GV model of one stream: the pdf of the GV tree's leaf for `label`
// (empty: the leaf reached by answering every question "no").
bool ConvertGv(const HtsVoice& hts, const std::string& stream, uint32_t length,
               const std::string& label, gv::Model** model) {
  std::string pdfs, tree;
  if (!hts.Block("GV_PDF[" + stream + "]", &pdfs) ||
      !hts.Block("GV_TREE[" + stream + "]", &tree)) {
    return false;
  }
  Reader reader(pdfs);
  std::vector<uint32_t> counts;
  if (!ReadCounts(&reader, 1, 2 * length, "GV_PDF[" + stream + "]", &counts)) return false;
  StringFile file(tree);
  RegularDecisionTreeSet set;
  if (!LoadHts(&file, "", &set)) return Fail("GV_TREE[" + stream + "] does not parse");
  unsigned int pdf = 0;
  if (!label.empty()) {
    RegularDecisionTreeRegistry unused;
    if (!set.FindPdfId(unused, label, 0, pdf, nullptr)) {
      return Fail("GV_TREE[" + stream + "] has no leaf for " + label);
    }
  } else {
    const RegularTreeNode* node = set.trees()[0]->root_node();
    while (node != nullptr && !node->IsLeaf()) node = node->no();
    if (node == nullptr) return Fail("GV_TREE[" + stream + "] has no leaf");
    pdf = static_cast<unsigned int>(node->pdf_index());
  }
  if (pdf < 1 || pdf > counts[0]) return Fail("GV_TREE[" + stream + "] names a missing pdf");
  std::vector<float> values(2 * length * counts[0]);
  for (float& v : values) reader.Read(&v);
  std::unique_ptr<gv::Model> result(new gv::Model(length));
  const float* chosen = values.data() + 2 * length * (pdf - 1);
  for (uint32_t d = 0; d < length; ++d) {
    if (!(chosen[length + d] > 0)) return Fail("GV_PDF[" + stream + "]: a variance is not positive");
    result->mutable_mean()[d] = chosen[d];
    result->mutable_variance()[d] = 1.0 / chosen[length + d];
  }
  *model = result.release();
  return true;
}

bool Convert(const std::string& contents, const std::string& gv_label, bool twin,
             StandardHmmVoice* voice) {
  HtsVoice hts;
  if (!hts.Parse(contents)) return false;
  std::string version, streams;
  if (!hts.Get("HTS_VOICE_VERSION", &version) || !hts.Get("STREAM_TYPE", &streams)) return false;
  if (version != "1.0") return Fail("unsupported HTS voice version " + version);
  bool has_mcp = false, has_lf0 = false;
  std::vector<std::string> stream_names;
  SplitStringUsing(streams, ",", &stream_names);
  for (const std::string& stream : stream_names) {
    if (stream == "MCP") {
      has_mcp = true;
    } else if (stream == "LF0") {
      has_lf0 = true;
    } else if (stream != "LPF") {
      return Fail("unsupported stream " + stream);
    }
  }
  if (!has_mcp || !has_lf0) return Fail("the voice needs the streams MCP and LF0");
  std::string mcp_msd, lf0_msd;
  if (!hts.Get("IS_MSD[MCP]", &mcp_msd) || !hts.Get("IS_MSD[LF0]", &lf0_msd)) return false;
  if (mcp_msd != "0" || lf0_msd != "1") return Fail("MCP must be continuous and LF0 multi-space");
  int rate = 0, period = 0, num_states = 0, mcp_length = 0, lf0_length = 0, mcp_windows = 0,
      lf0_windows = 0;
  if (!hts.GetInt("SAMPLING_FREQUENCY", &rate) || !hts.GetInt("FRAME_PERIOD", &period) ||
      !hts.GetInt("NUM_STATES", &num_states) || !hts.GetInt("VECTOR_LENGTH[MCP]", &mcp_length) ||
      !hts.GetInt("VECTOR_LENGTH[LF0]", &lf0_length) ||
      !hts.GetInt("NUM_WINDOWS[MCP]", &mcp_windows) ||
      !hts.GetInt("NUM_WINDOWS[LF0]", &lf0_windows)) {
    return false;
  }
  if (lf0_length != 1) return Fail("VECTOR_LENGTH[LF0] must be 1");
  float alpha = 0;
  std::string option;
  if (hts.Has("OPTION[MCP]")) hts.Get("OPTION[MCP]", &option);
  std::vector<std::string> options;
  SplitStringUsing(option, ",", &options);
  for (const std::string& item : options) {
    if (item.compare(0, 6, "ALPHA=") == 0) {
      char* end = nullptr;
      alpha = strtof(item.c_str() + 6, &end);
      if (*end != '\0') return Fail("bad MCP option " + item);
    }
  }
  voice->set_voice_type(twin ? kTwinVoiceType : 0);
  voice->set_sample_rate(rate);
  voice->set_frame_period(period);
  voice->set_frequency_warping(alpha);
  voice->set_gamma_stage(0);
  voice->InitModelTypes();

  // Trees: the three streams' texts in one TREES section.
  std::string dur_tree, mcp_tree, lf0_tree;
  if (!hts.Block("DURATION_TREE", &dur_tree) || !hts.Block("STREAM_TREE[MCP]", &mcp_tree) ||
      !hts.Block("STREAM_TREE[LF0]", &lf0_tree)) {
    return false;
  }
  const std::string me_trees =
      twin ? "<me>\n" + TwinAperiodicityTrees(lf0_tree) + "\n</me>\n" : std::string();
  const std::string trees = "<TREES>\n<mcp>\n" + mcp_tree + "\n</mcp>\n" + me_trees + "<lf0>\n" +
                            lf0_tree + "\n</lf0>\n<dur>\n" + dur_tree + "\n</dur>\n</TREES>\n";
  {
    StringFile file(trees);
    if (!voice->mutable_trees()->Load(&file, voice->model_types())) {
      return Fail("the decision trees do not parse");
    }
  }

  // Pools.
  std::string dur_pdf, mcp_pdf, lf0_pdf;
  if (!hts.Block("DURATION_PDF", &dur_pdf) || !hts.Block("STREAM_PDF[MCP]", &mcp_pdf) ||
      !hts.Block("STREAM_PDF[LF0]", &lf0_pdf)) {
    return false;
  }
  StandardPdfPools* pools = voice->mutable_pools();
  if (!ConvertDurations(dur_pdf, num_states, pools->mutable_duration()) ||
      !ConvertCepstra(mcp_pdf, num_states, mcp_length * mcp_windows, pools->mutable_cepstra()) ||
      !ConvertF0(lf0_pdf, num_states, lf0_length * lf0_windows, pools->mutable_f0())) {
    return false;
  }
  pools->UpdateDimensions(num_states, false);

  // Windows.
  std::string mcp_window_text;
  const struct {
    ModelType type;
    const char* name;
    int windows;
  } kStreams[] = {{kModelMcp, "MCP", mcp_windows}, {kModelLf0, "LF0", lf0_windows}};
  for (const auto& stream : kStreams) {
    std::vector<std::string> lines;
    if (!hts.Blocks(std::string("STREAM_WIN[") + stream.name + "]", &lines)) return false;
    if (static_cast<int>(lines.size()) != stream.windows) {
      return Fail(std::string("STREAM_WIN[") + stream.name + "] disagrees with NUM_WINDOWS");
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    if (stream.type == kModelMcp) mcp_window_text = text;
    DynamicWindow* window = DynamicWindow::FromString(text);
    if (window == nullptr || window->num_windows() != stream.windows) {
      delete window;
      return Fail(std::string("STREAM_WIN[") + stream.name + "] does not parse");
    }
    voice->SetDynamicWindow(stream.type, window);
  }

  // GV models: both streams or none (a voice file holds all or nothing).
  std::string mcp_gv = "0", lf0_gv = "0";
  if (hts.Has("USE_GV[MCP]")) hts.Get("USE_GV[MCP]", &mcp_gv);
  if (hts.Has("USE_GV[LF0]")) hts.Get("USE_GV[LF0]", &lf0_gv);
  if (mcp_gv == "1" && lf0_gv == "1") {
    gv::Model* mcp_model = nullptr;
    gv::Model* lf0_model = nullptr;
    if (!ConvertGv(hts, "MCP", mcp_length, gv_label, &mcp_model)) return false;
    voice->SetGvModel(kModelMcp, mcp_model);
    if (!ConvertGv(hts, "LF0", lf0_length, gv_label, &lf0_model)) return false;
    voice->SetGvModel(kModelLf0, lf0_model);
  } else if (mcp_gv == "1" || lf0_gv == "1") {
    fprintf(stderr, "htsvoice_to_hmm_voice: GV of only one stream: the voice gets none\n");
  }
  if (twin) {
    std::string error;
    if (!MakeMixedExcitationTwin(rate, period, alpha, mcp_window_text, voice, &error)) {
      return Fail(error);
    }
  }
  if (!voice->CheckModels()) return Fail("the converted voice is not usable");
  return true;
}

// Adds `save`'s output as the output `path` of `set`; *saved receives its bytes.
bool AddFile(const std::string& path, const std::function<bool(FileResource*)>& save,
             file::ReplacementSet* set, std::string* saved) {
  return set->AddThrough(path, [&save, saved](const std::string& temporary) {
    std::unique_ptr<tts::SimpleFileResource> file(
        tts::SimpleFileResource::Open(temporary, FileResource::WRITE));
    return file != nullptr && save(file.get()) && file->flush() &&
           file::ReadFileToString(temporary, saved);
  });
}

// `postfilter` is empty (the engine's default) or the coefficient's text;
// `excitation` is empty (the engine's default) or an excitation type;
// `compression` is empty (the engine's default) or an output stage's name.
std::string Config(const std::string& method, const std::string& postfilter,
                   const std::string& excitation, const std::string& compression) {
  std::string text = "# Engine-core configuration of a converted HMM voice.\n"
                     "synthesis_method \"" + method + "\";\n"
                     "unit_type \"phone\";\n"
                     "hmms.use_gv true;\n"
                     "hmms.mcep_gvweight 1.0;\n"
                     "hmms.lf0_gvweight 1.0;\n";
  if (!postfilter.empty()) text += "hmms.postfilter_coef " + postfilter + ";\n";
  if (!compression.empty()) {
    text += "dynamic_range_compression_type \"" + compression + "\";\n";
  }
  if (!excitation.empty()) {
    text += "hmms.excitation_type \"" + excitation + "\";\n"
            "hmms.me_gvweight 0.0;\n";
  }
  return text;
}

// A postfilter coefficient: a plain decimal number in [-0.8, 0.8].
bool ValidPostfilter(const std::string& text) {
  if (text.empty() || text.find_first_not_of("-+.0123456789") != std::string::npos) return false;
  char* end = nullptr;
  const double value = strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && value >= -0.8 && value <= 0.8;
}

// The output stages the vocoder knows by name.
bool ValidCompression(const std::string& name) {
  return name == "non" || name == "linear" || name == "adaptive";
}

std::string EmbeddedConfigPath(const std::string& config) {
  const std::string suffix = ".config";
  if (config.size() > suffix.size() &&
      config.compare(config.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return config.substr(0, config.size() - suffix.size()) + "_embedded.config";
  }
  return config + "_embedded";
}

int Describe(const std::string& path, bool with_questions) {
  std::string reason;
  if (!file::CheckToolInput(path, &reason)) {
    Fail("cannot read " + reason);
    return 1;
  }
  tts::SimpleFileResource file;
  if (!file.Get(path, FileResource::READ, FileResource::DEFAULT_HINT)) {
    Fail("cannot open " + path);
    return 1;
  }
  StandardHmmVoice voice;
  if (VoiceInfo().Load(&file) != voiceinfo::HMM || !voice.Load(&file, nullptr)) {
    Fail(path + " is not a standard HMM voice");
    return 1;
  }
  const StandardPdfPools& pools = voice.pools();
  const DynamicWindow* window = voice.dynamic_window(kModelMcp);
  const int windows = window == nullptr ? 1 : window->num_windows();
  printf("sample rate: %u Hz\n", voice.sample_rate());
  printf("frame period: %u samples\n", voice.frame_period());
  printf("frequency warping: %.3f\n", voice.frequency_warping());
  printf("states: %u\n", pools.num_states());
  printf("mcp dimension: %u (static order %d)\n", pools.cepstral_dimension(),
         static_cast<int>(pools.cepstral_dimension()) / windows - 1);
  uint64_t mcp = 0, lf0 = 0;
  for (uint32_t s = 0; s < pools.num_states(); ++s) {
    mcp += pools.cepstra().num_pdfs(s);
    lf0 += pools.f0().num_pdfs(s);
  }
  const uint32_t dur = pools.num_states() > 0 ? pools.duration().num_pdfs(0) : 0;
  printf("pdfs: dur %u, mcp %llu, lf0 %llu\n", dur, static_cast<unsigned long long>(mcp),
         static_cast<unsigned long long>(lf0));
  auto questions = [&](ModelType type) {
    const RegularDecisionTreeSet* set = voice.trees().Find(type);
    return set == nullptr ? 0u : static_cast<unsigned>(set->questions().size());
  };
  printf("questions: dur %u, mcp %u, lf0 %u\n", questions(kModelDur), questions(kModelMcp),
         questions(kModelLf0));
  printf("gv: %s\n", voice.gv_model(kModelMcp) != nullptr ? "yes" : "no");
  if (!with_questions) return 0;
  const struct {
    ModelType type;
    const char* name;
  } kStreams[] = {{kModelDur, "dur"}, {kModelMcp, "mcp"}, {kModelLf0, "lf0"}};
  for (const auto& stream : kStreams) {
    const RegularDecisionTreeSet* set = voice.trees().Find(stream.type);
    if (set == nullptr) continue;
    for (const PattMatchQuestion* question : set->questions().questions_list()) {
      std::string line = std::string(stream.name) + " " + question->name() + " ";
      for (size_t i = 0; i < question->patterns().size(); ++i) {
        if (i > 0) line += ",";
        line += "\"" + question->patterns()[i] + "\"";
      }
      printf("%s\n", line.c_str());
    }
  }
  return 0;
}

const char kUsage[] =
    "usage: htsvoice_to_hmm_voice [--gv_label=LABEL] [--postfilter_coef=BETA] "
    "[--dynamic_range_compression_type=NAME] [--mixed_excitation_twin] "
    "IN.htsvoice OUT.voice OUT.config\n"
    "       htsvoice_to_hmm_voice --describe=VOICE [--questions]\n";

int Run(int argc, char** argv) {
  if (base::HelpRequested(argc, argv)) {
    fputs(kUsage, stdout);
    return 0;
  }
  std::string gv_label, postfilter, compression;
  std::vector<std::string> paths;
  bool usage_error = false, twin = false, questions = false;
  std::string describe;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.compare(0, 11, "--describe=") == 0) {
      describe = arg.substr(11);
    } else if (arg == "--questions") {
      questions = true;
    } else if (arg.compare(0, 11, "--gv_label=") == 0) {
      gv_label = arg.substr(11);
    } else if (arg.compare(0, 18, "--postfilter_coef=") == 0) {
      postfilter = arg.substr(18);
      if (!ValidPostfilter(postfilter)) {
        fprintf(stderr, "htsvoice_to_hmm_voice: bad --postfilter_coef %s (a number in [-0.8, 0.8])\n",
                postfilter.c_str());
        usage_error = true;
      }
    } else if (arg.compare(0, 33, "--dynamic_range_compression_type=") == 0) {
      compression = arg.substr(33);
      if (!ValidCompression(compression)) {
        fprintf(stderr,
                "htsvoice_to_hmm_voice: bad --dynamic_range_compression_type %s (non, linear or "
                "adaptive)\n",
                compression.c_str());
        usage_error = true;
      }
    } else if (arg == "--mixed_excitation_twin") {
      twin = true;
    } else if (arg.compare(0, 2, "--") == 0) {
      fprintf(stderr, "htsvoice_to_hmm_voice: unknown option %s\n", arg.c_str());
      usage_error = true;
    } else {
      paths.push_back(arg);
    }
  }
  if (!describe.empty() && paths.empty() && !usage_error) return Describe(describe, questions);
  if (paths.size() != 3 || usage_error || !describe.empty() || questions) {
    fputs(kUsage, stderr);
    return 2;
  }
  std::string contents;
  std::string reason;
  if (!file::DistinctOutputs({{"the voice", paths[1]},
                              {"the configuration", paths[2]},
                              {"the embedded configuration", EmbeddedConfigPath(paths[2])}},
                             &reason)) {
    Fail(reason);
    return 2;
  }
  if (!file::ReadToolInput(paths[0], &contents, &reason)) {
    Fail("cannot read " + reason);
    return 1;
  }
  StandardHmmVoice voice;
  if (!Convert(contents, gv_label, twin, &voice)) return 1;
  const std::string full_excitation = twin ? "ap_embedded_pulses" : "";
  const std::string embedded_excitation = twin ? "corvane_mcep_band_ap" : "";
  // The voice and its two configurations change together or not at all.
  file::ReplacementSet set;
  // The voice, and the digest beside it for loaders to tell a damaged copy.
  std::string saved;
  AddFile(paths[1], [&](FileResource* file) { return voice.Save(file); }, &set, &saved);
  set.Add(speech::SidecarPath(paths[1]), speech::SidecarText(saved));
  set.Add(paths[2], Config("hmm", postfilter, full_excitation, compression));
  set.Add(EmbeddedConfigPath(paths[2]),
          Config("embedded_hmm", postfilter, embedded_excitation, compression));
  if (!set.Commit()) {
    Fail("cannot write " + set.failed() + " (no output was changed)");
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

int main(int argc, char** argv) { return speech::sonel::hmm::Run(argc, argv); }
