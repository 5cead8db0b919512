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

# Every target that `target` links, directly or through others, with itself (and any other item of their links).
function(orvane_link_closure target out)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending item)
    if(item MATCHES "^\\$<LINK_ONLY:(.*)>$")
      set(item ${CMAKE_MATCH_1})
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(TARGET ${item})
      get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
      if(links)
        list(APPEND pending ${links})
      endif()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Splits a program in two: the executable `program` with `library` and all that it links, and the module `module` with
# `part` and what it links beyond that. The executable takes every object of its own libraries and exports them, so
# that the module, which leaves them out, finds them there however little of them the executable itself calls.
function(orvane_split_module program library module part)
  orvane_link_closure(${library} shared)
  orvane_link_closure(${part} own)
  list(REMOVE_ITEM own ${shared})
  set(whole "")
  foreach(item IN LISTS shared)
    if(TARGET ${item})
      get_target_property(type ${item} TYPE)
      get_target_property(imported ${item} IMPORTED)
      if(type STREQUAL "STATIC_LIBRARY" AND NOT imported)
        list(APPEND whole "$<TARGET_FILE:${item}>")
      endif()
    endif()
  endforeach()
  list(JOIN whole " " whole)
  target_link_options(${program} PRIVATE "SHELL:-Wl,--whole-archive ${whole} -Wl,--no-whole-archive")
  set(archives "")
  set(others "")
  foreach(item IN LISTS own)
    set(archive FALSE)
    if(TARGET ${item})
      get_target_property(type ${item} TYPE)
      get_target_property(imported ${item} IMPORTED)
      if(type STREQUAL "STATIC_LIBRARY" AND NOT imported)
        set(archive TRUE)
      endif()
    endif()
    if(item MATCHES "TARGET_OBJECTS")
      continue()  # The object library itself is linked.
    elseif(archive)
      list(APPEND archives "$<TARGET_FILE:${item}>")
      set_target_properties(${item} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      add_dependencies(${module} ${item})
    else()
      list(APPEND others ${item})
    endif()
  endforeach()
  target_link_libraries(${module} PRIVATE "-Wl,--start-group" ${archives} "-Wl,--end-group" ${others})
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
