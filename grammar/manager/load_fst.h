// LoadFst: reads one stand-alone FST over the standard arc, of any
// registered type (the type name in its header picks the reader), from a
// FileResource.
#ifndef GRAMMAR_MANAGER_LOAD_FST_H_
#define GRAMMAR_MANAGER_LOAD_FST_H_

#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {

// A new FST owned by the caller, or null after "Failed to load FST from
// "<file>"" at ERROR (a null resource, a damaged file, an unregistered type,
// another arc type, an edit FST: see fst_layout_check.h). `resource` is neither closed nor deleted.
// With `map_in_place` the arrays of a type that keeps them as stored (const
// and compact FSTs written aligned) are mapped read-only from the file the
// resource names, at the resource's offsets, instead of copied; where the
// name is no file of the file system they are read as without it.
nlp_fst::Fst<nlp_fst::StdArc>* LoadFst(FileResource* resource, bool map_in_place = false);

}  // namespace tts
}  // namespace speech

#endif  // GRAMMAR_MANAGER_LOAD_FST_H_
