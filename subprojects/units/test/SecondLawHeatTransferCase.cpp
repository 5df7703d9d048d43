// The heat-transfer case of the second-law table.

#include "HeatTransferTestSupport.h"
#include "SecondLawTestSupport.h"

namespace secondlawtest {

// Maps both sides onto one exchanger case, with the same stream type for a side's inlet and
// outlet. Each z is dereferenced and must not be null. The outcome is taken after go(), while the
// exchanger still exists.
Outcome heatTransfer(const HeatTransferSide& process, const HeatTransferSide& utility) {
  unittest::ExchangerCase plant;
  plant.processIn = plant.processOut = process.type;
  plant.processZ = *process.z;
  plant.processMdot = process.mdot;
  plant.processFeedT = process.feedT;
  plant.processT = process.T;
  plant.processP = process.P;
  plant.utilityIn = plant.utilityOut = utility.type;
  plant.utilityZ = *utility.z;
  plant.utilityMdot = utility.mdot;
  plant.utilityFeedT = utility.feedT;
  plant.utilityT = utility.T;
  plant.utilityP = utility.P;
  unittest::Exchanger exchanger(plant);
  exchanger.go();
  return outcomeOf(exchanger.unit());
}

} // namespace secondlawtest
