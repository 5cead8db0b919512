# Compiler and linker options shared by every target.

set(ORVANE_SANITIZERS "" CACHE STRING "The value of -fsanitize=, or empty for none")
option(ORVANE_LIBFUZZER "Build the fuzz harnesses for clang's libFuzzer, with coverage in all code" OFF)

# Relative paths in the cache keys let all checkouts on a machine share one cache.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()

find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra -Werror -fno-math-errno)
# Designated initialisers leave members to their defaults on purpose.
add_compile_options(-Wno-missing-field-initializers)
# A pointer, reference or view that outlives what it points into, such as a string_view of a temporary string: GCC's
# -Wall holds -Wdangling-pointer=2, and clang's checks are named here so that they stay on.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 raises these falsely inside std::string and std::optional.
  add_compile_options(-Wno-restrict -Wno-maybe-uninitialized)
else()
  add_compile_options(-Wdangling -Wdangling-gsl -Wreturn-stack-address -Wdangling-initializer-list)
endif()

if(ORVANE_SANITIZERS)
  add_compile_options(-fsanitize=${ORVANE_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${ORVANE_SANITIZERS})
endif()

if(ORVANE_LIBFUZZER)
  # Older versions of clang lack parenthesised aggregate initialisation, and stumble over GCC 12's ranges.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
    message(FATAL_ERROR "ORVANE_LIBFUZZER needs clang 16 or later, with its libFuzzer (Debian: clang-16 libclang-rt-16-dev)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
