/*
 * Streams an archive into the rule table and turns byte strings into the transducers that the base
 * class rewrites. LoadArchive stacks a stream buffer, an istream and a reader on the resource,
 * then moves the FSTs into the table one by one. The string overloads compile their input into a
 * local chain and pass it to Base.
 */
#include "grammar/manager/grm_manager_spec.h"

#include <istream>
#include <memory>

#include "grammar/manager/sttable_far_stream_reader.h"
#include "speech/tts/engine/pipeline/resources/resource_stream_buffer.h"

namespace speech {
namespace tts {

template <typename Arc>
void GrmManagerSpec<Arc>::ExportFar(const std::string& /*filename*/) const {
  LOG(ERROR) << "We don't export FARs through this interface!";
}

template <typename Arc>
bool GrmManagerSpec<Arc>::LoadArchive(FileResource* resource) {
  const std::string filename = resource == nullptr ? "" : resource->filename();
  LOG(INFO) << "Loading FST archive from \"" << filename << "\" ...";
  if (resource == nullptr) {
    LOG(ERROR) << "Failed to open FAR from \"" << filename << "\"!";
    return false;
  }
  ResourceStreamBuffer buffer(resource);
  std::istream stream(&buffer);
  std::unique_ptr<STTableFarStreamReader<Arc>> reader(
      STTableFarStreamReader<Arc>::Open(&stream));
  if (reader == nullptr) {
    LOG(ERROR) << "Failed to open FAR from \"" << filename << "\"!";
    return false;
  }
  // The old table goes only now that the reader has opened; clearing it earlier would lose the
  // rules whenever an archive is refused.
  this->ClearFstMap();
  for (; !reader->Done(); reader->Next()) {
    // ReleaseFst gives up the reader's ownership, so the FST outlives both the reader and the
    // stream.
    this->AddFst(reader->GetKey(), reader->ReleaseFst());
  }
  // Runs once after the loop, when each key has its final FST, so a rule replaced by a later
  // duplicate is not sorted for nothing.
  this->SortRuleInputLabels();
  return true;
}

template <typename Arc>
bool GrmManagerSpec<Arc>::Rewrite(const std::string& rule, const std::string& input,
                                  MutableTransducer* output,
                                  const std::string& pdt_parens_rule) const {
  MutableTransducer chain;
  nlp_grm_language::CompileBytes(input, &chain);
  return Base::Rewrite(rule, chain, output, pdt_parens_rule, "");
}

template <typename Arc>
bool GrmManagerSpec<Arc>::RewriteBytes(const std::string& rule, const std::string& input,
                                       std::string* output,
                                       const std::string& pdt_parens_rule) const {
  MutableTransducer chain;
  nlp_grm_language::CompileBytes(input, &chain);
  return Base::RewriteBytes(rule, chain, output, pdt_parens_rule);
}

// The member bodies live in this file, so the header's extern declaration relies on this
// instantiation; another arc type would need its own line here.
template class GrmManagerSpec<nlp_fst::StdArc>;

}  // namespace tts
}  // namespace speech
