#pragma once
// The check states published with the IAPWS-95 formulation: single-phase
// states (the release's Table 7) and saturation states, as printed there
// (nine significant digits).

namespace iapws95check {

struct SinglePhaseState {
  double T;   // K
  double rho; // kg/m3
  double p;   // MPa
  double cv;  // kJ/(kg K)
  double s;   // kJ/(kg K)
};

// clang-format off
inline constexpr SinglePhaseState singlePhaseStates[] = {
    {.T = 300.0, .rho = 996.556,  .p = 0.0992418352, .cv = 4.13018112, .s = 0.393062643},
    {.T = 300.0, .rho = 1005.308, .p = 20.0022515,   .cv = 4.06798347, .s = 0.387405401},
    {.T = 300.0, .rho = 1188.202, .p = 700.004704,   .cv = 3.46135580, .s = 0.132609616},
    {.T = 500.0, .rho = 0.435,    .p = 0.0999679423, .cv = 1.50817541, .s = 7.94488271},
    {.T = 500.0, .rho = 4.532,    .p = 0.999938125,  .cv = 1.66991025, .s = 6.82502725},
    {.T = 500.0, .rho = 838.025,  .p = 10.0003858,   .cv = 3.22106219, .s = 2.56690919},
    {.T = 500.0, .rho = 1084.564, .p = 700.000405,   .cv = 3.07437693, .s = 2.03237509},
    {.T = 647.0, .rho = 358.0,    .p = 22.0384756,   .cv = 6.18315728, .s = 4.32092307},
    {.T = 900.0, .rho = 0.241,    .p = 0.100062559,  .cv = 1.75890657, .s = 9.16653194},
    {.T = 900.0, .rho = 52.615,   .p = 20.0000690,   .cv = 1.93510526, .s = 6.59070225},
    {.T = 900.0, .rho = 870.769,  .p = 700.000006,   .cv = 2.66422350, .s = 4.17223802},
};
// clang-format on

struct SaturationState {
  double T;         // K
  double rhoLiquid; // kg/m3
  double rhoVapour; // kg/m3
  double psat;      // MPa, 0: not checked
  double hLiquid;   // kJ/kg
  double hVapour;   // kJ/kg
  double sLiquid;   // kJ/(kg K)
  double sVapour;   // kJ/(kg K)
};

// clang-format off
inline constexpr SaturationState saturationStates[] = {
    {.T = 275.0, .rhoLiquid = 999.887406, .rhoVapour = 0.00550664919, .psat = 0.0,        .hLiquid = 0.0,        .hVapour = 0.0,        .sLiquid = 0.0,        .sVapour = 0.0},
    {.T = 450.0, .rhoLiquid = 890.341250, .rhoVapour = 4.81200360,    .psat = 0.932203564, .hLiquid = 749.161585, .hVapour = 2774.41078, .sLiquid = 2.10865845, .sVapour = 6.60921221},
    {.T = 625.0, .rhoLiquid = 567.090385, .rhoVapour = 118.290280,    .psat = 16.9082693,  .hLiquid = 1686.26976, .hVapour = 2550.71625, .sLiquid = 3.80194683, .sVapour = 5.18506121},
};
// clang-format on

} // namespace iapws95check
