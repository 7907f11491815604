# Build helpers shared by every part of the tree.

set(TAVIMO_WARNINGS -Wall -Wextra)
# Every function whose frame is larger than a page touches each page of it as it takes it
# (-fstack-clash-protection): work at interrupt time whose frame reaches past the end of the interrupt stack lands
# on the stack's guard and is named (StandIns/ConsoleSdk/InterruptStack.h), however large the frame, instead of
# writing beyond the guard. The game's own handlers run there, so the whole program is built so.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fstack-clash-protection TAVIMO_HAS_STACK_CLASH_PROTECTION)
if(TAVIMO_HAS_STACK_CLASH_PROTECTION)
  add_compile_options(-fstack-clash-protection)
endif()
# The sanitizer builds keep every call a call (-fno-optimize-sibling-calls): whole stack traces, and a
# recursion stays a recursion there, so the tests that measure stack depth see it. Their debug information is
# line tables only (-g1): the sanitizers' reports keep file and line, the build writes a fraction of the bytes.
if(TAVIMO_SANITIZE OR TAVIMO_TSAN)
  foreach(cfg RELWITHDEBINFO DEBUG)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_C_FLAGS_${cfg} "${CMAKE_C_FLAGS_${cfg}}")
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_${cfg} "${CMAKE_CXX_FLAGS_${cfg}}")
  endforeach()
endif()
if(TAVIMO_SANITIZE)
  set(TAVIMO_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-optimize-sibling-calls
      -fno-sanitize-recover=undefined)
  add_compile_options(${TAVIMO_SAN_FLAGS})
  # Programs at a fixed address (-no-pie): a test process starts without half a million relocations to apply,
  # a third of its start-up, and the tests start over a thousand processes.
  add_link_options(${TAVIMO_SAN_FLAGS} -no-pie)
  add_compile_definitions(TAVIMO_SANITIZE=1)
