// tiny_hmm_voice: writes a tiny but complete HMM voice, the small test voice
// of the voice classes' tests with mel-cepstra of order 12 (five states, one
// question per stream, a pool of one or two pdfs per state, windows and GV
// models; a few kilobytes), as a standard voice (COMPRESSION 0) or, with
// --lossless, in the lossless compressed form. It loads as a full and as an
// embedded voice and speaks; the voice fuzzer's seed step writes it, so that
// the harness mutates a small file whose trees are cheap to load.
//
//   tiny_hmm_voice [--lossless] OUT.voice
//
// The output is written to a temporary file beside it and renamed over it
// once complete; nothing else is touched.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/voice_test_util.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

const char kUsage[] = "usage: tiny_hmm_voice [--lossless] OUT.voice\n";

int Run(int argc, char** argv) {
  if (base::HelpRequested(argc, argv)) {
    fputs(kUsage, stdout);
    return 0;
  }
  bool lossless = false;
  std::vector<std::string> paths;
  bool usage_error = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--lossless") {
      lossless = true;
    } else if (arg.compare(0, 2, "--") == 0) {
      fprintf(stderr, "tiny_hmm_voice: unknown option %s\n", arg.c_str());
      usage_error = true;
    } else {
      paths.push_back(arg);
    }
  }
  if (usage_error || paths.size() != 1) {
    fputs(kUsage, stderr);
    return 2;
  }
  // The fixture reads its trees from a text file of its own.
  file::ScratchDir dir;
  StandardHmmVoice standard;
  if (!testing_util::BuildFixtureVoice(dir, &standard)) {
    fputs("tiny_hmm_voice: cannot build the voice\n", stderr);
    return 1;
  }
  testing_util::WidenFixtureCepstra(&standard);
  SpecializedHmmVoice<BinaryHmmVoiceTraits> compact;
  if (!standard.CheckModels() || (lossless && !compact.CompressFrom(standard))) {
    fputs("tiny_hmm_voice: cannot build the voice\n", stderr);
    return 1;
  }
  const HmmVoice& voice = lossless ? static_cast<const HmmVoice&>(compact) : standard;
  if (!file::ReplaceFileThrough(paths[0], [&voice](const std::string& temporary) {
        std::unique_ptr<tts::SimpleFileResource> out(
            tts::SimpleFileResource::Open(temporary, tts::FileResource::WRITE));
        return out != nullptr && voice.Save(out.get()) && out->flush();
      })) {
    fprintf(stderr, "tiny_hmm_voice: cannot write %s\n", paths[0].c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

int main(int argc, char** argv) { return speech::sonel::hmm::Run(argc, argv); }
