/*
 * Finds the adaptation transform of a pdf in two steps: the pdf's name is looked up in a trie that
 * gives a class id, and the request's transform table turns that id into a transform number. Names
 * are put together in one place, MakeKey, and have to match the stored keys exactly. Keys that are
 * added take effect through a Build, which ends both copying and remapping. Remapping first
 * collects the new classes in a separate map, so a pdf or class missing at that stage leaves the
 * trie as it was.
 */
#include "speech/sonel/engine/hmm/core/regression_class_mapping.h"

#include <cstdio>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {

bool RegressionClassMapping::FinalizeConstruction() { return Build(MarisaDictionary::MAXIMUM); }

// State and pdf are shifted but stream_index is written as it is: stream "lf0", state 1,
// stream_index 3 and pdf 11 give "lf0_s3_untied_12-3" when the tag is "untied".
std::string RegressionClassMapping::MakeKey(const std::string& stream, int state,
                                            int stream_index, int pdf) {
  std::string tag = kMixtureMacroTag;
  // The separator belongs to the tag, so an empty tag gives "lf0_s3_12" and not a doubled
  // underscore.
  if (!tag.empty()) tag += "_";
  std::string key = stream + "_s" + std::to_string(state + 2) + "_" + tag + std::to_string(pdf + 1);
  if (stream_index != -1) key += "-" + std::to_string(stream_index);
  return key;
}

std::string RegressionClassMapping::MakeKey(ModelType type, int state, int stream_index,
                                            int pdf) {
  return MakeKey(ModelType2Str(type), state, stream_index, pdf);
}

int RegressionClassMapping::LookupClassId(ModelType type, int state, int stream_index,
                                          int pdf) const {
  const std::string key = MakeKey(type, state, stream_index, pdf);
  unsigned short value = 0;
  if (!Lookup(key, &value)) {
    SONEL_ERROR("No transforms for \"%s\"!", key.c_str());
    return -1;
  }
  // An unsigned short widens to 0..65535, so a real class id, 0 included, can never be taken for
  // the -1 of a failed lookup.
  return value;
}

int RegressionClassMapping::LookupTransform(const HmmTransform& transform, ModelType type,
                                            int state, int stream_index, int pdf) const {
  const int class_id = LookupClassId(type, state, stream_index, pdf);
  if (class_id < 0) return -1;
  const int num_classes = transform.classes_to_xforms_size();
  if (class_id >= num_classes) {
    SONEL_ERROR("Invalid regression class ID: %d (total number of regression classes is %d)!",
                class_id, num_classes);
    return -1;
  }
  const uint32_t xform = transform.classes_to_xforms(class_id);
  const int num_transforms = transform.transforms_size();
  // Unlike the class id, which is an index and must be below its count, this number is 1-based
  // with 0 for none, so it may equal the count: with 3 transforms, 3 passes and 4 fails. Comparing
  // as unsigned also rejects huge values before the cast to int below could make them negative.
  if (xform > static_cast<uint32_t>(num_transforms)) {
    SONEL_ERROR("Invalid transform ID: %d (total number of transforms is %d)!",
                static_cast<int>(xform), num_transforms);
    return -1;
  }
  return static_cast<int>(xform);
}

bool RegressionClassMapping::CopyFrom(const RegressionClassMapping& other) {
  if (other.NumKeys() == 0) return true;
  // Ids run from 0 to NumKeys() - 1, and the value is found through the restored key. A failure
  // partway returns before Build, with the earlier keys already added.
  for (unsigned int id = 0; id < other.NumKeys(); ++id) {
    std::string key;
    if (!other.RestoreKey(id, &key)) {
      SONEL_ERROR("Failed to restore key for ID %d", static_cast<int>(id));
      return false;
    }
    unsigned short value = 0;
    if (!other.Lookup(key, &value)) {
      SONEL_ERROR("Failed to get value for key \"%s\"", key.c_str());
      return false;
    }
    Add(key, value);
  }
  return Build(MarisaDictionary::MAXIMUM);
}

