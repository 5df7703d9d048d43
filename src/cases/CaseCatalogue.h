#pragma once
// The kernel's case catalogue: its case types, their aliases and options,
// registered in the node factory by the kernel's start-up.

// Registers the case types and their aliases in listing order. Runs once per
// process (a second run raises the node factory's duplicate-name error);
// nothing is unregistered at shutdown.
void registerCaseCatalogue();
