// crf_trainer: learns a linear-chain CRF model for the engine's tagger.
//
//   crf_trainer --template=FILE --train=FILE [--algorithm=crf|perceptron]
//               [--c=C] [--iterations=N] [--threads=T] [--text_model=OUT.txt]
//               OUT.model
//
// The training file holds one token per line (columns separated by tabs or
// spaces, the reference tag last) and a blank line between sentences; the
// template file one feature template per line ("U..." unigram, "B..."
// bigram). "crf" (the default) minimises the L2-regularised negative
// log-likelihood by L-BFGS (C is the regularisation constant, default 1;
// at most N iterations, default 100, over T threads); "perceptron" runs the
// averaged perceptron (at most N passes, default 10; one thread). The
// result is the same for the same input whatever T. The binary model (and
// the text model when asked for) are written to a temporary file beside the
// target and renamed over it once complete. Progress goes to standard error.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "crfpp_tts/encoder_feature_index.h"
#include "base/packed/checksum.h"
#include "file/file.h"
#include "tools/crf_trainer/crf_learner.h"

namespace {

const char kUsage[] =
    "usage: crf_trainer --template=FILE --train=FILE [--algorithm=crf|perceptron] "
    "[--c=C] [--iterations=N] [--threads=T] [--text_model=OUT.txt] OUT.model\n";

int Usage(const std::string& why) {
  fprintf(stderr, "crf_trainer: %s\n%s", why.c_str(), kUsage);
  return 2;
}

bool ParseNumber(const std::string& text, double* value) {
  char* end = nullptr;
  *value = strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  if (base::HelpRequested(argc, argv)) {
    fputs(kUsage, stdout);
    return 0;
  }
  std::string template_file, train_file, algorithm = "crf", text_model, output;
  double c = 1.0, iterations = -1, threads = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    if (arg.compare(0, 2, "--") != 0) {
      if (!output.empty()) return Usage("more than one output file");
      output = arg;
    } else if (eq == std::string::npos || value.empty()) {
      return Usage("option without a value: " + arg);
    } else if (name == "--template") {
      template_file = value;
    } else if (name == "--train") {
      train_file = value;
    } else if (name == "--algorithm") {
      algorithm = value;
    } else if (name == "--text_model") {
      text_model = value;
    } else if (name == "--c") {
      if (!ParseNumber(value, &c) || !(c > 0)) return Usage("--c must be a positive number");
    } else if (name == "--iterations") {
      if (!ParseNumber(value, &iterations) || iterations < 1 || iterations > 1e6 ||
          iterations != static_cast<int>(iterations)) {
        return Usage("--iterations must be a positive integer");
      }
    } else if (name == "--threads") {
      if (!ParseNumber(value, &threads) || threads < 1 || threads > 1024 ||
          threads != static_cast<int>(threads)) {
        return Usage("--threads must be a positive integer");
      }
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (template_file.empty() || train_file.empty() || output.empty()) {
    return Usage("--template, --train and an output file are required");
  }
  if (algorithm != "crf" && algorithm != "perceptron") {
    return Usage("--algorithm must be crf or perceptron");
  }

  std::string error;
  if (!file::DistinctOutputs({{"the model", output}, {"--text_model", text_model}}, &error)) {
    return Usage(error);
  }
  // The tool kit reads its inputs to their end (and names a missing one
  // itself): a device or a directory is refused here.
  for (const std::string& input : {template_file, train_file}) {
    if (file::Exists(input) && !file::CheckToolInput(input, &error)) {
      fprintf(stderr, "crf_trainer: cannot read %s\n", error.c_str());
      return 1;
    }
  }
  crfpp_tts::trainer::TrainingSet set;
  if (!set.Open(template_file, train_file, &error)) {
    fprintf(stderr, "crf_trainer: %s\n", error.c_str());
    return 1;
  }
  crfpp_tts::EncoderFeatureIndex* index = set.index();
  fprintf(stderr, "crf_trainer: %zu sentences, %zu tokens, %zu tags, %zu features, %zu weights\n",
          set.sentences().size(), set.tokens(), index->ysize(), index->dictionary().size(),
          index->size());
  crfpp_tts::trainer::LearnerOptions options;
  options.c = c;
  options.threads = static_cast<int>(threads);
  options.log = &std::cerr;
  std::vector<double> alpha;
  if (algorithm == "crf") {
    options.iterations = iterations > 0 ? static_cast<int>(iterations) : 100;
    crfpp_tts::trainer::TrainCrf(&set, options, &alpha);
  } else {
    options.iterations = iterations > 0 ? static_cast<int>(iterations) : 10;
    crfpp_tts::trainer::TrainPerceptron(&set, options, &alpha);
  }
  index->set_alpha(alpha.data());
  // The model and its text form change together or not at all.
  std::string bytes;
  if (!index->SaveToString(&bytes)) {
    fprintf(stderr, "crf_trainer: %s\n", index->what());
    return 1;
  }
  file::ReplacementSet outputs;
  outputs.Add(output, bytes);
  outputs.Add(speech::SidecarPath(output), speech::SidecarText(bytes));
  if (!text_model.empty()) outputs.Add(text_model, index->TextModel());
  if (!outputs.Commit()) {
    fprintf(stderr, "crf_trainer: cannot write the %s %s (no output was changed)\n",
            outputs.failed() == text_model ? "text model" : "model", outputs.failed().c_str());
    return 1;
  }
  return 0;
}
