// The multi-phase reaction: construction of its items and result phases, and
// the calculation of the conversion, the rate and the result flows.

#include "vurex/units/MultiReaction.h"

#include "vurex/components/ListComponents.h"
#include "vurex/phases/Mass.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"

using Vurex::Value;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::withCallerTrail;

// Sizes everything by N. The outp slots begin as null and must be connected from outside before a
// calculation can run, which phasesReady checks. The result phases are owned here, while all N
// times NCOMPONENTS coefficients begin at zero, so a component takes no part in the reaction until
// its coefficient is set.
template <int N>
MultiReaction<N>::MultiReaction(Defaults defaults, int id, Persistency* store, Node* parent,
                                Node* root)
    : Model(defaults, id, store, parent, root) {
  static const std::string self = qualified("MultiReaction");
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered");
  withCallerTrail(self.c_str(), [&] {
    nPhases = N;
    outp.assign(N, nullptr);
    for (int k = 0; k < N; ++k) {
      const std::string index = std::to_string(k);
      phases.push_back(std::make_unique<PhaseTotal>(
          defaults.forChild("phases[" + index + "]", "reacting phase " + index), 0, nullptr,
          nullptr, nullptr));
    }
    coeffv.resize(N);
    for (int k = 0; k < N; ++k) {
      std::vector<Quantity>& phaseCoefficients = coeffv[static_cast<std::size_t>(k)];
      // Room first: the quantity table points at the elements.
      phaseCoefficients.reserve(static_cast<std::size_t>(NCOMPONENTS));
      for (int i = 0; i < NCOMPONENTS; ++i) {
        const std::string phase = std::to_string(k);
        const std::string component = std::to_string(i);
        phaseCoefficients.emplace_back(
            "coeffv[" + phase + "][" + component + "]",
            "stoichiometric coefficient for component " + component + " " + phase, 0.0, "", this);
        addQuantity(phaseCoefficients.back());
      }
    }
  });
}

template <int N>
MultiReaction<N>::~MultiReaction() = default;

template <int N>
std::string MultiReaction<N>::qualified(const char* operation) {
  return std::string(typeName) + "::" + operation;
}

// Runs before any outp entry is dereferenced. The first failing test records one error and ends
// the check, so a caller that gets false must stop there.
template <int N>
bool MultiReaction<N>::phasesReady() {
  if (nPhases.value() == 0) {
    addError("No phases, nothing to do");
    return false;
  }
  if (nPhases.value() != N) {
    addError("Number of reacting phases does not match");
    return false;
  }
  for (const Phase::Mass* phase : outp) {
    if (phase == nullptr) {
      addError("Nothing connected, nothing to do");
      return false;
    }
  }
  return true;
}

// The order of the tests matters: both indices are proved to be in range before coeffv is read
// with them. A negative keycomp counts as not set, whereas one at or above NCOMPONENTS counts as
// wrong.
template <int N>
bool MultiReaction<N>::keyReady() {
  const int kc = keycomp.value();
  const int kp = keyphase.value();
  const char* error = nullptr;
  if (kc < 0) {
    error = "keycomp uninitialized, bypassing block";
  } else if (kc >= NCOMPONENTS) {
    error = "incorrect keycomp, bypassing block";
  } else if (kp < 0 || kp >= N) {
    error = "incorrect keyphase, bypassing block";
  } else if (coeffv[static_cast<std::size_t>(kp)][static_cast<std::size_t>(kc)].value() == 0.0) {
    // conv divides by it.
    error = "zero coefficient of key component, bypassing block";
  }
  if (error == nullptr) return true;
  addError(error);
  return false;
}

// Turns the requested conversion z of the key component into a rate conv, then into a flow change
// for each component in each phase. An early return leaves the result phases as they were and
// doesn't count as a calculation.
template <int N>
void MultiReaction<N>::calculate(int) {
  // Built once: units calculate the reaction at every residual evaluation.
  static const std::string self = qualified("calculate");
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered for " << tag());
  withCallerTrail(self.c_str(), [&] {
    resetErrors();
    if (!phasesReady() || !keyReady()) return;
    bool noInlet = true;
    for (Phase::Mass* phase : outp)
      noInlet = noInlet && !(phase->totalFlow().value() > 0.0);
    // Tested once per reacting phase, so recorded once per phase; the rate
    // then follows from the zero key flow.
    for (int k = 0; k < N && noInlet; ++k)
      addError("Zero inlet streams, bypassing block");
    const auto kp = static_cast<std::size_t>(keyphase.value());
    const int kc = keycomp.value();
    const Value& nuKey = coeffv[kp][static_cast<std::size_t>(kc)];
    const Value& keyFlow = outp[kp]->flow(kc);
    // actz ends as the conversion really applied: z itself, or the lower value that the scarcest
    // reactant allows.
    actz = z;
    Value X = actz;
    for (int k = 0; k < N; ++k) {
      for (int i = 0; i < NCOMPONENTS; ++i) {
        const Value& nu = coeffv[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)];
        // Only consumed components can run out, so products and components with a zero coefficient
        // never limit the conversion.
        if (!(nu.value() < 0.0)) continue;
        const Value& n = outp[static_cast<std::size_t>(k)]->flow(i);
        // Compares the available flow with the demand at the present X. With nuKey = -1, keyFlow =
        // 10 and X = 0.8, a component with nu = -2 needs 16; if only 12 flows in, X falls to 0.6.
        // Later components are tested against that lower value.
        if (!(n < nu * keyFlow * X / nuKey)) continue;
        addError("Conversion too high for component " + components[i]->name() + ";");
        X = (nuKey * n) / (nu * keyFlow);
        actz = X;
      }
    }
    // The minus sign makes the rate positive for a consumed key: keyFlow = 10, X = 0.6 and nuKey =
    // -1 give conv = 6, and nu = -2 then takes exactly the 12 available.
    conv = -keyFlow * X / nuKey;
    for (int k = 0; k < N; ++k) {
      PhaseTotal& result = *phases[static_cast<std::size_t>(k)];
      for (int i = 0; i < NCOMPONENTS; ++i) {
        result.ndotcomps[static_cast<std::size_t>(i)] =
            coeffv[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] * conv;
      }
      result.calculateX(MassBalanceMode::N);
    }
    incrementCalculations();
  });
}

// The member bodies are in this source file, so a further phase count needs its own instantiation
// here to link.
template class MultiReaction<2>;
