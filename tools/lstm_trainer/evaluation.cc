/*
 * Runs a serialized model over held-out sentences and reduces its outputs to a few error figures,
 * each computed a second time for the model's output means repeated over the frames. Evaluate
 * checks the layout, Predict then fills two parallel vectors with one matrix per sentence, and
 * Durations or Acoustics reduces both vectors with the same code, so a figure's two values are
 * comparable. FigureLine turns one figure into text. Failures come back as false with a message.
 */
#include "tools/lstm_trainer/evaluation.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "speech/tts/engine/neural_network/lstm_portable/model.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace lstm_trainer {
namespace {

using lstm_portable::Matrix;

// Predictions of the model (denormalised) for every held-out sentence.
bool Predict(const lstm_portable::SerializedModel& serialized,
             const std::vector<Sequence>& heldout, std::vector<Matrix>* model_out,
             std::vector<Matrix>* means_out, std::string* error) {
  // The network below gets a pointer to this model, so the model is declared first and destroyed
  // last.
  std::unique_ptr<lstm_portable::Model> model = lstm_portable::BuildModelFromSerialized(serialized);
  if (model == nullptr) {
    *error = "the model's matrices do not build";
    return false;
  }
  const lstm_portable::Model& constant = *model;
  std::unique_ptr<lstm_portable::NeuralNetwork> nn =
      lstm_portable::NeuralNetwork::CreateChecked(serialized.neural_network(), &constant, error);
  if (nn == nullptr) return false;
  const std::vector<float>& im = model->input_means();
  const std::vector<float>& is = model->input_std_devs();
  const std::vector<float>& om = model->output_means();
  const std::vector<float>& os = model->output_std_devs();
  // Relies on Evaluate having refused an empty vector; the first sentence's row counts stand for
  // the whole set.
  const size_t in = static_cast<size_t>(heldout[0].input.rows());
  const size_t out = static_cast<size_t>(heldout[0].target.rows());
  // Must come before the Maps below, which take their length on trust and would read past a
  // shorter vector.
  if (im.size() != in || is.size() != in || om.size() != out || os.size() != out ||
      nn->input_dimension() != static_cast<int>(in) ||
      nn->output_dimension() != static_cast<int>(out)) {
    *error = "the model's inputs, outputs or statistics do not fit the data's " +
             std::to_string(in) + " inputs and " + std::to_string(out) + " targets";
    return false;
  }
  const Eigen::Map<const Eigen::VectorXf> mean_in(im.data(), in), sd_in(is.data(), in);
  const Eigen::Map<const Eigen::VectorXf> mean_out(om.data(), out), sd_out(os.data(), out);
  for (const Sequence& s : heldout) {
    nn->ResetForNewSequence(static_cast<int>(s.input.cols()));
    nn->SetInput(Matrix(((s.input.colwise() - mean_in).array().colwise() / sd_in.array())));
    nn->ForwardPass();
    Matrix y = nn->DenseOutput();
    // Undoes the normalisation: an output of 0.5 with deviation 2 and mean 10 becomes 11. An
    // output of 0 gives the mean itself.
    y = ((y.array().colwise() * sd_out.array()).colwise() + mean_out.array()).matrix();
    model_out->push_back(y);
    means_out->push_back(mean_out.replicate(1, s.target.cols()));
  }
  return true;
}

struct DurationFigures {
  double rmse_ms = 0, correlation = 0;
};

// Pools the frames of all sentences into running sums, so a long sentence weighs more than a short
// one. Only target row 0 is read.
DurationFigures Durations(const std::vector<Sequence>& heldout, const std::vector<Matrix>& p) {
  double n = 0, se = 0, sp = 0, st = 0, spp = 0, stt = 0, spt = 0;
  for (size_t s = 0; s < heldout.size(); ++s) {
    for (Eigen::Index t = 0; t < p[s].cols(); ++t) {
      const double x = p[s](0, t), y = heldout[s].target(0, t);
      n += 1;
      se += (x - y) * (x - y);
      sp += x;
      st += y;
      spp += x * x;
      stt += y * y;
      spt += x * y;
    }
  }
  DurationFigures f;
  f.rmse_ms = 1000.0 * std::sqrt(se / n);
  // These are n times the variances: for 1, 2, 3 the value is 14 - 36 / 3 = 2. Rounding can leave
  // a constant prediction slightly above 0, hence the relative threshold below.
  const double vp = spp - sp * sp / n, vt = stt - st * st / n;
  // A constant prediction (the mean predictor) has no correlation.
  if (vp > 1e-12 * std::max(1.0, spp) && vt > 0) f.correlation = (spt - sp * st / n) / std::sqrt(vp * vt);
  return f;
}

struct AcousticFigures {
  double mcd_db = 0, f0_cents = 0, voicing_percent = 0;
};

AcousticFigures Acoustics(const std::vector<Sequence>& heldout, const std::vector<Matrix>& p,
                          int mcep, int bap) {
  // With mcep 40 and bap 5, log F0 is row 45 and voicing row 46.
  const int lf0 = mcep + bap, vuv = lf0 + 1;
  const double kMcd = 10.0 / std::log(10.0) * std::sqrt(2.0);
  // Turns a difference of natural logs into cents: ln 2, one octave, gives 1200.
  const double kCents = 1200.0 / std::log(2.0);
  double frames = 0, mcd = 0, voiced = 0, f0_se = 0, voicing_errors = 0;
  for (size_t s = 0; s < heldout.size(); ++s) {
    const Eigen::MatrixXf& t = heldout[s].target;
    for (Eigen::Index f = 0; f < t.cols(); ++f) {
      double d2 = 0;
      for (int d = 1; d < mcep; ++d) {
        const double e = static_cast<double>(p[s](d, f)) - t(d, f);
        d2 += e * e;
      }
      // The root is taken per frame, before averaging: differences of 0.3 and 0.4 give 0.5, about
      // 3.07 dB.
      mcd += kMcd * std::sqrt(d2);
      frames += 1;
      const bool pv = p[s](vuv, f) >= 0, tv = t(vuv, f) >= 0;
      if (pv != tv) voicing_errors += 1;
      // A frame on which the two disagree counts as a voicing error only; its log F0 is not
      // compared.
      if (pv && tv) {
        const double e = kCents * (static_cast<double>(p[s](lf0, f)) - t(lf0, f));
        f0_se += e * e;
        voiced += 1;
      }
    }
  }
  AcousticFigures a;
  a.mcd_db = mcd / frames;
  a.f0_cents = voiced > 0 ? std::sqrt(f0_se / voiced) : 0.0;
  a.voicing_percent = 100.0 * voicing_errors / frames;
  return a;
}

}  // namespace

