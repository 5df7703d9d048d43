#pragma once
// MultiReaction<N>: a reaction across N reacting phases at once (the system
// uses N = 2). One fractional conversion z of a key component, located in a
// key phase, drives a separate set of stoichiometric coefficients in each
// phase: coefficient "coeffv[k][i]" of component i in reacting phase k.
//
// An option object (category 5) embedded by a multi-stream exchanger. The
// owner points the reacting phases (outp) at phases of its own, calls
// calculate and adds result phase k (phases, members of the reaction, not
// stored children) to its phase k. A result phase holds, per component, the
// molar flow created (positive) or consumed (negative) in that phase:
//   conv     = -n(key phase, key) X / nu(key phase, key)      [kmol/s]
//   result_k = nu_k,i conv
// where X, the applied conversion actz, starts at z and is lowered wherever
// a reactant of a phase would be consumed beyond its inlet flow, each such
// component recorded as the error "Conversion too high for component
// <name>;".
//
// Calculation failures are recorded on the reaction, never thrown: no
// phases, a number of phases other than N, an unset reacting phase, an unset
// or out-of-range key component or key phase, and a zero key coefficient
// leave the results as they were; both reacting phases without flow record
// "Zero inlet streams, bypassing block" once per phase and go on.

#include "vurex/core/Model.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/phases/PhaseTotal.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// "MultiReaction<N>" for a one-digit N, as a constant: the registration row
// reads the type name during static initialisation.
template <int N>
constexpr auto multiReactionTypeName() {
  static_assert(N >= 1 && N <= 9, "the type name holds one digit");
  constexpr std::string_view stem = "MultiReaction<";
  std::array<char, stem.size() + 3> name{}; // the digit, '>' and the terminating zero
  std::copy(stem.begin(), stem.end(), name.begin());
  name[stem.size()] = static_cast<char>('0' + N);
  name[stem.size() + 1] = '>';
  return name;
}

template <int N>
class MultiReaction : public Model {
 public:
  // --- construction -------------------------------------------------------------
  MultiReaction(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~MultiReaction() override;

  // --- Model --------------------------------------------------------------------
  static constexpr auto typeNameText = multiReactionTypeName<N>();
  static constexpr const char* typeName = typeNameText.data(); // "MultiReaction<N>"
  const std::string& type() const override { return typeNameOf<MultiReaction>(); }
  int category() const override { return 5; }
  void calculate(int level) override;
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  // --- the owner's side -------------------------------------------------------------
  // The reacting phases, set by the owner (not owned); N entries, unset at first.
  std::vector<Phase::Mass*> outp;
  // The results, one free-standing total phase per reacting phase; only their
  // molar component flows, totals and fractions are written.
  std::vector<std::unique_ptr<PhaseTotal>> phases;

  // --- value items ------------------------------------------------------------------
  // number of reacting phases
  Integer VUREX_ITEM(nPhases, "Number of reacting phases", -1);
  // conversion asked for
  Quantity VUREX_ITEM(z, "Set fractional conversion in terms of key component", 0.0, "", Role::none,
                      Range::share);
  // conversion applied after bounding
  Quantity VUREX_ITEM(actz, "Actual fractional conversion in terms of key component", 0.0, "",
                      Role::output);
  // rate of reaction, kmol/s
  Quantity VUREX_ITEM(conv, "Rate of Reaction", 0.0, "kmol/s", Role::output);
  // "coeffv[k][i]": coefficient of component i in reacting phase k.
  std::vector<std::vector<Quantity>> coeffv;
  // reacting phase of the key component, -1 unset
  Integer VUREX_ITEM(keyphase, "Phase the key component is located in", -1);
  // key component, -1 unset
  Integer VUREX_ITEM(keycomp, "Key component", -1);

 protected:
  // "MultiReaction<N>::" followed by `operation`, for traces and errors.
  static std::string qualified(const char* operation);
  // The checks of calculate before any flow is read: false (an error
  // recorded) when the calculation must end.
  bool phasesReady();

 private:
  // The key component and key phase designate a component and a phase, and
  // the key coefficient is non-zero; false with the error recorded.
  bool keyReady();
};

extern template class MultiReaction<2>;
