// Configuration flags of the tokenizer library: a process-wide registry from
// name to typed storage, filled at load time. The library's own flags,
// "colored_log", "logtostderr" and "v", keep their defaults (nothing in the
// engine sets them).
#ifndef JAPANESE_SEGMENTER_BASE_FLAGS_H_
#define JAPANESE_SEGMENTER_BASE_FLAGS_H_

#include <cstdint>
#include <string>

namespace ruzen_flags {

enum { I = 0, B = 1, I64 = 2, U64 = 3, S = 5 };

struct Flag {
  int type;
  void* storage;
  const void* default_storage;
  std::string help;
};

// Registers `name` with its storage at construction; an existing name keeps
// its first record.
class FlagRegister {
 public:
  FlagRegister(const char* name, void* storage, const void* default_storage,
               int type, const char* help);
  ~FlagRegister();

 private:
  Flag* flag_;
};

// Sets a registered flag from text. False for an unknown name or a value
// that is not of the flag's type. An empty value sets a bool to true and a
// string to empty.
bool SetFlag(const std::string& name, const std::string& value);

// Reads --name=value and --name value arguments; with remove_flags, the
// arguments read are taken out of argv. "--help" lists the flags on
// standard output. Returns the number of flag arguments read.
uint32_t ParseCommandLineFlags(int* argc, char*** argv, bool remove_flags);

}  // namespace ruzen_flags

#define RUZEN_DEFINE_VARIABLE(type, shorttype, name, value, help)        \
  namespace ruzen_flags_fL##shorttype {                                  \
  type FLAGS_##name = value;                                             \
  static const type FLAGS_DEFAULT_##name = value;                        \
  static const ::ruzen_flags::FlagRegister fL##name(                     \
      #name, reinterpret_cast<void*>(&FLAGS_##name),                     \
      reinterpret_cast<const void*>(&FLAGS_DEFAULT_##name),              \
      ::ruzen_flags::shorttype, help);                                   \
  }                                                                      \
  using ruzen_flags_fL##shorttype::FLAGS_##name

#define RUZEN_DECLARE_VARIABLE(type, shorttype, name) \
  namespace ruzen_flags_fL##shorttype {               \
  extern type FLAGS_##name;                           \
  }                                                   \
  using ruzen_flags_fL##shorttype::FLAGS_##name

#define RUZEN_DEFINE_int32(name, value, help) \
  RUZEN_DEFINE_VARIABLE(int32_t, I, name, value, help)
#define RUZEN_DEFINE_bool(name, value, help) \
  RUZEN_DEFINE_VARIABLE(bool, B, name, value, help)
#define RUZEN_DECLARE_int32(name) RUZEN_DECLARE_VARIABLE(int32_t, I, name)
#define RUZEN_DECLARE_bool(name) RUZEN_DECLARE_VARIABLE(bool, B, name)

// The library's flags live in namespace ruzen so that they never meet the
// engine's flags of the same names.
namespace ruzen {
RUZEN_DECLARE_bool(colored_log);
RUZEN_DECLARE_bool(logtostderr);
RUZEN_DECLARE_int32(v);
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_BASE_FLAGS_H_
