// lstm_trainer: trains one layer-graph LSTM model of the LSTM voice from
// teacher pairs, and evaluates one on held-out pairs.
//
//   lstm_trainer --spec=MODEL_SPEC --train=LIST --heldout=LIST [--stats=STATS]
//       [--epochs=N] [--seed=N] [--threads=N] [--batch=N] [--weight=D:W ...]
//       [--final_rate=R] [--sources=TEXT] OUT
//   lstm_trainer --evaluate --kind=durations|acoustics [--mcep=40] [--bap=5]
//       [--predictions=DIR] MODEL LIST
//
// MODEL_SPEC is a text-format lstm_portable.ModelSpec: the architecture
// (neural_network: one input layer, the hidden layers, one linear output
// layer with squared error), the optimiser (learning_rate, momentum,
// gradient_limit, weight_limit) and the initial weights (weights_spec,
// e.g. glorot). LIST names the utterance files of the pairs and STATS is the
// binary NNDataStatsProto of the training pairs (computed from them when
// absent); see training_data.h for the layout. Every epoch prints
//   "epoch E: training loss L, held-out loss H, F frames/s on T threads"
// (epoch 0: the initial weights). The best held-out epoch is written to OUT
// as a binary lstm_portable model file and OUT.provenance beside it (the
// command line, seed, list hashes, the --sources text, e.g. the Debian
// package versions of the voice and the sentences, the epochs and losses,
// the time), each through a temporary file renamed on success. The model
// file is the same bytes for a seed whatever --threads (default 1; the
// workers of the training and of reading the lists); --batch
// (default 4) is the sentences per optimiser step, --epochs defaults to 10.
// --weight=D:W (repeatable) makes target dimension D (from 0) weigh W > 0
// in the loss instead of 1 (trainer.h); --final_rate=R (0 < R <= 1,
// default 1) lowers the learning rate geometrically to R times the model file's
// in the last epoch.
//
// --evaluate prints the held-out figures of MODEL beside the mean
// predictor's, one "name: X unit (mean predictor Y unit, ratio R)" line
// each (evaluation.h). --predictions=DIR (made when missing) also gets, for
// each utterance file of LIST, a file of the same base name holding its
// inputs and the model's denormalised predictions as targets (the pairs'
// layout), for listening to the predictions with other frames.
// Exit status 0 on success, 1 after an error message.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "google/protobuf/text_format.h"
#include "speech/tts/engine/neural_network/lstm_model_file.h"
#include "tools/lstm_trainer/evaluation.h"
#include "tools/lstm_trainer/trainer.h"
#include "tools/lstm_trainer/training_data.h"

namespace {

using lstm_trainer::EpochReport;

int Fail(const std::string& message) {
  std::fprintf(stderr, "lstm_trainer: %s\n", message.c_str());
  return 1;
}

// The usage on `out`; the exit status: 0 for --help on standard output, 1
// after a bad command line.
int Usage(FILE* out = stderr) {
  std::fprintf(out,
               "usage: lstm_trainer --spec=MODEL_SPEC --train=LIST --heldout=LIST [--stats=STATS]\n"
               "           [--epochs=N] [--seed=N] [--threads=N] [--batch=N] [--weight=D:W ...]\n"
               "           [--final_rate=R] [--sources=TEXT] OUT\n"
               "       lstm_trainer --evaluate --kind=durations|acoustics [--mcep=N] [--bap=N]\n"
               "           [--predictions=DIR] MODEL LIST\n");
  return out == stdout ? 0 : 1;
}

bool ParseCount(const std::string& text, long long* value) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *value = std::atoll(text.c_str());
  return true;
}

// "D:W": a target dimension and its positive finite loss weight.
bool ParseWeight(const std::string& text, std::pair<int, float>* weight) {
  const size_t colon = text.find(':');
  long long dimension = 0;
  if (colon == std::string::npos || !ParseCount(text.substr(0, colon), &dimension) ||
      dimension > 1000000) {
    return false;
  }
  const std::string value = text.substr(colon + 1);
  char* end = nullptr;
  const double w = std::strtod(value.c_str(), &end);
  if (value.empty() || end != value.c_str() + value.size() || !(w > 0) || !std::isfinite(w) ||
      w > 1e6) {
    return false;
  }
  *weight = {static_cast<int>(dimension), static_cast<float>(w)};
  return true;
}

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.6g", value);
  return text;
}

