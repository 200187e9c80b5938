/*
 * Keeps a process-wide registry of typed flags and sets them from the command line, flag files,
 * the environment or a call by name. Registration wraps the program's own variables, so setting a
 * flag writes the variable directly. Text is split into name and value by
 * FlagRegistry::SplitArgument, then SetFlag parses and validates it in a temporary before anything
 * changes. CommandLineFlagParser collects errors by flag name while it works and reports them at
 * the end, so that --undefok counts wherever it stands. The first SetArgv call must come before
 * flag files are read, since their sections are matched against the program name.
 */
#include "base/commandlineflags.h"

#include <errno.h>
#include <fnmatch.h>
#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "speech/portable/compat/logging.h"
#include "strings/ascii_ctype.h"
#include "strings/numbers.h"
#include "strings/split.h"
#include "strings/stringprintf.h"

namespace base {

// The default itself comes from the environment variable; when that is unset or does not parse, it
// is true.
BASE_DEFINE_bool(ignore_races_on_flags,
                 BoolFromEnv("IGNORE_RACES_ON_FLAGS", true),
                 "annotate data races on flags as benign");
// Takes a comma-separated list of files, read as soon as the flag is set by the parser or by
// SetCommandLineOption.
BASE_DEFINE_string(flagfile, "", "load flags from file");
// Takes a comma-separated list of flag names: "a,b" reads FLAGS_a and FLAGS_b. A listed variable
// that is not set is an error here.
BASE_DEFINE_string(fromenv, "",
                   "set flags from the environment"
                   " [use 'export FLAGS_flag1=value']");
// Works as --fromenv does, except that a variable that is not set is passed over. A name that is
// no flag is still an error.
BASE_DEFINE_string(tryfromenv, "",
                   "set flags from the environment if present");
// The flag=value form matters because the parser cannot tell whether an unknown flag takes an
// argument: in "--foo bar" it would drop "--foo" and keep "bar" as a plain argument.
BASE_DEFINE_string(undefok, "",
                   "comma-separated list of flag names that it is okay to "
                   "specify on the command line even if the program does not "
                   "define a flag with that name.  IMPORTANT: flags in this "
                   "list that have arguments MUST use the flag=value format");

namespace {

// The values index kTypeNames, and FV_INVALID, being last, doubles as the number of real types. A
// new type goes before it, with its name at the same position in the table and a case in each
// switch on the type.
enum ValueType {
  FV_BOOL = 0,
  FV_INT32 = 1,
  FV_INT64 = 2,
  FV_UINT64 = 3,
  FV_DOUBLE = 4,
  FV_STRING = 5,
  FV_INVALID = 6,
};

const char* const kTypeNames[] = {"bool",   "int32",  "int64",
                                  "uint64", "double", "string"};

// Gives FV_INVALID for a name that is not in the table. Such a flag can be registered, but no text
// will parse into it.
ValueType TypeFromName(const char* type) {
  // Only the part after the last colon counts, so "std::string" is looked up as "string".
  const char* colon = strrchr(type, ':');
  if (colon != nullptr) type = colon + 1;
  for (int i = 0; i < FV_INVALID; ++i) {
    if (strcmp(type, kTypeNames[i]) == 0) return static_cast<ValueType>(i);
  }
  return FV_INVALID;
}

// ---------------------------------------------------------------------------
// Error reporting.

bool* exit_caught = nullptr;

// Chooses whether ReportError goes on to ExitAfterFatalError once the report is written.
enum DieWhenReporting { DIE, DO_NOT_DIE };

// Ends the process after errors already reported, unless exits are being
// caught.
void ExitAfterFatalError() {
  // With exits caught this function returns, so code after a fatal report still runs and has to
  // leave things in a usable state.
  if (exit_caught != nullptr) {
    *exit_caught = true;
  } else {
    exit(1);
  }
}


// Writes the report to standard error (and at verbose level above 3 to the
// log); a fatal one ends the process unless exits are being caught.
void ReportError(DieWhenReporting should_die, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

void ReportError(DieWhenReporting should_die, const char* format, ...) {
  char error_message[255];
  va_list ap;
  va_start(ap, format);
  // A report longer than 254 characters is cut there; the result is terminated in either case.
  vsnprintf(error_message, sizeof(error_message), format, ap);
  va_end(ap);
  fputs(error_message, stderr);
  fflush(stderr);
  if (compat::FLAGS_v > 3) LOG(INFO) << error_message;
  if (should_die == DIE) ExitAfterFatalError();
}

// ---------------------------------------------------------------------------
// Flag values.

class FlagValue {
 public:
  // A value over the program's storage (owns nothing).
  FlagValue(void* storage, ValueType type)
      : storage_(storage), type_(type), owns_(false) {}
  // A fresh zeroed value of `type` that owns its storage.
  explicit FlagValue(ValueType type) : storage_(nullptr), type_(type), owns_(true) {
    // The storage must be allocated as exactly the type that the destructor and As() will use.
    // FV_INVALID keeps a null pointer, which the other switches never touch.
    switch (type_) {
      case FV_BOOL: storage_ = new bool(false); break;
      case FV_INT32: storage_ = new int32_t(0); break;
      case FV_INT64: storage_ = new int64_t(0); break;
      case FV_UINT64: storage_ = new uint64_t(0); break;
      case FV_DOUBLE: storage_ = new double(0); break;
      case FV_STRING: storage_ = new std::string; break;
      case FV_INVALID: break;
    }
  }
  ~FlagValue() {
    // Values laid over the program's variables stop here; freeing those would break the program,
    // as they are not from this class's new.
    if (!owns_) return;
    switch (type_) {
      // The pointer is held as void*, so it is turned back into its real type before the delete,
      // which std::string needs for its destructor.
      case FV_BOOL: delete &As<bool>(); break;
      case FV_INT32: delete &As<int32_t>(); break;
      case FV_INT64: delete &As<int64_t>(); break;
      case FV_UINT64: delete &As<uint64_t>(); break;
      case FV_DOUBLE: delete &As<double>(); break;
      case FV_STRING: delete &As<std::string>(); break;
      case FV_INVALID: break;
    }
  }
  FlagValue(const FlagValue&) = delete;
  FlagValue& operator=(const FlagValue&) = delete;

  ValueType type() const { return type_; }
  const char* TypeName() const {
    // The table has six names and FV_INVALID is 6, so it must not be used as an index.
    return type_ == FV_INVALID ? "" : kTypeNames[type_];
  }
  const void* storage() const { return storage_; }
  // There is no check that T fits type_; callers pick T by switching on the type first.
  template <typename T>
  T& As() const {
    return *static_cast<T*>(storage_);
  }

  // A new owned value of the same type and content.
  FlagValue* Clone() const {
    FlagValue* copy = new FlagValue(type_);
    copy->CopyFrom(*this);
    return copy;
  }

  // Reads x as this value's type, so both must have the same type. Only the content is copied: the
  // storage address stays, which keeps the program's variable and the registry's address index
  // valid.
  void CopyFrom(const FlagValue& x) {
    switch (type_) {
      case FV_BOOL: As<bool>() = x.As<bool>(); break;
      case FV_INT32: As<int32_t>() = x.As<int32_t>(); break;
      case FV_INT64: As<int64_t>() = x.As<int64_t>(); break;
      case FV_UINT64: As<uint64_t>() = x.As<uint64_t>(); break;
      case FV_DOUBLE: As<double>() = x.As<double>(); break;
      case FV_STRING: As<std::string>() = x.As<std::string>(); break;
      case FV_INVALID: break;
    }
  }

  // Values of different types are unequal whatever they hold, which also keeps As() from reading x
  // as the wrong type.
  bool Equal(const FlagValue& x) const {
    if (type_ != x.type_) return false;
    switch (type_) {
      case FV_BOOL: return As<bool>() == x.As<bool>();
      case FV_INT32: return As<int32_t>() == x.As<int32_t>();
      case FV_INT64: return As<int64_t>() == x.As<int64_t>();
      case FV_UINT64: return As<uint64_t>() == x.As<uint64_t>();
      case FV_DOUBLE: return As<double>() == x.As<double>();
      case FV_STRING: return As<std::string>() == x.As<std::string>();
      case FV_INVALID: return true;
    }
    return false;
  }

  std::string ToString() const {
    char buf[kFastToBufferSize];
    switch (type_) {
      case FV_BOOL: return As<bool>() ? "true" : "false";
      case FV_INT32: FastInt32ToBufferLeft(As<int32_t>(), buf); return buf;
      case FV_INT64: FastInt64ToBufferLeft(As<int64_t>(), buf); return buf;
      case FV_UINT64: FastUInt64ToBufferLeft(As<uint64_t>(), buf); return buf;
      // Seventeen significant digits are enough to tell any two finite doubles apart: 0.1 becomes
      // "0.10000000000000001". One byte of the buffer is held back because to_chars writes no
      // terminator.
      case FV_DOUBLE: {
        // "%.17g", independent of the C locale.
        char* end = std::to_chars(buf, buf + sizeof(buf) - 1, As<double>(),
                                  std::chars_format::general, 17)
                        .ptr;
        *end = '\0';
        return buf;
      }
      case FV_STRING: return As<std::string>();
      case FV_INVALID: return "";
    }
    return "";
  }

  // Parses `value` into this value; false (and unchanged) when it does not
  // parse.
  bool ParseFrom(const char* value) {
    if (type_ == FV_BOOL) return safe_strtob(value, &As<bool>());
    // Any text is a valid string, the empty one included.
    if (type_ == FV_STRING) {
      As<std::string>() = value;
      return true;
    }
    // Without the test for empty text, strtoll would find no digits and return 0, and "--n=" would
    // quietly mean zero.
    if (type_ == FV_INVALID || *value == '\0') return false;
    // "0x1F" is read in base 16 as 31. A leading zero alone does not mean octal: "017" is 17. A
    // sign before the prefix leaves base 10, so "-0x10" stops at the x and is refused.
    const int base =
        value[0] == '0' && (value[1] == 'x' || value[1] == 'X') ? 16 : 10;
    char* end;
    // The strto functions set errno on overflow but do not clear it on success, so an old error
    // would otherwise look like a new one.
    errno = 0;
    switch (type_) {
      case FV_INT32: {
        const long long r = strtoll(value, &end, base);
        // A nonzero errno means the number overflowed; text left at end means something like
        // "12ab".
        if (errno != 0 || *end != '\0') return false;
        // The text was read as 64 bits, so 3000000000 gets this far without an error and must be
        // refused here instead of being cut to 32 bits.
        if (r < std::numeric_limits<int32_t>::min() ||
            r > std::numeric_limits<int32_t>::max()) {
          return false;
        }
        As<int32_t>() = static_cast<int32_t>(r);
        return true;
      }
      case FV_INT64: {
        const long long r = strtoll(value, &end, base);
        if (errno != 0 || *end != '\0') return false;
        As<int64_t>() = r;
        return true;
      }
      case FV_UINT64: {
        // strtoull would skip any white space and then wrap a minus sign
        // around, so the sign test comes after all of it.
        while (ascii_isspace(*value)) ++value;
        // Without this, "-1" would be accepted as 18446744073709551615.
        if (*value == '-') return false;
        const unsigned long long r = strtoull(value, &end, base);
        if (errno != 0 || *end != '\0') return false;
        As<uint64_t>() = r;
        return true;
      }
      case FV_DOUBLE: {
        double r;
        // The order matters: errno is looked at after the call that may set it.
        if (!safe_strtod(value, &r) || errno != 0) return false;
        // safe_strtod also accepts trailing white space; flag values do not.
        const size_t len = strlen(value);
        if (len > 0 && ascii_isspace(value[len - 1])) {
          return false;
        }
        As<double>() = r;
        return true;
      }
      default:
        return false;
    }
  }

 private:
  // Points to an object of the type type_ names, or is null for an owned FV_INVALID value.
  void* storage_;
  ValueType type_;
  // True when the destructor frees the storage, false when it belongs to the program.
  bool owns_;
};

// A validator of any value type, called through the flag's type.
typedef void (*AnyValidator)();

// Calls `fn` as the validator of a flag of type `T`, which takes its value
// as `Arg`.
template <typename T, typename Arg = T>
bool CallValidatorAs(AnyValidator fn, const char* name, const FlagValue& value) {
  // The cast must give back the exact signature the validator was registered with, since calling
  // through any other function type is undefined. Arg is apart from T because string validators
  // take a const reference.
  return reinterpret_cast<bool (*)(const char*, Arg)>(fn)(name, value.As<T>());
}

// A flag without a validator accepts every value that parses.
bool CallValidator(AnyValidator fn, const char* name, const FlagValue& value) {
  if (fn == nullptr) return true;
  switch (value.type()) {
    case FV_BOOL: return CallValidatorAs<bool>(fn, name, value);
    case FV_INT32: return CallValidatorAs<int32_t>(fn, name, value);
    case FV_INT64: return CallValidatorAs<int64_t>(fn, name, value);
    case FV_UINT64: return CallValidatorAs<uint64_t>(fn, name, value);
    case FV_DOUBLE: return CallValidatorAs<double>(fn, name, value);
    case FV_STRING:
      return CallValidatorAs<std::string, const std::string&>(fn, name, value);
    case FV_INVALID: return true;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Flags and the registry.

struct CommandLineFlag {
  // Takes ownership of both values. The name, help and file pointers are kept and not copied, so
  // the text must outlive the flag; a null help becomes "" so that later code can search it
  // freely.
  CommandLineFlag(const char* name, const char* help, const char* filename,
                  FlagValue* current, FlagValue* defvalue)
      : name(name), help(help == nullptr ? "" : help), file(filename),
        modified(false), defvalue(defvalue), current(current),
        validate_fn(nullptr), retired(false) {}
  ~CommandLineFlag() {
    delete current;
    delete defvalue;
  }

  const char* type_name() const { return defvalue->TypeName(); }
  // Modified, or seen to differ from the default.
  void UpdateModified() {
    // The program may assign to a flag's variable directly, which nothing here sees. Comparing
    // with the default finds such writes. Once true the mark stays, even when the value later
    // returns to the default.
    if (!modified && !current->Equal(*defvalue)) modified = true;
  }
  void FillInfo(CommandLineFlagInfo* info);

  const char* name;
  const char* help;
  const char* file;
  // Also true for a flag explicitly set to its default value.
  bool modified;
  FlagValue* defvalue;
  FlagValue* current;
  // Null when there is no validator. It is kept without its type; CallValidator picks the type
  // from the value.
  AnyValidator validate_fn;
  // A retired flag stays in the registry so that its name is known, but lookups for use report it
  // and treat it as absent.
  bool retired;
};

// Compares the text of the names. The map's keys are pointers, and its default order would compare
// addresses, so a name typed on the command line would never be found.
struct StringCmp {
  bool operator()(const char* a, const char* b) const {
    return strcmp(a, b) < 0;
  }
};

class FlagRegistry {
 public:
  ~FlagRegistry() {
    // Frees the flags that hold a name. Those that lost a name conflict are not in this map and
    // are freed through replaced_.
    for (auto& entry : flags_) delete entry.second;
  }

  void RegisterFlag(CommandLineFlag* flag);
  CommandLineFlag* FindFlag(const char* name) const {
    auto it = flags_.find(name);
    return it == flags_.end() ? nullptr : it->second;
  }
  // Finds a usable flag; a retired one is reported and treated as absent.
  CommandLineFlag* FindLiveFlag(const char* name) const {
    CommandLineFlag* flag = FindFlag(name);
    if (flag != nullptr && flag->retired) {
      ReportError(DO_NOT_DIE, "ERROR: accessing retired flag '%s'\n", name);
      return nullptr;
    }
    return flag;
  }
  // Looks a flag up by the address of its current value, which is how a validator finds its flag.
  CommandLineFlag* FindFlagViaPtr(const void* ptr) const {
    auto it = flags_by_ptr_.find(ptr);
    return it == flags_by_ptr_.end() ? nullptr : it->second;
  }
  const std::map<const char*, CommandLineFlag*, StringCmp>& flags() const {
    return flags_;
  }

  // Splits "name=value" or "name" and finds the flag (handling "noname"
  // for bools). On success *value is the value text, or null for a non-bool
  // flag given without one; on failure *error holds the report.
  CommandLineFlag* SplitArgument(const char* arg, std::string* key,
                                 const char** value, std::string* error);

  // Sets `flag` from text by `mode`, adding to *msg.
  bool SetFlag(CommandLineFlag* flag, const char* value, FlagSettingMode mode,
               std::string* msg);

  static FlagRegistry* Global();
  static void DeleteGlobal();

 private:
  static void Init();

  // The keys point at the flags' own name text. The map owns its flags.
  std::map<const char*, CommandLineFlag*, StringCmp> flags_;
  // A second index on the same flags, which owns nothing.
  std::map<const void*, CommandLineFlag*> flags_by_ptr_;
  // Conflicting registrations kept while exits are caught.
  std::vector<std::unique_ptr<CommandLineFlag>> replaced_;
  static FlagRegistry* global_;
  static pthread_once_t once_;
};

FlagRegistry* FlagRegistry::global_ = nullptr;
pthread_once_t FlagRegistry::once_ = PTHREAD_ONCE_INIT;

void FlagRegistry::Init() { global_ = new FlagRegistry; }

FlagRegistry* FlagRegistry::Global() {
  // Flags may register while static objects are still being built. Both global_ and once_ have
  // constant initial values, so this works however early the first call comes, and concurrent
  // first calls create one registry.
  pthread_once(&once_, &FlagRegistry::Init);
  // After ShutDownCommandLineFlags a new registry starts empty.
  if (global_ == nullptr) global_ = new FlagRegistry;
  return global_;
}

void FlagRegistry::DeleteGlobal() {
  // The flag records go, but the variables of ordinary flags keep their last values, because the
  // records do not own them.
  delete global_;
  global_ = nullptr;
}

// Takes ownership of `flag`, which may already be deleted when this returns.
void FlagRegistry::RegisterFlag(CommandLineFlag* flag) {
  auto it = flags_.find(flag->name);
  if (it == flags_.end()) {
    flags_[flag->name] = flag;
    flags_by_ptr_[flag->current->storage()] = flag;
    return;
  }
  CommandLineFlag* old = it->second;
  // This comes before the type and file tests: a retired flag has no real defining file, so their
  // messages would mislead. The report names the file of whichever flag is not retired.
  if (old->retired != flag->retired) {
    ReportError(DIE, "ERROR: retired flag '%s' was defined normally in file '%s'.\n",
                flag->name, old->retired ? flag->file : old->file);
  } else if (old->retired && flag->retired) {
    delete flag;  // Both retired: nothing to keep.
    return;
  } else if (strcmp(old->type_name(), flag->type_name()) != 0) {
    ReportError(DIE,
                "ERROR: flag '%s' was defined more than once but with "
                "differing types. Defined in files '%s' and '%s' with types "
                "'%s' and '%s', respectively.\n",
                flag->name, old->file, flag->file, old->type_name(),
                flag->type_name());
  } else if (strcmp(old->file, flag->file) == 0) {
    ReportError(DIE,
                "ERROR: something wrong with flag '%s' in file '%s'.  "
                "One possibility: file '%s' is being linked both statically "
                "and dynamically into this executable.\n",
                flag->name, flag->file, flag->file);
  } else {
    ReportError(DIE,
                "ERROR: flag '%s' was defined more than once (in files '%s' "
                "and '%s').\n",
                flag->name, old->file, flag->file);
  }
  // Exits are being caught: the new flag stays reachable by its address,
  // the name keeps the first one.
  flags_by_ptr_[flag->current->storage()] = flag;
  // Keeps the loser of the conflict alive until the registry goes, since the address index now
  // points to it.
  replaced_.emplace_back(flag);
}


std::string ShortenedFileName(const char* file);

void CommandLineFlag::FillInfo(CommandLineFlagInfo* info) {
  // Must come before is_default is worked out, so that a direct write to the variable is counted.
  UpdateModified();
  info->name = name;
  info->type = type_name();
  info->description = help;
  info->current_value = current->ToString();
  info->default_value = defvalue->ToString();
  info->filename = ShortenedFileName(file);
  info->has_validator_fn = validate_fn != nullptr;
  // With a default of 5, "--x=5" marks the flag as modified, so this is false although the values
  // are equal.
  info->is_default = !modified && current->Equal(*defvalue);
  info->flag_ptr = current->storage();
}

// Defining files are recorded as the compiler names them; help output shows
// them relative to the source tree, whose root is found from this file's
// own name.
std::string ShortenedFileName(const char* file) {
  // If this file is compiled as "/src/base/commandlineflags.cc", the marker is "/src/" and
  // "/src/app/main.cc" is shown as "app/main.cc". When the name has nothing before "base/", the
  // marker is empty and only leading slashes are removed.
  static const std::string kMarker = [] {
    const std::string self = __FILE__;
    const std::string tail = "base/commandlineflags.cc";
    return self.size() >= tail.size() &&
                   self.compare(self.size() - tail.size(), tail.size(),
                                tail) == 0
               ? self.substr(0, self.size() - tail.size())
               : std::string();
  }();
  std::string name = file;
  if (!kMarker.empty()) {
    // The last occurrence is used, so everything before the innermost match is dropped.
    const size_t at = name.rfind(kMarker);
    if (at != std::string::npos) name.erase(0, at + kMarker.size());
  }
  const size_t first = name.find_first_not_of('/');
  return first == std::string::npos ? std::string() : name.substr(first);
}

CommandLineFlag* FlagRegistry::SplitArgument(const char* arg, std::string* key,
                                             const char** value,
                                             std::string* error) {
  // The first "=" splits, so "a=b=c" gives the key "a" and the value "b=c". *value points into
  // arg, which must stay alive and unchanged while the value is in use.
  const char* eq = strchr(arg, '=');
  if (eq == nullptr) {
    key->assign(arg);
    *value = nullptr;
  } else {
    key->assign(arg, eq - arg);
    *value = eq + 1;
  }
  const char* name = key->c_str();
  CommandLineFlag* flag = FindLiveFlag(name);
  if (flag == nullptr) {
    // The whole name has been tried first, so a flag whose own name begins with "no" is not
    // mistaken for a negation.
    if (strncmp(name, "no", 2) == 0) {
      flag = FindLiveFlag(name + 2);
      if (flag != nullptr) {
        // Negation has a meaning for bools only: "--noport" for an integer flag "port" is an error
        // and not an unknown flag.
        if (flag->current->type() != FV_BOOL) {
          *error = StringPrintf(
              "%sboolean value (%s) specified for %s command line flag\n",
              "ERROR: ", key->c_str(), flag->type_name());
          return nullptr;
        }
        // "noverbose" leaves the key "verbose" with the value "0", so later errors are filed under
        // the flag's real name. `name` points into key and must not be used after this.
        key->erase(0, 2);
        *value = "0";
        return flag;
      }
    }
    *error = StringPrintf("%sunknown command line flag '%s'\n", "ERROR: ",
                          key->c_str());
    return nullptr;
  }
  // A bare bool is complete by itself. In "--verbose false" the flag becomes true, and "false"
  // stays a plain argument.
  if (*value == nullptr && flag->current->type() == FV_BOOL) *value = "1";
  return flag;
}

// Parses `value` into `target` of `flag` after validation.
bool TryParse(const CommandLineFlag* flag, FlagValue* target, const char* value,
              std::string* msg) {
  // Parsing goes into a temporary, so neither bad text nor a refusing validator changes the
  // target.
  std::unique_ptr<FlagValue> tentative(new FlagValue(target->type()));
  if (!tentative->ParseFrom(value)) {
    *msg += StringPrintf("%sillegal value '%s' specified for %s flag '%s'\n",
                         "ERROR: ", value, flag->type_name(), flag->name);
    return false;
  }
  // The validator gets the proposed value as its argument while the flag's variable still holds
  // the old one.
  if (!CallValidator(flag->validate_fn, flag->name, *tentative)) {
    *msg += StringPrintf("%sfailed validation of new value '%s' for flag '%s'\n",
                         "ERROR: ", tentative->ToString().c_str(), flag->name);
    return false;
  }
  target->CopyFrom(*tentative);
  *msg += StringPrintf("%s set to %s\n", flag->name,
                       target->ToString().c_str());
  return true;
}

bool FlagRegistry::SetFlag(CommandLineFlag* flag, const char* value,
                           FlagSettingMode mode, std::string* msg) {
  // Brings the mark up to date first, so that a value the program assigned directly is not
  // overwritten as if it were still the default.
  flag->UpdateModified();
  switch (mode) {
    case SET_FLAGS_VALUE:
      if (!TryParse(flag, flag->current, value, msg)) return false;
      // Set even when the new value equals the default; an explicit setting counts as a change.
      flag->modified = true;
      return true;
    case SET_FLAG_IF_DEFAULT:
      // Nothing is changed, yet this is a success, and the message gives the value the flag
      // already has.
      if (flag->modified) {
        *msg += StringPrintf("%s set to %s\n", flag->name,
                             flag->current->ToString().c_str());
        return true;
      }
      if (!TryParse(flag, flag->current, value, msg)) return false;
      flag->modified = true;
      return true;
    case SET_FLAGS_DEFAULT:
      if (!TryParse(flag, flag->defvalue, value, msg)) return false;
      // The current value follows the new default unless it was set. With a default of 1 moved to
      // 3, an untouched flag becomes 3, while one set to 2 stays 2.
      if (!flag->modified) flag->current->CopyFrom(*flag->defvalue);
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Program arguments and usage.

struct ProgramArgs {
  // True after the first SetArgv, whose arguments are then kept for good.
  bool set = false;
  std::vector<std::string> argvs;
  std::string argv0 = "UNKNOWN";
  // The arguments joined by single spaces, with no quoting.
  std::string cmdline;
  uint32_t sum = 0;
};

ProgramArgs& Args() {
  // Built on first use and never deleted, so that the pointers GetArgv and its relatives return
  // stay valid while static objects are being destroyed.
  static ProgramArgs* args = new ProgramArgs;
  return *args;
}

std::string* usage_message = nullptr;

// Whether a command line has been parsed (setting reports are then logged).
bool command_line_parsed = false;
// When true, the first parse leaves out validation and error reports, which are then up to
// ReparseCommandLineNonHelpFlags.
bool allow_reparsing = false;

// The bool flag `name` if one is registered.
bool BoolFlagIfRegistered(const char* name) {
  CommandLineFlag* flag = FlagRegistry::Global()->FindFlag(name);
  // The type is tested before the value is read, as As<bool> does no check of its own.
  return flag != nullptr && !flag->retired &&
         flag->current->type() == FV_BOOL && flag->current->As<bool>();
}

// ---------------------------------------------------------------------------
// Command-line and flag-file processing.

class CommandLineFlagParser {
 public:
  explicit CommandLineFlagParser(FlagRegistry* registry) : registry_(registry) {}

  // Walks argv; returns the index of the first non-flag argument.
  uint32_t ParseNewCommandLineFlags(int* argc, char*** argv, bool remove_flags);
  // Applies one "name=value" setting with the side effects of the special
  // flags; adds to the report.
  std::string ProcessSingleOption(CommandLineFlag* flag, const char* value);
  std::string ProcessOptionsFromString(const std::string& contents,
                                       const char* prog_name);
  std::string ProcessFlagfile(const std::string& flagval);
  std::string ProcessFromenv(const std::string& flagval, bool errors_are_fatal);
  void ValidateUnmodifiedFlags();
  // Reports the collected errors; true when there were any.
  bool ReportErrors();

 private:
  // The names of a comma-separated flag list; bad entries become errors.
  std::vector<std::string> ParseFlagList(const char* value);

  FlagRegistry* registry_;
  // Keyed by flag name, so a later error for the same flag replaces the earlier one, and reports
  // come out in name order.
  std::map<std::string, std::string> error_flags_;
  // Names that matched no flag. ReportErrors compares them with --undefok and drops the errors it
  // covers; other kinds of error cannot be excused that way.
  std::map<std::string, std::string> undefined_names_;
};

std::vector<std::string> CommandLineFlagParser::ParseFlagList(
    const char* value) {
  std::vector<std::string> names;
  if (value == nullptr || *value == '\0') return names;
  for (StringPiece piece : strings::Split(StringPiece(value),
                                          strings::delimiter::SingleChar(','))) {
    // "a,,b" records an error for the gap but still returns a and b.
    if (piece.empty()) {
      error_flags_[""] = "ERROR: empty flaglist entry\n";
      continue;
    }
    if (piece[0] == '-') {
      error_flags_[piece.ToString()] =
          StringPrintf("ERROR: flag \"%*s\" begins with '-'\n", piece.size(),
                       piece.data());
      continue;
    }
    names.push_back(piece.ToString());
  }
  return names;
}

std::string CommandLineFlagParser::ProcessSingleOption(CommandLineFlag* flag,
                                                       const char* value) {
  std::string msg;
  // A failure goes into error_flags_ and gives an empty report; parsing carries on with the next
  // setting.
  if (!registry_->SetFlag(flag, value, SET_FLAGS_VALUE, &msg)) {
    error_flags_[flag->name] = msg;
    return std::string();
  }
  // These three flags act at once, at their place in the order. With a file f that holds "--x=1",
  // the arguments "--flagfile=f --x=2" leave x at 2, and the other way round leave it at 1.
  if (strcmp(flag->name, "flagfile") == 0) {
    msg += ProcessFlagfile(FLAGS_flagfile);
  } else if (strcmp(flag->name, "fromenv") == 0) {
    msg += ProcessFromenv(FLAGS_fromenv, true);
  } else if (strcmp(flag->name, "tryfromenv") == 0) {
    msg += ProcessFromenv(FLAGS_tryfromenv, false);
  }
  return msg;
}

std::string CommandLineFlagParser::ProcessFlagfile(const std::string& flagval) {
  std::string msg;
  // The names are copied out before the loop. This matters because flagval is usually
  // FLAGS_flagfile itself, which a --flagfile line inside one of the files overwrites.
  for (const std::string& file : ParseFlagList(flagval.c_str())) {
    FILE* fp = fopen(file.c_str(), "r");
    if (fp == nullptr) {
      perror(file.c_str());
      // A file that cannot be opened does not stop the ones after it.
      error_flags_["flagfile"] = "ERROR: cannot read flagfile " + file + "\n";
      continue;
    }
    std::string contents;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) contents.append(buf, n);
    fclose(fp);
    // The program name selects the sections that apply. It is "UNKNOWN" until SetArgv has run.
    msg += ProcessOptionsFromString(contents, ProgramInvocationShortName());
  }
  return msg;
}

std::string CommandLineFlagParser::ProcessFromenv(const std::string& flagval,
                                                  bool errors_are_fatal) {
  std::string msg;
  for (const std::string& name : ParseFlagList(flagval.c_str())) {
    // Taking either of these from the environment could make this function call itself endlessly,
    // so both are refused by name.
    if (name == "fromenv" || name == "tryfromenv") {
      error_flags_[name] = StringPrintf(
          "%sinfinite recursion on environment flag '%s'\n", "ERROR: ",
          name.c_str());
      continue;
    }
    CommandLineFlag* flag = registry_->FindLiveFlag(name.c_str());
    if (flag == nullptr) {
      error_flags_[name] = StringPrintf(
          "%sunknown command line flag '%s' (via --fromenv or --tryfromenv)\n",
          "ERROR: ", name.c_str());
      // Noted as unknown as well, so that --undefok can excuse the name.
      undefined_names_[name] = "";
      continue;
    }
    const std::string envname = "FLAGS_" + name;
    const char* envval = getenv(envname.c_str());
    if (envval == nullptr) {
      if (errors_are_fatal) {
        error_flags_[name] = "ERROR: " + envname + " not found in environment\n";
      }
      continue;
    }
    // Goes through the full path for a single setting, so a flagfile named by the environment is
    // also loaded.
    msg += ProcessSingleOption(flag, envval);
  }
  return msg;
}

std::string CommandLineFlagParser::ProcessOptionsFromString(
    const std::string& contents, const char* prog_name) {
  std::string msg;
  bool in_filename_section = false;
  // Starts true, so flags ahead of the first line of patterns apply to every program.
  bool matches_program = true;
  std::vector<std::string> lines;
  SplitStringUsing(contents, "\n", &lines);
  for (std::string& line : lines) {
    // Trim white space at both ends.
    const size_t first = line.find_first_not_of(" \t\r");
    // Blank lines and comments leave the section state alone, so they may stand between lines of
    // patterns.
    if (first == std::string::npos) continue;
    line.erase(0, first);
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (line[0] == '#') continue;
    if (line[0] == '-') {
      // Ends the run of pattern lines, so that the next one starts a new section. This happens
      // even in a section that is skipped.
      in_filename_section = false;
      if (!matches_program) continue;
      // One or two dashes are accepted, as on the command line.
      const char* arg = line.c_str() + 1;
      if (*arg == '-') ++arg;
      std::string key;
      const char* value;
      std::string error;
      CommandLineFlag* flag = registry_->SplitArgument(arg, &key, &value, &error);
      if (flag == nullptr) {
        undefined_names_[key] = "";
        error_flags_[key] = error;
        continue;
      }
      // The value has to be on the same line after "="; there is no next word to take here.
      if (value == nullptr) {
        error_flags_[key] = StringPrintf("%sflag '%s' is missing its argument\n",
                                         "ERROR: ", line.c_str());
        continue;
      }
      // A flag file names further flag files only through --flagfile itself.
      msg += ProcessSingleOption(flag, value);
    } else {
      // A line of program-name patterns selects the flags that follow.
      if (!in_filename_section) {
        // The first pattern line of a run clears the match and the following ones can only add to
        // it. For a program "barn", the lines "foo" and "bar*" give no match and then a match, so
        // the flags below them apply.
        in_filename_section = true;
        matches_program = false;
      }
      for (const std::string& pattern : strings::Split(
               StringPiece(line), strings::delimiter::AnyOf(" \t"),
               strings::SkipEmpty())
               .ToStrings()) {
        // Patterns are shell wildcards matched against the whole name. A null prog_name matches
        // none of them, which leaves just the flags before the first section.
        if (prog_name != nullptr && fnmatch(pattern.c_str(), prog_name, 0) == 0) {
          matches_program = true;
        }
      }
    }
  }
  return msg;
}

void CommandLineFlagParser::ValidateUnmodifiedFlags() {
  for (const auto& entry : registry_->flags()) {
    CommandLineFlag* flag = entry.second;
    flag->UpdateModified();
    // A flag set through SetFlag had its value checked then, and one with an error already needs
    // no second message.
    if (flag->retired || flag->modified || error_flags_.count(flag->name)) {
      continue;
    }
    // A default that fails its validator is how a flag is made compulsory: leaving it unset ends
    // in this error.
    if (!CallValidator(flag->validate_fn, flag->name, *flag->current)) {
      error_flags_[flag->name] =
          std::string("ERROR: ") + flag->name +
          " must be set on the commandline (default value fails validation)\n";
    }
  }
}

bool CommandLineFlagParser::ReportErrors() {
  std::set<std::string> undefok;
  // Read now, after all settings, so the list's place on the command line does not matter. Bad
  // entries in the list become errors themselves and are reported below.
  for (const std::string& name : ParseFlagList(FLAGS_undefok.c_str())) {
    undefok.insert(name);
  }
  for (const auto& entry : undefined_names_) {
    // "undefok" also covers the "no" form of an unknown bool.
    if (undefok.count(entry.first) ||
        (entry.first.compare(0, 2, "no") == 0 &&
         undefok.count(entry.first.substr(2)))) {
      error_flags_.erase(entry.first);
    }
  }
  bool found_error = false;
  std::string error_message;
  for (const auto& entry : error_flags_) {
    error_message += entry.second;
    found_error = true;
  }
  // Cleared so that a second call does not repeat the same errors.
  error_flags_.clear();
  // The text goes in as an argument, not as the format, because it may contain a "%" from the
  // user. Whether to end the process is left to the caller.
  if (found_error) ReportError(DO_NOT_DIE, "%s", error_message.c_str());
  return found_error;
}

uint32_t CommandLineFlagParser::ParseNewCommandLineFlags(int* argc,
                                                         char*** argv,
                                                         bool remove_flags) {
  int first_nonopt = *argc;
  std::vector<char*> plain_args;
  int i = 1;
  for (; i < first_nonopt; ++i) {
    char* arg = (*argv)[i];
    // A lone "-" is a plain argument. Plain arguments may stand between flags and do not end the
    // search.
    if (arg[0] != '-' || arg[1] == '\0') {
      plain_args.push_back(arg);
      continue;
    }
    ++arg;
    if (*arg == '-') {
      ++arg;
      if (*arg == '\0') {  // "--": the rest are plain arguments.
        // Steps over the "--" itself, so that it does not join the plain arguments.
        ++i;
        break;
      }
    }
    std::string key;
    const char* value;
    std::string error;
    CommandLineFlag* flag = registry_->SplitArgument(arg, &key, &value, &error);
    if (flag == nullptr) {
      undefined_names_[key] = "";
      error_flags_[key] = error;
      continue;
    }
    if (value == nullptr) {
      // The flag needs a value and is the last word, so there is nothing to take.
      if (i + 1 >= first_nonopt) {
        error_flags_[key] = std::string("ERROR: ") + "flag '" + (*argv)[i] +
                            "'" + " is missing its argument";
        if (*flag->help != '\0') {
          error_flags_[key] += std::string("; flag description: ") + flag->help;
        }
        error_flags_[key] += "\n";
        break;
      }
      // The next word is taken as it is, even with a dash in front, so "--n -5" sets n to -5. The
      // increment keeps the loop from seeing that word again.
      value = (*argv)[++i];
      // Help text that mentions true or false suggests that the user took a string flag for a bool
      // and left out its value. It is only a warning; the value is still set.
      if (value[0] == '-' && flag->current->type() == FV_STRING &&
          (strstr(flag->help, "true") != nullptr ||
           strstr(flag->help, "false") != nullptr)) {
        LOG(WARNING) << "Did you really mean to set flag '" << flag->name
                     << "' to the value '" << value << "'?";
      }
    }
    ProcessSingleOption(flag, value);
  }
  // After "--", the remaining words are plain arguments whatever they look like.
  for (; i < *argc; ++i) plain_args.push_back((*argv)[i]);

  if (remove_flags) {
    // Packs the plain arguments behind the program name in the caller's array. "p --v a --x=1 b"
    // becomes "p a b" with a count of 3.
    int out = 1;
    for (char* arg : plain_args) (*argv)[out++] = arg;
    *argc = out;
    return 1;
  }
  // Flags first, then the plain arguments, in their order.
  std::vector<char*> reordered;
  reordered.push_back((*argv)[0]);
  // A set of pointers, not of text, so a flag's separate value "a" is not confused with a plain
  // argument "a" elsewhere.
  std::set<char*> plain(plain_args.begin(), plain_args.end());
  for (int k = 1; k < *argc; ++k) {
    if (!plain.count((*argv)[k])) reordered.push_back((*argv)[k]);
  }
  // "p a --v" is rearranged to "p --v a", and this is 2, the index of "a". The "--" and separate
  // flag values stay with the flags.
  const uint32_t first_plain = static_cast<uint32_t>(reordered.size());
  reordered.insert(reordered.end(), plain_args.begin(), plain_args.end());
  // Same pointers in a new order: the count is unchanged and nothing is allocated for the caller.
  for (size_t k = 0; k < reordered.size(); ++k) (*argv)[k] = reordered[k];
  return first_plain;
}

uint32_t ParseCommandLineFlagsInternal(int* argc, char*** argv,
                                       bool remove_flags, bool do_report) {
  // Must come first: the parse below rearranges argv, and flag files need the program's name.
  SetArgv(*argc, const_cast<const char**>(*argv));
  FlagRegistry* const registry = FlagRegistry::Global();
  CommandLineFlagParser parser(registry);
  // Values of the special flags that were set before parsing apply first.
  parser.ProcessFlagfile(FLAGS_flagfile);
  parser.ProcessFromenv(FLAGS_fromenv, true);
  parser.ProcessFromenv(FLAGS_tryfromenv, false);
  // Comes after the preset special flags, so that the command line overrides what they set.
  const uint32_t r = parser.ParseNewCommandLineFlags(argc, argv, remove_flags);
  command_line_parsed = true;
  // Without a report the parser is dropped with its errors in it, and unknown flags pass silently
  // until a reparse.
  if (do_report) {
    parser.ValidateUnmodifiedFlags();
    if (parser.ReportErrors()) ExitAfterFatalError();
  }
  return r;
}

FlagValue* NewZeroedValue(ValueType type) { return new FlagValue(type); }

// The zeroed values only give the record a type; no program variable stands behind them.
bool RegisterRetired(const char* name, ValueType type) {
  FlagValue* current = NewZeroedValue(type);
  FlagValue* defvalue = NewZeroedValue(type);
  CommandLineFlag* flag = new CommandLineFlag(name, "", "RETIRED", current,
                                              defvalue);
  // Must be set before RegisterFlag, which compares this mark with that of a flag of the same
  // name.
  flag->retired = true;
  FlagRegistry::Global()->RegisterFlag(flag);
  return true;
}

// The flag must already be registered. The present value is not checked here; that happens at the
// next setting or in ValidateUnmodifiedFlags.
bool AddValidator(const void* flag_ptr, AnyValidator fn) {
  CommandLineFlag* flag = FlagRegistry::Global()->FindFlagViaPtr(flag_ptr);
  if (flag == nullptr) {
    LOG(WARNING) << "Ignoring RegisterValidateFunction() for flag pointer "
                 << flag_ptr << ": no flag found at that address";
    return false;
  }
  // Registering the same function again is harmless, but a validator once attached cannot be
  // replaced or removed this way.
  if (flag->validate_fn != nullptr && flag->validate_fn != fn) {
    LOG(WARNING) << "Ignoring RegisterValidateFunction() for flag '"
                 << flag->name << "': validate-fn already registered";
    return false;
  }
  flag->validate_fn = fn;
  return true;
}

// T must be the C++ type that `type` stands for, since the parsed value is read back as T without
// a check. The registry is not used, so this can supply the defaults of flags that are still being
// defined.
template <typename T>
T ValueFromEnv(const char* varname, ValueType type, T defval) {
  const char* value = getenv(varname);
  if (value == nullptr) return defval;
  FlagValue parsed(type);
  if (!parsed.ParseFrom(value)) {
    // A bad environment value must not end the host process: it is
    // reported and the compiled default kept.
    ReportError(DO_NOT_DIE,
                "ERROR: error parsing env variable '%s' with value '%s'\n",
                varname, value);
    LOG(WARNING) << "error parsing env variable '" << varname
                 << "' with value '" << value << "'; keeping the default";
    return defval;
  }
  return parsed.As<T>();
}

}  // namespace

// ---------------------------------------------------------------------------
// Public interface.

FlagRegisterer::FlagRegisterer(const char* name, const char* type,
                               const char* help, const char* filename,
                               void* current_storage,
                               void* defvalue_storage) {
  const ValueType value_type = TypeFromName(type);
  // Both values lie over the caller's storage, so a set flag shows in the variable at once.
  FlagValue* current = new FlagValue(current_storage, value_type);
  FlagValue* defvalue = new FlagValue(defvalue_storage, value_type);
  FlagRegistry::Global()->RegisterFlag(
      new CommandLineFlag(name, help, filename, current, defvalue));
}

bool BoolFromEnv(const char* varname, bool defval) {
  return ValueFromEnv(varname, FV_BOOL, defval);
}
int32_t Int32FromEnv(const char* varname, int32_t defval) {
  return ValueFromEnv(varname, FV_INT32, defval);
}
int64_t Int64FromEnv(const char* varname, int64_t defval) {
  return ValueFromEnv(varname, FV_INT64, defval);
}
uint64_t Uint64FromEnv(const char* varname, uint64_t defval) {
  return ValueFromEnv(varname, FV_UINT64, defval);
}
double DoubleFromEnv(const char* varname, double defval) {
  return ValueFromEnv(varname, FV_DOUBLE, defval);
}
const char* StringFromEnv(const char* varname, const char* defval) {
  // Returns the environment's own text without a copy, so the pointer is good only until that
  // variable is changed.
  const char* value = getenv(varname);
  return value == nullptr ? defval : value;
}

// On false, for a null, unknown or retired name, *value is left as it was.
bool GetCommandLineOption(const char* name, std::string* value) {
  if (name == nullptr) return false;
  CommandLineFlag* flag = FlagRegistry::Global()->FindLiveFlag(name);
  if (flag == nullptr) return false;
  *value = flag->current->ToString();
  return true;
}

bool GetCommandLineFlagInfo(const char* name, CommandLineFlagInfo* info) {
  if (name == nullptr) return false;
  CommandLineFlag* flag = FlagRegistry::Global()->FindLiveFlag(name);
  if (flag == nullptr) return false;
  flag->FillInfo(info);
  return true;
}

CommandLineFlagInfo GetCommandLineFlagInfoOrDie(const char* name) {
  CommandLineFlagInfo info;
  if (!GetCommandLineFlagInfo(name, &info)) {
    fprintf(stderr, "FATAL ERROR: flag name '%s' doesn't exist\n", name);
    fflush(stderr);
    // When exits are caught, the caller gets back an info that was never filled in.
    if (exit_caught != nullptr) {
      *exit_caught = true;
    } else {
      LOG(FATAL) << ": flag " << name << " does not exist";
    }
  }
  return info;
}

std::string SetCommandLineOptionWithMode(const char* name, const char* value,
                                         FlagSettingMode mode) {
  FlagRegistry* const registry = FlagRegistry::Global();
  std::string key;
  const char* unused_value;
  std::string error;
  // Used just to find the flag: the value comes from the `value` parameter, and the error text is
  // dropped.
  CommandLineFlag* flag =
      registry->SplitArgument(name, &key, &unused_value, &error);
  // The empty string means failure. A success is never empty, as it reads like "x set to 5" with a
  // line end.
  if (flag == nullptr) return std::string();
  std::string result;
  if (!registry->SetFlag(flag, value, mode, &result)) return std::string();
  // SetFlag does not carry out the special flags, so their effects are applied here. Errors inside
  // the files or variables are reported, but the result still counts as a success.
  CommandLineFlagParser parser(registry);
  if (strcmp(flag->name, "flagfile") == 0) {
    result += parser.ProcessFlagfile(FLAGS_flagfile);
  } else if (strcmp(flag->name, "fromenv") == 0) {
    result += parser.ProcessFromenv(FLAGS_fromenv, true);
  } else if (strcmp(flag->name, "tryfromenv") == 0) {
    result += parser.ProcessFromenv(FLAGS_tryfromenv, false);
  }
  parser.ReportErrors();
  if (command_line_parsed && !BoolFlagIfRegistered("silent_init") &&
      compat::FLAGS_v > 0) {
    LOG(INFO) << (mode == SET_FLAGS_DEFAULT ? "default value of " : "")
              << "FLAGS_" << result;
  }
  return result;
}

std::string SetCommandLineOption(const char* name, const char* value) {
  return SetCommandLineOptionWithMode(name, value, SET_FLAGS_VALUE);
}

// Drops the validator's type so that one field can hold all kinds; CallValidatorAs puts the same
// type back before the call.
#define BASE_FLAG_VALIDATOR(type)                                         \
  bool RegisterFlagValidator(const type* flag,                            \
                             bool (*validate_fn)(const char*, type)) {    \
    return AddValidator(flag, reinterpret_cast<AnyValidator>(validate_fn)); \
  }
BASE_FLAG_VALIDATOR(bool)
BASE_FLAG_VALIDATOR(int32_t)
BASE_FLAG_VALIDATOR(int64_t)
BASE_FLAG_VALIDATOR(uint64_t)
BASE_FLAG_VALIDATOR(double)
#undef BASE_FLAG_VALIDATOR
bool RegisterFlagValidator(const std::string* flag,
                           bool (*validate_fn)(const char*,
                                               const std::string&)) {
  // Strings need their own overload because their validators take a const reference, matching the
  // string case of CallValidator.
  return AddValidator(flag, reinterpret_cast<AnyValidator>(validate_fn));
}

// A snapshot of all flags that are not retired, held by name. Restore looks each name up again, so
// a flag that has since gone is skipped and one registered after the snapshot is left alone.
class FlagSaverImpl {
 public:
  struct Backup {
    std::string name;
    std::unique_ptr<FlagValue> current;
    std::unique_ptr<FlagValue> defvalue;
    bool modified;
    AnyValidator validate_fn;
  };

  FlagSaverImpl() {
    for (const auto& entry : FlagRegistry::Global()->flags()) {
      const CommandLineFlag* flag = entry.second;
      if (flag->retired) continue;
      Backup backup;
      backup.name = flag->name;
      // A clone has its own storage. Keeping the flag's own value would not do, as it changes
      // along with the variable.
      backup.current.reset(flag->current->Clone());
      backup.defvalue.reset(flag->defvalue->Clone());
      // Saved as it stands. The mark is never cleared by UpdateModified, so restoring the values
      // alone would leave a flag looking modified.
      backup.modified = flag->modified;
      backup.validate_fn = flag->validate_fn;
      backups_.push_back(std::move(backup));
    }
  }

  void Restore() {
    FlagRegistry* const registry = FlagRegistry::Global();
    for (const Backup& backup : backups_) {
      CommandLineFlag* flag = registry->FindFlag(backup.name.c_str());
      if (flag == nullptr || flag->retired) continue;
      const std::string before = flag->current->ToString();
      flag->current->CopyFrom(*backup.current);
      flag->defvalue->CopyFrom(*backup.defvalue);
      flag->modified = backup.modified;
      flag->validate_fn = backup.validate_fn;
      // The validator runs after the value is back and cannot refuse it, as the result is ignored.
      // A validator with side effects so gets to see the restored value.
      if (flag->current->ToString() != before) {
        CallValidator(flag->validate_fn, flag->name, *flag->current);
      }
    }
  }

 private:
  std::vector<Backup> backups_;
};

FlagSaver::FlagSaver() : impl_(new FlagSaverImpl) {}

FlagSaver::~FlagSaver() {
  impl_->Restore();
  delete impl_;
}

void GetAllFlags(std::vector<CommandLineFlagInfo>* output) {
  for (const auto& entry : FlagRegistry::Global()->flags()) {
    CommandLineFlag* flag = entry.second;
    if (flag->retired) continue;
    CommandLineFlagInfo info;
    flag->FillInfo(&info);
    output->push_back(info);
  }
  // Sorts the whole vector, including entries the caller had in it before.
  std::stable_sort(output->begin(), output->end(),
                   [](const CommandLineFlagInfo& a,
                      const CommandLineFlagInfo& b) {
                     const int c = a.filename.compare(b.filename);
                     return c != 0 ? c < 0 : a.name < b.name;
                   });
}

std::string CommandlineFlagsIntoString() {
  std::vector<CommandLineFlagInfo> flags;
  GetAllFlags(&flags);
  std::string result;
  for (const CommandLineFlagInfo& flag : flags) {
    // Writes the form that ProcessOptionsFromString reads, such as "--x=5". Flags still at their
    // defaults are written too.
    result += "--" + flag.name + "=" + flag.current_value + "\n";
  }
  return result;
}

bool ReadFlagsFromString(const std::string& flagfilecontents,
                         const char* prog_name, bool errors_are_fatal) {
  // Taken before parsing because settings are applied line by line; one bad line undoes all of
  // them.
  FlagSaverImpl saved;
  CommandLineFlagParser parser(FlagRegistry::Global());
  parser.ProcessOptionsFromString(flagfilecontents, prog_name);
  if (parser.ReportErrors()) {
    // With exits caught this returns, and the flags are restored as in the case that is not fatal.
    if (errors_are_fatal) ExitAfterFatalError();
    saved.Restore();
    return false;
  }
  return true;
}

bool ReadFromFlagsFile(const std::string& filename, const char* prog_name,
                       bool errors_are_fatal) {
  FILE* fp = fopen(filename.c_str(), "r");
  if (fp == nullptr) {
    perror(filename.c_str());
    // A file that cannot be opened or read gives false even when errors_are_fatal is set; that
    // covers errors in the contents.
    return false;
  }
  std::string contents;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) contents.append(buf, n);
  // Asked before fclose, after which the stream may not be used. A partly read file is not applied
  // at all.
  const bool read_error = ferror(fp) != 0;
  fclose(fp);
  if (read_error) {
    perror(filename.c_str());
    return false;
  }
  return ReadFlagsFromString(contents, prog_name, errors_are_fatal);
}

bool AppendFlagsIntoFile(const std::string& filename, const char* prog_name) {
  FILE* fp = fopen(filename.c_str(), "a");
  if (fp == nullptr) return false;
  // The name becomes a section line, so when the file is read back the flags after it apply only
  // to a program of that name.
  if (prog_name != nullptr) fprintf(fp, "%s\n", prog_name);
  const std::string flags = CommandlineFlagsIntoString();
  const bool ok = fwrite(flags.data(), 1, flags.size(), fp) == flags.size();
  // Buffered data may be written only now, so a failing close counts as a failure. It stands first
  // so that the file is closed even after a short write.
  return fclose(fp) == 0 && ok;
}

uint32_t ParseCommandLineNonHelpFlags(int* argc, char*** argv,
                                      bool remove_flags) {
  return ParseCommandLineFlagsInternal(argc, argv, remove_flags,
                                       !allow_reparsing);
}

uint32_t ParseCommandLineFlags(int* argc, char*** argv, bool remove_flags) {
  const uint32_t r = ParseCommandLineNonHelpFlags(argc, argv, remove_flags);
  // Comes after the parse, so that the help flags have their values.
  HandleCommandLineHelpFlags();
  return r;
}

// Has an effect only when called before the first parse.
void AllowCommandLineReparsing() { allow_reparsing = true; }

uint32_t ReparseCommandLineNonHelpFlags() {
  // Uses the arguments saved by the first SetArgv, since the caller's own array may have been
  // rearranged or shortened.
  const std::vector<std::string>& args = GetArgvs();
  std::vector<char*> argv;
  // The parser wants writable char pointers, so it works on copies, and its reordering stays
  // inside this vector.
  for (const std::string& arg : args) argv.push_back(strdup(arg.c_str()));
  int argc = static_cast<int>(argv.size());
  char** argv_ptr = argv.data();
  CommandLineFlagParser parser(FlagRegistry::Global());
  const uint32_t r = parser.ParseNewCommandLineFlags(&argc, &argv_ptr, false);
  parser.ValidateUnmodifiedFlags();
  if (parser.ReportErrors()) ExitAfterFatalError();
  // Flags hold their own copies of the text, and with remove_flags false every pointer is still in
  // the vector, so each one is freed once.
  for (char* arg : argv) free(arg);
  return r;
}

void InitFlags(const char* usage, int* argc, char*** argv, bool remove_flags) {
  if (usage != nullptr && *usage != '\0') SetUsageMessage(usage);
  ParseCommandLineFlags(argc, argv, remove_flags);
}

void SetUsageMessage(const std::string& usage) {
  if (usage_message != nullptr) {
    ReportError(DIE, "ERROR: SetUsageMessage() called twice\n");
    // Reached when exits are caught; the first message is kept.
    return;
  }
  usage_message = new std::string(usage);
}

const char* ProgramUsage() {
  return usage_message != nullptr ? usage_message->c_str()
                                  : "Warning: SetUsageMessage() never called";
}

void SetArgv(int argc, const char** argv) {
  ProgramArgs& args = Args();
  // The first call wins, so a program may record its arguments before the flags are parsed.
  if (args.set) return;
  args.set = true;
  for (int i = 0; i < argc; ++i) {
    args.argvs.push_back(argv[i]);
    if (i > 0) args.cmdline += ' ';
    args.cmdline += argv[i];
  }
  if (argc > 0) args.argv0 = argv[0];
  // Taken as unsigned so that bytes above 127 add and do not subtract. For "a b" the sum is 97 +
  // 32 + 98 = 227.
  for (unsigned char c : args.cmdline) args.sum += c;
}

const std::vector<std::string>& GetArgvs() { return Args().argvs; }
const char* GetArgv() { return Args().cmdline.c_str(); }
const char* GetArgv0() { return Args().argv0.c_str(); }
uint32_t GetArgvSum() { return Args().sum; }
const char* ProgramInvocationName() { return GetArgv0(); }
// "/usr/bin/tool" gives "tool"; a name without a slash is returned whole. The pointer leads into
// the stored name.
const char* ProgramInvocationShortName() {
  const char* argv0 = GetArgv0();
  const char* slash = strrchr(argv0, '/');
  return slash == nullptr ? argv0 : slash + 1;
}

bool RetiredFlag_bool(const char* name) { return RegisterRetired(name, FV_BOOL); }
bool RetiredFlag_int32(const char* name) { return RegisterRetired(name, FV_INT32); }
bool RetiredFlag_int64(const char* name) { return RegisterRetired(name, FV_INT64); }
bool RetiredFlag_uint64(const char* name) { return RegisterRetired(name, FV_UINT64); }
bool RetiredFlag_double(const char* name) { return RegisterRetired(name, FV_DOUBLE); }
bool RetiredFlag_string(const char* name) { return RegisterRetired(name, FV_STRING); }

namespace FlagInternal {
// Null turns catching off again. Otherwise the bool must stay alive for as long as exits are
// caught, and it is only ever set to true here.
void CatchExit(bool* exited) { exit_caught = exited; }
}  // namespace FlagInternal

// Pointers to flag records are invalid after this. A later call finds an empty registry, as flags
// already defined do not register again.
void ShutDownCommandLineFlags() { FlagRegistry::DeleteGlobal(); }

bool HelpRequested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // Looks at the raw arguments, independent of any parsing: "-help" and "--help=true" do not
    // count, while a "--help" after "--" does.
    if (std::string(argv[i]) == "--help") return true;
  }
  return false;
}

}  // namespace base
