#include "KernelStartup.h"
#include "LargePageHeap.h"
#include "vurex/user/CommandLine.h"

int main(int argc, char* argv[]) {
  growHeapInLargePages();
  return commandLineMain(argc, argv, KernelLifecycle{initializeKernel, exitKernel});
}
