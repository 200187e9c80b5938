#include "crfpp_tts/decoder_feature_index.h"

#include <climits>
#include <cmath>
#include <memory>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace crfpp_tts {
namespace {

using speech::tts::FileResource;

// The caller's bytes as a memory resource named "buffer", not copied.
class BufferResource : public speech::tts::MemoryFileResourceImpl<speech::tts::SimpleFileResource> {
 public:
  BufferResource(const char* data, size_t size) {
    SetData(data, static_cast<int64_t>(size), false);
    filename_ = "buffer";
  }
};

// A tag index is 16 bits wide.
constexpr uint32_t kMaxTags = 65535;
// Weights of one model at most (128 MiB as floats): far beyond an on-device
// model, and a bound on what loading scans and decompressing allocates (a
// packed array of equal values may announce any count in a few bytes).
constexpr int32_t kMaxWeights = 1 << 25;

}  // namespace

DecoderFeatureIndex::DecoderFeatureIndex() = default;
DecoderFeatureIndex::~DecoderFeatureIndex() = default;

bool DecoderFeatureIndex::Fail(const char* condition) {
  LOG(ERROR) << "Error: !(" << condition << ")";
  compat::BreakpointOnError();
  what_.stream() << "Error: !(" << condition << ") ";
  return false;
}

bool DecoderFeatureIndex::OpenFromFileResource(FileResource* fr) {
  const int32_t version = kModelVersion;
  if (fr->read(&version_, sizeof(version_), 1) != 1) {
    return Fail("fr->read(&version_, sizeof(version_), 1) == 1");
  }
  if (version_ / 100 != version / 100) return Fail("version_ / 100 == version / 100");
  int32_t type = 0;
  if (fr->read(&type, sizeof(type), 1) != 1) return Fail("fr->read(&type, sizeof(type), 1) == 1");
  if (fr->read(&cost_factor_, sizeof(cost_factor_), 1) != 1) {
    return Fail("fr->read(&cost_factor_, sizeof(cost_factor_), 1) == 1");
  }
  // It scales every cost of the search: one that is not finite and
  // positive would rank the paths upside down or all alike.
  if (!(std::isfinite(cost_factor_) && cost_factor_ > 0)) {
    return Fail("the cost factor is finite and positive");
  }
  uint32_t maxid = 0, xsize = 0;
  if (fr->read(&maxid, sizeof(maxid), 1) != 1) {
    return Fail("fr->read(&maxid_, sizeof(maxid_), 1) == 1");
  }
  maxid_ = maxid;
  if (fr->read(&xsize, sizeof(xsize), 1) != 1) {
    return Fail("fr->read(&xsize_, sizeof(xsize_), 1) == 1");
  }
  xsize_ = xsize;

  // Each string takes at least its 4-byte length, so a count beyond what
  // the file can hold is corrupt; lists are reserved only to what fits.
  auto read_strings = [&](std::vector<std::string>* list, const char* what) {
    uint32_t size = 0;
    if (fr->read(&size, sizeof(size), 1) != 1) {
      return Fail("fr->read(&size, sizeof(size), 1) == 1");
    }
    const int64_t left = speech::sonel::stored_io::RemainingBytes(fr);
    if (left >= 0 && static_cast<int64_t>(size) > left / 4) {
      return Fail("fr->read(&size, sizeof(size), 1) == 1");
    }
    list->clear();
    list->reserve(size);
    for (uint32_t i = 0; i < size; ++i) {
      std::string text;
      if (!speech::tts::ReadString(fr, &text)) return Fail(what);
      list->push_back(text);
    }
    return true;
  };
  if (!read_strings(&y_, "speech::tts::ReadString(fr, &tag)")) return false;
  if (y_.size() > kMaxTags) return Fail("tag count <= 65535");
  if (!read_strings(&unigram_templs_, "speech::tts::ReadString(fr, &unigram_template)")) {
    return false;
  }
  if (!read_strings(&bigram_templs_, "speech::tts::ReadString(fr, &bigram_template)")) {
    return false;
  }
  MakeTemplateText();
  if (!trie_.Load(fr)) return Fail("trie_.Load(fr)");
  if (!fpc_.Load(fr)) return Fail("fpc_.Load(fr)");
  if (fpc_.count() > kMaxWeights) return Fail("fpc_.count() <= 33554432");
  // A model of zero weights scores every sequence alike; its writer would
  // have had to divide by their largest magnitude, 0.
  bool nonzero = false;
  for (int32_t i = 0; i < fpc_.count() && !nonzero; ++i) {
    float w = 0;
    if (!fpc_.Decode(i, &w)) return Fail("fpc_.Decode(i, &w)");
    nonzero = w != 0;
  }
  if (!nonzero) return Fail("some weight != 0");
  return true;
}

