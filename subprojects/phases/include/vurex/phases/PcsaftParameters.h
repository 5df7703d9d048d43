#pragma once
// Phase::PcsaftParameters: the process-wide parameter tables of the PC-SAFT
// equation of state, for up to NC components.
//
//   m[i]        segment number m_i [-]
//   sigma[i]    segment diameter sigma_i [Angstrom]
//   epsk[i]     dispersion energy epsilon_i / k [K]
//   kij[i][j]   binary interaction parameter k_ij, row i, column j [-]
//
// Index i is the component's index in the global component list. All entries
// are 0 at start-up, and nothing in the system fills them: whoever uses the
// model sets m_i > 0, sigma_i > 0 and epsilon_i / k >= 0 for every component
// in use before the first evaluation. k_ij is read as stored, so a
// non-symmetric table gives non-symmetric cross energies.
//
// The tables are shared by every PC-SAFT object; evaluations run one at a
// time. The class has no per-object data: Phase::EosPcsaft derives from it
// only to read the tables by their short names.

namespace Phase {

class PcsaftParameters {
 public:
  // Capacity of every table here and of every array of Phase::EosPcsaft.
  static constexpr int NC = 9;

  // Number of components in use.
  static int ncomp;
  static double m[NC];
  static double sigma[NC];
  static double epsk[NC];
  static double kij[NC][NC];

  // ncomp = nc and k_ij = 0 for i, j < nc; entries beyond nc are kept, as are
  // m, sigma and epsk. nc outside [0, NC] fails an assertion, which ends the
  // program.
  static void resize(int nc);
};

} // namespace Phase
