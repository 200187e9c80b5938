// LoadFst: reads one stand-alone FST over the standard arc, of any
// registered type (the type name in its header picks the reader), from a
// FileResource.
#ifndef GRAMMAR_MANAGER_LOAD_FST_H_
#define GRAMMAR_MANAGER_LOAD_FST_H_

#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {

struct FstLoadOptions {
  // The arrays of a type that keeps them as stored (const and compact FSTs
  // written aligned) are mapped read-only from the file the resource names,
  // at the resource's offsets, instead of copied; where the name is no file
  // of the file system they are read. Only the pages used become resident.
  bool map_in_place = false;
  // A vector or const FST with a cost below 0 or NaN is refused (see
  // FstLayoutFits), checked as the file is walked, not in the mapping.
  bool non_negative_costs = false;
};

// A new FST owned by the caller, or null after "Failed to load FST from
// "<file>"" at ERROR (a null resource, a damaged file, an unregistered type,
// another arc type, an edit FST: see fst_layout_check.h). `resource` is
// neither closed nor deleted.
nlp_fst::Fst<nlp_fst::StdArc>* LoadFst(FileResource* resource,
                                       const FstLoadOptions& options = FstLoadOptions());

}  // namespace tts
}  // namespace speech

#endif  // GRAMMAR_MANAGER_LOAD_FST_H_
