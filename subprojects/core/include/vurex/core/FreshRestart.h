#pragma once
// The calculation of a case from the state it holds: the answer to earlier
// inputs, which can lie where the solution of changed inputs is not reached
// (a study round, a homotopy point, a stored case whose inputs were edited).
// A recalculation that ends with errors, or raises one, is made once more
// from the estimates a new case of the same type starts from, with the
// case's own inputs; only the errors of that second calculation stand. So
// is a recalculation from numbers that are no sound start (a part's
// Model::unsoundStart: a negative flow, a stage-cut estimate outside 0 to
// 1), however it ends. A case never calculated starts from those estimates
// already and is calculated once.
//
// Whichever of these ends with errors, a case never calculated among them,
// is made a last time from those estimates with every part that has one
// starting from its own answer (Model::startFromOwnAnswer); only the errors
// of that calculation stand. A shared estimate can lie where a solve only
// creeps towards the answer a walk to the same inputs reaches.
//
// A case that holds errors from its last calculation holds no answer to
// start from: recalculated, it is calculated from those estimates at once,
// so that calculating it again gives the verdict it had (a stage found dead
// stays an error).
//
// Before anything is calculated, what the case derives from its inputs is
// derived again from them (VertexBase::deriveInputs: it is no input, and the
// number an earlier calculation left there decides nothing; one that the
// store's record of the case holds otherwise was edited there and is
// refused); then the case's inputs are checked as "new" checks those it
// is given (InputRefusals.h): each one refused is an error of the part that holds it, with the
// message "new" gives, and the case is left as it was.
//
// The new case is built from the type of the case, each of its parts taking
// the options of the same part of the case (OriginalOptions), and set up as
// "new" sets it up. The estimates take the new case's values: every number
// of the case's parts (units, streams, stages) and every number of the case
// itself that the first calculation changed, and every number the solver
// sets (a torn variable, the left side of a case's equation, flagged input
// in the store until the calculation builds its equations), inputs
// (flagged input before and after the first calculation) excepted; a
// calculation that stopped early leaves the parts after it as the earlier
// answer had them. Every other number keeps the value it
// had before the first calculation. Every integer (iteration counts among
// them) takes the new case's value, and the whole tree counts as never
// calculated. A new case whose tree differs from the case's in any part,
// type, declared option, item or size of a vector gives no estimates: the
// first calculation's outcome stands. The errors of the first calculation
// are written to the trace before the second one replaces them.
//
// Every vertex (unit, flowsheet) that ends the calculation that stands with
// errors gets back the numbers of its own items and of the streams it feeds
// as they were before that calculation: before the first, or the new case's
// estimates before the second. A part left with an infinite number gets an
// error naming it, and its numbers from before.

class Model;

// What is done before anything is calculated, as above: the case's derived
// numbers derived again (a derived number the case's record holds otherwise
// is refused) and its inputs checked, each one
// refused an error of the part that holds it. Whether the case may be
// calculated. The case's errors are not emptied first.
bool deriveAndCheckInputs(Model& model);

// Calculates `model` (its errors and warnings emptied first), retrying as
// described above. What the first calculation of a case never calculated
// raises propagates, and so does what a first calculation raised when no
// second one is made; whatever the making of the new case or the second
// calculation raises (an error of the system or an exception of the
// libraries) becomes an error of `model`.
void calculateWithFreshRestart(Model& model);
