/*
 * Loads a training set and fits one weight per feature position to it, by batch optimisation or by
 * sentence-wise updates. Open comes first and fills the set whose index and taggers both learners
 * share. TrainCrf proposes weights and has CrfObjective evaluate them, keeping a step only if the
 * objective falls enough. TrainPerceptron hands the same running weights, sum and step counter to
 * one PerceptronPass after another and averages at the end. Both set their weights on the shared
 * index, so a set serves one evaluation or pass at a time.
 */
#include "tools/crf_trainer/crf_learner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <thread>

namespace crfpp_tts {
namespace trainer {
namespace {

// Requires b to be at least as long as a; empty vectors give 0.
double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

void Log(const LearnerOptions& options, const char* text) {
  if (options.log != nullptr) *options.log << text << std::flush;
}

}  // namespace

// The index takes the training file first; the rows are then read again, one tagger per sentence.
// Sentences and tokens are appended without clearing, so a set is opened once, and a failure
// midway leaves the earlier sentences in place.
bool TrainingSet::Open(const std::string& template_file, const std::string& train_file,
                       std::string* error) {
  if (!index_.open(template_file.c_str(), train_file.c_str())) {
    *error = index_.what();
    return false;
  }
  if (index_.ysize() == 0) {
    *error = "no training rows in " + train_file;
    return false;
  }
  std::ifstream ifs(train_file.c_str());
  if (!ifs) {
    *error = "no such file or directory: " + train_file;
    return false;
  }
  // Declared before sentences_, the allocator is destroyed after the taggers that were given its
  // pointer.
  allocator_.reset(new Allocator(kBlocks));
  while (ifs) {
    std::unique_ptr<TaggerImpl> tagger(new TaggerImpl);
    tagger->open(&index_, allocator_.get());
    if (!tagger->read(&ifs) || !tagger->shrink()) {
      *error = tagger->what();
      return false;
    }
    // A read can yield no rows, as at the end of the file; such a tagger is dropped.
    if (tagger->empty()) continue;
    tokens_ += tagger->size();
    sentences_.push_back(std::move(tagger));
  }
  if (sentences_.empty()) {
    *error = "no training sentences in " + train_file;
    return false;
  }
  if (index_.size() == 0) {
    *error = "the templates make no features";
    return false;
  }
  const size_t n = sentences_.size();
  for (size_t b = 0; b < kBlocks; ++b) {
    // These ranges must match those in CrfObjective, where one worker runs a whole block, so that
    // workers running at once never share a thread id. Integer division covers every sentence
    // once: 10 sentences give blocks starting at 0, 1, 2, 3, 5, 6, 7 and 8. With fewer than 8
    // sentences some blocks are empty.
    for (size_t i = b * n / kBlocks; i < (b + 1) * n / kBlocks; ++i) {
      sentences_[i]->set_thread_id(static_cast<unsigned short>(b));
    }
  }
  return true;
}

double CrfObjective(TrainingSet* set, const std::vector<double>& alpha,
                    const LearnerOptions& options, std::vector<double>* gradient, size_t* errors) {
  const size_t k = TrainingSet::kBlocks;
  const size_t n = set->sentences().size();
  const size_t maxid = alpha.size();
  set->index()->set_alpha(alpha.data());
  std::vector<std::vector<double>> block_gradients(k);
  std::vector<double> block_objectives(k, 0.0);
  std::vector<size_t> block_errors(k, 0);
  auto run_block = [&](size_t b) {
    // Each block writes only its own gradient, objective and error slot, so the workers need no
    // lock.
    std::vector<double>& g = block_gradients[b];
    g.assign(maxid, 0.0);
    for (size_t i = b * n / k; i < (b + 1) * n / k; ++i) {
      TaggerImpl* tagger = set->sentences()[i].get();
      block_objectives[b] += tagger->gradient(g.data());
      block_errors[b] += tagger->eval();
    }
  };
  // 0 becomes one thread, and more than 8 becomes 8, since a block is never split.
  const size_t threads = std::max<size_t>(1, std::min<size_t>(k, options.threads));
  if (threads == 1) {
    for (size_t b = 0; b < k; ++b) run_block(b);
  } else {
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t) {
      workers.emplace_back([&, t]() {
        // Blocks are dealt out by stride: with 3 threads, worker 0 runs blocks 0, 3 and 6.
        for (size_t b = t; b < k; b += threads) run_block(b);
      });
    }
    for (std::thread& w : workers) w.join();
  }
  // Blocks are added in their order, so the sums do not depend on the
  // thread count.
  double objective = 0;
  gradient->assign(maxid, 0.0);
  *errors = 0;
  for (size_t b = 0; b < k; ++b) {
    objective += block_objectives[b];
    *errors += block_errors[b];
    for (size_t i = 0; i < maxid; ++i) (*gradient)[i] += block_gradients[b][i];
  }
  // The penalty is added once, after the blocks. With c = 1, a weight of 2 adds 2 to the objective
  // and 2 to its gradient entry.
  for (size_t i = 0; i < maxid; ++i) {
    objective += alpha[i] * alpha[i] / (2.0 * options.c);
    (*gradient)[i] += alpha[i] / options.c;
  }
  return objective;
}

void TrainCrf(TrainingSet* set, const LearnerOptions& options, std::vector<double>* alpha) {
  const size_t maxid = set->index()->size();
  const size_t memory = 7;
  alpha->assign(maxid, 0.0);
  std::vector<double> g, trial_g, trial(maxid), d(maxid);
  size_t errors = 0;
  double f = CrfObjective(set, *alpha, options, &g, &errors);
  std::deque<std::vector<double>> s_list, y_list;
  std::deque<double> rho_list;
  int quiet = 0;
  for (int iter = 0; iter < options.iterations; ++iter) {
    // d = -H g by the two-loop recursion.
    for (size_t i = 0; i < maxid; ++i) d[i] = -g[i];
    std::vector<double> a(s_list.size());
    // Goes from the newest pair to the oldest; the second loop must run the other way and reuse
    // a[j].
    for (size_t j = s_list.size(); j-- > 0;) {
      a[j] = rho_list[j] * Dot(s_list[j], d);
      for (size_t i = 0; i < maxid; ++i) d[i] -= a[j] * y_list[j][i];
    }
    if (!s_list.empty()) {
      const double gamma = Dot(s_list.back(), y_list.back()) / Dot(y_list.back(), y_list.back());
      for (double& x : d) x *= gamma;
    }
    for (size_t j = 0; j < s_list.size(); ++j) {
      const double b = rho_list[j] * Dot(y_list[j], d);
      for (size_t i = 0; i < maxid; ++i) d[i] += s_list[j][i] * (a[j] - b);
    }
    double slope = Dot(g, d);
    // Written as a negation so that a NaN slope also lands here.
    if (!(slope < 0)) {
      // Not a descent direction: restart from the gradient.
      s_list.clear();
      y_list.clear();
      rho_list.clear();
      for (size_t i = 0; i < maxid; ++i) d[i] = -g[i];
      slope = Dot(g, d);
      if (!(slope < 0)) break;  // zero gradient: converged
    }
    // Backtracking line search (Armijo); the first step is scaled to the
    // gradient's size.
    double step = s_list.empty() ? 1.0 / std::sqrt(Dot(g, g)) : 1.0;
    double trial_f = 0;
    size_t trial_errors = 0;
    bool accepted = false;
    for (int halvings = 0; halvings < 40; ++halvings) {
      for (size_t i = 0; i < maxid; ++i) trial[i] = (*alpha)[i] + step * d[i];
      trial_f = CrfObjective(set, trial, options, &trial_g, &trial_errors);
      // A NaN objective fails this test too, so the step is halved again.
      if (trial_f <= f + 1e-4 * step * slope) {
        accepted = true;
        break;
      }
      step *= 0.5;
    }
    // *alpha still holds the last accepted weights, which become the result.
    if (!accepted) break;
    std::vector<double> s(maxid), y(maxid);
    for (size_t i = 0; i < maxid; ++i) {
      s[i] = trial[i] - (*alpha)[i];
      y[i] = trial_g[i] - g[i];
    }
    const double sy = Dot(s, y);
    // Pairs without clearly positive curvature are left out: this keeps rho finite and positive,
    // and the divisor of gamma above zero.
    if (sy > 1e-12) {
      s_list.push_back(std::move(s));
      y_list.push_back(std::move(y));
      rho_list.push_back(1.0 / sy);
      if (s_list.size() > memory) {
        s_list.pop_front();
        y_list.pop_front();
        rho_list.pop_front();
      }
    }
    // Must precede the update of f. The change is relative above 1 and absolute below: 200 to
    // 199.999 gives about 5e-6, which is under the default tolerance.
    const double change = std::fabs(f - trial_f) / std::max(1.0, std::fabs(trial_f));
    alpha->swap(trial);
    trial.assign(maxid, 0.0);
    g.swap(trial_g);
    f = trial_f;
    errors = trial_errors;
    char line[160];
    snprintf(line, sizeof(line), "iter=%d terr=%.5f obj=%.5f diff=%.6g\n", iter + 1,
             static_cast<double>(errors) / std::max<size_t>(1, set->tokens()), f, change);
    Log(options, line);
    // One larger change resets the count, so the three quiet iterations must be consecutive.
    quiet = change < options.tolerance ? quiet + 1 : 0;
    if (quiet >= 3) break;
  }
}

size_t PerceptronPass(TrainingSet* set, std::vector<double>* w, std::vector<double>* u,
                      double* step) {
  const size_t y = set->index()->ysize();
  set->index()->set_alpha(w->data());
  // One buffer serves the whole pass; clearing just the touched entries avoids a sweep over all
  // weights per sentence.
  std::vector<double> delta(w->size(), 0.0);
  size_t errors = 0;
  for (const auto& sentence : set->sentences()) {
    TaggerImpl* tagger = sentence.get();
    tagger->collins(delta.data());
    const size_t e = tagger->eval();
    errors += e;
    if (e > 0) {
      // Apply the update where collins wrote it (the features of the
      // reference and of the result), clearing delta again.
      auto apply = [&](size_t position) {
        const double d = delta[position];
        // Zero means the position was already applied, as when reference and result share a
        // feature, or has no net change.
        if (d == 0) return;
        (*w)[position] += d;
        (*u)[position] += *step * d;
        delta[position] = 0;
      };
      for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < tagger->size(); ++i) {
          const size_t tag = pass == 0 ? tagger->answer(i) : tagger->result(i);
          // Feature lists end at -1, and each entry is the base of a block of weights, one per
          // tag.
          for (const int* f = tagger->node_features(i, tag); *f != -1; ++f) apply(*f + tag);
          if (i == 0) continue;
          const size_t prev = pass == 0 ? tagger->answer(i - 1) : tagger->result(i - 1);
          for (const int* f = tagger->left_path_features(i, tag, prev); *f != -1; ++f) {
            // Tag pairs are laid out by previous tag: with y = 3, prev = 2 and tag = 1 the offset
            // is 7.
            apply(*f + prev * y + tag);
          }
        }
      }
    }
    *step += 1;
  }
  return errors;
}

void TrainPerceptron(TrainingSet* set, const LearnerOptions& options, std::vector<double>* alpha) {
  const size_t maxid = set->index()->size();
  std::vector<double> w(maxid, 0.0), u(maxid, 0.0);
  // Runs on across passes and starts at 1, which keeps the final division defined even with no
  // iterations.
  double step = 1;
  for (int iter = 0; iter < options.iterations; ++iter) {
    const size_t errors = PerceptronPass(set, &w, &u, &step);
    char line[128];
    snprintf(line, sizeof(line), "iter=%d terr=%.5f\n", iter + 1,
             static_cast<double>(errors) / std::max<size_t>(1, set->tokens()));
    Log(options, line);
    // A pass without errors changed no weight, so another would tag alike.
    if (errors == 0) break;
  }
  // The average of the weights after every sentence: w - u / step.
  alpha->assign(maxid, 0.0);
  // A weight raised by 1 in the first of two sentences has u = 1 and step = 3, giving 2/3: the
  // zero start counts as one of the three averaged states.
  for (size_t i = 0; i < maxid; ++i) (*alpha)[i] = w[i] - u[i] / step;
}

}  // namespace trainer
}  // namespace crfpp_tts
