#pragma once
// Phase::Activity::Model: how every activity-coefficient model joins the
// ideal model (the pure liquids, ideal solution) and its activity part (the
// corrections). The liquid's reference state is the pure liquid at its
// saturation pressure (or the Henry's-law pressure of a component referred
// to Henry's law), without pressure correction:
//
//   prepare          setTemperature(T), then calculateExcess(x)
//   preparefugacity  ln phi_i = ln(K_i(T, P) gamma_i); liquid phases only;
//                    K_i P floored at 1e-100 Pa as in the ideal liquid
//   calculate_H_     ideal-solution H at (P, T, x) + HE
//   calculate_S_     ideal-solution S at (P, T, x) + SE
//   calculate_Cp_    ideal-solution Cp at (P, T, x) + CPE
//
// The excess values added are those of the last prepare, whatever (P, T, x)
// the call passes. Density, transport and fugacity_ are the ideal model's.
// A component referred to Henry's law gets gamma = 1 from every model, while
// it still counts in the mixture sums of the others.
//
// Each model names its operations in trace lines and error trails by its own
// class ("Phase::Activity::Nrtl::prepare"), handed over as TraceNames.

#include "vurex/phases/ActivityInterface.h"
#include "vurex/phases/Ideal.h"

namespace Phase::Activity {

class Model : public Phase::Ideal, public Interface {
 public:
  // The qualified names of the model's operations; static texts.
  struct TraceNames {
    const char* prepare;
    const char* preparefugacity;
    const char* calculate_H_;
    const char* calculate_S_;
  };

  explicit Model(const TraceNames& names) : names_(names) {}

  // --- Phase::Ideal ---------------------------------------------------------------
  void prepare(const Vurex::Value& T, const Vector& x) override;
  // ErrorRunTime "phaseType() == Vurex::Utility::PhaseType::liquid" for any
  // other phase type, before anything is computed.
  void preparefugacity(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                       const Vurex::Value& sumx) override;
  const Vurex::Value& calculate_H_(const Vurex::Value& P, const Vurex::Value& T,
                                   const Vector& x) override;
  const Vurex::Value& calculate_S_(const Vurex::Value& P, const Vurex::Value& T,
                                   const Vector& x) override;
  const Vurex::Value& calculate_Cp_(const Vurex::Value& P, const Vurex::Value& T,
                                    const Vector& x) override;

 private:
  TraceNames names_;
};

} // namespace Phase::Activity
