/*
 * Numbers training features, turns learned weights into costs and writes them out as a binary or
 * text model. open loads the templates and then the tag set; getID hands out ids whose spacing
 * depends on the tag count, so the tags must be in place before the first feature is numbered.
 * Costs and both model forms read the weights through alpha_, indexed by those ids. convert
 * refills the same members from a text model and ends in save, so both routes share one binary
 * writer.
 */
#include "crfpp_tts/encoder_feature_index.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "crfpp_tts/decoder_feature_index.h"
#include "base/packed/checksum.h"
#include "file/file.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/fixed_point_coder_array.h"
#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/sonel/engine/common/core/marisa_key_value_trie.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace crfpp_tts {
namespace {

using speech::tts::FileResource;
using speech::tts::StringFileResource;

// The reason goes to the log and not to what_, so what() does not explain a failed binary write.
bool WriterFail(const char* condition) {
  LOG(ERROR) << "Error: !(" << condition << ")";
  compat::BreakpointOnError();
  return false;
}

// Copies the value's bytes as they lie in memory, so the type sets the field width in the file.
// Callers narrow size_t counts to uint32_t first.
template <typename T>
bool Write(const T& value, FileResource* fr) {
  return fr->write(&value, sizeof(value), 1) == 1;
}

// Lines of at most 8191 bytes: false (and *too_long) for a longer one.
bool ReadLine(std::istream* is, std::string* line, bool* too_long) {
  *too_long = false;
  if (!std::getline(*is, *line)) return false;
  if (line->size() > 8191) {
    *too_long = true;
    // This ends a caller's loop just as a blank line or the end of the file does, so callers test
    // too_long after each loop.
    return false;
  }
  return true;
}

}  // namespace

// An id is the start of a block of weights. With three tags, a first "U" feature gets 0, a "B"
// feature then gets 3, and the next new string gets 3 + 9 = 12.
int EncoderFeatureIndex::getID(const std::string& feature) {
  auto it = dic_.find(feature);
  if (it == dic_.end()) {
    const int id = static_cast<int>(maxid_);
    dic_.emplace(feature, std::make_pair(id, 1u));
    const size_t y = y_.size();
    maxid_ += (!feature.empty() && feature[0] == 'U') ? y : y * y;
    return id;
  }
  // shrink compares this count with its threshold.
  ++it->second.second;
  return it->second.first;
}

// The feature list ends at -1. A base id of 3 and tag 1 read alpha_[4].
void EncoderFeatureIndex::calcCost(Node* node) const {
  double c = 0;
  for (const int* f = node->features; *f != -1; ++f) c += alpha_[*f + node->tag];
  node->cost = cost_factor_ * c;
}

void EncoderFeatureIndex::calcCost(Path* path) const {
  double c = 0;
  // Tag pairs are stored row by row with the left tag as the row: with three tags, left 1 and
  // right 2 give offset 5.
  const size_t offset = path->left->tag * y_.size() + path->right->tag;
  for (const int* f = path->features; *f != -1; ++f) c += alpha_[*f + offset];
  path->cost = cost_factor_ * c;
}

bool EncoderFeatureIndex::open(const char* template_file, const char* train_file) {
  check_max_xsize_ = true;
  return openTemplate(template_file) && openTagSet(train_file);
}

bool EncoderFeatureIndex::openTemplate(const char* filename) {
  std::ifstream ifs(filename);
  CRF_CHECK(ifs, what_, false) << "open failed: " << filename;
  std::string line;
  while (std::getline(ifs, line)) {
    // Lines that start with neither 'U' nor 'B' are dropped as well, without an error.
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == 'U') {
      unigram_templs_.push_back(line);
    } else if (line[0] == 'B') {
      bigram_templs_.push_back(line);
    }
  }
  MakeTemplateText();
  return true;
}

