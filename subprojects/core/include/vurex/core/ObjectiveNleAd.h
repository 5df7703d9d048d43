#pragma once
// ObjectiveNleAd: the scaled objective that flashes, units and flowsheets
// hand to the Newton solvers.
//
// Every unknown has a Scaler besides its pointer and name. The solver works on
// scaled values X = scaler.X(x); the objective writes x = scaler.x(X) into the
// model's variables before the residual code runs and, by the chain rule,
// stores each Jacobian column multiplied by dx/dX of its unknown:
//
//   J(r, i) = d residual_r / d x_i  ·  scaler_i.dx(X_i)
//
// The residuals themselves are not scaled. An unknown on which no residual
// depends leaves a zero column: it is reported ("... has no effect on any
// equation: singularity") at every evaluation with a Jacobian and left to the
// solver's factorisation, which then meets a singular matrix.
//
// Every evaluation and every unscalex leaves the differentiation state stack
// as it found it and the unknowns unseeded, also when the residual code
// throws.
//
// Trace rule: a line of level k prints when global verbosity + Diagnostic
// verbosity + the objective's own verbosity - 2 >= k; the singularity line is
// of level -2 (no asterisks) and so prints unless the verbosities are
// lowered below 0.

#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/ObjectiveNleAuto.h"
#include "vurex/core/Scaler.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

class Quantity;

class ObjectiveNleAd : public ObjectiveNleAuto {
 public:
  explicit ObjectiveNleAd(const std::string& name);

  // --- evaluation ---------------------------------------------------------------
  // prepare_, calculateResiduals, packResults_; an Error escaping them gets
  // "ObjectiveNleAd::operator ()" appended.
  void operator()(double* x, double* f, JacobianMatrix* J) override;
  // x[i] = scaler_i.X(x[i]) in place (physical to scaled), each scaler first
  // brought up to its source's (addObjectiveFunction). Within an
  // ExactRoundTrip each pair is kept: a scaled value handed back unmoved then
  // maps back to the very physical value it came from, not to one some ulps
  // away; any other scalex forgets the pairs.
  void scalex(double* x) override;
  // For its lifetime, scalex keeps its pairs (a check at the unknowns as they
  // are, which must leave them so).
  class ExactRoundTrip {
   public:
    explicit ExactRoundTrip(ObjectiveNleAd& objective) : objective_(objective) {
      objective_.keepScaledPairs_ = true;
    }
    ~ExactRoundTrip() { objective_.keepScaledPairs_ = false; }
    ExactRoundTrip(const ExactRoundTrip&) = delete;
    ExactRoundTrip& operator=(const ExactRoundTrip&) = delete;

   private:
    ObjectiveNleAd& objective_;
  };
  // x[i] = scaler_i.x(x[i]) in place (scaled to physical), written into the
  // unknowns with cleared derivatives, and the residuals evaluated once more
  // so that they hold their values at x.
  void unscalex(double* x) override;
  // x unscaled in place and written into the unknowns with cleared
  // derivatives, without the evaluation.
  void unscaleEvaluated(double* x) override;
  // x[i] = scaler_i.X(scaler_i.x(x[i])) in place.
  void roundTripScaling(double* x) override;
  // init(x): a check starts from the unknowns' present values.
  bool startAtUnknowns(double* x) override {
    init(x);
    return true;
  }
  // The number of unknowns (asserts that scalers, unknowns and residuals
  // agree).
  unsigned size() const override;

  // --- unknowns -----------------------------------------------------------------
  // Appends an unknown (not owned) with a copy of its scaler and one residual
  // slot; returns size().
  unsigned addUnknown(Vurex::Value* unknown, const Scaler& scaler, const std::string& name);
  // Room for `count` unknowns in all, with their scalers.
  void reserveUnknowns(unsigned count);
  // Appends the unknowns of `other` with copies of its scalers, each named
  // other.name() + "/" + its own name; `other` is left unchanged. A scaler
  // that `other` replaces later by setScaler (a stream that moves a density
  // bound for the state it estimates) is taken over at the next scalex.
  void addObjectiveFunction(const ObjectiveNleAd& other);
  // Replaces pointer, scaler and name of unknown i. The same unknown keeps
  // following its source's later replacements; another one no longer does.
  void setScaler(unsigned i, Vurex::Value* unknown, const Scaler& scaler, const std::string& name);
  const Scaler& scaler(unsigned i) const { return scaler_[i]; }
  // Unknown i as a named Quantity of a model, or null when it is none.
  const Quantity* unknownQuantity(unsigned i) const;
  // The magnitude residual i is judged against at a simultaneous answer: 1
  // for a residual that is relative or logarithmic, as they are by rule; an
  // objective with a residual in physical units gives the size of the terms
  // it is made of (at least 1), as its own solve judges it. The row of an
  // unknown taken from another objective (addObjectiveFunction) is judged
  // as that one judges it.
  virtual double residualScale(unsigned i) const;

