# The program's layers, lowest first, and the sources of each, shared by the
# main build and the fuzz build. Each layer may use only the layers before it:
#   core <- sequence <- stats <- align <- seed <- assembly <- postproc <- output <- driver
# MOXIL_ROOT: the repository root. Sets MOXIL_LAYERS, MOXIL_<layer>_SOURCES,
# MOXIL_PROGRAM_SOURCES (every layer, without the entry point) and
# MOXIL_ENTRY_POINT.
set(MOXIL_LAYERS core sequence stats align seed assembly postproc output driver)
set(MOXIL_PROGRAM_SOURCES)
foreach(layer ${MOXIL_LAYERS})
  file(GLOB layer_sources CONFIGURE_DEPENDS ${MOXIL_ROOT}/src/${layer}/*.cpp)
  list(FILTER layer_sources EXCLUDE REGEX "/main\\.cpp$")
  set(MOXIL_${layer}_SOURCES ${layer_sources})
  list(APPEND MOXIL_PROGRAM_SOURCES ${layer_sources})
endforeach()
set(MOXIL_ENTRY_POINT ${MOXIL_ROOT}/src/driver/main.cpp)

# Language level and warnings of every build.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
add_compile_options(-Wall -Wextra)
