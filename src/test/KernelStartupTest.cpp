// The kernel's start-up and shut-down within one process: the record built
// before the entry, the component list, the language and enumerators, and the
// once-only guards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KernelStartup.h"
#include "vurex/components/ListComponents.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/user/KernelInfo.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

namespace {

int bannerCount(const std::string& out) {
  int count = 0;
  const std::string heading = "*** Rivelt ***";
  for (std::size_t at = out.find(heading); at != std::string::npos;
       at = out.find(heading, at + 1)) {
    ++count;
  }
  return count;
}

} // namespace

TEST(KernelStartupTest, RecordIsBuiltBeforeTheEntry) {
  const KernelInfo* info = KernelInfo::instance();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name(), "Rivelt");
  EXPECT_EQ(info->description().size(), 49u);
  EXPECT_EQ(info->license().find('\n'), std::string::npos);
  EXPECT_FALSE(info->license().empty());
  EXPECT_EQ(info->version(), "00.01.00 [2015/04/10 16:00:00]");
  EXPECT_EQ(info->apiVersion(), "0.1");
  EXPECT_EQ(info->defaultType(), "Test2<Membrane22Rtsc>");
  EXPECT_EQ(info->uuid(), "7a4c9e21-3f58-4d06-b8e1-5c02fa9d4b37");
  EXPECT_TRUE(info->languages().empty());
  EXPECT_TRUE(info->enumerators().empty());
  EXPECT_EQ(globalVerbosity, 2);
}

// One process, one sequence: start, start again, shut down, shut down again.
TEST(KernelStartupTest, StartsOnceAndShutsDownOnce) {
  testing::internal::CaptureStdout();
  initializeKernel();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(bannerCount(out), 1) << out;

  const struct {
    const char* name;
    bool henry;
  } expected[] = {{"CO2", true}, {"CH4", false}, {"H2O", false}, {"N2", true}, {"O2", true}};
  auto expectComponents = [&] {
    ASSERT_EQ(NCOMPONENTS, 5);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(components[i]->name(), expected[i].name) << i;
      EXPECT_EQ(components[i]->hasHenry(), expected[i].henry) << i;
      EXPECT_EQ(components.lookup(expected[i].name), i);
    }
  };
  expectComponents();

  const KernelInfo& info = *KernelInfo::instance();
  auto expectRecord = [&] {
    EXPECT_EQ(info.languages(), std::vector<std::string>{"en"});
    ASSERT_EQ(info.enumerators().size(), 5u);
    EXPECT_EQ(info.enumerators()[0].name(), "MembraneType1");
    EXPECT_EQ(info.enumerators()[0].description(), "One-inlet, two-outlets membrane module");
    EXPECT_EQ(info.enumerators()[1].name(), "MembraneType2");
    EXPECT_EQ(info.enumerators()[2].name(), "MembraneTypeCounterFlow");
    EXPECT_EQ(info.enumerators()[3].name(), "DrivingForce");
    EXPECT_EQ(info.enumerators()[4].name(), "DrumStream");
  };
  expectRecord();
  const auto typeCount = [] { return NodeFactory::typeDescriptors().size(); };
  const std::size_t registered = typeCount();
  EXPECT_EQ(NodeFactory::typeDescriptor("Test").category, "flowsheet");
  EXPECT_EQ(NodeFactory::typeDescriptor("Test2<Membrane22Rtsc>").category, "flowsheet");

  // A second start-up does nothing: no banner, nothing added twice.
  testing::internal::CaptureStdout();
  initializeKernel();
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "");
  expectComponents();
  expectRecord();
  EXPECT_EQ(typeCount(), registered);

  uninitializeKernel();
  EXPECT_EQ(NCOMPONENTS, 0);
  expectRecord();       // the record keeps its lists
  uninitializeKernel(); // without a start-up: nothing happens
  EXPECT_EQ(NCOMPONENTS, 0);
  // The catalogue stays registered.
  EXPECT_EQ(typeCount(), registered);
  EXPECT_EQ(NodeFactory::typeDescriptor("Test2").description,
            "Testing flowsheet for membrane models with two inlets and two outlets");

  // A start-up after the shut-down fails at the first case type, before it
  // adds anything to the record or the component list.
  std::string message = "(nothing thrown)";
  testing::internal::CaptureStdout();
  try {
    initializeKernel();
  } catch (const ErrorObjectFactory& e) {
    message = e.message();
  }
  testing::internal::GetCapturedStdout();
  EXPECT_NE(message.find("NodeFactory::registerType"), std::string::npos) << message;
  EXPECT_NE(message.find("Unsupported type: Test\n"), std::string::npos) << message;
  expectRecord();
  EXPECT_EQ(NCOMPONENTS, 0);
  EXPECT_EQ(typeCount(), registered);
  uninitializeKernel();
}
