#pragma once
// MultiCompressorIntercooled<N>: a gas compressor of N stages (N = 1, 2, 3)
// of equal compression ratio, with the gas cooled to "T" after every stage
// at the stage pressure and the condensate separated. It is the one-two
// multi-stage arrangement with N compression stages, vapour streams between
// the stages and liquid condensates, whatever the creation settings say of
// "nStage", "typeT", "typeU" and "typeV".
//
// Before every sequential pass (pre) the inlet pressure Pin and the
// discharge pressure "P" (both absolute) give cr = P / Pin and the stage
// ratio cri = cr^(1/N); stage i discharges and cools at Pin cri^(i+1), with
// "T", "theta", "etaM" and "etaE" of the unit, all assigned with their
// derivatives. After every pass (post) "We" and "duty" are the sums of the
// stages' compressor powers "C.We" and cooler duties "COOL.duty".
//
// Ports: "in1"; "out1" (synonym "gasout", the gas) and "out2" ("liqout",
// the mixed condensates). Operation names in traces and error chains carry
// N, as in "MultiCompressorIntercooled<2>::pre".

#include <string>

#include "vurex/flowsheet/MultiStageOneTwo.h"
#include "vurex/persistency/Quantity.h"

template <int N>
class MultiCompressorIntercooled : public MultiStageOneTwo {
  static_assert(N >= 1 && N <= 3, "one to three stages");

 public:
  MultiCompressorIntercooled(Defaults defaults, int id, Persistency* store, Node* parent,
                             Node* root);
  ~MultiCompressorIntercooled() override;

  // "MultiCompressorIntercooled<N>" registered as "MultiCompressorIntercooled" N.
  const std::string& type() const override;
  // The stages' set-points from "P", "T", "theta", "etaM", "etaE" and the
  // inlet pressure; ErrorConnectivity without an inlet.
  void pre(int solutionMode, unsigned level) override;
  // "We" and "duty" summed over the stages; counts the calculation.
  void post(int solutionMode, unsigned level) override;
  // The base's setup; the items carry their roles from their declarations.
  void setup() override;

  // --- quantities, in the order of declaration -----------------------------------------
  // intercooler temperature [K]
  Quantity VUREX_ITEM(T, "Intercooler temperature", 373.15, "K", Role::input, Range::positive);
  // discharge pressure [Pa]
  Quantity VUREX_ITEM(P, "Discharge pressure", 10.0, "barg", Role::input, Range::positive);
  // total electrical power [W]
  Quantity VUREX_ITEM(We, "Total electrical power requirement", 0.0, "W", Role::output);
  // sum of the intercooler duties [W]
  Quantity VUREX_ITEM(duty, "Sum of intercooler duties", 0.0, "W", Role::output);
  // overall compression ratio [-]
  Quantity VUREX_ITEM(cr, "Compression ratio", 1.0, "", Role::output);
  // isentropic yield of every stage [-]
  Quantity VUREX_ITEM(theta, "Isentropic yield of all stages", 1.0, "", Role::output,
                      Range::fraction);
  // mechanical efficiency of every stage [-]
  Quantity VUREX_ITEM(etaM, "Mechanical efficiency of all stages", 0.9, "", Role::output,
                      Range::fraction);
  // electrical efficiency of every stage [-]
  Quantity VUREX_ITEM(etaE, "Electrical efficiency of all stages", 0.9, "", Role::output,
                      Range::fraction);
};

extern template class MultiCompressorIntercooled<1>;
extern template class MultiCompressorIntercooled<2>;
extern template class MultiCompressorIntercooled<3>;
