// lstm_teacher_data: the English sentences and teacher pairs of the LSTM
// voice.
//
//   lstm_teacher_data --list [--seed=N] [--heldout=N] [--sentences=N] [--paragraphs=N]
//       WORDNET_DIR TRAINING_LIST HELDOUT_LIST
//
// --list reads the quoted usage examples of the glosses of WORDNET_DIR's
// data.noun, data.verb, data.adj and data.adv (Debian's wordnet-base,
// usr/share/wordnet), keeps those of 5 to 20 words of letters, spaces,
// apostrophes, commas and hyphens, capitalises them and adds a full stop,
// drops duplicates and shuffles them for the seed (default 1): the first
// --heldout (default 100) go to HELDOUT_LIST and the next --sentences
// (default all) to TRAINING_LIST, one sentence a line, followed by
// --paragraphs (default 0) lines of five more sentences each: requests of
// many sentences, which the networks then learn to keep in pace. Both lists are
// written through temporary files renamed together on success (the two must
// be different files). It prints the counts:
//   "examples: E, sentences: S, training: T, held-out: H"
//
//   lstm_teacher_data --feature_set PHONOLOGY LEXICON OUT
//
// writes the English LSTM feature set (feature_set.h) of a text-format
// PhonologyDefinitions and the function words of a text-format
// LexiconProto as a text-format FeatureSet.
//
//   lstm_teacher_data --pairs --definition=DEF --search_path=DIR --voice=BASE
//       --features=FEATURE_SET [--coarse=3] [--jobs=N] TRAINING_LIST HELDOUT_LIST
//       [TEST_LIST] OUT_DIR
//
// makes the teacher pairs of the lists (the held-out list chooses the
// trainer's epoch, the test list only measures): for each sentence the English
// front end of the definition DEF (its streams up to "labels") gives the
// HMM labels, the same front end with the specification step over
// FEATURE_SET (a name on DIR) the specifications, the HMM voice BASE.voice
// with BASE.config the teacher's frames, and teacher_pairs.h the pairs.
// OUT_DIR gets durations/<list>_<n>.raw and acoustics/<list>_<n>.raw (one
// NNDataUtteranceRawProto each, training_data.h; <list> is training, heldout
// or test), vocode/<list>_<n>.textproto (the teacher's frames of each
// held-out and test sentence as a text Utterance that tools/vocode speaks:
// the vocoder's own ceiling), the lists
// <list>_{durations,acoustics}.list and the statistics
// {durations,acoustics}.stats over the training pairs. A sentence whose
// phone sequences do not match is skipped and counted; more than 2% skipped
// fails the run. --jobs workers (default 1) give the same files. It prints
//   "pairs: N sentences, S skipped, W s on J jobs, X ms per sentence and job"
// (X: the wall time times the jobs over the sentences).
// Exit status 0 on success, 1 after an error message.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "google/protobuf/text_format.h"
#include "speech/mirel3/util/proto_file_util.h"
#include "speech/tts/engine/utterance/utterance.pb.h"
#include "tools/lstm_teacher_data/feature_set.h"
#include "tools/lstm_teacher_data/sentence_selection.h"
#include "tools/lstm_teacher_data/teacher_run.h"
#include "tools/lstm_trainer/training_data.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "lstm_teacher_data: %s\n", message.c_str());
  return 1;
}

// The usage on `out`; the exit status: 0 for --help on standard output, 1
// after a bad command line.
int Usage(FILE* out = stderr) {
  std::fprintf(out,
               "usage: lstm_teacher_data --list [--seed=N] [--heldout=N] [--sentences=N]\n"
               "           [--paragraphs=N] WORDNET_DIR TRAINING_LIST HELDOUT_LIST\n"
               "       lstm_teacher_data --feature_set PHONOLOGY LEXICON OUT\n"
               "       lstm_teacher_data --pairs --definition=DEF --search_path=DIR --voice=BASE\n"
               "           --features=FEATURE_SET [--coarse=N] [--jobs=N]\n"
               "           TRAINING_LIST HELDOUT_LIST [TEST_LIST] OUT_DIR\n");
  return out == stdout ? 0 : 1;
}

// The tool input `path` in *contents; false after naming why it cannot be
// read.
bool ReadInput(const std::string& path, std::string* contents) {
  std::string reason;
  if (file::ReadToolInput(path, contents, &reason)) return true;
  Fail("cannot read " + reason);
  return false;
}

// False after naming why the tool input `path`, read by the engine's
// loaders, cannot be read.
bool CheckInput(const std::string& path) {
  std::string reason;
  if (file::CheckToolInput(path, &reason)) return true;
  Fail("cannot read " + reason);
  return false;
}

