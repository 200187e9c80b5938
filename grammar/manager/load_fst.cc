#include "grammar/manager/load_fst.h"

#include <exception>
#include <istream>
#include <memory>
#include <string>

#include "grammar/manager/fst_layout_check.h"
#include "speech/tts/engine/pipeline/resources/resource_stream_buffer.h"

namespace speech {
namespace tts {

nlp_fst::Fst<nlp_fst::StdArc>* LoadFst(FileResource* resource) {
  const std::string filename = resource == nullptr ? "" : resource->filename();
  LOG(INFO) << "Loading FST from \"" << filename << "\" ...";
  std::unique_ptr<nlp_fst::Fst<nlp_fst::StdArc>> fst;
  if (resource != nullptr) {
    ResourceStreamBuffer buffer(resource);
    std::istream stream(&buffer);
    // The header check refuses the counts OpenFst would trust; an
    // allocation that fails all the same is a failed load like any other.
    try {
      if (FstLayoutFits(&stream, resource->length())) {
        fst.reset(nlp_fst::Fst<nlp_fst::StdArc>::Read(stream, nlp_fst::FstReadOptions(filename)));
      }
    } catch (const std::exception& e) {
      LOG(ERROR) << "Reading the FST failed: " << e.what();
    }
  }
  if (fst == nullptr || fst->Properties(nlp_fst::kError, false) || !FstPropertiesHold(*fst)) {
    LOG(ERROR) << "Failed to load FST from \"" << filename << "\"";
    return nullptr;
  }
  return fst.release();
}

}  // namespace tts
}  // namespace speech
