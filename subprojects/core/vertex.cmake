# The flowsheet vertex with its ports and balances, the iteration histories,
# the engineering helpers and the flow patterns.
find_package(Boost REQUIRED)

set(_vurex_vertex_model_dep "")
if(TARGET vurex_core_model)
  set(_vurex_vertex_model_dep vurex_core_model)
endif()

vurex_library(core_vertex
  SOURCES
    src/Engineering.cpp
    src/FlowPattern.cpp
    src/FlowPatternRegistry.cpp
    src/IterationHistory.cpp
    src/VertexBalance.cpp
    src/VertexBase.cpp
  DEPS ${_vurex_vertex_model_dep} vurex_core vurex_persistency vurex_components vurex_value
       vurex_utility Boost::headers
)

vurex_test(core_vertex_tests
  SOURCES
    test/EngineeringTest.cpp
    test/FlowPatternTest.cpp
    test/IterationHistoryTest.cpp
    test/VertexBalanceTest.cpp
    test/VertexBaseTest.cpp
  DEPS vurex_core_vertex
)
