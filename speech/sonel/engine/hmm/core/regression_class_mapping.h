// speech::sonel::hmm::RegressionClassMapping: the adaptation regression
// class of every pdf of a voice, keyed by pdf name ("mcp_s2_untied_1",
// "lf0_s3_untied_12-3"), as a key-value trie of 16-bit class ids. A
// request's HmmTransform then maps class ids to transforms.
//
// Stored record: the trie block of MarisaKeyValueTrie (uint32 total size,
// the key dictionary, the packed values). Failures log through the
// engine-core logger at ERROR and return false (or -1 for the lookups).
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_REGRESSION_CLASS_MAPPING_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_REGRESSION_CLASS_MAPPING_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/marisa_key_value_trie.h"
#include "speech/sonel/engine/hmm/core/types.h"
#include "speech/sonel/public/linear_transform.pb.h"

namespace speech {
namespace sonel {
namespace hmm {

class RegressionClassMapping : public MarisaKeyValueTrie<unsigned short> {
 public:
  RegressionClassMapping() = default;

  // Builds the added keys (maximum compression).
  bool FinalizeConstruction();

  // The pdf name of pdf `pdf` (0-based) of state `state` (0-based, written
  // as state + 2) of `stream`, with "-<stream_index>" appended unless
  // stream_index is -1: "mcp_s2_untied_1", "lf0_s3_untied_12-3".
  static std::string MakeKey(const std::string& stream, int state, int stream_index, int pdf);
  static std::string MakeKey(ModelType type, int state, int stream_index, int pdf);

  // The class id of the pdf; -1 after "No transforms for \"%s\"!" when the
  // mapping has no such key.
  int LookupClassId(ModelType type, int state, int stream_index, int pdf) const;

  // The transform number of the pdf in `transform` (0: none, x >= 1:
  // transforms(x - 1)); -1 when the class is unknown, outside
  // classes_to_xforms, or names a transform that does not exist.
  int LookupTransform(const HmmTransform& transform, ModelType type, int state,
                      int stream_index, int pdf) const;

  // Replaces nothing when `other` is empty; otherwise adds every key and
  // value of `other` and builds. False when a key or value cannot be read.
  bool CopyFrom(const RegressionClassMapping& other);

  // Pdf number (1-based) to leaf (pdf) name.
  typedef std::map<int, std::string> LeafNames;

  // Voice building: carries the classes of `source` over to a voice whose
  // pdfs were renumbered. `voice_mapping[i]` is the source pdf (0-based) of
  // target pdf i; the leaf maps name the pdfs of both voices. An empty
  // mapping takes the carried pairs; otherwise every key it has is kept,
  // with its carried class where there is one. `name` prefixes the log
  // lines. False (after an ERROR line) when a pdf, leaf or class is missing.
  bool Remap(const std::string& name, const RegressionClassMapping& source,
             const LeafNames& source_leaves, const LeafNames& target_leaves,
             const std::vector<int>& voice_mapping);

  // Equality of keys and values (see MarisaKeyValueTrie::Equals).
  bool operator==(const RegressionClassMapping& other) const { return Equals(other); }

 private:
  bool RemapImpl(const std::string& name, const RegressionClassMapping& source,
                 const LeafNames& source_leaves, const LeafNames& target_leaves,
                 const std::vector<int>& voice_mapping,
                 std::map<std::string, unsigned short>* classes) const;
  bool RebuildMapping(const std::string& name,
                      const std::map<std::string, unsigned short>& classes);
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_REGRESSION_CLASS_MAPPING_H_
