#include "KernelStartup.h"
#include "vurex/user/CommandLine.h"

int main(int argc, char* argv[]) {
  return commandLineMain(argc, argv, KernelLifecycle{initializeKernel, exitKernel});
}