bool Evaluate(const lstm_portable::SerializedModel& model, const std::vector<Sequence>& heldout,
              ModelKind kind, int mcep, int bap, std::vector<Figure>* figures,
              std::string* error, std::vector<Eigen::MatrixXf>* predictions) {
  if (heldout.empty()) {
    *error = "no held-out sentences";
    return false;
  }
  const int targets = static_cast<int>(heldout[0].target.rows());
  // At least 2 mel-cepstra leave one besides c0. For 47 targets, 40 + 5 + 2 fits; durations ignore
  // mcep and bap.
  if (kind == ModelKind::kDurations ? targets != 1 : (mcep < 2 || bap < 0 || mcep + bap + 2 != targets)) {
    *error = "the layout does not fit the data's " + std::to_string(targets) + " targets";
    return false;
  }
  std::vector<Matrix> predicted, means;
  if (!Predict(model, heldout, &predicted, &means, error)) return false;
  // Cleared only once the predictions exist, so a failed call leaves the caller's figures as they
  // were.
  figures->clear();
  if (kind == ModelKind::kDurations) {
    const DurationFigures m = Durations(heldout, predicted), b = Durations(heldout, means);
    figures->push_back({"phone duration RMSE", "ms", m.rmse_ms, b.rmse_ms});
    figures->push_back({"phone duration correlation", "", m.correlation, b.correlation});
  } else {
    const AcousticFigures m = Acoustics(heldout, predicted, mcep, bap);
    const AcousticFigures b = Acoustics(heldout, means, mcep, bap);
    figures->push_back({"mel-cepstral distortion", "dB", m.mcd_db, b.mcd_db});
    figures->push_back({"F0 RMSE", "cents", m.f0_cents, b.f0_cents});
    figures->push_back({"voicing error", "%", m.voicing_percent, b.voicing_percent});
  }
  // Moved out last, because the figures above still read it.
  if (predictions != nullptr) *predictions = std::move(predicted);
  return true;
}

std::string FigureLine(const Figure& f) {
  const std::string unit = f.unit.empty() ? "" : " " + f.unit;
  char ratio[32] = "-";
  // Skipped for a zero divisor, such as the mean predictor's correlation, which leaves the "-".
  if (f.mean_predictor != 0) std::snprintf(ratio, sizeof(ratio), "%.4f", f.model / f.mean_predictor);
  char line[256];
  std::snprintf(line, sizeof(line), "%s: %.4f%s (mean predictor %.4f%s, ratio %s)", f.name.c_str(),
                f.model, unit.c_str(), f.mean_predictor, unit.c_str(), ratio);
  return line;
}

}  // namespace lstm_trainer
