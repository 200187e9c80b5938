// Fuzzes the grammar tool's rule compiler: the input is a rule source file
// (beside the English text-normalization sources, so that its includes and
// string maps resolve), compiled, every exported rule applied to a short
// text, and the archive written and read back through the grammar manager.
// Inputs over kMaxSource bytes are skipped: the English tokenizer alone
// takes most of a second to compile, and a run should try many sources.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "grammar/manager/grm_manager.h"
#include "grammar/rule_compiler/fst_ops.h"
#include "grammar/rule_compiler/rule_compiler.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace {

constexpr size_t kMaxSource = 8192;
constexpr int64_t kFuzzMaxStates = 1 << 12;

// A scratch directory of this process for the archives, and the archive.
std::string* archive = nullptr;

void RemoveScratch() {
  std::remove(archive->c_str());
  rmdir(archive->substr(0, archive->rfind('/')).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  // A rewrite of a pattern that repeats one byte grows exponentially up to
  // the state bound, most of a minute at the tool's bound.
  speech::tts::grammar_compiler::LowerMaxStates(kFuzzMaxStates);
  char dir[] = "/tmp/rule_compiler_fuzzer.XXXXXX";
  if (mkdtemp(dir) == nullptr) std::abort();
  archive = new std::string(std::string(dir) + "/rules.far");
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxSource) return 0;
  using speech::tts::grammar_compiler::RuleCompiler;
  RuleCompiler compiler;
  if (!compiler.CompileSource(std::string(reinterpret_cast<const char*>(data), size),
                              fuzzing::DataPath("textnorm-en-US/input.grm"))) {
    return 0;
  }
  std::string output;
  for (const std::string& name : compiler.ExportedRules()) {
    speech::tts::grammar_compiler::RewriteString(*compiler.GetRule(name), "Dr. Smith paid $12",
                                                 &output);
  }
  if (!compiler.WriteArchive(*archive)) return 0;
  std::unique_ptr<speech::tts::FileResource> file(
      speech::tts::SimpleFileResource::Open(*archive, speech::tts::FileResource::READ));
  speech::tts::GrmManager manager;
  if (file == nullptr || !manager.LoadArchive(file.get())) {
    std::abort();  // the compiler wrote an archive the engine cannot read
  }
  for (const std::string& name : compiler.ExportedRules()) {
    manager.RewriteBytes(name, "Dr. Smith paid $12", &output, "");
  }
  return 0;
}
