// crfpp_tts::DecoderFeatureIndex: the run-time form of a CRF model, read
// from the binary model file that EncoderFeatureIndex::SaveToFileResource
// writes. Feature strings map to base ids through a MarisaKeyValueTrie; the
// weights stay fixed-point codes, decoded at each lookup unless the owner
// decompresses them all.
//
// Model file (little-endian; a string is an int32 byte count and the bytes):
//   int32 version (100; 100 ... 199 are read), int32 type (0), float64 cost
//   factor, uint32 maxid (weights), uint32 xsize (columns), uint32 tag
//   count and the tag names, uint32 count and the unigram templates, uint32
//   count and the bigram templates, the feature trie (MarisaKeyValueTrie of
//   uint32: feature string -> base id), then the weights as a
//   FixedPointCoderArray (int32 m, int32 n, int32 count, the packed codes).
//
// Reading logs each failure in the engine's "Error: !(...)" form and keeps
// the same text as the index's error text. Read from a memory-backed
// resource, the trie and the codes stay in the resource's memory, which
// must outlive the index.
#ifndef CRFPP_TTS_DECODER_FEATURE_INDEX_H_
#define CRFPP_TTS_DECODER_FEATURE_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "crfpp_tts/feature_index.h"
#include "speech/sonel/engine/common/core/fixed_point_coder_array.h"
#include "speech/sonel/engine/common/core/marisa_key_value_trie.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace crfpp_tts {

// The version written, and the family (version / 100) read.
constexpr int32_t kModelVersion = 100;

class DecoderFeatureIndex : public FeatureIndex {
 public:
  DecoderFeatureIndex();
  ~DecoderFeatureIndex() override;

  void calcCost(Node* node) const override;
  void calcCost(Path* path) const override;
  int getID(const std::string& feature) override;

  // Reads the model file at the resource's position; false on the first
  // field that cannot be read or is out of range.
  bool OpenFromFileResource(speech::tts::FileResource* fr);
  // Opens `path` as a plain file and reads it.
  bool OpenFromFile(const char* path);
  // Reads `size` bytes at `buffer` in place (they must outlive the index).
  bool OpenFromBuffer(const char* buffer, size_t size);

  // Weight i: the decompressed float when the weights were decompressed,
  // else the decoded code; an index at or beyond the weights gives 0 after
  // an ERROR line.
  float GetWeight(uint64_t i) const;
  // Decodes every weight into floats; false (after an ERROR line) when one
  // cannot be decoded.
  bool DecompressWeights();

  int version() const { return version_; }

 private:
  bool Fail(const char* condition);

  int32_t version_ = kModelVersion;
  speech::sonel::MarisaKeyValueTrie<unsigned int> trie_;
  speech::sonel::FixedPointCoderArray<float> fpc_;
};

}  // namespace crfpp_tts

#endif  // CRFPP_TTS_DECODER_FEATURE_INDEX_H_
