/*
 * Instantiates PhaseGeneric for the ideal model and three cubic equations of state.
 */
#include "PhaseGenericImpl.h"

template class PhaseGeneric<Phase::Ideal>;
template class PhaseGeneric<Phase::Eos<Phase::EosCubic::KwongRedlichSoave>>;
template class PhaseGeneric<Phase::Eos<Phase::EosCubic::PengRobinson>>;
template class PhaseGeneric<Phase::Eos<Phase::EosCubic::VanDerWaals>>;