bool EncoderFeatureIndex::openTagSet(const char* filename) {
  std::ifstream ifs(filename);
  CRF_CHECK(ifs, what_, false) << "no such file or directory: " << filename;
  // The set removes duplicates and sorts, so a tag's index follows string order and not its first
  // appearance in the data.
  std::set<std::string> tags;
  size_t max_size = 0;
  std::string line;
  std::vector<char*> columns;
  while (std::getline(ifs, line)) {
    if (line.empty() || line[0] == ' ' || line[0] == '\t') continue;
    // SplitColumns needs a writable, null-terminated buffer. The tag is copied into the set before
    // this buffer goes away.
    std::vector<char> copy(line.begin(), line.end());
    copy.push_back('\0');
    const size_t size = SplitColumns(copy.data(), 1024, &columns);
    if (size == 0) continue;
    // The first data row fixes the width that the later rows must match.
    if (max_size == 0) max_size = size;
    CRF_CHECK(max_size == size, what_, false)
        << "inconsistent column size: " << max_size << " " << size << " " << filename;
    tags.insert(columns[size - 1]);
  }
  // The last column is the tag, so it is not counted. A file without data rows succeeds with no
  // tags and xsize_ 0.
  xsize_ = max_size > 0 ? max_size - 1 : 0;
  y_.assign(tags.begin(), tags.end());
  return true;
}

bool EncoderFeatureIndex::shrink(size_t freq, Allocator* allocator) {
  // Every entry has a count of at least 1, so such a threshold could drop nothing.
  if (freq <= 1) return true;
  std::map<int, int> old_to_new;
  std::map<std::string, std::pair<int, unsigned int>> kept;
  size_t new_maxid = 0;
  const size_t y = y_.size();
  // The walk is in key order, so kept features may change their relative order as well as their
  // ids.
  for (const auto& entry : dic_) {
    if (entry.second.second < freq) continue;
    const int id = static_cast<int>(new_maxid);
    old_to_new[entry.second.first] = id;
    kept.emplace(entry.first, std::make_pair(id, entry.second.second));
    new_maxid += (!entry.first.empty() && entry.first[0] == 'U') ? y : y * y;
  }
  // The cached lists, dic_ and maxid_ must change together. alpha_ is not rearranged, so weights
  // laid out for the old ids no longer fit afterwards.
  allocator->feature_cache()->Shrink(old_to_new);
  dic_.swap(kept);
  maxid_ = new_maxid;
  return true;
}

