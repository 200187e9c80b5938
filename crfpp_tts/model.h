// crfpp_tts::ModelImpl: a model opened from a FileResource, a file named by
// options or bytes in memory; it owns its DecoderFeatureIndex and makes
// taggers that share it.
#ifndef CRFPP_TTS_MODEL_H_
#define CRFPP_TTS_MODEL_H_

#include <cstddef>
#include <memory>

#include "crfpp_tts/crfpp.h"
#include "crfpp_tts/decoder_feature_index.h"
#include "crfpp_tts/lattice.h"

namespace crfpp_tts {

class Param;

class ModelImpl : public Model {
 public:
  ModelImpl() = default;
  ~ModelImpl() override = default;

  bool open(int argc, char** argv) override;
  bool open(const char* arg) override;
  bool openFromArray(int argc, char** argv, const char* model_buf, size_t model_size) override;
  bool openFromArray(const char* arg, const char* model_buf, size_t model_size) override;
  const char* getTemplate() const override;
  bool DecompressWeights() override;
  Tagger* createTagger() const override;
  const char* what() override { return what_.str(); }

  // Reads the model from `resource`; n-best and verbosity stay 0.
  bool OpenFromFileResource(speech::tts::FileResource* resource);

  DecoderFeatureIndex* feature_index() const { return feature_index_.get(); }
  unsigned int nbest() const { return nbest_; }
  unsigned int vlevel() const { return vlevel_; }

 private:
  bool open(const Param& param);
  bool openFromArray(const Param& param, const char* model_buf, size_t model_size);
  // Sets the "cost-factor" option; false (and no index) when it is not
  // finite and positive.
  bool SetCostFactor(const Param& param);

  ErrorText what_;
  unsigned int nbest_ = 0;
  unsigned int vlevel_ = 0;
  std::unique_ptr<DecoderFeatureIndex> feature_index_;
};

// Stores `text` as the calling thread's last-error text (at most 255
// characters).
void setLastError(const char* text);

}  // namespace crfpp_tts

#endif  // CRFPP_TTS_MODEL_H_
