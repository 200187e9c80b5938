/*
 * Turns command lines, option strings and configuration files into one map from option name to
 * text, which the typed getters convert on demand. The string form splits its input into words and
 * hands them to the argv form, which builds the help and version texts, stores the table's
 * defaults and then lets the arguments overwrite them. A file loaded afterwards fills in names
 * still missing. A step that fails returns false with the reason in what_, and options stored
 * before the failure stay in the map.
 */
#include "crfpp_tts/param.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace crfpp_tts {
namespace {

constexpr char kPackage[] = "crfpp_tts";
constexpr char kVersion[] = "1.0";
constexpr char kCommandName[] = "crfpp_tts";

// A fixed set, so the result does not depend on the locale, and bytes above 127 count as ordinary
// characters whether char is signed or not.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Row order matters for the shared letter 'v'. A row without a default stays out of conf_ until
// the option is given, so has() can tell the two cases apart.
const Option kModelOptions[] = {
    {"model", 'm', nullptr, "FILE", "set FILE for model file"},
    {"nbest", 'n', "0", "INT", "output n-best results"},
    {"verbose", 'v', "0", "INT", "set INT for verbose level"},
    {"cost-factor", 'c', "1.0", "FLOAT", "set cost factor"},
    {"output", 'o', nullptr, "FILE", "use FILE as output file"},
    {"version", 'v', nullptr, nullptr, "show the version and exit"},
    {"help", 'h', nullptr, nullptr, "show this help and exit"},
    {nullptr, 0, nullptr, nullptr, nullptr}};

bool Param::open(int argc, char** argv, const Option* options) {
  // Returns before the help, the version and the defaults are stored, so on a new Param the
  // options read as zero values.
  if (argc <= 0) {
    command_name_ = "unknown";
    return true;
  }
  command_name_ = argv[0];
  // Help: one line per option, descriptions aligned two characters after
  // the longest "name=ARG".
  size_t width = 0;
  for (const Option* o = options; o->name != nullptr; ++o) {
    size_t l = std::strlen(o->name);
    if (o->arg_description != nullptr) l += 1 + std::strlen(o->arg_description);
    if (l > width) width = l;
  }
  help_ = std::string(kPackage) + ": linear-chain CRF tagger of the text-to-speech engine\n";
  help_ += "\nUsage: " + command_name_ + " [options] files\n";
  for (const Option* o = options; o->name != nullptr; ++o) {
    std::string text = o->name;
    if (o->arg_description != nullptr) text += std::string("=") + o->arg_description;
    // width is at least text.size(), so the unsigned subtraction cannot wrap. For "model=FILE" (10
    // characters) against a width of 17 the gap is 17 - 10 + 2 = 9 spaces.
    help_ += std::string(" -") + o->short_name + ", --" + text +
             std::string(width - text.size() + 2, ' ') + o->description + "\n";
  }
  help_ += "\n";
  version_ = std::string(kPackage) + " of " + kVersion + "\n";

  for (const Option* o = options; o->name != nullptr; ++o) {
    if (o->default_value != nullptr) conf_[o->name] = o->default_value;
  }

  for (int ind = 1; ind < argc; ++ind) {
    const std::string arg = argv[ind];
    if (arg.empty() || arg[0] != '-') {
      rest_.push_back(arg);
      continue;
    }
    if (arg == "--") return true;
    // Has to come before the short-option branch, where arg[1] of a lone "-" would be the
    // terminator instead of a letter.
    if (arg == "-") continue;
    if (arg[1] == '-') {
      const size_t eq = arg.find('=');
      // For "--model=x" eq is 7, so the name is the 5 characters from index 2. A later '=' belongs
      // to the value.
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const Option* found = nullptr;
      for (const Option* o = options; o->name != nullptr; ++o) {
        if (name == o->name) {
          found = o;
          break;
        }
      }
      CRF_CHECK(found != nullptr, what_, false) << "unrecognized option `" << arg << "`";
      if (found->arg_description != nullptr) {
        if (eq != std::string::npos && eq + 1 < arg.size()) {
          conf_[found->name] = arg.substr(eq + 1);
        } else {
          CRF_CHECK(ind + 1 < argc, what_, false) << "`" << arg << "` requires an argument";
          // The next word is taken whatever it starts with: "--model -n" stores "-n" as the model.
          // ++ind keeps the loop from parsing it again.
          conf_[found->name] = argv[++ind];
        }
      } else {
        CRF_CHECK(eq == std::string::npos, what_, false)
            << "`" << arg << "` doesn't allow an argument";
        conf_[found->name] = "1";
      }
      continue;
    }
    const Option* found = nullptr;
    for (const Option* o = options; o->name != nullptr; ++o) {
      if (o->short_name == arg[1]) {
        found = o;
        break;
      }
    }
    CRF_CHECK(found != nullptr, what_, false) << "unrecognized option `" << arg << "`";
    if (found->arg_description != nullptr) {
      if (arg.size() > 2) {
        conf_[found->name] = arg.substr(2);
      } else {
        CRF_CHECK(ind + 1 < argc, what_, false) << "`" << arg << "` requires an argument";
        conf_[found->name] = argv[++ind];
      }
    } else {
      CRF_CHECK(arg.size() == 2, what_, false) << "`" << arg << "` doesn't allow an argument";
      conf_[found->name] = "1";
    }
  }
  return true;
}

bool Param::open(const char* arg, const Option* options) {
  const size_t length = std::strlen(arg);
  CRF_CHECK(length < kMaxOptionString, what_, false)
      << "option string too long: " << length << " bytes (at most " << kMaxOptionString - 1
      << ")";
  std::vector<std::string> words;
  const char* p = arg;
  while (*p != '\0') {
    while (*p != '\0' && IsSpace(*p)) ++p;
    if (*p == '\0') break;
    const char* begin = p;
    while (*p != '\0' && !IsSpace(*p)) ++p;
    words.emplace_back(begin, p);
    CRF_CHECK(words.size() <= kMaxOptionWords, what_, false)
        << "option string has too many words (at most " << kMaxOptionWords << ")";
  }
  std::vector<char*> argv;
  std::string command = kCommandName;
  argv.push_back(&command[0]);
  // The pointers lead into words, which must not change until open returns; open copies what it
  // keeps.
  for (std::string& w : words) argv.push_back(&w[0]);
  return open(static_cast<int>(argv.size()), argv.data(), options);
}

bool Param::load(const char* filename) {
  std::ifstream ifs(filename);
  CRF_CHECK(ifs, what_, false) << "no such file or directory: " << filename;
  std::string line;
  while (std::getline(ifs, line)) {
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const size_t eq = line.find('=');
    CRF_CHECK(eq != std::string::npos, what_, false) << "format error: " << line;
    std::string key = line.substr(0, eq);
    while (!key.empty() && IsSpace(key.back())) key.pop_back();
    size_t v = eq + 1;
    while (v < line.size() && IsSpace(line[v])) ++v;
    // emplace leaves an existing entry alone, and a default stored by open counts as one.
    conf_.emplace(key, line.substr(v));
  }
  return true;
}

void Param::clear() {
  conf_.clear();
  rest_.clear();
}

bool Param::help_version() const {
  // Tested first, so --help wins when both switches are given.
  if (get<bool>("help")) {
    fputs(help_.c_str(), stdout);
    return false;
  }
  if (get<bool>("version")) {
    fputs(version_.c_str(), stdout);
    return false;
  }
  return true;
}

void Param::dump_config(std::ostream* os) const {
  for (const auto& entry : conf_) *os << entry.first << ": " << entry.second << "\n";
}

}  // namespace crfpp_tts
