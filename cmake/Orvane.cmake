# How a folder declares its target. Sources are found by pattern, so a new file needs no entry anywhere.

set(ORVANE_BIN_DIR ${PROJECT_BINARY_DIR}/bin)
add_custom_target(programs)  # All that is shipped.

# Adds every subfolder that has a CMakeLists.txt.
function(orvane_subfolders)
  file(GLOB lists CONFIGURE_DEPENDS */CMakeLists.txt)
  foreach(list IN LISTS lists)
    cmake_path(GET list PARENT_PATH folder)
    add_subdirectory(${folder})
  endforeach()
endfunction()

# Sets `sources` and `arg_LINKS` from the arguments that all the functions below take:
#   RECURSE            also take the sources of subfolders
#   EXCLUDE files...   leave these out
#   LINKS targets...   what the folder's code includes
macro(orvane_collect_sources)
  cmake_parse_arguments(arg "RECURSE" "" "EXCLUDE;LINKS" ${ARGN})
  if(arg_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp)
  endif()
  list(REMOVE_ITEM sources "" ${arg_EXCLUDE})
endmacro()

# Notes which folders of src/ make up a library, and what it links, for the test of the layers (CheckIncludes.cmake).
function(orvane_layer name folders recurse links)
  if(NOT folders MATCHES "^${PROJECT_SOURCE_DIR}/src")
    return()
  endif()
  list(TRANSFORM folders REPLACE "^${PROJECT_SOURCE_DIR}/src/?" "")
  list(TRANSFORM folders REPLACE "^$" ".")
  list(FILTER links EXCLUDE REGEX "::")
  list(JOIN folders "," folders)
  list(JOIN links "," links)
  set_property(GLOBAL APPEND PROPERTY orvane_layers "${name}|${folders}|${recurse}|${links}")
endfunction()

# A static library of the folder's sources.
function(orvane_library name)
  orvane_collect_sources(${ARGN})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${arg_LINKS})
  orvane_layer(${name} ${CMAKE_CURRENT_SOURCE_DIR} "${arg_RECURSE}" "${arg_LINKS}")
endfunction()

# The test that no source includes a header of a library that its own does not link.
function(orvane_layers_test)
  get_property(layers GLOBAL PROPERTY orvane_layers)
  list(JOIN layers "\n" layers)
  file(WRITE ${PROJECT_BINARY_DIR}/layers.txt "${layers}\n")
  add_test(NAME IncludeLayers
           COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/src -DLAYERS=${PROJECT_BINARY_DIR}/layers.txt -P
                   ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake)
endfunction()

# Puts an executable into bin/ and into the installation.
function(orvane_ship_program name)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVANE_BIN_DIR})
  install(TARGETS ${name} DESTINATION bin)
  add_dependencies(programs ${name})
endfunction()

# Puts a folder of the repository beside the executables: as a link in the build tree, as a copy when installed.
function(orvane_ship_folder name)
  file(MAKE_DIRECTORY ${ORVANE_BIN_DIR})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${name} ${ORVANE_BIN_DIR}/${name} SYMBOLIC)
  install(DIRECTORY ${name} DESTINATION bin OPTIONAL)
endfunction()

# A GoogleTest program of the folder's sources. It lies in bin/, so that it finds lib/ as the product does.
function(orvane_tests name)
  orvane_collect_sources(${ARGN})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE test_main ${arg_LINKS})
  target_compile_options(${name} PRIVATE -O0)  # The assertions' templates take long to optimise, for no gain.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVANE_BIN_DIR})
  set(environment "")
  if(ORVANE_SANITIZERS MATCHES "thread")
    set(environment ENVIRONMENT "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/threads.supp")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300 ${environment})
endfunction()

# A Google Benchmark program of the folder's sources, built by the target `benchmarks`. Its name ends in _bench.
function(orvane_benchmark name)
  orvane_collect_sources(${ARGN})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE benchmark::benchmark_main ${arg_LINKS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVANE_BIN_DIR})
  add_dependencies(benchmarks ${name})
endfunction()
