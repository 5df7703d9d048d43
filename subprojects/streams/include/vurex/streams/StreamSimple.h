#pragma once
// StreamSimple<NV,NL,NS>: the mass-balance-only stream with NV vapour, NL liquid
// and NS solid simple phases (each 0 or 1), over a single-phase flash whose
// only unknowns are T and P:
//
//   instance               type
//   StreamSimple<0,1,0>    "StreamSimpleLiquid"
//   StreamSimple<0,0,1>    "StreamSimpleSolid"
//   StreamSimple<1,0,0>    "StreamSimpleVapor"
//   StreamSimple<0,1,1>    "StreamSimpleLiquidSolid"
//   StreamSimple<1,1,1>    "StreamSimpleLiquidSolidVapor"
//
// Layout. A total phase "Tphase" ("PhaseSimpleTotal", outside the phase
// vector), then "Vphase[0]", "Lphase[0]" and "Sphase[0]" ("PhaseSimple<vapor>",
// "<liquid>", "<solid>") as present, in this order.
//
// Without property models the totals and the set-points of the energy and
// density modes are zero. So in PT, PH, RH, RT and PS the stream's flash is
// a PT flash at its "T" and "P", which keep their values, while
// "flashoption" keeps the mode asked for; PA and SA are refused.

#include "vurex/persistency/Type.h"
#include "vurex/streams/Flash.h"
#include "vurex/streams/StreamBaseSimple.h"

#include <memory>
#include <string>
#include <vector>

// The registered type name of the stream with NV vapour, NL liquid and NS
// solid phases; null for a combination that is not registered.
constexpr const char* streamSimpleTypeName(int NV, int NL, int NS) {
  const int phases = 100 * NV + 10 * NL + NS; // the three counts as digits
  switch (phases) {
  case 10:
    return "StreamSimpleLiquid";
  case 1:
    return "StreamSimpleSolid";
  case 100:
    return "StreamSimpleVapor";
  case 11:
    return "StreamSimpleLiquidSolid";
  case 111:
    return "StreamSimpleLiquidSolidVapor";
  default:
    return nullptr;
  }
}

template <int NV, int NL, int NS>
class StreamSimple : public StreamBaseSimple, public Flash {
 public:
  static constexpr const char* typeName = streamSimpleTypeName(NV, NL, NS);
  static_assert(typeName != nullptr, "no registered simple stream has these phases");

  // --- construction ---------------------------------------------------------------
  // The node creator's arguments; `mostDerived` changes nothing. A total
  // phase that is no Phase::Total raises ErrorDynamicCast.
  StreamSimple(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
               bool mostDerived = true);
  ~StreamSimple() override;

  // --- Model ----------------------------------------------------------------------
  const std::string& type() const override; // the registered name
  std::unique_ptr<Node> clone() const override;
  ObjectiveNleAd* objective() override { return this; }

  // --- Stream ---------------------------------------------------------------------
  using Stream::operator=;
  MassBalanceMode representation() const override; // Mw
  // PH, RH, RT, PS: a PT flash at "P" and "T", then the mode's name into
  // "flashoption" when given by number; PT, PA, SA and other modes as
  // Stream::setFlash.
  void setFlash(FlashMode fm) override;

  // --- the stream's half of the flash -------------------------------------------------
  // No equilibrium: nothing written.
  int calculateResidualsEquilibrium(std::vector<Vurex::Value>& residuals, int offset) override;

  // The name of the instance in messages, e.g. "StreamSimple<0,1,0>".
  static const std::string& className();
};

extern template class StreamSimple<0, 1, 0>;
extern template class StreamSimple<0, 0, 1>;
extern template class StreamSimple<1, 0, 0>;
extern template class StreamSimple<0, 1, 1>;
extern template class StreamSimple<1, 1, 1>;
