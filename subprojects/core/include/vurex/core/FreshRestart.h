#pragma once
// The calculation of a case from the state it holds: the answer to earlier
// inputs, which can lie where the solution of changed inputs is not reached
// (a study round, a homotopy point, a stored case whose inputs were edited).
// A recalculation that ends with errors, or raises one, is made once more
// from the estimates a new case of the same type starts from, with the
// case's own inputs; only the errors of that second calculation stand. A
// case never calculated starts from those estimates already and is
// calculated once.
//
// The new case is built from the type and the options of the case and set
// up as "new" sets it up. The estimates, the numbers that the first
// calculation changed (pure inputs, flagged input and not output, never
// count as such), take the new case's values; every other number keeps the
// value it had before the first calculation. Every integer (iteration counts
// among them) takes the new case's value, and the whole tree counts as never
// calculated. A new case whose tree differs from the case's (a part of
// another type, or missing) gives no estimates: the first
// calculation's outcome stands.
//
// Every vertex (unit, flowsheet) that ends the calculation that stands with
// errors gets back the numbers of its own items and of the streams it feeds
// as they were before that calculation: before the first, or the new case's
// estimates before the second. A part left with an infinite number gets an
// error naming it, and its numbers from before.

class Model;

// Calculates `model` (its errors and warnings emptied first), retrying as
// described above. An error raised by the second calculation propagates.
void calculateWithFreshRestart(Model& model);
