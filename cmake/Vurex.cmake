# vurex_library(<name> SOURCES ... DEPS ...)
#   A static library vurex_<name> with public headers under include/vurex/<name>/.
function(vurex_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(vurex_${name} STATIC ${ARG_SOURCES})
  target_include_directories(vurex_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(vurex_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# vurex_test_program(<target>)
#   Test sources compile without optimisation: the libraries they exercise
#   keep theirs, and the test programs build in about half the time.
#   They also build as unity builds (VUREX_UNITY_TESTS): most of a test
#   source's compile time is parsing the same headers, so several sources
#   share one translation unit; each keeps its helpers in a namespace of its
#   own. GCC's subobject-linkage warning is meant for headers; in a unity
#   build it also fires for a fixture of an anonymous namespace whose tests
#   sit outside it, which is harmless as each source is included only once.
function(vurex_test_program target)
  target_compile_options(${target} PRIVATE -O0)
  if(VUREX_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# vurex_test(<name> SOURCES ... DEPS ...)
#   A GoogleTest executable whose tests are registered with CTest one by one.
function(vurex_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  vurex_test_program(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vurex_test_support GTest::gtest GTest::gtest_main
                        GTest::gmock)
  # Parameterised tests name their cases; without NO_PRETTY_VALUES the test
  # names would also carry the printed parameter.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()
