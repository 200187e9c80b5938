/*
 * Turns a resource into an FST by wrapping it in a stream for ReadCheckedFst, logging one line
 * before the read and another if the result is null.
 */
#include "grammar/manager/load_fst.h"

#include <istream>
#include <string>

#include "grammar/manager/fst_layout_check.h"
#include "speech/tts/engine/pipeline/resources/resource_stream_buffer.h"

namespace speech {
namespace tts {

nlp_fst::Fst<nlp_fst::StdArc>* LoadFst(FileResource* resource, const FstLoadOptions& options) {
  // A null resource gets an empty name and leaves fst null, so it ends in the same error line as a
  // failed read.
  const std::string filename = resource == nullptr ? "" : resource->filename();
  LOG(INFO) << "Loading FST from \"" << filename << "\" ...";
  nlp_fst::Fst<nlp_fst::StdArc>* fst = nullptr;
  if (resource != nullptr) {
    ResourceStreamBuffer buffer(resource);
    std::istream stream(&buffer);
    nlp_fst::FstReadOptions read_options(filename);
    if (options.map_in_place) read_options.mode = nlp_fst::FstReadOptions::MAP;
    fst = ReadCheckedFst(&stream, resource->length(), read_options, options.non_negative_costs);
  }
  if (fst == nullptr) LOG(ERROR) << "Failed to load FST from \"" << filename << "\"";
  return fst;
}

}  // namespace tts
}  // namespace speech
