// Configuration flags: named, typed, process-wide settings.
//
// A flag is a variable FLAGS_<name> with a registered default, a help text
// and the source file that defines it. It is defined once, at namespace
// scope, and registered at load time; code reads it as a plain variable:
//
//   BASE_DEFINE_int32(max_units, 100, "Most units kept per target.");
//   BASE_DECLARE_int32(max_units);         // in other files
//   if (n > FLAGS_max_units) ...
//
// The macros carry the BASE_ prefix because OpenFst defines DEFINE_bool and
// its own FlagRegisterer; the flag library's own flags live in namespace
// base for the same reason (OpenFst owns the global FLAGS_help).
//
// Nothing in the engine parses a command line, so flags keep their defaults;
// the registry below also offers lookups by name, setting from text, saving
// and restoring (FlagSaver), flag files, the environment, and command-line
// parsing with help and completion output for tools.
//
// Flag errors are written to standard error. Registration conflicts are
// programming errors and end the process with exit status 1 (unless
// FlagInternal::CatchExit is active); values from the environment that do
// not parse are reported and the default is kept.
#ifndef BASE_COMMANDLINEFLAGS_H_
#define BASE_COMMANDLINEFLAGS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace base {

// The public description of one flag.
struct CommandLineFlagInfo {
  std::string name;
  std::string type;           // "bool", "int32", "int64", "uint64", "double", "string"
  std::string description;    // The help text.
  std::string current_value;  // As text.
  std::string default_value;  // As text.
  std::string filename;       // The defining file, shortened to the source tree.
  bool has_validator_fn;
  bool is_default;            // Never set, and the current value is the default.
  const void* flag_ptr;       // The address of FLAGS_<name>.
};

enum FlagSettingMode {
  // Set the value.
  SET_FLAGS_VALUE = 0,
  // Set the value only if the flag is still at its default.
  SET_FLAG_IF_DEFAULT = 1,
  // Set the default (and the value too, when it was never set).
  SET_FLAGS_DEFAULT = 2,
};

// Registers one flag; used by the BASE_DEFINE_* macros. `type` is one of the
// names above (only the part after the last ':' counts). The storages are
// the program's own and must outlive the registry.
class FlagRegisterer {
 public:
  FlagRegisterer(const char* name, const char* type, const char* help,
                 const char* filename, void* current_storage,
                 void* defvalue_storage);
};

inline const char* NameForType(const bool*) { return "bool"; }
inline const char* NameForType(const int32_t*) { return "int32"; }
inline const char* NameForType(const int64_t*) { return "int64"; }
inline const char* NameForType(const uint64_t*) { return "uint64"; }
inline const char* NameForType(const double*) { return "double"; }
inline const char* NameForType(const std::string*) { return "string"; }

// The value of environment variable `varname` parsed as the flag type, or
// `defval` when it is not set. A value that does not parse is reported
// ("error parsing env variable ...") and `defval` returned.
bool BoolFromEnv(const char* varname, bool defval);
int32_t Int32FromEnv(const char* varname, int32_t defval);
int64_t Int64FromEnv(const char* varname, int64_t defval);
uint64_t Uint64FromEnv(const char* varname, uint64_t defval);
double DoubleFromEnv(const char* varname, double defval);
// The text as it is.
const char* StringFromEnv(const char* varname, const char* defval);

// False for a null name, an unknown or a retired flag; else the current
// value as text.
bool GetCommandLineOption(const char* name, std::string* value);
// False likewise; else fills *info.
bool GetCommandLineFlagInfo(const char* name, CommandLineFlagInfo* info);
// The description; an unknown name ends the process.
CommandLineFlagInfo GetCommandLineFlagInfoOrDie(const char* name);

// Sets a flag from text by `mode`. Returns the report ("<name> set to
// <value>\n"), or an empty text when the flag is unknown or retired or the
// value does not parse or fails validation.
std::string SetCommandLineOptionWithMode(const char* name, const char* value,
                                         FlagSettingMode mode);
std::string SetCommandLineOption(const char* name, const char* value);

// Attaches `validate_fn` (given the flag name and a proposed value, true when
// acceptable) to the flag whose variable is `*flag`. False with a warning
// when the address is no flag's or another validator is attached.
bool RegisterFlagValidator(const bool* flag,
                           bool (*validate_fn)(const char*, bool));
bool RegisterFlagValidator(const int32_t* flag,
                           bool (*validate_fn)(const char*, int32_t));
bool RegisterFlagValidator(const int64_t* flag,
                           bool (*validate_fn)(const char*, int64_t));
bool RegisterFlagValidator(const uint64_t* flag,
                           bool (*validate_fn)(const char*, uint64_t));
bool RegisterFlagValidator(const double* flag,
                           bool (*validate_fn)(const char*, double));
bool RegisterFlagValidator(const std::string* flag,
                           bool (*validate_fn)(const char*,
                                               const std::string&));

// Saves every flag (values, defaults, modified state, validators) and
// restores them when it goes out of scope.
class FlagSaver {
 public:
  FlagSaver();
  ~FlagSaver();
  FlagSaver(const FlagSaver&) = delete;
  FlagSaver& operator=(const FlagSaver&) = delete;

 private:
  class FlagSaverImpl* impl_;
};

