# Helpers shared by every folder.
#
# lumora_library(NAME <target> [DEPS <targets>...] [PRIVATE_DEPS <targets>...] [SUBDIRS <dirs>...]
#                [THREAD_TESTS <filter>] [SHARD_SIZE <tests>])
#   One static library from every .cpp of the calling folder (not its subfolders, except the
#   SUBDIRS named, whose sources join the same library). Sources are globbed, so adding a file
#   needs no edit here. Tests in tests/ become <target>_tests; THREAD_TESTS names (a GoogleTest
#   filter) those of them that run worker threads, SHARD_SIZE how many tests a shard of them runs.
#
# lumora_program_files([FROM <subfolder>] <files>...)
#   Copies data files of the calling folder (or of its subfolder FROM, keeping their relative
#   paths) into the program folder, beside the program, where it reads them; a changed file is
#   copied again by the next build. They all hang below the target lumora_program_files.
#
# lumora_tests(NAME <target> [DEPS <targets>...] [THREAD_TESTS <filter>] [SHARD_SIZE <tests>]
#              [ENVIRONMENT <entries>...])
#   One GoogleTest program from every .cpp in the calling folder's tests/, registered with CTest:
#   in shards of SHARD_SIZE tests (50 by default; fewer for a program whose tests are slow, so that
#   a shard stays well within its time limit), CTest tests named <target>/<shard>, or one CTest
#   test per test with -DLUMORA_TESTS_PER_CASE=ON (handy with ctest -R while working on a few tests).
#   Tests run headless with a private registry and config folder, with the time limit of every
#   test (lumora_add_test); ENVIRONMENT adds to (or overrides) their environment. In the
#   ThreadSanitizer build (LUMORA_TSAN) only the tests THREAD_TESTS names are registered, as
#   <target>/threads with the label tsan, and a program without them is built only when asked for.
#
# lumora_add_test(NAME <name> [TIMEOUT <seconds>] [WORKING_DIRECTORY <dir>] COMMAND <command> [<args>...])
#   A CTest test with a time limit: LUMORA_TEST_TIMEOUT seconds unless TIMEOUT names another. The
#   command runs under framework/testing/watch.sh, which a little before the limit prints the
#   stacks of every program the test runs and ends them, so that the log names what hung. Every
#   test is registered through it; other properties (ENVIRONMENT, SKIP_RETURN_CODE) are set with
#   set_tests_properties, the time limit only here.

