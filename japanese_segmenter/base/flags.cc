/*
 * Keeps a map from flag name to typed storage and sets flags in it from text. FlagRegister
 * objects, created by the define macros during static initialization, add the records; SetFlag
 * looks one up and parses the value by its type, and ParseCommandLineFlags feeds it from argv. One
 * mutex guards the map and is held while a value is stored, but code that reads a FLAGS_ variable
 * directly does not take it.
 */
#include "japanese_segmenter/base/flags.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

namespace ruzen {
RUZEN_DEFINE_bool(colored_log, true, "Enables colored log messages on tty devices");
RUZEN_DEFINE_bool(logtostderr, false, "log messages go to stderr instead of logfiles");
RUZEN_DEFINE_int32(v, 0, "verbose level");
}  // namespace ruzen

namespace ruzen_flags {
namespace {

// Built on first use, because registering objects in different source files are initialized in no
// fixed order. It is never deleted, so FlagRegister destructors can still use it at process exit.
std::map<std::string, Flag*>& Registry() {
  static std::map<std::string, Flag*>* registry = new std::map<std::string, Flag*>;
  return *registry;
}

std::mutex& RegistryMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// Matches whole words in lower case only; anything else, "TRUE" included, returns false and leaves
// *out as it was.
bool ParseBool(const std::string& value, bool* out) {
  static const char* kTrue[] = {"1", "t", "true", "y", "yes"};
  static const char* kFalse[] = {"0", "f", "false", "n", "no"};
  for (const char* word : kTrue) {
    if (value == word) return *out = true, true;
  }
  for (const char* word : kFalse) {
    if (value == word) return *out = false, true;
  }
  return false;
}

template <typename T, typename Parse>
bool ParseNumber(const std::string& value, Parse parse, T* out) {
  // Without this check an empty string would pass as 0, since the parser would stop at once on the
  // terminating zero.
  if (value.empty()) return false;
  char* end = nullptr;
  // The parsers set errno on overflow but never clear it, so an old error would otherwise look
  // like a new one.
  errno = 0;
  const auto parsed = parse(value.c_str(), &end, 10);
  // Rejects overflow of the 64-bit parse, trailing characters as in "3x", and values outside T,
  // such as 99999999999 for an int32_t.
  if (errno != 0 || *end != '\0' || parsed < std::numeric_limits<T>::min() ||
      parsed > std::numeric_limits<T>::max()) {
    return false;
  }
  *out = static_cast<T>(parsed);
  return true;
}

}  // namespace

FlagRegister::FlagRegister(const char* name, void* storage, const void* default_storage,
                           int type, const char* help)
    : flag_(new Flag{type, storage, default_storage, help}) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // insert does nothing when the name is already present, so the first record stays.
  Registry().insert({name, flag_});
}

FlagRegister::~FlagRegister() {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // Searches by record rather than by name: a duplicate that was never inserted must not remove
  // the first owner's entry.
  for (auto it = Registry().begin(); it != Registry().end(); ++it) {
    if (it->second == flag_) {
      Registry().erase(it);
      break;
    }
  }
  delete flag_;
}

bool SetFlag(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  const auto it = Registry().find(name);
  if (it == Registry().end()) return false;
  Flag* flag = it->second;
  switch (flag->type) {
    case B:
      if (value.empty()) return *static_cast<bool*>(flag->storage) = true, true;
      return ParseBool(value, static_cast<bool*>(flag->storage));
    case I:
      return ParseNumber(value, std::strtoll, static_cast<int32_t*>(flag->storage));
    case I64:
      return ParseNumber(value, std::strtoll, static_cast<int64_t*>(flag->storage));
    case U64:
      // strtoull accepts a minus sign and wraps, so "-1" would become the largest 64-bit value.
      if (!value.empty() && value[0] == '-') return false;
      return ParseNumber(value, std::strtoull, static_cast<uint64_t*>(flag->storage));
    case S:
      *static_cast<std::string*>(flag->storage) = value;
      return true;
    default:
      return false;
  }
}

uint32_t ParseCommandLineFlags(int* argc, char*** argv, bool remove_flags) {
  // Index 0, the program name, always stays.
  int kept = 1;
  int used = 0;
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    // A lone "-" counts as an ordinary argument, not as a flag.
    if (arg[0] != '-' || arg[1] == '\0') {
      if (remove_flags) (*argv)[kept] = (*argv)[i];
      ++kept;
      continue;
    }
    std::string text = arg + (arg[1] == '-' ? 2 : 1);
    std::string name = text;
    std::string value;
    const size_t eq = text.find('=');
    if (eq != std::string::npos) {
      name = text.substr(0, eq);
      value = text.substr(eq + 1);
    } else if (i + 1 < *argc && (*argv)[i + 1][0] != '-') {
      // Takes the next argument as the value, as in "--v 3". One that begins with '-' is not
      // taken, so a negative number needs the form "--v=-1".
      value = (*argv)[++i];
    }
    if (name == "help") {
      std::lock_guard<std::mutex> lock(RegistryMutex());
      for (const auto& entry : Registry()) {
        std::printf("   --%s (%s)\n", entry.first.c_str(), entry.second->help.c_str());
      }
      ++used;
      continue;
    }
    // The result is not used, so a flag counts as read even when its name or value is refused.
    SetFlag(name, value);
    ++used;
  }
  // With "prog --v=3 in", "in" moves to index 1 and argc becomes 2.
  if (remove_flags) *argc = kept;
  return used;
}

}  // namespace ruzen_flags
