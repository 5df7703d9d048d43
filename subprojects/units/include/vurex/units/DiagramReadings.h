#pragma once
// Closed fits of two film heat-transfer diagrams, read on plain numbers. A
// reading outside the diagram's range is 0; the caller records that as an
// error and goes on.

namespace Vurex::Units {

// Dukler's diagram of condensate films: the reading at the Prandtl number
// Pr (0.5 to 10) and the film Reynolds number Re (any).
double duklerReading(double Pr, double Re);

// The Kunz-Yerazunis diagram of falling films: the reading at the film
// Reynolds number Re (10 to 100000) and the Prandtl number Pr (1 to 1000).
double kunzYerazunisReading(double Re, double Pr);

} // namespace Vurex::Units
