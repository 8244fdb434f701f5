# Build helpers shared by every folder.

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # Aggregates are written with only the members that differ from their defaults (the
  # members carry default initializers), which -Wmissing-field-initializers flags.
  add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
endif()
# In a unity batch each source is an included file, and GCC takes a class with a base or member
# of a file-local type (a test fixture in an anonymous namespace) for one declared in a header
# (-Wsubobject-linkage). The builds without batches still check the headers.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

# A hundred test executables each link most of the static libraries: GNU ld spends about
# three times lld's CPU on each, which a two-core CI machine feels. Empty: the compiler's
# default linker.
set(ZENTRA_LINKER "" CACHE STRING "Linker the compiler driver links with (-fuse-ld=NAME: lld, gold, bfd), empty for its default")
if(ZENTRA_LINKER)
  add_link_options(-fuse-ld=${ZENTRA_LINKER})
endif()

# With libFuzzer every library is instrumented for coverage, so the fuzzer sees into the
# code under test and not only into the entry point.
if(ZENTRA_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Precompiled headers: the Qt and standard headers nearly every file includes, parsed once for
# the whole build instead of once per translation unit (about 70 % of a file's compile time was
# spent in them). Two headers are made, one that every library reuses and one that every test
# reuses, each on a target of its own: a header per target weighed about 130 MB and cost as much
# as the batches it saved. GCC takes a precompiled header only where the options match (-Winvalid-pch
# tells when not); ccache caches the files built against one only with
# CCACHE_SLOPPINESS=pch_defines,time_macros, which scripts/test sets.
option(ZENTRA_PRECOMPILE_HEADERS "Share one precompiled header among the libraries and one among the tests" OFF)
if(ZENTRA_PRECOMPILE_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A header GCC refuses is parsed again in every file, silently: make that a warning, which the
  # warning-free build then shows.
  add_compile_options(-Winvalid-pch)
endif()
set(ZENTRA_LIBRARY_HEADERS
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QRegularExpression>
  <QString> <QStringList> <QVariant>
  <algorithm> <functional> <map> <memory> <mutex> <optional> <string> <vector>)
set(ZENTRA_TEST_HEADERS ${ZENTRA_LIBRARY_HEADERS}
  <gtest/gtest.h> <QCoreApplication> <QProcess> <QTemporaryDir> <QThread> <QTimer> <thread>)

# The targets whose headers the others reuse: empty libraries with the link interface that every
# library and every test has (Qt Core; Google Test). GCC refuses a header made with a definition
# the file lacks (a Qt Widgets header brings QT_WIDGETS_LIB), so nothing beyond that goes in.
function(zentra_make_shared_header name headers)
  if(NOT ZENTRA_PRECOMPILE_HEADERS)
    return()
  endif()
  set(anchor ${CMAKE_BINARY_DIR}/${name}.cpp)
  file(WRITE ${anchor} "// Gives the shared precompiled header a target to be built for.\n")
  add_library(${name} STATIC ${anchor})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

function(zentra_precompile_headers target shared)
  if(ZENTRA_PRECOMPILE_HEADERS AND TARGET ${shared})
    target_precompile_headers(${target} REUSE_FROM ${shared})
  endif()
endfunction()

# zentra_compile_alone(SOURCES ...)
# Unity builds (the ci preset) compile a target's sources in batches of eight, each batch one
# translation unit: a file whose file-local helpers share a name with those of another file
# of its target is compiled on its own instead. Paths are relative to the calling folder.
function(zentra_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Adds each listed folder that has a CMakeLists.txt, so a layer appears in the build
# as soon as it has code, without anyone editing this list.
function(zentra_add_present_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# zentra_add_library(NAME SOURCES ... [DEPS ...] [MOC])
# One static library per folder; headers are included from the repository root.
function(zentra_add_library name)
  cmake_parse_arguments(ARG "MOC" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  zentra_precompile_headers(${name} zentra_library_pch)
  if(ARG_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# Modules (platform/base/plugin_module.h): shared objects the program opens on first use,
# looked for beside the program, in ../lib/zentra from it (where they are installed, and
# where the build tree keeps them for app/zentra and tools/zentra-dev), then in the build
# tree's folder, for the tests and benchmarks deeper in it.
set(ZENTRA_MODULE_OUTPUT_DIR ${CMAKE_BINARY_DIR}/lib/zentra)
set(ZENTRA_MODULE_INSTALL_DIR lib/zentra)

# zentra_add_module(NAME SOURCES ... [DEPS ...] USED_BY library)
# Module libzentra_NAME.so, built before the static library whose code opens it, so that
# every program and test linking that library finds it.
function(zentra_add_module name)
  cmake_parse_arguments(ARG "" "USED_BY" "SOURCES;DEPS" ${ARGN})
  set(target zentra_${name})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${ZENTRA_MODULE_OUTPUT_DIR} CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  add_dependencies(${ARG_USED_BY} ${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${ZENTRA_MODULE_INSTALL_DIR})
endfunction()

# How many times its own time-out a test may run: the sanitizer presets raise it, their
# instrumented code runs several times slower. It reaches every test of a folder that
# declares one with zentra_add_test, the time-outs its CMakeLists sets afterwards too.
set(ZENTRA_TEST_TIMEOUT_SCALE 1 CACHE STRING "Factor on every test's time-out")

function(zentra_scale_directory_timeouts)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(timeout)
      math(EXPR timeout "${timeout} * ${ZENTRA_TEST_TIMEOUT_SCALE}")
      set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
    endif()
  endforeach()
endfunction()

# zentra_add_test(NAME SOURCES ... [DEPS ...] [MOC] [SHARDS n])
# One GoogleTest executable, registered with CTest as one test, or as n tests NAME.1 to
# NAME.n that each run a share of its cases (GoogleTest's sharding), so that CTest runs a
# long executable on several cores at once. Tests run without a display and each CTest
# test with a registry root of its own, so they never touch the user's and tests running
# side by side never see each other's settings.
function(zentra_add_test name)
  cmake_parse_arguments(ARG "MOC" "SHARDS" "SOURCES;DEPS" ${ARGN})
  if(NOT ZENTRA_TEST_TIMEOUT_SCALE EQUAL 1)
    get_property(scaled DIRECTORY PROPERTY ZENTRA_TIMEOUTS_SCALED)
    if(NOT scaled)
      set_property(DIRECTORY PROPERTY ZENTRA_TIMEOUTS_SCALED TRUE)
      cmake_language(DEFER CALL zentra_scale_directory_timeouts)
    endif()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock zentra_test_support
                                        zentra_test_temp_folder)
  zentra_precompile_headers(${name} zentra_test_pch)
  if(ARG_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;ZENTRA_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  if(NOT ARG_SHARDS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${environment};ZENTRA_REGISTRY_ROOT=${CMAKE_BINARY_DIR}/test-registry/${name}" TIMEOUT 300)
    return()
  endif()
  foreach(shard RANGE 1 ${ARG_SHARDS})
    math(EXPR index "${shard} - 1")
    add_test(NAME ${name}.${shard} COMMAND ${name})
    # Started first: they are the long ones.
    set_tests_properties(${name}.${shard} PROPERTIES
      ENVIRONMENT "${environment};ZENTRA_REGISTRY_ROOT=${CMAKE_BINARY_DIR}/test-registry/${name}.${shard};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}"
      TIMEOUT 300 COST 1000)
  endforeach()
endfunction()

# zentra_add_fuzz_target(NAME SOURCES ... DEPS ... [MAX_LEN bytes])
# A fuzz entry point (LLVMFuzzerTestOneInput) whose seed corpus is tests/fuzz/corpus/NAME.
# Without libFuzzer it is linked with a driver that replays the corpus, and the replay is a
# CTest test. With libFuzzer the same test replays the corpus once (-runs=0: a corpus
# folder alone would make libFuzzer fuzz forever and write into the source tree), and a
# test labelled "fuzz-run" fuzzes for ZENTRA_FUZZ_SECONDS, keeping what it finds in the
# build folder. MAX_LEN (default 4096) is the largest input libFuzzer makes: targets whose
# reader has limits beyond 4 KB set it past them.
set(ZENTRA_FUZZ_SECONDS 60 CACHE STRING "Seconds each fuzz-run test fuzzes its target (libFuzzer builds)")
function(zentra_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "MAX_LEN" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 4096)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} zentra_test_temp_folder)
  set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  set(environment "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  if(ZENTRA_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name} COMMAND ${name} -runs=0 -max_len=${ARG_MAX_LEN} ${corpus})
    set(found ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
    file(MAKE_DIRECTORY ${found})
    add_test(NAME ${name}.run
      COMMAND ${name} -max_len=${ARG_MAX_LEN} -max_total_time=${ZENTRA_FUZZ_SECONDS}
              -artifact_prefix=${found}/ ${found} ${corpus})
    math(EXPR run_timeout "${ZENTRA_FUZZ_SECONDS} + 300")
    set_tests_properties(${name}.run PROPERTIES
      ENVIRONMENT "${environment}" LABELS fuzz-run TIMEOUT ${run_timeout})
  else()
    target_link_libraries(${name} PRIVATE zentra_fuzz_replay)
    add_test(NAME ${name} COMMAND ${name} ${corpus})
  endif()
  add_dependencies(zentra_fuzz_targets ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" LABELS fuzz-replay TIMEOUT 300)
endfunction()
