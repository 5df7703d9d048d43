#pragma once
// The residuals of the stream's own PT, PH or PS flash of a vapour-liquid
// stream with
// K-value unknowns on two equation-of-state phases, on fixed-size dual
// numbers over the flash's unknowns, for the plain split only: alfa inside
// its range or beyond a bound set by one
// component or a constant, every K-value positive, no
// solid component, no phase held absent; the Rachford-Rice row with the
// corrections FlashVl applies inside the range. The rows and their order are the flash's (Flash.h,
// FlashVl.h, StreamTwo.h); the values are today's to rounding, the gradients those the solver
// scalar carries, chained from the models' partials by T, beta and the amounts.
//
// Unknowns (directions): 0 T [K], 1 P [Pa], 2 beta of phase 0 (the vapour),
// 3 beta of phase 1 (the liquid), 4 alfa, 5 + k the K-value of component k.
// Rows: 0 the set-point row of modes PH and PS, 2 and 3 the phases'
// equations of state, 4 the Rachford-Rice sum, 5 + k ln K_k + ln phi0_k -
// ln phi1_k; row 0 of mode PT and row 1 (the pressure row) are the flash's.

#include "vurex/phases/EosInterface.h"
#include "vurex/streams/FlashVl.h"
#include "vurex/value/Dual.h"

#include <vector>

namespace Vurex::Streams {

class DenseSplitResiduals {
 public:
  // The most unknowns: T, P, two densities, alfa and the K-values of up to
  // 11 components (the models' partials hold 9).
  static constexpr int maxUnknowns = 16;
  using Number = Vurex::Dual<double, maxUnknowns>;

  // The state of one evaluation; the models hold the precompute of their
  // phase's composition at T.
  struct State {
    double T = 0.0, P = 0.0;       // K, Pa
    double Tset = 0.0, Pset = 0.0; // K, Pa
    double beta[2] = {0.0, 0.0};
    double alfa = 0.0;
    const std::vector<double>* z = nullptr; // total composition
    const std::vector<double>* K = nullptr; // K-values
    FlashVl::SplitCorrections corrections;  // of the Rachford-Rice row
    Phase::EosInterface* model[2] = {nullptr, nullptr};
    int phaseType[2] = {0, 0};
    // Modes PH and PS: row 0 is (H + offset) / (set + offset) - 1 with the
    // stream's enthalpy H [J/kmol] or entropy S [J/(kmol*K)], filled here;
    // otherwise it is left to the caller.
    enum class SetPoint { temperature, enthalpy, entropy };
    SetPoint setPoint = SetPoint::temperature;
    double set = 0.0, offset = 0.0;
  };

  // Rows 2 on (and row 0 in modes PH and PS) into rows() (5 + the component count
  // of them, the others left 0); false where a model declines its partials
  // or the list is too long.
  bool evaluate(const State& s);
  std::vector<Number>& rows() { return rows_; }

 private:
  // The split's compositions into x_ and y_ at alfa, their sums, sum z_i /
  // K_i into zk and sum K_i z_i into kz; the Rachford-Rice sum of y_i - x_i
  // into row 4.
  void split_(const State& s, const Number& alfa, Number (&sums)[2], Number& zk, Number& kz);
  // The rows of phase `phase` (0 the vapour, 1 the liquid) of the given
  // fraction and sum of amounts: its equation of state's, its ln phi added
  // to (phase 0) or taken off (phase 1) the K-value rows, and with
  // setPointRow its share of the stream's enthalpy or entropy added to
  // total; false where its model declines its partials.
  bool phaseRows_(const State& s, int phase, const Number& P, const Number& fraction,
                  const Number& sum, bool setPointRow, Number& total);

  std::vector<Number> rows_;
  std::vector<Number> x_, y_;
  Phase::EosInterface::ResultPartials pressure_; // a phase's corrected pressure
  Phase::EosInterface::FugacityPartials fugacity_[2];
  Phase::EosInterface::ResultPartials property_; // H or S of a phase
  std::vector<double> amounts_;                  // a phase's composition, plain
};

} // namespace Vurex::Streams