// Parses a non-negative decimal value of a flag; false on anything else.
bool ParseCount(const std::string& text, long long* value) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *value = std::atoll(text.c_str());
  return true;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

int RunList(const std::vector<std::string>& args, long long seed, long long heldout,
            long long sentences, long long paragraphs) {
  if (args.size() != 3) return Usage();
  std::string error;
  if (!file::DistinctOutputs({{"TRAINING_LIST", args[1]}, {"HELDOUT_LIST", args[2]}}, &error)) {
    return Fail(error);
  }
  std::vector<std::string> lines;
  for (const char* part : {"noun", "verb", "adj", "adv"}) {
    const std::string path = args[0] + "/data." + part;
    std::string contents;
    if (!ReadInput(path, &contents)) return 1;
    size_t start = 0;
    while (start < contents.size()) {
      size_t end = contents.find('\n', start);
      if (end == std::string::npos) end = contents.size();
      lines.push_back(contents.substr(start, end - start));
      start = end + 1;
    }
  }
  const lstm_teacher_data::SentenceLists lists = lstm_teacher_data::SelectSentences(
      lines, static_cast<uint64_t>(seed), static_cast<int>(heldout),
      sentences < 0 ? -1 : static_cast<int>(sentences), static_cast<int>(paragraphs));
  // The two lists change together or not at all.
  file::ReplacementSet outputs;
  outputs.Add(args[1], JoinLines(lists.training));
  outputs.Add(args[2], JoinLines(lists.heldout));
  if (!outputs.Commit()) return Fail("cannot write " + outputs.failed() + " (no list was changed)");
  std::printf("examples: %lld, sentences: %lld, training: %zu, held-out: %zu\n",
              static_cast<long long>(lists.examples), static_cast<long long>(lists.distinct),
              lists.training.size(), lists.heldout.size());
  return 0;
}

std::vector<std::string> ReadLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

int RunFeatureSet(const std::vector<std::string>& args) {
  if (args.size() != 3) return Usage();
  std::string text;
  speech::tts::PhonologyDefinitions phonology;
  if (!ReadInput(args[0], &text)) return 1;
  if (!google::protobuf::TextFormat::ParseFromString(text, &phonology)) {
    return Fail("cannot read the phonology " + args[0]);
  }
  speech::tts::LexiconProto lexicon;
  if (!ReadInput(args[1], &text)) return 1;
  if (!google::protobuf::TextFormat::ParseFromString(text, &lexicon)) {
    return Fail("cannot read the lexicon " + args[1]);
  }
  std::string out;
  google::protobuf::TextFormat::PrintToString(
      lstm_teacher_data::EnglishLstmFeatureSet(phonology,
                                               lstm_teacher_data::EnglishFunctionWords(lexicon)),
      &out);
  auto base_name = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
  out = "# The English input features of the LSTM voice (speech.tts.FeatureSet),\n"
        "# made by lstm_teacher_data --feature_set from " +
        base_name(args[0]) + " and " + base_name(args[1]) + ".\n" + out;
  if (!file::ReplaceFileContents(args[2], out)) return Fail("cannot write " + args[2]);
  return 0;
}

struct PairsOptions {
  std::string definition, search_path, voice, features;
  long long coarse = 3, jobs = 1;
};

// One sentence's outcome; its pairs are written by the worker that made
// them, so that nothing larger than a sentence is held.
struct SentenceResult {
  bool ok = false, mismatch = false;
  std::string error;
};

// The teacher's student frames as a text-format Utterance that tools/vocode
// speaks with the 16 kHz voice of dsp type 38: one word, syllable, phoneme
// and target specification holding every frame, each frame's mel-cepstra
// and band aperiodicities as statics followed by zero deltas and
// accelerations (three windows).
std::string VocodeUtterance(const Eigen::MatrixXf& frames) {
  using lstm_teacher_data::kBands;
  using lstm_teacher_data::kMcep;
  speech::tts::Utterance utt;
  auto* ling = utt.mutable_linguistic();
  ling->add_words()->mutable_links()->set_own_index(0);
  ling->add_syllables()->mutable_links()->set_parent(0);
  ling->add_phonemes()->mutable_links()->set_parent(0);
  auto* data = utt.mutable_parametric_synthesis_data();
  data->mutable_input()->add_target_spec()->mutable_links()->set_parent(0);
  auto* output = data->add_output();
  for (Eigen::Index t = 0; t < frames.cols(); ++t) {
    auto* frame = output->add_frame();
    frame->mutable_links()->set_own_index(static_cast<int>(t));
    frame->mutable_links()->set_parent(0);
    auto* param = frame->mutable_vocoder_param();
    param->set_voiced(frames(kMcep + kBands + 1, t) > 0);
    param->set_log_f0(frames(kMcep + kBands, t));
    for (int w = 0; w < 3; ++w) {
      for (int m = 0; m < kMcep; ++m) param->add_amplitude(w == 0 ? frames(m, t) : 0.0f);
    }
    for (int w = 0; w < 3; ++w) {
      for (int b = 0; b < kBands; ++b) param->add_aperiodicity(w == 0 ? frames(kMcep + b, t) : 0.0f);
    }
  }
  std::string text;
  google::protobuf::TextFormat::PrintToString(utt, &text);
  return text;
}

