#pragma once
// Membrane22Rtsc: the two-feed, two-product gas-membrane module. A retentate
// compartment fed at "retein" (in1) and left at "reteout" (out1) faces a
// permeate compartment fed by a sweep at "permin" (in2) and left at
// "permout" (out2). Each component permeates in proportion to its permeance
// and to the difference of its mean partial pressures on the two sides,
// evaluated with the inlet compositions:
//   J_i = permeance_i A (Pr xr_i - Pp xp_i)
//   Pr  = P(retein) - deltaPretentate / 2,  Pp = P(permin) - deltaPpermeate / 2
// The module is a two-couple MultiExchanger (calculation mode "Ts", wall
// coefficient 0.01 W/(m2*K) per side, MTDoption "LmtdClipped") whose one
// multi-phase reaction, a MultiReactionTransfer, moves the share
// theta_i = (np_i + J_i) / (nr_i + np_i) of each component's combined inlet
// flow to the permeate side; a component absent from both feeds gets 0.5.
// Nothing is clipped here: the transfer bounds its rates by one common
// factor, and a bound in the module's calculation is recorded as its error.
//
// "stageCut" = (permeate - sweep) / feed as the transfer applied it, which
// is (sum lambda_i theta_i N - np) / nr with lambda_i = (nr_i + np_i) / N
// when nothing is bounded.
//
// Inputs that leave the model undefined do not abort: without a stream on
// "retein" or "permin" the calculation records "no inlet connected, nothing
// to do" and changes nothing; a combined inlet flow N not above 0 gives
// permeation factors and lambda 0; a mean permeate pressure not above 0
// gives "delta" and the permeation factors 0 (no permeation, theta_i the
// sweep's share) and records "mean permeate pressure must be greater than 0".
//
// One calculation (go) adds two to "nCalculations": the exchanger's count
// and the module's own.

#include "membranes/TwoSideMembrane.h"

#include "vurex/persistency/TypeName.h"

#include <string>

class Membrane22Rtsc : public TwoSideMembrane {
 public:
  // Whatever the settings say, two couples and one multi-phase reaction of
  // type "MultiReactionTransfer". ErrorDynamicCast when the restored
  // reaction child is of another class.
  Membrane22Rtsc(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Membrane22Rtsc() override;

  static constexpr const char* typeName = "Membrane22Rtsc";
  const std::string& type() const override { return typeNameOf<Membrane22Rtsc>(); }

 private:
  // theta_i = (np_i + J_i) / (nr_i + np_i), 0.5 for a component in neither
  // feed.
  void setShares_(const Feeds& feeds, const char* caller) override;
};
