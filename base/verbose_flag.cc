// Registers the log line's verbose threshold, compat::FLAGS_v, as the flag
// "v". The variable itself belongs to the log line (which cannot depend on
// the flag library); only its registration lives here.
#include "base/commandlineflags.h"
#include "speech/portable/compat/logging.h"

namespace compat {
namespace {

int32_t FLAGS_default_v = 0;

const base::FlagRegisterer v_registerer("v", base::NameForType(&FLAGS_v),
                                        "verbose level",
                                        "speech/portable/compat/logging.cc",
                                        &FLAGS_v, &FLAGS_default_v);

}  // namespace
}  // namespace compat
