// OpenFst reports its errors at FATAL level, ending the process, while its
// flag fst_error_fatal keeps the default true. A library inside an app must
// not end the app on a bad data file, and nothing parses a command line, so
// the flag is turned off once when the library is loaded; OpenFst then logs
// the error and hands back a null result or an FST with the kError property.
#include "speech/portable/compat/openfst.h"

namespace compat {
namespace {

bool DisableFatalFstErrors() {
  FLAGS_fst_error_fatal = false;
  return true;
}

[[maybe_unused]] const bool kFstErrorsNotFatal = DisableFatalFstErrors();

}  // namespace
}  // namespace compat
