/*
 * Opens models and makes taggers from them. The public functions go through CreateAndOpen, which
 * creates an object, opens it and, on failure, moves its error text to the calling thread's last
 * error and returns null. Within ModelImpl, the option overloads parse into a Param and pass it to
 * a private overload that loads the index and then sets the cost factor. A failed load or a
 * refused factor drops the index, and createTagger then returns null.
 */
#include "crfpp_tts/model.h"

#include <cmath>
#include <cstring>
#include <string>

#include "crfpp_tts/param.h"
#include "crfpp_tts/tagger.h"

namespace crfpp_tts {
namespace {

thread_local char last_error[256];

// Creates T, opens it with `open`; on failure stores its error text as the
// thread's last error and returns null.
template <typename T, typename Open>
T* CreateAndOpen(Open open) {
  T* object = new T;
  if (!open(object)) {
    // Must come before the delete, because the text belongs to the object.
    setLastError(object->what());
    delete object;
    return nullptr;
  }
  return object;
}

}  // namespace

void setLastError(const char* text) {
  std::strncpy(last_error, text, sizeof(last_error) - 1);
  // strncpy writes no terminator when the text fills the space, so longer texts are cut to 255
  // characters here.
  last_error[sizeof(last_error) - 1] = '\0';
}

// Points into the thread's own buffer: the next failure on this thread overwrites the text, and a
// successful call does not clear it.
const char* getLastError() { return last_error; }
const char* getTaggerError() { return last_error; }

// Needs a loaded index, so it is the last step of opening.
bool ModelImpl::SetCostFactor(const Param& param) {
  const double c = param.get<double>("cost-factor");
  // Written as a negated test so that NaN and infinity are refused along with zero and negative
  // values.
  if (!(std::isfinite(c) && c > 0)) {
    what_.stream() << "cost factor must be positive";
    feature_index_.reset();
    return false;
  }
  feature_index_->set_cost_factor(c);
  return true;
}

bool ModelImpl::open(const Param& param) {
  nbest_ = param.get<unsigned int>("nbest");
  vlevel_ = param.get<unsigned int>("verbose");
  feature_index_.reset(new DecoderFeatureIndex);
  const std::string model = param.get<std::string>("model");
  if (!feature_index_->OpenFromFile(model.c_str())) {
    // The reason is copied into what_ first, since the reset destroys the index that holds it.
    what_.stream() << feature_index_->what();
    feature_index_.reset();
    return false;
  }
  return SetCostFactor(param);
}

bool ModelImpl::openFromArray(const Param& param, const char* model_buf, size_t model_size) {
  nbest_ = param.get<unsigned int>("nbest");
  vlevel_ = param.get<unsigned int>("verbose");
  feature_index_.reset(new DecoderFeatureIndex);
  if (!feature_index_->OpenFromBuffer(model_buf, model_size)) {
    what_.stream() << feature_index_->what();
    feature_index_.reset();
    return false;
  }
  return SetCostFactor(param);
}

bool ModelImpl::open(int argc, char** argv) {
  Param param;
  // If the options do not parse, this returns before the index is touched, so an index opened
  // earlier stays in place.
  CRF_CHECK(param.open(argc, argv, kModelOptions), what_, false) << param.what();
  return open(param);
}

bool ModelImpl::open(const char* arg) {
  Param param;
  CRF_CHECK(param.open(arg, kModelOptions), what_, false) << param.what();
  return open(param);
}

bool ModelImpl::openFromArray(int argc, char** argv, const char* model_buf, size_t model_size) {
  Param param;
  CRF_CHECK(param.open(argc, argv, kModelOptions), what_, false) << param.what();
  return openFromArray(param, model_buf, model_size);
}

bool ModelImpl::openFromArray(const char* arg, const char* model_buf, size_t model_size) {
  Param param;
  CRF_CHECK(param.open(arg, kModelOptions), what_, false) << param.what();
  return openFromArray(param, model_buf, model_size);
}

// Takes no options, so SetCostFactor is not called on this way in.
bool ModelImpl::OpenFromFileResource(speech::tts::FileResource* resource) {
  feature_index_.reset(new DecoderFeatureIndex);
  if (!feature_index_->OpenFromFileResource(resource)) {
    what_.stream() << feature_index_->what();
    feature_index_.reset();
    return false;
  }
  return true;
}

const char* ModelImpl::getTemplate() const {
  return feature_index_ != nullptr ? feature_index_->getTemplate() : nullptr;
}

bool ModelImpl::DecompressWeights() {
  // Without an index the second operand is not evaluated and the result is false.
  return feature_index_ != nullptr && feature_index_->DecompressWeights();
}

Tagger* ModelImpl::createTagger() const {
  if (feature_index_ == nullptr) return nullptr;
  TaggerImpl* tagger = new TaggerImpl;
  // The tagger receives a plain pointer while the model keeps ownership, so the model must outlive
  // its taggers and not be reopened while they are in use.
  tagger->open(feature_index_.get(), nbest_, vlevel_);
  return tagger;
}

Model* CreateModelFromFileResource(speech::tts::FileResource* resource) {
  // The lambda only picks the open overload; it runs before CreateAndOpen returns, so the captured
  // pointers need to last no longer than this call.
  return CreateAndOpen<ModelImpl>(
      [resource](ModelImpl* m) { return m->OpenFromFileResource(resource); });
}

Model* createModel(int argc, char** argv) {
  return CreateAndOpen<ModelImpl>([=](ModelImpl* m) { return m->open(argc, argv); });
}

Model* createModel(const char* arg) {
  return CreateAndOpen<ModelImpl>([=](ModelImpl* m) { return m->open(arg); });
}

Model* createModelFromArray(int argc, char** argv, const char* model_buf, size_t model_size) {
  return CreateAndOpen<ModelImpl>(
      [=](ModelImpl* m) { return m->openFromArray(argc, argv, model_buf, model_size); });
}

Model* createModelFromArray(const char* arg, const char* model_buf, size_t model_size) {
  return CreateAndOpen<ModelImpl>(
      [=](ModelImpl* m) { return m->openFromArray(arg, model_buf, model_size); });
}

// Opens a tagger directly from options; its failures land in the same last-error text as those of
// models.
Tagger* createTagger(int argc, char** argv) {
  return CreateAndOpen<TaggerImpl>([=](TaggerImpl* t) { return t->open(argc, argv); });
}

Tagger* createTagger(const char* arg) {
  return CreateAndOpen<TaggerImpl>([=](TaggerImpl* t) { return t->open(arg); });
}

}  // namespace crfpp_tts
