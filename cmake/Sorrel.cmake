# Shared build rules: warnings, sanitizers and the two helpers every module uses.

include(GNUInstallDirs)

# Every module is compiled once, position-independent and with its symbols
# hidden, so that the same objects go into the program, the static library and
# the shared library, and the shared library exports only its public header's
# functions (marked in include/sorrel/sorrel.hpp).
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

set(SORREL_WARNINGS -Wall -Wextra -Wpedantic)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports std::variant and std::optional members of temporaries as
  # "maybe uninitialized" at -O2 where they are not; the warning is noise there.
  list(APPEND SORREL_WARNINGS -Wno-maybe-uninitialized)
endif()
if(SORREL_WERROR)
  list(APPEND SORREL_WARNINGS -Werror)
endif()

if(SORREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer, for the tests of concurrent translations (label
# "threads"); it cannot share a build with AddressSanitizer.
option(SORREL_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
if(SORREL_SANITIZE_THREAD)
  if(SORREL_SANITIZE OR SORREL_FUZZ)
    message(FATAL_ERROR "SORREL_SANITIZE_THREAD cannot be combined with SORREL_SANITIZE or SORREL_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(SORREL_FUZZ)
  # The libraries under test are instrumented for coverage as well.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# sorrel_library(<name> SOURCES <files...> DEPS <targets...>)
# A static library whose headers are included by their path from the repository top.
function(sorrel_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${SORREL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# sorrel_test(<name> SOURCES <files...> DEPS <targets...>)
# A GoogleTest executable registered with CTest, labelled "unit".
function(sorrel_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${SORREL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES LABELS unit)
endfunction()

# sorrel_compile_fail_tests(<prefix> <source> <cases...>)
# Mistakes that must not compile: each case "N|message" compiles <source> with
# -DSORREL_CASE=N and passes when the compiler stops with the message; case
# "0|" (the same code written right) must compile. Labelled "compile".
function(sorrel_compile_fail_tests prefix source)
  foreach(entry IN LISTS ARGN)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 n)
    list(LENGTH parts count)
    add_test(NAME ${prefix}.compile_fail.${n}
      COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror
              -DSORREL_CASE=${n} -I${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    set_tests_properties(${prefix}.compile_fail.${n} PROPERTIES LABELS compile)
    if(NOT n EQUAL 0)
      list(GET parts 1 message)
      set_tests_properties(${prefix}.compile_fail.${n} PROPERTIES PASS_REGULAR_EXPRESSION "${message}")
    endif()
  endforeach()
endfunction()

# sorrel_folder_library(<name> <test prefix> DEPS <targets...> TEST_DEPS <targets...>)
# A library of every .cpp in the current folder but the tests, and one test
# program per *_test.cpp (<prefix>_<file>), so that each piece of a folder
# builds and runs on its own. Tests find the folder's testdata/ through
# SORREL_TESTDATA.
function(sorrel_folder_library name prefix)
  cmake_parse_arguments(A "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(tests ${sources})
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  sorrel_library(${name} SOURCES ${sources} DEPS ${A_DEPS})
  foreach(test IN LISTS tests)
    get_filename_component(file ${test} NAME_WE)
    sorrel_test(${prefix}_${file} SOURCES ${test} DEPS ${name} ${A_TEST_DEPS})
    target_compile_definitions(${prefix}_${file} PRIVATE
      SORREL_TESTDATA="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
  endforeach()
endfunction()

# sorrel_link_closure(<modules var> <external var> <targets...>)
# The module libraries the targets need, found by walking the link graph, and
# whatever they link from outside the project (libyaml, zlib): what libsorrel
# is made of, and what the program is linked from when it is linked
# statically. A module added to the graph later is picked up without editing
# either.
function(sorrel_link_closure out_modules out_external)
  set(modules "")
  set(external "")
  set(seen "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    set(deps "")
    if(TARGET ${item})
      get_target_property(imported ${item} IMPORTED)
      get_target_property(type ${item} TYPE)
    else()
      set(imported TRUE)
    endif()
    if(imported)
      list(APPEND external ${item})
    elseif(type STREQUAL "STATIC_LIBRARY")
      list(APPEND modules ${item})
      get_target_property(deps ${item} LINK_LIBRARIES)
    elseif(type STREQUAL "INTERFACE_LIBRARY")
      # A header-only module: nothing to collect, but what it links is.
      get_target_property(deps ${item} INTERFACE_LINK_LIBRARIES)
    else()
      message(FATAL_ERROR "cannot link in ${item} (${type})")
    endif()
    if(deps)
      list(APPEND pending ${deps})
    endif()
  endwhile()
  set(${out_modules} ${modules} PARENT_SCOPE)
  set(${out_external} ${external} PARENT_SCOPE)
endfunction()

# sorrel_link_program(<target> <static var> <modules...>)
# How a program is linked, from the module libraries it needs. Starting a dynamic program (the loader mapping
# libc, libstdc++, libyaml and zlib, relocating and looking up their symbols)
# was much of what a small config took (bench/README.md, "Whole runs"), so
# the program is linked fully static: from the modules' archives, the
# archives beside the shared libraries they link, and the static C and C++
# runtimes. It resolves no names (users, hosts, character sets), so the
# static C library needs nothing at run time; a call that would load one is
# a linker warning, an error with SORREL_WERROR. Sanitizer and fuzzing
# builds keep the shared runtimes their tools expect. Where the archives are
# missing, the program is linked dynamically with only the C++ runtime in.
# static-archives.txt in the build tree lists the system archives linked into
# the programs, for the package's Static-Built-Using (packaging/make-deb).
# <static var> is set to 1 for a static program, else 0.
function(sorrel_link_program target out_static)
  set(static_runtime "")
  set(program_static FALSE)
  if(NOT SORREL_SANITIZE AND NOT SORREL_SANITIZE_THREAD AND NOT SORREL_FUZZ
     AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    sorrel_link_closure(program_modules program_external ${ARGN})
    set(external_archives "")
    set(no_archive "")
    foreach(item IN LISTS program_external)
      set(files ${item})
      if(TARGET ${item})
        get_target_property(type ${item} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
          get_target_property(files ${item} INTERFACE_LINK_LIBRARIES)
        else()
          get_target_property(files ${item} LOCATION)
        endif()
      endif()
      foreach(file IN LISTS files)
        string(REGEX REPLACE "\\.so(\\.[0-9.]+)?$" ".a" archive "${file}")
        if(archive MATCHES "\\.a$" AND EXISTS "${archive}")
          list(APPEND external_archives ${archive})
        else()
          list(APPEND no_archive ${file})
        endif()
      endforeach()
    endforeach()
    if(no_archive)
      message(STATUS "${target} is linked dynamically: no static archive beside ${no_archive}")
    else()
      include(CheckCXXSourceCompiles)
      include(CMakePushCheckState)
      cmake_push_check_state(RESET)
      set(CMAKE_REQUIRED_LINK_OPTIONS -static)
      set(CMAKE_REQUIRED_LIBRARIES ${external_archives})
      check_cxx_source_compiles([=[
  #include <string>
  int main(int argc, char** argv) { return std::string(argv[argc - 1]).size() == 1; }
  ]=] SORREL_STATIC_PROGRAM_LINKS)
      cmake_pop_check_state()
      if(SORREL_STATIC_PROGRAM_LINKS)
        set(program_static TRUE)
      else()
        message(STATUS "${target} is linked dynamically: no static C or C++ runtime to link in")
      endif()
    endif()

    if(program_static)
      # The archives in one group, since the closure is not in link order.
      set(program_archives "")
      foreach(m IN LISTS program_modules)
        list(APPEND program_archives $<TARGET_FILE:${m}>)
      endforeach()
      list(JOIN program_archives "," program_group)
      target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${program_group}>" ${external_archives})
      add_dependencies(${target} ${program_modules})
      target_link_options(${target} PRIVATE -static)
      if(SORREL_WERROR)
        target_link_options(${target} PRIVATE -Wl,--fatal-warnings)
      endif()
      set(runtime libstdc++.a libm.a libgcc.a libgcc_eh.a libc.a)
    else()
      target_link_libraries(${target} PRIVATE ${ARGN})
      target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
      set(runtime libstdc++.a libgcc.a libgcc_eh.a)
      set(external_archives "")
    endif()
    foreach(name IN LISTS runtime)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
        file(REAL_PATH "${path}" path)
        list(APPEND static_runtime ${path})
      endif()
    endforeach()
    list(APPEND static_runtime ${external_archives})
  else()
    target_link_libraries(${target} PRIVATE ${ARGN})
  endif()
  if(program_static)
    set(${out_static} 1 PARENT_SCOPE)
  else()
    set(${out_static} 0 PARENT_SCOPE)
  endif()
  set_property(GLOBAL APPEND PROPERTY SORREL_STATIC_ARCHIVES ${static_runtime})
endfunction()