 protected:
  // Opens the differentiation state and seeds the unknowns (when J is
  // given), then writes the unscaled x into the unknowns' values.
  void prepare_(double* x, JacobianMatrix* J) override;
  // Residual values into f and, with J, the scaled Jacobian; then closes the
  // state opened by prepare_.
  void packResults_(double* x, double* f, JacobianMatrix* J) override;
  // The scaled Jacobian at the scaled x from entry(row, column), the
  // derivative of residual row by unknown column, as packResults_ fills it
  // from seeded residuals (with the same report of an empty column).
  template <class Entry>
  void packJacobian_(const double* x, JacobianMatrix& J, const Entry& entry);
  // x[i] = physical_(i, x[i]) in place (scaled to physical).
  void unscaleInPlace_(double* x) const;
  // The physical value of unknown i at the scaled value y: the one scalex
  // started from where y is the value it made, else scaler_i.x(y) (mapped
  // once for each value and scaler).
  double physical_(unsigned i, double y) const;
  // Offset for VUREX_TRACE that realises the trace rule above.
  int adVerbosity() const { return verbosity_ + objectiveVerbosity() - 2; }

  std::vector<Scaler> scaler_;

 private:
  // "unknown[i] <full tag>" or "unknown[i]" for trace lines.
  std::string describeUnknown_(unsigned i) const;
  // How often unknown i's scaler was replaced (setScaler), here and down
  // the objectives it came from.
  std::uint64_t version_(unsigned i) const;
  // The scaler unknown i has now: its source's where that was replaced
  // since it was taken, else its own.
  const Scaler& currentScaler_(unsigned i) const;
  // Takes over every scaler its source replaced since it was taken.
  void followScalers_();
  // Forgets what scalex and the maps kept of unknown i's scaler.
  void forgetMaps_(unsigned i);
  // Traces every column of the last Jacobian fill without any entry.
  void reportEmptyColumns_() const;
  // Whether every unknown i holds x[i] already, bit for bit, unseeded and
  // without derivatives: as writing x into them would leave them.
  bool holdUnseeded_(const double* x) const;

  // A physical value and the scaled value scalex made of it.
  struct ScaledPair {
    double physical;
    double scaled;
  };
  // Per unknown, the pair the last scalex kept; NaN (never equal) where it
  // kept none.
  std::vector<ScaledPair> scaledFrom_;
  bool keepScaledPairs_ = false;
  // Per unknown, the last scaled value its scaler mapped back, the physical
  // value it gave and that scaler's id: the same value under the same maps
  // (an evaluation's unknowns as unscaleEvaluated reads them back) is taken
  // from here rather than mapped again.
  struct Mapped {
    double scaled;
    double physical;
    std::uint64_t scaler;
  };
  mutable std::vector<Mapped> mapped_;
  // Per unknown, the objective and position addObjectiveFunction took it
  // from (none for an unknown of its own) and that source's version_ when
  // its scaler was taken.
  struct Source {
    const ObjectiveNleAd* objective = nullptr;
    unsigned index = 0;
    std::uint64_t taken = 0;
  };
  std::vector<Source> sources_;
  // Per unknown, the setScaler calls on it. A scaler set up again in place
  // (a unit's own duty range) is no replacement: takers keep their copy.
  std::vector<std::uint64_t> replacements_;
};

// The residualScale of a residual in physical units whose terms' magnitudes
// sum to `terms`: that sum, at least 1, so that a residual whose terms all
// vanish (a duty of 0 W) is judged as it stands.
double residualScaleOfTerms(double terms);

// residualScale of each of the first n rows of a system over `objective`:
// 1 for a row past its own, or for every row where there is none.
std::vector<double> residualScalesOf(const ObjectiveNleAd* objective, int n);

template <class Entry>
void ObjectiveNleAd::packJacobian_(const double* x, JacobianMatrix& J, const Entry& entry) {
  const unsigned n = size();
  J.zero();
  columnSums_.assign(n, 0.0);
  for (unsigned c = 0; c < n; ++c) {
    const double scale = scaler_[c].dx(x[c]);
    for (unsigned r = 0; r < n; ++r) {
      const double v = scale * entry(r, c);
      if (v == 0.0) continue;
      J.setElement(static_cast<int>(r), static_cast<int>(c), v);
      columnSums_[c] += std::fabs(v);
    }
  }
  reportEmptyColumns_();
}
