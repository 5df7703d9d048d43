# The ODBC store: PersistencyOdbc on the "persistency" data source (unixODBC).
find_package(ODBC REQUIRED)

add_library(vurex_persistency_odbc STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/src/OdbcError.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/OdbcSupport.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/PersistencyOdbc.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/PersistencyOdbcValues.cpp
)
target_include_directories(vurex_persistency_odbc PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(vurex_persistency_odbc PUBLIC vurex_persistency ODBC::ODBC)

# The tests run once per back end, each on a data source of its own that a
# fixture test creates first (scripts/setup-datasource with ODBCINI pointing
# at an ini file in the build tree), so a user's own data source is never
# touched. Tests of one back end share its tables and so never run at the same
# time.
if(TARGET GTest::gtest)
  add_executable(persistency_odbc_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/test/OdbcTestSupport.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/test/PersistencyOdbcTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/test/PersistencyOdbcValuesTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/test/PersistencyOdbcFaultTest.cpp
  )
  target_link_libraries(persistency_odbc_tests PRIVATE vurex_persistency_odbc GTest::gtest
                        GTest::gtest_main GTest::gmock)

  set(odbc_test_dir ${CMAKE_BINARY_DIR}/odbc-test)
  string(MD5 odbc_build_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${odbc_build_hash}" 0 10 odbc_build_hash)
  set(odbc_setup ${PROJECT_SOURCE_DIR}/scripts/setup-datasource)

  add_test(NAME odbc_setup_sqlite
           COMMAND ${CMAKE_COMMAND} -E env ODBCINI=${odbc_test_dir}/sqlite.ini
                   ${odbc_setup} sqlite ${odbc_test_dir}/persistency.sqlite)
  set_tests_properties(odbc_setup_sqlite PROPERTIES FIXTURES_SETUP odbc_sqlite
                       RESOURCE_LOCK odbc_sqlite)
  gtest_discover_tests(persistency_odbc_tests TEST_PREFIX "sqlite." DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ODBCINI=${odbc_test_dir}/sqlite.ini"
                                  FIXTURES_REQUIRED odbc_sqlite RESOURCE_LOCK odbc_sqlite)

  add_test(NAME odbc_setup_postgresql
           COMMAND ${CMAKE_COMMAND} -E env ODBCINI=${odbc_test_dir}/postgresql.ini
                   ${odbc_setup} postgresql persistency_test_${odbc_build_hash})
  set_tests_properties(odbc_setup_postgresql PROPERTIES FIXTURES_SETUP odbc_postgresql
                       RESOURCE_LOCK odbc_postgresql)
  gtest_discover_tests(persistency_odbc_tests TEST_PREFIX "postgresql." DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ODBCINI=${odbc_test_dir}/postgresql.ini"
                                  FIXTURES_REQUIRED odbc_postgresql RESOURCE_LOCK odbc_postgresql)
endif()
