// crfpp_tts::Param: command-line style options of the model and tagger
// opening operations and of the test driver.
//
//   -m, --model=FILE        set FILE for model file
//   -n, --nbest=INT         output n-best results (0)
//   -v, --verbose=INT       set INT for verbose level (0)
//   -c, --cost-factor=FLOAT set cost factor (1.0)
//   -o, --output=FILE       use FILE as output file
//   -v, --version           show the version and exit
//   -h, --help              show this help and exit
//
// A short option takes the first row with its letter, so -v is always
// "verbose"; the version is asked for with --version. Parsing fails, with
// the reason in what(), on an unknown option, a missing argument or an
// argument given to a switch.
#ifndef CRFPP_TTS_PARAM_H_
#define CRFPP_TTS_PARAM_H_

#include <cstddef>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "crfpp_tts/lattice.h"

namespace crfpp_tts {

struct Option {
  const char* name;
  char short_name;
  const char* default_value;  // null: none
  const char* arg_description;  // null: a switch
  const char* description;
};

// The table above, ended by a row with a null name.
extern const Option kModelOptions[];

// The option-string form's limits: fewer than 8192 bytes, at most 63 words.
constexpr size_t kMaxOptionString = 8192;
constexpr size_t kMaxOptionWords = 63;

class Param {
 public:
  // Parses argv[1..argc-1] (argv[0] is the command name) with `options`.
  bool open(int argc, char** argv, const Option* options);
  // Splits `arg` at white space and parses the words after a fixed command
  // name; fails for a string of 8192 bytes or more or more than 63 words.
  bool open(const char* arg, const Option* options);
  // Adds "key = value" lines of a configuration file without overriding
  // options already present; lines that are empty or start with ';' or '#'
  // are skipped.
  bool load(const char* filename);
  // Forgets options and arguments.
  void clear();
  // Writes the help (with --help) or the version (with --version) to
  // standard output and returns false; true otherwise.
  bool help_version() const;
  // One "name: value" line per option, in name order.
  void dump_config(std::ostream* os) const;

  // The option converted to T: the type's zero value when it is missing or
  // does not convert completely (trailing white space allowed).
  template <typename T>
  T get(const char* key) const {
    const auto it = conf_.find(key);
    if (it == conf_.end()) return T();
    return Convert<T>(it->second);
  }
  bool has(const char* key) const { return conf_.count(key) > 0; }
  void set(const char* key, const std::string& value) { conf_[key] = value; }

  const std::vector<std::string>& rest_args() const { return rest_; }
  const char* program_name() const { return command_name_.c_str(); }
  const char* help() const { return help_.c_str(); }
  const char* version() const { return version_.c_str(); }
  const char* what() { return what_.str(); }

 private:
  template <typename T>
  static T Convert(const std::string& text) {
    std::istringstream is(text);
    T value;
    if (!(is >> value)) return T();
    is >> std::ws;
    if (!is.eof()) return T();
    return value;
  }

  std::map<std::string, std::string> conf_;
  std::vector<std::string> rest_;
  std::string command_name_;
  std::string help_;
  std::string version_;
  ErrorText what_;
};

template <>
inline std::string Param::Convert<std::string>(const std::string& text) {
  return text;
}

}  // namespace crfpp_tts

#endif  // CRFPP_TTS_PARAM_H_
