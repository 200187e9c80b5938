/*
 * Loads a CRF model together with the feature set it was trained for, and labels a sentence by
 * giving the tagger one tab-separated row of features per word. SetUp must succeed before Run can;
 * a failed SetUp leaves no model behind, even if an earlier one had loaded, and Run then returns
 * false. The model may point into model_bytes_, so the bytes have to live at least as long as the
 * model.
 */
#include "speech/tts/engine/textnorm/japanese/crf_accent_labeler.h"

#include <cstdlib>
#include <cstring>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace japanese {
namespace {

// A memory resource owning a copy of another resource's bytes.
class CopiedBytes : public MemoryFileResourceImpl<SimpleFileResource> {
 public:
  bool CopyFrom(FileResource* source) {
    const int64_t size = source->length();
    const char* data = source->BufferPtr();
    if (size < 0 || (size > 0 && data == nullptr)) return false;
    // An empty source still gets a one-byte block, so a null pointer here can only mean that the
    // allocation failed.
    char* block = static_cast<char*>(malloc(size > 0 ? static_cast<size_t>(size) : 1));
    if (block == nullptr) return false;
    if (size > 0) memcpy(block, data, static_cast<size_t>(size));
    SetData(block, size, true);
    filename_ = source->filename();
    return true;
  }
};

}  // namespace

CRFAccentLabeler::CRFAccentLabeler() = default;
// Members are destroyed in reverse order of declaration, so crfpp_model_ goes before the
// model_bytes_ it may read from.
CRFAccentLabeler::~CRFAccentLabeler() = default;

bool CRFAccentLabeler::SetUp(FeaturesSet features, FileResource* model) {
  // The old model is dropped before its bytes, since it may still point into them.
  crfpp_model_.reset();
  model_bytes_.reset();
  FileResource* source = model;
  if (model != nullptr && model->is_memory_mapped()) {
    auto copy = std::make_unique<CopiedBytes>();
    if (copy->CopyFrom(model)) {
      model_bytes_ = std::move(copy);
      source = model_bytes_.get();
    } else {
      // A failed copy must not fall back to the caller's memory, which may be gone after the call.
      source = nullptr;
    }
  }
  if (source != nullptr) crfpp_model_.reset(crfpp_tts::CreateModelFromFileResource(source));
  if (crfpp_model_ == nullptr) {
    LOG(ERROR) << "Error: !(crfpp_model_.get())";
    // The library has an error to report only if it was asked to load something.
    if (source != nullptr) LOG(ERROR) << crfpp_tts::getLastError();
    model_bytes_.reset();
    compat::BreakpointOnError();
    return false;
  }
  if (features == kUniDicFeatures) {
    features_ = std::make_unique<ALFeaturesFromUniDic>();
  } else {
    features_ = std::make_unique<ALFeaturesForRuzen>();
  }
  const std::string templ = features_->CreateTemplate();
  const char* stored = crfpp_model_->getTemplate();
  // The template refers to feature columns by position, so a model trained with another set would
  // load but read the wrong columns. The texts must match exactly.
  if (stored == nullptr || templ != stored) {
    LOG(ERROR) << "condition failed: features_->CreateTemplate() (" << templ
               << ") == crfpp_model_->getTemplate() (" << (stored ? stored : "") << ").";
    crfpp_model_.reset();
    model_bytes_.reset();
    compat::BreakpointOnError();
    return false;
  }
  return true;
}

bool CRFAccentLabeler::Run(const std::vector<ALFeaturesSeed>& seeds,
                           std::vector<std::string>* labels) const {
  std::unique_ptr<crfpp_tts::Tagger> tagger(
      crfpp_model_ != nullptr && features_ != nullptr ? crfpp_model_->createTagger() : nullptr);
  if (tagger == nullptr) {
    LOG(ERROR) << "Failed to run accent labeler.";
    return false;
  }
  std::vector<std::string> columns;
  std::string line;
  for (size_t i = 0; i < seeds.size(); ++i) {
    if (!features_->ExtractFeatures(seeds[i], &columns)) {
      LOG(ERROR) << "Failed to extract features for input at " << i << ".";
      return false;
    }
    // Columns are joined by tabs with none at the end: columns a, b, c give "a\tb\tc".
    line.clear();
    for (size_t c = 0; c < columns.size(); ++c) {
      if (c > 0) line += '\t';
      line += columns[c];
    }
    // A row the tagger refuses is caught by the count below.
    tagger->add(line.c_str());
  }
  tagger->parse();
  if (tagger->size() != seeds.size()) {
    LOG(ERROR) << "Number of tokens are inconsistent (" << tagger->size() << " vs "
               << seeds.size() << ").";
    return false;
  }
  // The caller's labels are written only here, after the failure checks, so a false return leaves
  // them as they were.
  labels->resize(tagger->size());
  for (size_t j = 0; j < tagger->size(); ++j) (*labels)[j] = tagger->tag_label(j);
  return true;
}

}  // namespace japanese
}  // namespace tts
}  // namespace speech