bool EncoderFeatureIndex::SaveToFileResource(FileResource* fr) {
  // The trie is built before the first write, so a failed build leaves the output untouched. Later
  // failures can leave a partial model in it.
  speech::sonel::MarisaKeyValueTrie<unsigned int> trie;
  for (const auto& entry : dic_) {
    trie.Add(entry.first, static_cast<unsigned int>(entry.second.first));
  }
  if (!trie.Build(speech::sonel::MarisaDictionary::MAXIMUM)) {
    return WriterFail("trie.Build(speech::sonel::MarisaDictionary::MAXIMUM)");
  }
  const int32_t version_ = kModelVersion;
  const int32_t type = 0;
  if (!Write(version_, fr)) return WriterFail("speech::tts::Write(version_, fr)");
  if (!Write(type, fr)) return WriterFail("speech::tts::Write(type, fr)");
  if (!Write(cost_factor_, fr)) return WriterFail("speech::tts::Write(cost_factor_, fr)");
  const uint32_t maxid = static_cast<uint32_t>(maxid_);
  if (!Write(maxid, fr)) return WriterFail("speech::tts::Write(maxid_, fr)");
  // Columns that no template reads are left out of the count; 0 means no limit is known. This
  // changes the member itself, so a text model written afterwards shows the lowered value too.
  if (max_xsize_ > 0 && max_xsize_ < xsize_) xsize_ = max_xsize_;
  const uint32_t xsize = static_cast<uint32_t>(xsize_);
  if (!Write(xsize, fr)) return WriterFail("speech::tts::Write(xsize_, fr)");
  struct List {
    const std::vector<std::string>* strings;
    const char* condition;
  } lists[] = {{&y_, "speech::tts::WriteString(tag, fr)"},
               {&unigram_templs_, "speech::tts::WriteString(unigram_template, fr)"},
               {&bigram_templs_, "speech::tts::WriteString(bigram_template, fr)"}};
  for (const List& list : lists) {
    const uint32_t size = static_cast<uint32_t>(list.strings->size());
    if (!Write(size, fr)) return WriterFail("speech::tts::Write(size, fr)");
    for (const std::string& text : *list.strings) {
      if (!speech::tts::WriteString(text, fr)) return WriterFail(list.condition);
    }
  }
  if (!trie.Save(fr)) return WriterFail("trie.Save(fr)");

  // Stored weights lie in -1 ... 1: divided by the largest magnitude.
  if (maxid_ == 0 || alpha_ == nullptr) return WriterFail("maxid_ > 0");
  // Scaling works on a copy, so the learner's weights and the text model keep their size. Weights
  // 0.5 and -2.5 are stored as about 0.2 and -1; one common positive factor does not change which
  // sequence scores best.
  std::vector<double> alpha(alpha_, alpha_ + maxid_);
  double max_abs = 0;
  for (double w : alpha) max_abs = std::max(max_abs, std::fabs(w));
  // A zero maximum would make the scale infinite, and an infinite one would make it zero.
  if (!(max_abs > 0) || !std::isfinite(max_abs)) return WriterFail("max_abs > 0");
  const double scale = 1.0 / max_abs;
  for (double& w : alpha) w *= scale;
  speech::sonel::FixedPointCoderArray<double> fpc;
  double rmse = 0;
  if (!fpc.Compile(alpha, 1E-4, &rmse)) return WriterFail("fpc.Compile(alpha, 1E-4, &rmse)");
  if (!fpc.Save(fr)) return WriterFail("fpc.Save(fr)");
  return true;
}

bool EncoderFeatureIndex::SaveToString(std::string* bytes) {
  bytes->clear();
  StringFileResource sink(bytes, "model");
  return SaveToFileResource(&sink);
}

bool EncoderFeatureIndex::save(const char* filename, bool textmodel) {
  std::string bytes;
  // The whole model is built in memory first, so a refused model does not replace an existing
  // file.
  if (!SaveToString(&bytes) || !speech::ReplaceFileAndSidecar(filename, bytes)) {
    return WriterFail("SaveToFileResource(fr.get())");
  }
  // The binary model is already in place here and stays there if the text model fails.
  if (textmodel) return saveText((std::string(filename) + ".txt").c_str());
  return true;
}

bool EncoderFeatureIndex::saveText(const char* filename) {
  CRF_CHECK(file::ReplaceFileContents(filename, TextModel()), what_, false)
      << " no such file or directory: " << filename;
  return true;
}

std::string EncoderFeatureIndex::TextModel() const {
  std::ostringstream os;
  os << "version: " << kModelVersion << "\n";
  os << "cost-factor: " << cost_factor_ << "\n";
  os << "maxid: " << maxid_ << "\n";
  os << "xsize: " << xsize_ << "\n\n";
  for (const std::string& y : y_) os << y << "\n";
  os << "\n";
  for (const std::string& t : unigram_templs_) os << t << "\n";
  for (const std::string& t : bigram_templs_) os << t << "\n";
  os << "\n";
  for (const auto& entry : dic_) os << entry.second.first << " " << entry.first << "\n";
  os << "\n";
  char number[64];
  for (size_t i = 0; i < maxid_; ++i) {
    // Weights appear unscaled with 16 decimals, so -0.25 becomes -0.2500000000000000. Without
    // weights, maxid_ zeros are written.
    snprintf(number, sizeof(number), "%.16f\n", alpha_ != nullptr ? alpha_[i] : 0.0);
    os << number;
  }
  return os.str();
}

