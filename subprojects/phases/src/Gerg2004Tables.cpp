/*
 * Compiles the GERG-2004 rows into constant arrays and publishes each array as a read-only span.
 * The arrays have internal linkage, so other code reaches the rows through the spans, whose
 * lengths follow from the included lists. constinit fills the spans before any dynamic initialiser
 * runs, so static set-up elsewhere may read them.
 */
#include "Gerg2004Tables.h"

namespace gerg2004_tables {

namespace {

constexpr FluidRow fluidRows[] = {
#include "gerg2004/fluids.inc"
};

constexpr IdealGasRow idealGasRows[] = {
#include "gerg2004/ideal-gas.inc"
};

constexpr PureResidualRow pureResidualRows[] = {
#include "gerg2004/pure-residual.inc"
};

constexpr DepartureTermRow departureTermRows[] = {
#include "gerg2004/departure-functions.inc"
};

constexpr DeparturePairRow departurePairRows[] = {
#include "gerg2004/departure-pairs.inc"
};

constexpr ReducingRow reducingRows[] = {
#include "gerg2004/reducing-parameters.inc"
};

} // namespace

constinit const std::span<const FluidRow> fluids{fluidRows};
constinit const std::span<const IdealGasRow> idealGas{idealGasRows};
constinit const std::span<const PureResidualRow> pureResidual{pureResidualRows};
constinit const std::span<const DepartureTermRow> departureTerms{departureTermRows};
constinit const std::span<const DeparturePairRow> departurePairs{departurePairRows};
constinit const std::span<const ReducingRow> reducing{reducingRows};

} // namespace gerg2004_tables