std::string EpochLine(const EpochReport& r, int threads) {
  std::string line = "epoch " + std::to_string(r.epoch) + ": training loss " +
                     (r.epoch == 0 ? std::string("-") : Number(r.training_loss)) +
                     ", held-out loss " + Number(r.heldout_loss);
  if (r.epoch > 0) {
    line += ", " + Number(r.seconds > 0 ? r.frames / r.seconds : 0) + " frames/s on " +
            std::to_string(threads) + " threads";
  }
  return line;
}

int RunEvaluate(const std::vector<std::string>& args, const std::string& kind, long long mcep,
                long long bap, const std::string& predictions_dir) {
  if (args.size() != 2) return Usage();
  lstm_trainer::ModelKind model_kind;
  if (kind == "durations") {
    model_kind = lstm_trainer::ModelKind::kDurations;
  } else if (kind == "acoustics") {
    model_kind = lstm_trainer::ModelKind::kAcoustics;
  } else {
    return Fail("--kind must be durations or acoustics");
  }
  std::string bytes, error;
  if (std::string why; !file::ReadToolInput(args[0], &bytes, &why)) return Fail("cannot read " + why);
  speech::tts::LstmModelFile model;
  if (!speech::tts::ReadLstmModelFile(bytes, &model, &error)) return Fail(args[0] + ": " + error);
  if (!model.parsed_portable) return Fail(args[0] + ": not an lstm_portable model");
  std::vector<lstm_trainer::Sequence> heldout;
  std::vector<std::string> names;
  if (!lstm_trainer::ReadDataList(args[1], &heldout, nullptr, &error, &names)) return Fail(error);
  std::vector<lstm_trainer::Figure> figures;
  std::vector<Eigen::MatrixXf> predictions;
  if (!lstm_trainer::Evaluate(model.portable, heldout, model_kind, static_cast<int>(mcep),
                              static_cast<int>(bap), &figures, &error, &predictions)) {
    return Fail(args[0] + ": " + error);
  }
  for (const lstm_trainer::Figure& f : figures) std::printf("%s\n", FigureLine(f).c_str());
  if (predictions_dir.empty()) return 0;
  std::error_code made;
  std::filesystem::create_directories(predictions_dir, made);
  if (made) return Fail("cannot make " + predictions_dir);
  for (size_t s = 0; s < heldout.size(); ++s) {
    const std::string path = predictions_dir + "/" + names[s].substr(names[s].rfind('/') + 1);
    lstm_trainer::Sequence predicted;
    predicted.input = heldout[s].input;
    predicted.target = predictions[s];
    if (!file::ReplaceFileContents(path,
                                   lstm_trainer::EncodeSequence(predicted).SerializeAsString())) {
      return Fail("cannot write " + path);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (base::HelpRequested(argc, argv)) return Usage(stdout);
  bool evaluate = false;
  std::string spec_path, train_path, heldout_path, stats_path, sources, kind, predictions;
  long long epochs = 10, seed = 1, threads = 1, batch = 4, mcep = 40, bap = 5;
  std::vector<std::pair<int, float>> weights;
  double final_rate = 1;
  std::vector<std::string> args;
  std::string command_line;
  for (int i = 0; i < argc; ++i) command_line += (i ? " " : "") + std::string(argv[i]);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto text_of = [&](const char* flag, std::string* value) {
      const std::string prefix = std::string(flag) + "=";
      if (arg.compare(0, prefix.size(), prefix) != 0) return false;
      *value = arg.substr(prefix.size());
      return true;
    };
    auto count_of = [&](const char* flag, long long* value) {
      std::string text;
      if (!text_of(flag, &text)) return false;
      if (!ParseCount(text, value) || *value > 1000000000) std::exit(Fail("bad value in " + arg));
      return true;
    };
    std::string weight;
    if (arg == "--evaluate") {
      evaluate = true;
    } else if (text_of("--weight", &weight)) {
      weights.emplace_back();
      if (!ParseWeight(weight, &weights.back())) return Fail("bad value in " + arg);
    } else if (text_of("--final_rate", &weight)) {
      char* end = nullptr;
      final_rate = std::strtod(weight.c_str(), &end);
      if (weight.empty() || end != weight.c_str() + weight.size() || !(final_rate > 0) ||
          final_rate > 1) {
        return Fail("bad value in " + arg);
      }
    } else if (text_of("--spec", &spec_path) || text_of("--train", &train_path) ||
               text_of("--heldout", &heldout_path) || text_of("--stats", &stats_path) ||
               text_of("--sources", &sources) || text_of("--kind", &kind) ||
               text_of("--predictions", &predictions) ||
               count_of("--epochs", &epochs) || count_of("--seed", &seed) ||
               count_of("--threads", &threads) || count_of("--batch", &batch) ||
               count_of("--mcep", &mcep) || count_of("--bap", &bap)) {
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown flag " + arg);
    } else {
      args.push_back(arg);
    }
  }
  if (evaluate) return RunEvaluate(args, kind, mcep, bap, predictions);
  if (args.size() != 1 || spec_path.empty() || train_path.empty() || heldout_path.empty()) {
    return Usage();
  }
  if (threads < 1 || threads > 256) return Fail("--threads must be 1 to 256");
  const std::string& out = args[0];

  lstm_trainer::TrainerOptions options;
  std::string text, error;
  if (std::string why; !file::ReadToolInput(spec_path, &text, &why)) return Fail("cannot read " + why);
  if (!google::protobuf::TextFormat::ParseFromString(text, &options.spec)) {
    return Fail(spec_path + ": not a text-format lstm_portable.ModelSpec");
  }
  options.epochs = static_cast<int>(epochs);
  options.seed = static_cast<uint64_t>(seed);
  options.threads = static_cast<int>(threads);
  options.batch_sentences = static_cast<int>(batch);
  options.target_weights = weights;
  options.final_rate = static_cast<float>(final_rate);
  std::vector<lstm_trainer::Sequence> training, heldout;
  std::string train_list, heldout_list;
  if (!lstm_trainer::ReadDataList(train_path, &training, &train_list, &error, nullptr,
                                  /*pack_inputs=*/true, options.threads) ||
      !lstm_trainer::ReadDataList(heldout_path, &heldout, &heldout_list, &error, nullptr,
                                  /*pack_inputs=*/false, options.threads)) {
    return Fail(error);
  }
  speech::sonel::nn::NNDataStatsProto stats;
  if (stats_path.empty()) {
    stats = lstm_trainer::ComputeStats(training);
  } else {
    if (!file::ReadToolInput(stats_path, &text, nullptr) || !stats.ParseFromString(text)) {
      return Fail("cannot read the NNDataStatsProto " + stats_path);
    }
  }

  const auto start = std::chrono::system_clock::now();
  std::string losses;
  std::vector<EpochReport> reports;
  lstm_portable::SerializedModel best;
  const bool trained = lstm_trainer::Train(
      options, &training, &heldout, stats, &best, &reports,
      [&](const EpochReport& r) {
        const std::string line = EpochLine(r, options.threads);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        losses += line + "\n";
      },
      &error);
  if (!trained) return Fail(error);
  int best_epoch = 1;
  for (const EpochReport& r : reports) {
    if (r.epoch > 0 && r.heldout_loss < reports[best_epoch].heldout_loss) best_epoch = r.epoch;
  }
  std::string bytes;
  if (!speech::tts::WriteLstmModelFile(best, speech::tts::LstmModelEncoding::kBinary, &bytes,
                                       &error)) {
    return Fail(error);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::system_clock::now() - start).count();
  const std::string provenance =
      "command: " + command_line + "\nseed: " + std::to_string(seed) +
      "\ntraining list: " + train_path + " (" + std::to_string(training.size()) +
      " sentences, fnv1a64 " + lstm_trainer::HashHex(train_list) + ")\nheld-out list: " +
      heldout_path + " (" + std::to_string(heldout.size()) + " sentences, fnv1a64 " +
      lstm_trainer::HashHex(heldout_list) + ")\nsources: " + (sources.empty() ? "-" : sources) +
      "\nepochs: " + std::to_string(epochs) + ", best held-out epoch " +
      std::to_string(best_epoch) + "\nmodel: fnv1a64 " + lstm_trainer::HashHex(bytes) + "\n" +
      losses + "training time: " + Number(seconds) + " s\n";
  // The model and its provenance change together or not at all.
  file::ReplacementSet set;
  set.Add(out, bytes);
  set.Add(out + ".provenance", provenance);
  if (!set.Commit()) return Fail("cannot write " + set.failed() + " (no output was changed)");
  std::printf("wrote %s (best held-out epoch %d)\n", out.c_str(), best_epoch);
  return 0;
}
