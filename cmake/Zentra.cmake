# Build helpers shared by every folder.

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
endif()

# With libFuzzer every library is instrumented for coverage, so the fuzzer sees into the
# code under test and not only into the entry point.
if(ZENTRA_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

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
  if(ARG_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# zentra_add_test(NAME SOURCES ... [DEPS ...] [MOC])
# One GoogleTest executable, registered with CTest as one test. Tests run without a
# display and with their own registry root, so they never touch the user's.
function(zentra_add_test name)
  cmake_parse_arguments(ARG "MOC" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock zentra_test_support)
  if(ARG_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZENTRA_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
    TIMEOUT 300)
endfunction()

# zentra_add_fuzz_target(NAME SOURCES ... DEPS ...)
# A fuzz entry point (LLVMFuzzerTestOneInput). Without libFuzzer it is linked with a
# driver that replays tests/fuzz/corpus/NAME, and the replay is a CTest test.
function(zentra_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(ZENTRA_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE zentra_fuzz_replay)
  endif()
  add_test(NAME ${name} COMMAND ${name} ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
    TIMEOUT 300)
endfunction()