bool EncoderFeatureIndex::convert(const char* text_filename, const char* binary_filename) {
  std::ifstream ifs(text_filename);
  CRF_CHECK(ifs, what_, false) << "open failed: " << text_filename;
  std::string line;
  bool too_long = false;
  std::vector<char*> fields;
  std::vector<char> buffer;
  auto split = [&](const std::string& text) {
    buffer.assign(text.begin(), text.end());
    buffer.push_back('\0');
    // The limit of 3 lets a surplus field show up as a count other than 2. The fields are used
    // before the next call refills the buffer.
    return SplitColumns(buffer.data(), 3, &fields);
  };
  // Zero stands for "not defined", so a missing line and an explicit 0 are refused alike.
  maxid_ = 0;
  xsize_ = 0;
  // Header.
  while (ReadLine(&ifs, &line, &too_long) && !line.empty()) {
    CRF_CHECK(split(line) == 2, what_, false) << "format error: " << text_filename;
    // Other header lines, such as the version and cost factor, must have two fields, but their
    // values are not used.
    if (std::strcmp(fields[0], "xsize:") == 0) xsize_ = std::strtoul(fields[1], nullptr, 10);
    if (std::strcmp(fields[0], "maxid:") == 0) maxid_ = std::strtoul(fields[1], nullptr, 10);
  }
  CRF_CHECK(!too_long, what_, false) << " format error: " << text_filename;
  CRF_CHECK(maxid_ > 0, what_, false) << "maxid is not defined: " << text_filename;
  CRF_CHECK(xsize_ > 0, what_, false) << "xsize is not defined: " << text_filename;
  y_.clear();
  while (ReadLine(&ifs, &line, &too_long) && !line.empty()) y_.push_back(line);
  CRF_CHECK(!too_long, what_, false) << " format error: " << text_filename;
  unigram_templs_.clear();
  bigram_templs_.clear();
  while (ReadLine(&ifs, &line, &too_long) && !line.empty()) {
    if (line[0] == 'U') unigram_templs_.push_back(line);
    if (line[0] == 'B') bigram_templs_.push_back(line);
  }
  CRF_CHECK(!too_long, what_, false) << " format error: " << text_filename;
  MakeTemplateText();
  dic_.clear();
  while (ReadLine(&ifs, &line, &too_long) && !line.empty()) {
    CRF_CHECK(split(line) == 2, what_, false) << "format error: " << text_filename;
    // Frequencies are not part of the text form, so each feature gets 1. A repeated string keeps
    // its last id.
    dic_[fields[1]] = std::make_pair(std::atoi(fields[0]), 1u);
  }
  CRF_CHECK(!too_long, what_, false) << " format error: " << text_filename;
  converted_alpha_.clear();
  // No blank line ends this section: an empty line counts as a weight of 0 and can make the total
  // differ from maxid_.
  while (ReadLine(&ifs, &line, &too_long)) {
    converted_alpha_.push_back(std::strtod(line.c_str(), nullptr));
  }
  CRF_CHECK(!too_long, what_, false) << "format error: " << text_filename;
  CRF_CHECK(converted_alpha_.size() == maxid_, what_, false)
      << " file is broken: " << text_filename;
  // Every feature's weights must lie inside the weight table.
  for (const auto& entry : dic_) {
    // With two tags and maxid 8, a "U" feature at id 7 would need weights 7 and 8, so it is
    // refused. The sign is tested before the cast, which would turn a negative id into a huge one.
    const size_t span = (entry.first[0] == 'U') ? y_.size() : y_.size() * y_.size();
    CRF_CHECK(entry.second.first >= 0 &&
                  static_cast<size_t>(entry.second.first) + span <= maxid_,
              what_, false)
        << " file is broken: " << text_filename;
  }
  cost_factor_ = 1.0;
  // alpha_ borrows this vector's storage and is valid only until converted_alpha_ is refilled or
  // destroyed.
  alpha_ = converted_alpha_.data();
  return save(binary_filename, false);
}

}  // namespace crfpp_tts
