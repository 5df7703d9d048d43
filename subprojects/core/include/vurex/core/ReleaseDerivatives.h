#pragma once
// The end of a calculation: the derivatives its solves left in the
// quantities of a tree are of no further use to the save and the exports,
// which read values only.

class Model;

// Drops the derivatives that the quantities (and vectors and matrices of
// quantities) of `model` and of every model below it keep from the solves of
// the last calculation, and hands their storage, with the blocks the thread
// keeps for later lists, back to the heap, where the save takes it rather
// than fresh pages. Values are untouched.
void releaseDerivatives(Model& model);
