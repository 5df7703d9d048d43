#pragma once
// The kernel's start-up and shut-down, run by the program entry.

// Registers the case catalogue, fills the component list with the kernel's
// five pure components and adds the language and the kernel's enumerators.
// Runs once: a second call without a shut-down in between does nothing.
void initializeKernel();
// Undoes initializeKernel (component list cleared, framework shut down).
void uninitializeKernel();
// Shuts the kernel down and ends the process with `status`.
[[noreturn]] void exitKernel(int status);