// Descriptions of all non-retired flags, by defining file and then name.
void GetAllFlags(std::vector<CommandLineFlagInfo>* output);
// "--<name>=<value>\n" for every flag of GetAllFlags.
std::string CommandlineFlagsIntoString();
// Apply flag-file text: "--name=value" lines, '#' comments, and lines of
// program-name patterns that select which program the following flags are
// for. On an error the flags are left as they were and false is returned
// (the process ends when `errors_are_fatal`).
bool ReadFlagsFromString(const std::string& flagfilecontents,
                         const char* prog_name, bool errors_are_fatal);
// The same for a file; a file that cannot be read is reported and false
// returned.
bool ReadFromFlagsFile(const std::string& filename, const char* prog_name,
                       bool errors_are_fatal);
// Appends the program name and every flag, in flag-file form, to a file.
bool AppendFlagsIntoFile(const std::string& filename, const char* prog_name);

// Command-line parsing for tools. Applies "-name=value", "--name value",
// "--bool", "--nobool" arguments (a lone "--" ends them) and the values of
// --flagfile, --fromenv and --tryfromenv; an error ends the process.
// Returns the index of the first argument that is not a flag; with
// `remove_flags` the flags are taken out of argv. ParseCommandLineFlags then
// handles the help flags, the NonHelp form does not.
uint32_t ParseCommandLineFlags(int* argc, char*** argv, bool remove_flags);
uint32_t ParseCommandLineNonHelpFlags(int* argc, char*** argv,
                                      bool remove_flags);
// Parses the recorded arguments again (after AllowCommandLineReparsing,
// unknown flags are tolerated on the first pass).
uint32_t ReparseCommandLineNonHelpFlags();
void AllowCommandLineReparsing();
// SetUsageMessage(usage) when it is not empty, then ParseCommandLineFlags.
void InitFlags(const char* usage, int* argc, char*** argv, bool remove_flags);

// The usage text of the program; a second SetUsageMessage ends the process.
void SetUsageMessage(const std::string& usage);
const char* ProgramUsage();

// The program arguments, recorded once (later calls are ignored).
void SetArgv(int argc, const char** argv);
const std::vector<std::string>& GetArgvs();
const char* GetArgv();       // The command line joined with blanks.
const char* GetArgv0();      // The program name.
uint32_t GetArgvSum();       // The sum of the command line's bytes.
const char* ProgramInvocationName();
const char* ProgramInvocationShortName();  // After the last '/'.

// Help and completion output on standard output.
void ShowUsageWithFlags(const char* argv0);
void ShowUsageWithFlagsRestrict(const char* argv0, const char* restrict);
std::string DescribeOneFlag(const CommandLineFlagInfo& flag);
// Acts on --help, --helpfull, --helpshort, --helpon, --helpmatch,
// --helppackage, --helpxml and --version (each prints and exits).
void HandleCommandLineHelpFlags();
// Acts on --tab_completion_word (prints the candidates and exits).
void HandleCommandLineCompletions();

// Register a flag kept only as a name (file "RETIRED", no help); true.
bool RetiredFlag_bool(const char* name);
bool RetiredFlag_int32(const char* name);
bool RetiredFlag_int64(const char* name);
bool RetiredFlag_uint64(const char* name);
bool RetiredFlag_double(const char* name);
bool RetiredFlag_string(const char* name);

namespace FlagInternal {
// From now on a fatal flag error sets *exited instead of ending the process.
void CatchExit(bool* exited);
}  // namespace FlagInternal

// Frees the registry.
void ShutDownCommandLineFlags();

// True when one of argv[1 .. argc - 1] is exactly "--help". The tools print
// their usage on standard output and exit 0 then.
bool HelpRequested(int argc, char** argv);

}  // namespace base

// Defines FLAGS_<name> in the current namespace and registers it.
#define BASE_DEFINE_VARIABLE(type, name, value, help)                      \
  type FLAGS_##name = value;                                               \
  static type FLAGS_default_##name = FLAGS_##name;                         \
  static const ::base::FlagRegisterer flag_registerer_##name(              \
      #name, ::base::NameForType(&FLAGS_##name), help, __FILE__,           \
      &FLAGS_##name, &FLAGS_default_##name)

#define BASE_DEFINE_bool(name, value, help) \
  BASE_DEFINE_VARIABLE(bool, name, value, help)
#define BASE_DEFINE_int32(name, value, help) \
  BASE_DEFINE_VARIABLE(int32_t, name, value, help)
#define BASE_DEFINE_int64(name, value, help) \
  BASE_DEFINE_VARIABLE(int64_t, name, value, help)
#define BASE_DEFINE_uint64(name, value, help) \
  BASE_DEFINE_VARIABLE(uint64_t, name, value, help)
#define BASE_DEFINE_double(name, value, help) \
  BASE_DEFINE_VARIABLE(double, name, value, help)
#define BASE_DEFINE_string(name, value, help) \
  BASE_DEFINE_VARIABLE(std::string, name, value, help)

#define BASE_DECLARE_bool(name) extern bool FLAGS_##name
#define BASE_DECLARE_int32(name) extern int32_t FLAGS_##name
#define BASE_DECLARE_int64(name) extern int64_t FLAGS_##name
#define BASE_DECLARE_uint64(name) extern uint64_t FLAGS_##name
#define BASE_DECLARE_double(name) extern double FLAGS_##name
#define BASE_DECLARE_string(name) extern std::string FLAGS_##name

#endif  // BASE_COMMANDLINEFLAGS_H_
