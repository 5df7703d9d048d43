#pragma once
// The type name of each class of the flowsheet library: one process-wide
// string per class, returned by the class's `type` and entered by the
// flowsheet registration under the same text.
//
// Inline variables: in every translation unit that includes this header
// before defining a registration guard, they are initialised before that
// guard, so the registration may read them during static initialisation.

#include <string>

namespace FlowsheetTypeNames {

inline const std::string terminator = "Terminator";

// The reboiler zones, the decanter, the vacuum pump and the hydrogen unit.
inline const std::string reboilerCrossFlow = "ReboilerCrossFlow";
inline const std::string decanter = "Decanter";
inline const std::string liquidRingVacuumPump = "LiquidRingVacuumPump";
inline const std::string pressureSwingAbsorption = "PressureSwingAbsorption";
inline const std::string zone = "Zone";

} // namespace FlowsheetTypeNames
