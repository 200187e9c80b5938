// GrmManagerResourceBuilder: builds the resource of a pipeline definition's
// "GrmManager" entry. Reads GrmFarResourceParams from the entry's
// parameters, opens the archive its data_source names relative to the first
// search-path directory, loads it into a GrmManager, checks that every rule
// of fst_names is present, and stores the manager under the entry's name.
//
// Errors (TTS_INITIALIZATION_ERROR, nothing stored): "Failed to parse GRM
// data source" (the file cannot be opened), "Failed to load FST from
// <path>" (not an archive), "Failed to find FST with name <name>" (the first
// missing rule). ResourceManager::Set's own errors pass through. With
// PrefetchParams.prefetch the builder also asks for a "GrmManager"
// prefetcher; its failure is the result, though the manager stays stored.
#ifndef GRAMMAR_MANAGER_GRM_MANAGER_RESOURCE_BUILDER_H_
#define GRAMMAR_MANAGER_GRM_MANAGER_RESOURCE_BUILDER_H_

#include <list>
#include <string>

#include "speech/mirel3/resource/resource_builder.h"

namespace speech {
namespace tts {

class GrmManagerResourceBuilder : public mirel::ResourceBuilder {
 public:
  Res Build(const std::string& name, const mirel::Params& params,
            const std::list<std::string>& search_paths,
            mirel::ResourceManager* manager) override;
};

}  // namespace tts
}  // namespace speech

#endif  // GRAMMAR_MANAGER_GRM_MANAGER_RESOURCE_BUILDER_H_
