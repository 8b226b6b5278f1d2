# Helpers shared by every component.

# Warnings for our own code.
function(lx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(LX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(LX_SANITIZE)
    # g++ 12 reports false maybe-uninitialized warnings inside the standard library (std::function,
    # std::regex) once the sanitizers instrument it.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

if(LX_SANITIZE)
  # -O1 -g1 (the later options win over the build type's -O2 -g): the sanitized build compiles
  # faster, the checks are the same and its reports still name the file and line.
  add_compile_options(-O1 -g1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LX_TSAN)
  if(LX_SANITIZE)
    message(FATAL_ERROR "LX_TSAN and LX_SANITIZE cannot be combined")
  endif()
  # Compiled as the address-sanitized build is (see above).
  add_compile_options(-O1 -g1 -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# lx_component_enabled(<name> <out-var>): whether a component is in LX_COMPONENTS.
function(lx_component_enabled name out)
  if(name IN_LIST LX_COMPONENTS)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# lx_require_components(<who> <component>...): stops the configuration with one line naming the
# first component <who> links that is missing from LX_COMPONENTS, instead of a later failure on a
# missing header or symbol.
function(lx_require_components who)
  foreach(component IN LISTS ARGN)
    if(NOT component IN_LIST LX_COMPONENTS)
      message(FATAL_ERROR "The ${who} needs the component \"${component}\": add it to LX_COMPONENTS.")
    endif()
  endforeach()
endfunction()

# lx_add_gtest(<name> SOURCES ... LIBS ...): one GoogleTest program, registered with CTest.
function(lx_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  lx_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # The shared fixtures (tests/common), with the folders a program run by hand falls back on.
  target_link_libraries(${name} PRIVATE lx_test_common)
  # The environment goes through gtest_discover_tests as one escaped list.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "LX_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data\\;LX_BIN_DIR=${LX_OUTPUT_DIR}/bin\\;LX_LIB_DIR=${LX_OUTPUT_DIR}/lib")
endfunction()