function(lumora_library)
  cmake_parse_arguments(L "" "NAME;THREAD_TESTS;SHARD_SIZE" "DEPS;PRIVATE_DEPS;SUBDIRS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_sub IN LISTS L_SUBDIRS)
    file(GLOB _subsrc CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/*.h)
    list(APPEND _src ${_subsrc})
  endforeach()
  add_library(${L_NAME} STATIC ${_src})
  target_include_directories(${L_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  if(L_DEPS)
    target_link_libraries(${L_NAME} PUBLIC ${L_DEPS})
  endif()
  if(L_PRIVATE_DEPS)
    target_link_libraries(${L_NAME} PRIVATE ${L_PRIVATE_DEPS})
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests AND LUMORA_TESTS)
    file(GLOB _tsrc CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(_tsrc)
      lumora_tests(NAME ${L_NAME}_tests SOURCES ${_tsrc} DEPS ${L_NAME} THREAD_TESTS "${L_THREAD_TESTS}"
        SHARD_SIZE "${L_SHARD_SIZE}")
    endif()
  endif()
endfunction()

# Every data file the program reads from its own folder hangs below this one target.
add_custom_target(lumora_program_files ALL)

function(lumora_program_files)
  cmake_parse_arguments(P "" "FROM" "" ${ARGN})
  set(_base ${CMAKE_CURRENT_SOURCE_DIR})
  if(P_FROM)
    set(_base ${_base}/${P_FROM})
  endif()
  set(_copied)
  foreach(_file IN LISTS P_UNPARSED_ARGUMENTS)
    add_custom_command(OUTPUT ${LUMORA_PROGRAM_DIR}/${_file}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_base}/${_file} ${LUMORA_PROGRAM_DIR}/${_file}
      DEPENDS ${_base}/${_file}
      COMMENT "Copying ${_file} beside the program")
    list(APPEND _copied ${LUMORA_PROGRAM_DIR}/${_file})
  endforeach()
  file(RELATIVE_PATH _folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "program_files_${_folder}" _target)
  add_custom_target(${_target} DEPENDS ${_copied})
  add_dependencies(lumora_program_files ${_target})
endfunction()

# The sanitizers' settings for every test run. The leak checker's tracer can fault on the
# thread-local storage of libraries loaded at run time (seen with the printing stack) depending on
# how the test program is laid out; not intercepting __tls_get_addr avoids it.
set(LUMORA_SANITIZER_ENVIRONMENT
  "ASAN_OPTIONS=intercept_tls_get_addr=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/.ci/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1;TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/.ci/tsan.supp:history_size=7")

# The runtime folder of the demos' and the fuzz targets' test runs, which have no test environment
# of their own: without one the toolkit would make "runtime-<user>" in the temporary folder and
# leave it there. It is the build tree's, made for the user alone.
set(LUMORA_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${LUMORA_TEST_RUNTIME_DIR})
file(CHMOD ${LUMORA_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The time limit of a test, in seconds: a shard of a test program, a demo, a replay or a script
# takes a minute or two on two busy cores (the slowest about five); a hang takes all of it. Each
# is counted from the test's start, so a run on a loaded machine, where tests wait for a core,
# needs the room.
set(LUMORA_TEST_TIMEOUT 900)

function(lumora_add_test)
  cmake_parse_arguments(A "" "NAME;TIMEOUT;WORKING_DIRECTORY" "COMMAND" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT ${LUMORA_TEST_TIMEOUT})
  endif()
  # The stacks are printed a fifth of the limit before it (between 15 s and two minutes): gdb
  # reads a sanitized program's symbols in seconds, many times that on a loaded machine.
  math(EXPR _margin "${A_TIMEOUT} / 5")
  if(_margin LESS 15)
    set(_margin 15)
  elseif(_margin GREATER 120)
    set(_margin 120)
  endif()
  math(EXPR _watch "${A_TIMEOUT} - ${_margin}")
  list(POP_FRONT A_COMMAND _program)
  if(TARGET ${_program})
    set(_program $<TARGET_FILE:${_program}>)
  endif()
  set(_directory)
  if(A_WORKING_DIRECTORY)
    set(_directory WORKING_DIRECTORY ${A_WORKING_DIRECTORY})
  endif()
  add_test(NAME ${A_NAME} COMMAND sh ${CMAKE_SOURCE_DIR}/framework/testing/watch.sh ${_watch} ${_program} ${A_COMMAND}
    ${_directory})
  set_tests_properties(${A_NAME} PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()

function(lumora_tests)
  cmake_parse_arguments(T "" "NAME;THREAD_TESTS;SHARD_SIZE" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  if(NOT T_SHARD_SIZE)
    set(T_SHARD_SIZE 50)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} lumora_test_support GTest::gtest)
  # Under the sanitizers most of the test build's time went into optimising the test programs' own
  # code, which does little work; the libraries they drive keep -O1, so the runs stay as fast.
  if(LUMORA_SANITIZE)
    target_compile_options(${T_NAME} PRIVATE -O0)
  endif()
  # Every test source starts with GoogleTest's header, the largest one it reads.
  target_precompile_headers(${T_NAME} PRIVATE <gtest/gtest.h>)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(_environment "QT_QPA_PLATFORM=offscreen;LUMORA_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR};${LUMORA_SANITIZER_ENVIRONMENT}")
  foreach(_entry IN LISTS T_ENVIRONMENT)
    string(REGEX REPLACE "=.*" "" _variable "${_entry}")
    list(FILTER _environment EXCLUDE REGEX "^${_variable}=")
    list(APPEND _environment "${_entry}")
  endforeach()
  if(LUMORA_TSAN)
    # The ThreadSanitizer build is for the tests of worker threads: ctest -L tsan runs them, a
    # report fails them (the sanitizer's exit status).
    if(T_THREAD_TESTS)
      lumora_add_test(NAME ${T_NAME}/threads COMMAND ${T_NAME} --gtest_filter=${T_THREAD_TESTS}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      set_tests_properties(${T_NAME}/threads PROPERTIES ENVIRONMENT "${_environment}" LABELS tsan)
    else()
      set_target_properties(${T_NAME} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  elseif(LUMORA_TESTS_PER_CASE)
    gtest_discover_tests(${T_NAME}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      PROPERTIES TIMEOUT ${LUMORA_TEST_TIMEOUT} ENVIRONMENT "${_environment}"
    )
  else()
    # One process per test cost about a second of start-up each (the sanitizers' shadow memory,
    # the toolkit, fonts): more than the tests themselves. The program runs its tests in shards
    # instead (GoogleTest's sharding protocol), a CTest test each.
    set(_count 0)
    foreach(_source IN LISTS T_SOURCES)
      file(STRINGS ${_source} _cases REGEX "^TEST(_F|_P)?\\(")
      list(LENGTH _cases _n)
      math(EXPR _count "${_count} + ${_n}")
    endforeach()
    math(EXPR _shards "(${_count} + ${T_SHARD_SIZE} - 1) / ${T_SHARD_SIZE}")
    if(_shards LESS 1)
      set(_shards 1)
    endif()
    math(EXPR _last "${_shards} - 1")
    foreach(_index RANGE ${_last})
      lumora_add_test(NAME ${T_NAME}/${_index} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      set_tests_properties(${T_NAME}/${_index} PROPERTIES
        ENVIRONMENT "${_environment};GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_index}")
    endforeach()
  endif()
endfunction()