bool DecoderFeatureIndex::OpenFromFile(const char* path) {
  std::unique_ptr<FileResource> fr(
      speech::tts::SimpleFileResource::Open(path, FileResource::READ));
  if (fr == nullptr) {
    what_.stream() << "no such file or directory: " << path << " ";
    return Fail("OpenFromFileResource(fr.get())");
  }
  if (!speech::tts::VerifySidecar(fr.get(), path) || !OpenFromFileResource(fr.get())) {
    return Fail("OpenFromFileResource(fr.get())");
  }
  return true;
}

bool DecoderFeatureIndex::OpenFromBuffer(const char* buffer, size_t size) {
  std::unique_ptr<FileResource> fr(new BufferResource(buffer, size));
  if (!OpenFromFileResource(fr.get())) return Fail("OpenFromFileResource(fr.get())");
  return true;
}

int DecoderFeatureIndex::getID(const std::string& feature) {
  unsigned int value = 0;
  if (!trie_.Lookup(feature, &value) || value > static_cast<unsigned int>(INT_MAX)) return -1;
  return static_cast<int>(value);
}

float DecoderFeatureIndex::GetWeight(uint64_t i) const {
  if (!alpha_float_.empty()) {
    if (i < alpha_float_.size()) return alpha_float_[i];
    SONEL_ERROR("Index is out of boundary(%d >= %d).", static_cast<int>(i),
                static_cast<int>(alpha_float_.size()));
    return 0;
  }
  if (i >= static_cast<uint64_t>(fpc_.count())) {
    SONEL_ERROR("Index is out of boundary(%d >= %d).", static_cast<int>(i), fpc_.count());
    return 0;
  }
  float w = 0;
  if (!fpc_.Decode(i, &w)) return 0;
  return w;
}

void DecoderFeatureIndex::calcCost(Node* node) const {
  float c = 0;
  for (const int* f = node->features; *f != -1; ++f) {
    c += GetWeight(static_cast<uint64_t>(*f) + node->tag);
  }
  node->cost = cost_factor_ * static_cast<double>(c);
}

void DecoderFeatureIndex::calcCost(Path* path) const {
  float c = 0;
  const uint64_t offset = static_cast<uint64_t>(path->left->tag) * y_.size() + path->right->tag;
  for (const int* f = path->features; *f != -1; ++f) {
    c += GetWeight(static_cast<uint64_t>(*f) + offset);
  }
  path->cost = cost_factor_ * static_cast<double>(c);
}

bool DecoderFeatureIndex::DecompressWeights() {
  alpha_float_.clear();
  alpha_float_.reserve(static_cast<size_t>(fpc_.count()));
  const int width = fpc_.width();
  if (width != 32 && width != 16 && width != 8) {
    SONEL_ERROR("Corrupt encoding size: %d", width);
    return false;
  }
  for (int32_t i = 0; i < fpc_.count(); ++i) {
    float w = 0;
    if (!fpc_.Decode(i, &w)) {
      SONEL_ERROR("Failed to read val %d", static_cast<int>(i));
      return false;
    }
    alpha_float_.push_back(w);
  }
  return true;
}

}  // namespace crfpp_tts
