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

// The multi-stage units and the intercooled compressors.
inline const std::string multiStage = "MultiStage";
inline const std::string multiStageOneTwo = "MultiStageOneTwo";
inline const std::string compressionStage = "CompressionStage";
inline const std::string multiCompressorIntercooled1 = "MultiCompressorIntercooled1";
inline const std::string multiCompressorIntercooled2 = "MultiCompressorIntercooled2";
inline const std::string multiCompressorIntercooled3 = "MultiCompressorIntercooled3";

// The distillation column, its sections and the sieve-tray rating.
inline const std::string column = "Column";
inline const std::string columnSection = "ColumnSection";
inline const std::string ratingColumnTraySieve = "RatingColumnTraySieve";

} // namespace FlowsheetTypeNames
