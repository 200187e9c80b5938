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
nlp_fst::Fst<nlp_fst::StdArc>* LoadFst(FileResource* resource);

}  // namespace tts
}  // namespace speech

#endif  // GRAMMAR_MANAGER_LOAD_FST_H_
