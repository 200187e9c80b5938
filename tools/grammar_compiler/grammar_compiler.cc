// grammar_compiler: compiles grammar rule sources (see
// grammar/rule_compiler/rule_compiler.h for the language) into a grammar archive
// holding the upper-case rules.
//
//   grammar_compiler [--rules=NAME,...] MAIN.grm OUT.far
//
// With --rules only the named rules are required to exist (all upper-case
// rules are still written). Exit status 0 on success; on failure the error
// names the file and line, and no archive is written.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "grammar/rule_compiler/rule_compiler.h"

int main(int argc, char** argv) {
  static const char kUsage[] = "usage: grammar_compiler [--rules=NAME,...] MAIN.grm OUT.far\n";
  if (base::HelpRequested(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::vector<std::string> args;
  std::vector<std::string> required;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--rules=", 0) == 0) {
      std::stringstream names(arg.substr(8));
      std::string name;
      while (std::getline(names, name, ',')) {
        if (!name.empty()) required.push_back(name);
      }
    } else if (arg.compare(0, 2, "--") == 0) {
      std::fprintf(stderr, "grammar_compiler: unknown option %s\n%s", arg.c_str(), kUsage);
      return 2;
    } else {
      args.push_back(arg);
    }
  }
  if (args.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  speech::tts::grammar_compiler::RuleCompiler compiler;
  if (!compiler.CompileFile(args[0])) {
    std::fprintf(stderr, "grammar_compiler: %s\n", compiler.error().c_str());
    return 1;
  }
  for (const std::string& name : required) {
    if (compiler.GetRule(name) == nullptr ||
        !speech::tts::grammar_compiler::RuleCompiler::IsExportedName(name)) {
      std::fprintf(stderr, "grammar_compiler: %s: no exported rule %s\n", args[0].c_str(),
                   name.c_str());
      return 1;
    }
  }
  if (!compiler.WriteArchive(args[1])) {
    std::fprintf(stderr, "grammar_compiler: %s\n", compiler.error().c_str());
    return 1;
  }
  return 0;
}