endif()
# The fuzz targets: every library is built for libFuzzer's coverage with AddressSanitizer and
# UndefinedBehaviorSanitizer (the sanitizer build's stack scaling included); only the targets link the fuzzer.
if(TAVIMO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TAVIMO_FUZZ needs clang (scripts/run-fuzz.sh configures it)")
  endif()
  if(TAVIMO_SANITIZE OR TAVIMO_TSAN)
    message(FATAL_ERROR "TAVIMO_FUZZ brings its own sanitizers: not with TAVIMO_SANITIZE or TAVIMO_TSAN")
  endif()
  set(TAVIMO_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${TAVIMO_SAN_FLAGS} -fsanitize=fuzzer-no-link)
  add_link_options(${TAVIMO_SAN_FLAGS})
  add_compile_definitions(TAVIMO_SANITIZE=1 TAVIMO_FUZZ=1)
endif()
# ThreadSanitizer cannot share a program with AddressSanitizer. The engine's own new/delete stay in place
# (the heaps hand blocks out and back under their locks, which ThreadSanitizer sees); the heaps' poisoning
# is an AddressSanitizer feature and is off here.
if(TAVIMO_TSAN)
  if(TAVIMO_SANITIZE)
    message(FATAL_ERROR "TAVIMO_TSAN and TAVIMO_SANITIZE cannot be combined")
  endif()
  set(TAVIMO_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer -fno-optimize-sibling-calls)
  add_compile_options(${TAVIMO_TSAN_FLAGS})
  add_link_options(${TAVIMO_TSAN_FLAGS})
  add_compile_definitions(TAVIMO_TSAN=1)
endif()

# Sources compiled alone in a unity build: their file-local helpers share names with another file's, or a class of
# theirs outside the file's anonymous namespace holds a type inside it (GCC's -Wsubobject-linkage in a batch).
set(TAVIMO_UNITY_ALONE
  StandIns/ConsoleSdk/HBM.cpp StandIns/ConsoleSdk/OSReset.cpp StandIns/ConsoleSdk/OSThread.cpp
  Core/CrossPlat/Sound/StreamOggVorbis.cpp
  App/Flash/FacebookFlash.cpp App/Flash/PlayBinkMovie.cpp App/Flash/PlayerPhotoFlash.cpp App/Flash/ResultFlash.cpp
  App/Main/DanceGame.cpp App/Main/DanceTrack.cpp App/Main/ImageCache.cpp
  App/ExerciseTracker/Tests/ExerciseTrackerTest.cpp App/Flash/Tests/MovieInputTest.cpp
  App/Scoring/Tests/ScoreManagerTest.cpp App/VornProjects/Tests/SegmentListUtilTest.cpp
  Core/CrossPlat/Scaleform/Tests/MovieInputTest.cpp Core/CrossPlat/Scaleform/Tests/SampleMoviesTest.cpp
  Core/CrossPlat/XML/Tests/MxmlBufferTest.cpp StandIns/FlashKit/Tests/ActionModelTest.cpp
  StandIns/FlashKit/Tests/ActionVersionTest.cpp
  StandIns/FlashKit/Tests/ActionScriptTest.cpp StandIns/FlashKit/Tests/ClassTest.cpp
  StandIns/FlashKit/Tests/InputTest.cpp StandIns/FlashKit/Tests/TextFieldTest.cpp
  StandIns/FlashKit/Tests/TimelineTest.cpp
  Core/CrossPlat/Exceptions/Tests/ExceptionQueueTest.cpp Core/Plat/Core/Wii/Tests/ResetPowerOffTest.cpp
  Core/Plat/Core/Wii/Tests/WiiDisplayHooksTest.cpp)
foreach(f ${TAVIMO_UNITY_ALONE})
  set_source_files_properties(${PROJECT_SOURCE_DIR}/${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()

# Programs link with lld, or else gold, when the system has one: either links the large sanitizer programs in
# about half the time of the default linker.
find_program(TAVIMO_LLD ld.lld)
find_program(TAVIMO_GOLD ld.gold)
if(TAVIMO_LLD)
  add_link_options(-fuse-ld=lld)
elseif(TAVIMO_GOLD)
  add_link_options(-fuse-ld=gold)
endif()

# The sample disc and the sample motion files (SampleDisc/) are made in the build folder, or, with
# TAVIMO_SAMPLE_DISC_FROM=<build folder>, taken from another build folder that made them from the same sources:
# the generators' output is the same bytes in every build, so CI's ThreadSanitizer build reads the
# AddressSanitizer build's instead of running the generators again (scripts/run-tsan-tests.sh).
set(TAVIMO_SAMPLE_DISC_FROM "" CACHE PATH "A build folder whose sample disc and sample motion files this build uses")
# TAVIMO_SAMPLE_BUILD_DIR: the build folder whose disc/ and motion/ the game, the tests and the benchmarks read.
set(TAVIMO_SAMPLE_BUILD_DIR ${CMAKE_BINARY_DIR})
if(TAVIMO_SAMPLE_DISC_FROM)
  get_filename_component(TAVIMO_SAMPLE_BUILD_DIR ${TAVIMO_SAMPLE_DISC_FROM} ABSOLUTE BASE_DIR ${CMAKE_BINARY_DIR})
  foreach(made disc/data.pak motion)
    if(NOT EXISTS ${TAVIMO_SAMPLE_BUILD_DIR}/${made})
      message(FATAL_ERROR "TAVIMO_SAMPLE_DISC_FROM=${TAVIMO_SAMPLE_DISC_FROM}: there is no ${made} in it; build that folder first")
    endif()
  endforeach()
endif()

# tavimo_sample_target(<target> <outputs>...): the target that makes those files of the sample disc (or its motion
# files) with "all"; with TAVIMO_SAMPLE_DISC_FROM a target that makes nothing, which the game and the tests
# still name.
function(tavimo_sample_target name)
  if(TAVIMO_SAMPLE_DISC_FROM)
    add_custom_target(${name})
  else()
    add_custom_target(${name} ALL DEPENDS ${ARGN})
  endif()
endfunction()

# tavimo_glob_library(<target> "<dir-glob>;<dir-glob>...")
# A static library of every .cpp/.c directly inside the matching folders (Tests folders excluded,
# main.cpp excluded). The repository root is on the include path.
function(tavimo_glob_library name dir_globs)
  set(srcs)
  foreach(g ${dir_globs})
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${g}/*.cpp ${PROJECT_SOURCE_DIR}/${g}/*.c)
    list(APPEND srcs ${found})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    # Written only when it changes, so configuring again rebuilds nothing.
    file(CONFIGURE OUTPUT ${stub} CONTENT "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  # Unity build (TAVIMO_UNITY): the library's sources are compiled sixteen to a batch, in folder order, so the
  # headers they share are read once a batch. A file whose file-local helpers share a name with another file's
  # (the compiler then says "redefinition of ... {anonymous}::...") goes on TAVIMO_UNITY_ALONE (above) and is
  # compiled on its own.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${TAVIMO_UNITY} UNITY_BUILD_BATCH_SIZE 16)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TAVIMO_WARNINGS})
endfunction()

# tavimo_test_options(<target>): the compile options of the test programs (and of their shared header, which
# needs the very same ones).
function(tavimo_test_options t)
  target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/StandIns)
  target_compile_options(${t} PRIVATE ${TAVIMO_WARNINGS})
  # In the sanitizer builds the tests' own code is not optimised: it is most of those builds' compile time
  # (GoogleTest's macros make large functions), while the engine's code they call keeps its optimisation.
  if(TAVIMO_SANITIZE OR TAVIMO_TSAN)
    target_compile_options(${t} PRIVATE -O0)
  endif()
endfunction()

# tavimo_glob_tests("<dir-glob>;..." "<libs>")
# Each matching Tests folder becomes one GoogleTest executable named after its module, run by ctest.
function(tavimo_glob_tests dir_globs libs)
  if(NOT TAVIMO_TESTS)
    return()
  endif()
  # GoogleTest's and GoogleMock's headers are compiled once, into a header every test program reuses: they are
  # most of what the compiler reads for each test file. Its name starts as the test programs' do, so the
  # builds without them ("all_but_tests") leave it out too.
  set(pch_host test_shared_header)
  if(NOT TARGET ${pch_host})
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${pch_host}.cpp CONTENT "// the test programs' shared header\n")
    add_library(${pch_host} STATIC ${CMAKE_CURRENT_BINARY_DIR}/${pch_host}.cpp)
    tavimo_test_options(${pch_host})
    target_link_libraries(${pch_host} PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(${pch_host} PRIVATE <gmock/gmock.h> <gtest/gtest.h>)
  endif()
  foreach(g ${dir_globs})
    file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${g})
    foreach(d ${dirs})
      if(NOT IS_DIRECTORY ${d})
        continue()
      endif()
      file(GLOB srcs CONFIGURE_DEPENDS ${d}/*.cpp)
      if(NOT srcs)
        continue()
      endif()
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${d})
      string(REGEX REPLACE "/Tests$" "" rel ${rel})
      string(REPLACE "/" "_" tname ${rel})
      set(tname "test_${tname}")
      add_executable(${tname} ${srcs})
      tavimo_test_options(${tname})
      target_link_libraries(${tname} PRIVATE ${libs} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
      target_precompile_headers(${tname} REUSE_FROM ${pch_host})
      # Unity build (TAVIMO_UNITY) of the tests too, eight files to a batch: each test file's share of GoogleTest's
      # templates is compiled once a batch, which halved the test programs' compile time in the sanitizer builds.
      # A test file whose file-local names collide with another's (the compiler says "redefinition of ...
      # {anonymous}::..." in Unity/unity_<n>_cxx.cxx) has its helper renamed or goes on TAVIMO_UNITY_ALONE.
      set_target_properties(${tname} PROPERTIES UNITY_BUILD ${TAVIMO_UNITY} UNITY_BUILD_BATCH_SIZE 8)
      # Each test is named exactly as its GoogleTest filter (no pretty parameter values): the list of tests
      # that start a thread (tools/threadprobe) names them so.
      gtest_discover_tests(${tname} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_TYPES NO_PRETTY_VALUES
        PROPERTIES LABELS unit ENVIRONMENT "TAVIMO_SOURCE_DIR=${PROJECT_SOURCE_DIR};TAVIMO_BUILD_DIR=${PROJECT_BINARY_DIR}")
    endforeach()
  endforeach()
endfunction()

# tavimo_benchmark(<name> SOURCES ... [DEPS ...])
function(tavimo_benchmark name)
  if(NOT TAVIMO_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/StandIns)
  target_compile_options(${name} PRIVATE ${TAVIMO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark Threads::Threads)
endfunction()

# tavimo_label_tests(<label> [FIRST]): every test added with add_test in the calling folder gets the ctest label and
# its own name in TAVIMO_TEST_NAME, so the AddressSanitizer build's thread probe lists it (and the programs it
# starts) by name when it starts a thread. A test without it counts as unknown, and the ThreadSanitizer stage
# then runs every test.
# With FIRST, ctest starts those tests before the others when it has no timings of its own yet (a fresh build
# folder): long tests begin while the short ones fill the other processors, instead of running on alone at the end.
function(tavimo_label_tests label)
  cmake_parse_arguments(A "FIRST" "" "" ${ARGN})
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "TAVIMO_TEST_NAME=${t}")
    set_property(TEST ${t} APPEND PROPERTY LABELS ${label})
    if(A_FIRST)
      set_property(TEST ${t} PROPERTY COST 1000)
    endif()
  endforeach()
endfunction()

# tavimo_all_targets(<out>): every target the build defines, in every folder.
function(tavimo_all_targets out)
  set(all)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs d)
    get_property(sub DIRECTORY ${d} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(targets DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
  endwhile()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# tavimo_probe_threads(): in the AddressSanitizer build every program links the thread probe
# (tools/threadprobe), which lists the tests that start a thread for the ThreadSanitizer stage; a program built
# without the sanitizers links its plain copy (thread_probe_plain) itself.
function(tavimo_probe_threads)
  if(NOT TAVIMO_SANITIZE OR NOT TARGET thread_probe)
    return()
  endif()
  tavimo_all_targets(targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(type STREQUAL "EXECUTABLE" AND NOT "thread_probe" IN_LIST libs AND NOT "thread_probe_plain" IN_LIST libs)
      target_link_libraries(${t} PRIVATE thread_probe)
    endif()
  endforeach()
endfunction()

# tavimo_game_target(): the target "game" builds what scripts/run-game.sh runs, the game and the sample disc
# (every target named sample_disc*, with the tools they run), and nothing else. The target "tools" builds every
# program of tools/ and the sample motion files (scripts/build-tools.sh). The target "all_but_tests" builds
# everything but the test programs (scripts/run-tsan-tests.sh adds the ones it runs).
function(tavimo_game_target)
  tavimo_all_targets(targets)
  add_custom_target(all_but_tests)
  add_custom_target(tools)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(excluded ${t} EXCLUDE_FROM_ALL)
    if(NOT t MATCHES "^test_" AND NOT excluded AND type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY|UTILITY)$")
      add_dependencies(all_but_tests ${t})
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    if(type STREQUAL "EXECUTABLE" AND NOT t MATCHES "^test_|_subject$" AND dir MATCHES "^${PROJECT_SOURCE_DIR}/tools/")
      add_dependencies(tools ${t})
    endif()
  endforeach()
  if(TARGET sample_motions)
    add_dependencies(tools sample_motions)
  endif()
  if(NOT TARGET tavimo)
    return()
  endif()
  list(FILTER targets INCLUDE REGEX "^sample_disc")
  add_custom_target(game)
  add_dependencies(game tavimo ${targets})
endfunction()

# A tool the run checks call many times: in the sanitizer builds a program without the sanitizers, the SOURCES of
# what it uses compiled into it again without their checks, the plain LIBS linked, no sanitizer's runtime, and the
# AddressSanitizer build's thread probe built without them too (tools/threadprobe); in other builds it links the
# libraries OTHERWISE names. The libraries the tests use keep their checks.
function(tavimo_plain_tool target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;OTHERWISE" ${ARGN})
  if(TAVIMO_SANITIZE OR TAVIMO_TSAN)
    target_sources(${target} PRIVATE ${T_SOURCES})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
    target_link_options(${target} PRIVATE -fno-sanitize=all)
    if(T_LIBS)
      target_link_libraries(${target} PRIVATE ${T_LIBS})
    endif()
    if(TAVIMO_SANITIZE)
      target_link_libraries(${target} PRIVATE thread_probe_plain)
    endif()
  else()
    target_link_libraries(${target} PRIVATE ${T_OTHERWISE})
  endif()
endfunction()