int RunPairs(const std::vector<std::string>& args, const PairsOptions& options) {
  if (args.size() < 3 || args.size() > 4 || options.definition.empty() ||
      options.search_path.empty() || options.voice.empty() || options.features.empty() ||
      options.jobs < 1 || options.jobs > 64) {
    return Usage();
  }
  for (const std::string& input :
       {options.definition, options.voice + ".voice", options.voice + ".config"}) {
    if (!CheckInput(input)) return 1;
  }
  mirel::PipelineDef definition, labels, specifications;
  if (!mirel::ReadProtoFromTextFile(options.definition, &definition).ok()) {
    return Fail("cannot read the definition " + options.definition);
  }
  std::string error;
  if (!lstm_teacher_data::TeacherDefinitions(definition, options.features, &labels,
                                             &specifications, &error)) {
    return Fail(options.definition + ": " + error);
  }
  const char* kLists[] = {"training", "heldout", "test"};
  const int list_count = static_cast<int>(args.size()) - 1;
  std::vector<std::string> sentences;
  std::vector<int> list_of;
  for (int l = 0; l < list_count; ++l) {
    std::string text;
    if (!ReadInput(args[l], &text)) return 1;
    for (const std::string& line : ReadLines(text)) {
      sentences.push_back(line);
      list_of.push_back(l);
    }
  }
  const int jobs = static_cast<int>(options.jobs);
  lstm_teacher_data::TeacherFrontEnd front_end;
  if (!front_end.Init(labels, specifications, options.search_path, &error)) return Fail(error);
  std::vector<std::unique_ptr<lstm_teacher_data::TeacherRun>> runs;
  for (int j = 0; j < jobs; ++j) {
    runs.push_back(std::make_unique<lstm_teacher_data::TeacherRun>());
    if (!runs.back()->Init(&front_end, options.voice, &error)) return Fail(error);
  }
  const std::string dir = args.back();
  std::error_code made;
  for (const char* sub : {"durations", "acoustics", "vocode"}) {
    std::filesystem::create_directories(dir + "/" + sub, made);
    if (made) return Fail("cannot make " + dir + "/" + sub);
  }
  // Each sentence's files are named by its list and its place in it.
  const char* kKinds[] = {"durations", "acoustics"};
  std::vector<std::string> base_names;
  {
    int index[3] = {0, 0, 0};
    for (size_t i = 0; i < sentences.size(); ++i) {
      const int l = list_of[i];
      base_names.push_back(std::string(kLists[l]) + "_" + std::to_string(index[l]++));
    }
  }
  auto file_name = [&](int kind, size_t i) {
    return std::string(kKinds[kind]) + "/" + base_names[i] + ".raw";
  };

  std::vector<SentenceResult> results(sentences.size());
  const auto start = std::chrono::steady_clock::now();
  auto work = [&](int job) {
    for (size_t i = static_cast<size_t>(job); i < sentences.size(); i += static_cast<size_t>(jobs)) {
      lstm_teacher_data::TeacherUtterance teacher;
      lstm_teacher_data::SentencePairs pairs;
      SentenceResult& r = results[i];
      r.ok = runs[job]->Run(sentences[i], static_cast<int>(options.coarse), &pairs, &teacher,
                            &r.mismatch, &r.error);
      if (!r.ok) continue;
      const lstm_trainer::Sequence* kinds[2] = {&pairs.durations, &pairs.acoustics};
      for (int k = 0; k < 2 && r.ok; ++k) {
        const std::string path = dir + "/" + file_name(k, i);
        if (!file::ReplaceFileContents(path,
                                       lstm_trainer::EncodeSequence(*kinds[k]).SerializeAsString())) {
          r = {false, false, "cannot write " + path};
        }
      }
      if (r.ok && list_of[i] > 0) {
        const std::string path = dir + "/vocode/" + base_names[i] + ".textproto";
        if (!file::ReplaceFileContents(path, VocodeUtterance(teacher.frames))) {
          r = {false, false, "cannot write " + path};
        }
      }
    }
  };
  std::vector<std::thread> threads;
  for (int j = 1; j < jobs; ++j) threads.emplace_back(work, j);
  work(0);
  for (std::thread& t : threads) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::string lists[3][2];  // [list][kind]
  int skipped = 0;
  for (size_t i = 0; i < sentences.size(); ++i) {
    const SentenceResult& r = results[i];
    if (!r.ok) {
      if (!r.mismatch) return Fail("\"" + sentences[i] + "\": " + r.error);
      std::fprintf(stderr, "lstm_teacher_data: skipped \"%s\": %s\n", sentences[i].c_str(),
                   r.error.c_str());
      ++skipped;
      continue;
    }
    for (int k = 0; k < 2; ++k) lists[list_of[i]][k] += file_name(k, i) + "\n";
  }
  if (skipped * 50 > static_cast<int>(sentences.size())) {
    return Fail(std::to_string(skipped) + " of " + std::to_string(sentences.size()) +
                " sentences were skipped (more than 2%)");
  }
  for (int k = 0; k < 2; ++k) {
    for (int l = 0; l < list_count; ++l) {
      const std::string path = dir + "/" + kLists[l] + "_" + kKinds[k] + ".list";
      if (!file::ReplaceFileContents(path, lists[l][k])) return Fail("cannot write " + path);
    }
    // The statistics of the training pairs, read back one at a time in
    // sentence order.
    lstm_trainer::StatsAccumulator accumulator;
    for (size_t i = 0; i < sentences.size(); ++i) {
      if (!results[i].ok || list_of[i] != 0) continue;
      std::string bytes;
      speech::sonel::nn::NNDataUtteranceRawProto raw;
      lstm_trainer::Sequence sequence;
      const std::string path = dir + "/" + file_name(k, i);
      if (!file::ReadToolInput(path, &bytes, nullptr) || !raw.ParseFromString(bytes) ||
          !lstm_trainer::DecodeSequence(raw, &sequence, &error) || !accumulator.Add(sequence)) {
        return Fail("cannot read back " + path);
      }
    }
    const std::string stats = dir + "/" + kKinds[k] + ".stats";
    if (!file::ReplaceFileContents(stats, accumulator.Stats().SerializeAsString())) {
      return Fail("cannot write " + stats);
    }
  }
  std::printf("pairs: %zu sentences, %d skipped, %.2f s on %d jobs, %.1f ms per sentence and job\n",
              sentences.size(), skipped, seconds, jobs,
              sentences.empty() ? 0.0 : 1000.0 * seconds * jobs / sentences.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (base::HelpRequested(argc, argv)) return Usage(stdout);
  bool list = false, feature_set = false, pairs = false;
  long long seed = 1, heldout = 100, sentences = -1, paragraphs = 0;
  PairsOptions pairs_options;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value_of = [&](const char* flag, long long* value) {
      const std::string prefix = std::string(flag) + "=";
      if (arg.compare(0, prefix.size(), prefix) != 0) return false;
      if (!ParseCount(arg.substr(prefix.size()), value) || *value > 2000000000) {
        std::exit(Fail("bad value in " + arg));
      }
      return true;
    };
    auto text_of = [&](const char* flag, std::string* value) {
      const std::string prefix = std::string(flag) + "=";
      if (arg.compare(0, prefix.size(), prefix) != 0) return false;
      *value = arg.substr(prefix.size());
      return true;
    };
    if (arg == "--list") {
      list = true;
    } else if (arg == "--feature_set") {
      feature_set = true;
    } else if (arg == "--pairs") {
      pairs = true;
    } else if (value_of("--seed", &seed) || value_of("--heldout", &heldout) ||
               value_of("--sentences", &sentences) || value_of("--paragraphs", &paragraphs) ||
               value_of("--coarse", &pairs_options.coarse) ||
               value_of("--jobs", &pairs_options.jobs) ||
               text_of("--definition", &pairs_options.definition) ||
               text_of("--search_path", &pairs_options.search_path) ||
               text_of("--voice", &pairs_options.voice) ||
               text_of("--features", &pairs_options.features)) {
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown flag " + arg);
    } else {
      args.push_back(arg);
    }
  }
  if (list + feature_set + pairs != 1) return Usage();
  if (feature_set) return RunFeatureSet(args);
  if (pairs) return RunPairs(args, pairs_options);
  return RunList(args, seed, heldout, sentences, paragraphs);
}
