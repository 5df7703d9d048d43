/*
 * Reserves the heap, then passes the arguments and kernel hooks to commandLineMain.
 */
#include "HugePageHeap.h"
#include "KernelStartup.h"
#include "vurex/user/CommandLine.h"

int main(int argc, char* argv[]) {
  reserveHugePageHeap();
  return commandLineMain(argc, argv, KernelLifecycle{initializeKernel, exitKernel});
}
