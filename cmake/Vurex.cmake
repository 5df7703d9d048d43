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
#   share one translation unit, where their anonymous namespaces are one: a
#   source whose helpers would meet another's keeps them in a namespace named
#   after the file. A source marked SKIP_UNITY_BUILD_INCLUSION before this
#   call stays a translation unit of its own.
function(vurex_test_program target)
  target_compile_options(${target} PRIVATE -O0)
  if(VUREX_UNITY_TESTS)
    vurex_unity_sources(${target})
  endif()
endfunction()

# vurex_unity_sources(<target>)
#   Replaces the target's .cpp sources by generated ones that include up to
#   eight of them each. CMake's own unity build includes them by absolute
#   path, which ccache hashes: a checkout in another folder would miss the
#   cache. Here they are included relative to the source folder, which goes
#   on the command line (-iquote), where CCACHE_BASEDIR makes it relative.
#   GCC's subobject-linkage warning is meant for headers; in a unity build it
#   also fires for a fixture of an anonymous namespace whose tests sit outside
#   it, which is harmless as each source is included only once.
function(vurex_unity_sources target)
  get_target_property(sources ${target} SOURCES)
  set(batch_size 8)
  set(content "")
  set(count 0)
  set(index 0)
  set(unity_sources "")
  set(own_sources "")
  foreach(source IN LISTS sources)
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT source MATCHES "\\.cpp$" OR IS_ABSOLUTE "${source}" OR skip)
      list(APPEND own_sources ${source})
      continue()
    endif()
    string(APPEND content "#include \"${source}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL batch_size)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/unity_${index}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
      list(APPEND unity_sources ${file})
      math(EXPR index "${index} + 1")
      set(content "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/unity_${index}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
    list(APPEND unity_sources ${file})
  endif()
  # The included sources leave this target's list only: marking them header
  # files would drop them from every other target of the folder that lists
  # them too.
  set_property(TARGET ${target} PROPERTY SOURCES ${own_sources} ${unity_sources})
  target_compile_options(${target} PRIVATE -iquote ${CMAKE_CURRENT_SOURCE_DIR} -Wno-subobject-linkage)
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
