# Configures the tree in a scratch folder with QUIRE_TESTS=OFF while GoogleTest and Google
# Benchmark cannot be found, and checks that the two programs can be built and no test target is
# made. Usage: cmake -DROOT=source -DSCRATCH=folder -P programs_only.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${ROOT} -B ${SCRATCH} -G Ninja -DQUIRE_TESTS=OFF
          -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  RESULT_VARIABLE configured OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring without the tests failed:\n${errors}")
endif()
file(READ ${SCRATCH}/build.ninja targets)
file(REMOVE_RECURSE ${SCRATCH})
foreach(wanted quire-bind quire-unbound bound-reader)
  if(NOT targets MATCHES "\nbuild ${wanted}: ")
    message(FATAL_ERROR "no target ${wanted} without the tests")
  endif()
endforeach()
if(targets MATCHES "\nbuild [^ ]*(_tests|quire_bench): ")
  message(FATAL_ERROR "test or benchmark targets made with QUIRE_TESTS=OFF")
endif()
