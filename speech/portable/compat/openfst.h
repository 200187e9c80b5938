// The one way into OpenFst for engine code.
//
// OpenFst's <fst/log.h> defines LOG, VLOG and CHECK with its own meaning (and
// its own flag FLAGS_v). This header includes the OpenFst headers the engine
// uses, then restores the engine's forms, so that code after it logs through
// compat::LogMessage while OpenFst's inline code keeps OpenFst's logging.
// Never include <fst/...> headers directly.
//
// OpenFst's errors never end the process here: the library turns its flag
// fst_error_fatal off when it is loaded (openfst.cc), so a damaged FST file or
// a failed operation comes back as a null result or an FST with the kError
// property, which engine code checks.
#ifndef SPEECH_PORTABLE_COMPAT_OPENFST_H_
#define SPEECH_PORTABLE_COMPAT_OPENFST_H_

#include <fst/fstlib.h>
#include <fst/matcher-fst.h>
#include <fst/string.h>
#include <fst/extensions/far/far.h>
#include <fst/extensions/mpdt/compose.h>
#include <fst/extensions/pdt/compose.h>

#include "speech/portable/compat/logging.h"
#include "speech/portable/compat/logging_macros.inc"

// The engine's own FST classes (compactors, stores, arc types) live in
// nlp_fst beside OpenFst's; nlp_fst::VectorFst and the rest name OpenFst's.
namespace nlp_fst {
using namespace ::fst;  // NOLINT(build/namespaces)
}  // namespace nlp_fst

#endif  // SPEECH_PORTABLE_COMPAT_OPENFST_H_
