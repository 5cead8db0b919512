# The system libraries, as imported targets. packages.txt names the Debian packages that hold them.

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets PrintSupport Network Svg Test)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# Makes the target `target` for a library that ships no CMake package.
function(orvane_import_library target library header)
  find_library(${library}_LIBRARY ${library} REQUIRED)
  find_path(${library}_INCLUDE_DIR ${header} REQUIRED)
  add_library(${target} UNKNOWN IMPORTED)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${${library}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${${library}_INCLUDE_DIR})
endfunction()

orvane_import_library(AsmJit::AsmJit asmjit asmjit/x86.h)
orvane_import_library(Sodium::Sodium sodium sodium.h)
orvane_import_library(SuiteSparse::AMD amd suitesparse/amd.h)
orvane_import_library(SuiteSparse::BTF btf suitesparse/btf.h)
orvane_import_library(SuiteSparse::KLU klu suitesparse/klu.h)
