# The equation-of-state interface, the cubic equations of state, their
# property model, and the total and simple phases.
set(_eos_dir ${CMAKE_CURRENT_LIST_DIR})

set(_eos_sources
  ${_eos_dir}/src/Eos.cpp
  ${_eos_dir}/src/EosCubic.cpp
  ${_eos_dir}/src/EosInterface.cpp
  ${_eos_dir}/src/PengRobinson.cpp
  ${_eos_dir}/src/PhaseSimple.cpp
  ${_eos_dir}/src/PhaseTotal.cpp
  ${_eos_dir}/src/RedlichKwongSoave.cpp
  ${_eos_dir}/src/VanDerWaals.cpp
)
set(_eos_tests
  ${_eos_dir}/test/EosCubicTest.cpp
  ${_eos_dir}/test/EosInterfaceTest.cpp
  ${_eos_dir}/test/EosModelTest.cpp
  ${_eos_dir}/test/EosReferenceTest.cpp
  ${_eos_dir}/test/PhaseTotalTest.cpp
)

if(TARGET vurex_phases)
  set(_eos_deps vurex_phases)
else()
  set(_eos_deps vurex_core vurex_components vurex_persistency vurex_value vurex_utility)
  if(TARGET vurex_core_model)
    list(APPEND _eos_deps vurex_core_model)
  endif()
endif()
# smoothPositive of the fugacity coefficients.
if(TARGET vurex_core_vertex)
  list(APPEND _eos_deps vurex_core_vertex)
endif()

add_library(vurex_phases_eos STATIC ${_eos_sources})
target_include_directories(vurex_phases_eos PUBLIC ${_eos_dir}/include)
target_link_libraries(vurex_phases_eos PUBLIC ${_eos_deps})

vurex_test(phases_eos_tests
  SOURCES ${_eos_tests}
  DEPS vurex_phases_eos
)