bool RegressionClassMapping::Remap(const std::string& name, const RegressionClassMapping& source,
                                   const LeafNames& source_leaves, const LeafNames& target_leaves,
                                   const std::vector<int>& voice_mapping) {
  const char* log_name = name.c_str();
  SONEL_INFO("%s: Constructing the remapping for %d target PDFs (%d source leafs and %d target "
             "leafs) ...",
             log_name, static_cast<int>(voice_mapping.size()),
             static_cast<int>(source_leaves.size()), static_cast<int>(target_leaves.size()));
  if (source.NumKeys() == 0) {
    SONEL_ERROR("%s: Source regression classes are missing!", log_name);
    return false;
  }
  // Only a warning, because a mapping can be created this way: RemapImpl then skips its check of
  // target names, and RebuildMapping takes the carried pairs as they are.
  if (NumKeys() == 0) SONEL_WARN("%s: Target (this) regression classes are missing!", log_name);
  // With equal sizes, and RemapImpl finding a leaf for each number from 1 to the size, the target
  // leaves are numbered without gaps or extras. The source leaves have no such limit, as several
  // target pdfs may share one source pdf.
  if (target_leaves.size() != voice_mapping.size()) {
    SONEL_ERROR("%s: Voice mapping (%d PDFs) mismatches target PDF-to-leaf map (%d PDFs)!",
                log_name, static_cast<int>(voice_mapping.size()),
                static_cast<int>(target_leaves.size()));
    return false;
  }
  std::map<std::string, unsigned short> classes;
  if (!RemapImpl(name, source, source_leaves, target_leaves, voice_mapping, &classes)) {
    SONEL_ERROR("%s: Remapping failed!", log_name);
    return false;
  }
  return RebuildMapping(name, classes);
}

bool RegressionClassMapping::RemapImpl(const std::string& name,
                                       const RegressionClassMapping& source,
                                       const LeafNames& source_leaves,
                                       const LeafNames& target_leaves,
                                       const std::vector<int>& voice_mapping,
                                       std::map<std::string, unsigned short>* classes) const {
  const char* log_name = name.c_str();
  for (size_t i = 0; i < voice_mapping.size(); ++i) {
    // The mapping is 0-based and the leaf maps are 1-based: voice_mapping[0] = 4 gives target leaf
    // 1 the class of source leaf 5.
    const int source_pdf = voice_mapping[i] + 1;
    auto source_leaf = source_leaves.find(source_pdf);
    if (source_leaf == source_leaves.end()) {
      SONEL_ERROR("%s: Failed to locate source leaf corresponding to source PDF %d", log_name,
                  source_pdf);
      return false;
    }
    unsigned short source_class = 0;
    if (!source.Lookup(source_leaf->second, &source_class)) {
      SONEL_ERROR("%s: Failed to locate source regresison class for %s", log_name,
                  source_leaf->second.c_str());
      return false;
    }
    const int target_pdf = static_cast<int>(i) + 1;
    auto target_leaf = target_leaves.find(target_pdf);
    if (target_leaf == target_leaves.end()) {
      SONEL_ERROR("%s: Failed to locate target leaf corresponding to target PDF %d", log_name,
                  target_pdf);
      return false;
    }
    unsigned short target_class = 0;
    // Tests only that the name exists. RebuildMapping walks the existing keys, so a carried name
    // that is not among them would otherwise be dropped without an error.
    if (NumKeys() > 0 && !Lookup(target_leaf->second, &target_class)) {
      SONEL_ERROR("%s: Failed to locate target regression class for %s", log_name,
                  target_leaf->second.c_str());
      return false;
    }
    (*classes)[target_leaf->second] = source_class;
  }
  return true;
}

bool RegressionClassMapping::RebuildMapping(
    const std::string& name, const std::map<std::string, unsigned short>& classes) {
  const char* log_name = name.c_str();
  SONEL_INFO("%s: Updating the trie (%d current entries) with %d entries", log_name,
             static_cast<int>(NumKeys()), static_cast<int>(classes.size()));
  // The merged result is gathered here before the first Add, while the current trie is still being
  // read. With existing classes {A: 1, B: 2} and carried {A: 7}, it becomes {A: 7, B: 2}.
  std::map<std::string, unsigned short> pairs;
  if (NumKeys() == 0) {
    pairs = classes;
  } else {
    for (unsigned int id = 0; id < NumKeys(); ++id) {
      std::string key;
      if (!RestoreKey(id, &key)) {
        SONEL_ERROR("%s: Failed to restore key for ID %d!", log_name, static_cast<int>(id));
        return false;
      }
      // A carried class wins over the stored one, which is then not even looked up.
      auto carried = classes.find(key);
      if (carried != classes.end()) {
        pairs[key] = carried->second;
        continue;
      }
      unsigned short old_class = 0;
      if (!Lookup(key, &old_class)) {
        SONEL_ERROR("%s: Invalid PDF name: \"%s\"!", log_name, key.c_str());
        return false;
      }
      pairs[key] = old_class;
    }
  }
  for (const auto& pair : pairs) Add(pair.first, pair.second);
  if (!Build(MarisaDictionary::MAXIMUM)) return false;
  SONEL_INFO("%s: Done. Regression class mapping with %d PDFs", log_name,
             static_cast<int>(NumKeys()));
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
