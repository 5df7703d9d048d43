#pragma once
// PhaseTotal: the total phase of a stream whose phases are molar phases with
// properties. Its molar enthalpy, heat capacity and entropy are the stream's
// phases' values weighted by their molar phase fractions; its molar density
// follows from the fraction-weighted sum of the phases' molar volumes, each
// phase asked afresh at the given pressure and temperature. Transport
// properties are fixed placeholders. Phases whose fraction is not above 0
// add nothing, but every phase must be a Phase::MassMolarProperties
// (ErrorDynamicCast otherwise, whatever its fraction).
//
// The total phase keeps no phase type (0), so a stream never counts it among
// its phases. Until a stream links it (Phase::Total::setStream), the four
// combining operations raise ErrorRunTime "No stream linked".

#include "vurex/persistency/TypeName.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/phases/StreamInterface.h"

#include <memory>
#include <string>

class PhaseTotal : public Phase::MassMolarProperties, public Phase::Total {
 public:
  // --- construction ---------------------------------------------------------------
  PhaseTotal(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~PhaseTotal() override;

  static constexpr const char* typeName = "PhaseTotal";
  const std::string& type() const override { return typeNameOf<PhaseTotal>(); }
  // An unlinked copy with the same quantities.
  std::unique_ptr<Node> clone() const override;
  // ErrorRunTime "No components defined" on an empty component list.
  void initializeNonPersistents() override;
  Phase::Mass& operator=(Phase::Mass&& other) override;
  Phase::Mass& operator=(const Phase::Mass& other) override;
  // The molar mass of component i that the linked stream's first molar phase
  // converts with, so that the total's mass flows are the sum of its phases';
  // the component's molecular weight before the stream has such a phase.
  Vurex::Value componentMolarMass(int i) const override;

  // --- properties at P [Pa], T [K] --------------------------------------------------
  // 1e10 Pa, whatever the phases.
  const Vurex::Value& calculate_P(const Vurex::Value& rho, const Vurex::Value& T) override;
  // 1 / sum_k (f_k / rho_k(P, T)) [kmol/m3]; 0 when no phase has a positive
  // fraction.
  const Vurex::Value& calculate_rho(const Vurex::Value& P, const Vurex::Value& T) override;
  // sum_k f_k H_k [J/kmol], from the phases' quantities "H".
  const Vurex::Value& calculate_H(const Vurex::Value& P, const Vurex::Value& T) override;
  // sum_k f_k Cp_k [J/(kmol*K)], from the phases' quantities "Cp".
  const Vurex::Value& calculate_Cp(const Vurex::Value& P, const Vurex::Value& T) override;
  // sum_k f_k S_k [J/(kmol*K)], from the phases' quantities "S".
  const Vurex::Value& calculate_S(const Vurex::Value& P, const Vurex::Value& T) override;
  Vurex::Value mu(const Vurex::Value& P, const Vurex::Value& T) override;    // 1e10 Pa*s
  Vurex::Value kappa(const Vurex::Value& P, const Vurex::Value& T) override; // 1e10 W/(m*K)
  Vurex::Value sigma(const Vurex::Value& P, const Vurex::Value& T) override; // 0 N/m
  // The dimensionless one for every component.
  const Vurex::Value& fugacity(int i) override;

 private:
  // The linked stream; ErrorRunTime naming `function` when there is none.
  StreamInterface& linkedStream(const char* function) const;

  Vurex::Value hTotal_;   // J/kmol
  Vurex::Value cpTotal_;  // J/(kmol*K)
  Vurex::Value sTotal_;   // J/(kmol*K)
  Vurex::Value vTotal_;   // m3/kmol
  Vurex::Value rhoTotal_; // kmol/m3
};
