// Registers the flags of the log layer in speech/portable/compat: the log
// line's verbose threshold compat::FLAGS_v as "v", and "silent_init". The
// log layer cannot depend on the flag library, so only their registration
// lives here, under the files that define them.
#include "base/commandlineflags.h"
#include "speech/portable/compat/logging.h"

namespace compat {

// Read by name by the flag library: no log line for flags set after a
// command line was parsed.
bool FLAGS_silent_init = false;

namespace {

int32_t FLAGS_default_v = 0;
bool FLAGS_default_silent_init = false;

const base::FlagRegisterer v_registerer("v", base::NameForType(&FLAGS_v),
                                        "verbose level",
                                        "speech/portable/compat/logging.cc",
                                        &FLAGS_v, &FLAGS_default_v);

const base::FlagRegisterer silent_init_registerer(
    "silent_init", base::NameForType(&FLAGS_silent_init),
    "No log message on initialization",
    "speech/portable/compat/init_flags.cc", &FLAGS_silent_init,
    &FLAGS_default_silent_init);

}  // namespace
}  // namespace compat
