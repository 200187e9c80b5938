// The test driver: tags files with a model (see crfpp.h).
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "crfpp_tts/crfpp.h"
#include "crfpp_tts/param.h"
#include "crfpp_tts/tagger.h"
#include "file/file.h"

namespace crfpp_tts {
namespace {

// Both entry points end here once their options are parsed. One tagger serves all inputs in turn,
// and the first failure ends the run with 255, skipping the inputs left.
int Run(Param* param) {
  // Answered before the model is opened, so neither this nor help needs a valid model; with both
  // given, version wins.
  if (param->get<bool>("version")) {
    std::cout << param->version();
    return -1;
  }
  if (param->get<bool>("help")) {
    std::cout << param->help();
    return -1;
  }
  std::unique_ptr<TaggerImpl> tagger(new TaggerImpl);
  if (!tagger->open(*param)) {
    std::cerr << tagger->what() << std::endl;
    return 255;
  }
  const std::string output = param->get<std::string>("output");
  const bool to_file = !output.empty() && output != "-";
  // Text for a file gathers here, so a tagging failure halfway leaves an existing output file as
  // it was; text for standard output is written as tagging goes on.
  std::ostringstream buffered;
  std::ostream* os = to_file ? static_cast<std::ostream*>(&buffered) : &std::cout;

  std::vector<std::string> inputs = param->rest_args();
  if (inputs.empty()) inputs.push_back("-");
  for (const std::string& input : inputs) {
    std::ifstream ifs;
    std::istream* is = &std::cin;
    if (input != "-") {
      ifs.open(input.c_str());
      if (!ifs) {
        std::cerr << "no such file or directory: " << input << std::endl;
        return 255;
      }
      is = &ifs;
    }
    // Ends once a read past the end has put the stream in a failed state.
    while (*is) {
      if (!tagger->parse_stream(is, os)) {
        std::cerr << tagger->what() << std::endl;
        return 255;
      }
    }
  }
  // The output file is replaced only once complete.
  if (to_file && !file::ReplaceFileContents(output, buffered.str())) {
    std::cerr << "no such file or directory: " << output << std::endl;
    return 255;
  }
  return 0;
}

}  // namespace

int crfpp_test(int argc, char** argv) {
  Param param;
  if (!param.open(argc, argv, kModelOptions)) {
    std::cerr << param.what() << std::endl;
    return 255;
  }
  return Run(&param);
}

int crfpp_test2(const char* arg) {
  Param param;
  // An option error returns 255 before Run, so no tagger is made.
  if (!param.open(arg, kModelOptions)) {
    std::cerr << param.what() << std::endl;
    return 255;
  }
  return Run(&param);
}

}  // namespace crfpp_tts
