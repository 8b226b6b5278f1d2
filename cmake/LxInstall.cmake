# What an installation holds: LXOrvane, the libraries it and other programs load (the agent
# library, the ICC, colour-profile, system-information, tool-kit and monitor-lock libraries, the
# platform layer and the simulated maker libraries, which stand in for installed ones), their
# public headers, and a version with an ABI number on every library. Included once, at the end of
# the top-level CMakeLists.txt, after every target exists; a component left out of LX_COMPONENTS
# is left out here too.
#
#   cmake --install <build> --prefix <folder>
#
# lays out <folder>/bin/LXOrvane, <folder>/lib/lib*.so* and <folder>/include. The installed
# programs and libraries find each other through their RUNPATH relative to their own file, so the
# folder can be moved as a whole.
include(GNUInstallDirs)

# lx_packed_version(<out> <file> <function>): "major.minor.build" of a version the library packs
# as 0xMMmmbbrr and returns from <function> in <file>, so the file name and the function agree.
function(lx_packed_version out file function)
  file(STRINGS ${file} line REGEX "${function}\\(void\\).*return 0x[0-9A-Fa-f]+")
  if(NOT line MATCHES "0x([0-9A-Fa-f][0-9A-Fa-f])([0-9A-Fa-f][0-9A-Fa-f])([0-9A-Fa-f][0-9A-Fa-f])")
    message(FATAL_ERROR "No packed version found for ${function} in ${file}")
  endif()
  set(parts "")
  foreach(hex ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
    math(EXPR value "0x${hex}")
    list(APPEND parts ${value})
  endforeach()
  list(JOIN parts "." version)
  set(${out} ${version} PARENT_SCOPE)
endfunction()

# lx_library_version(<target> <major.minor.build>): the file version and, from its major number,
# the ABI number that goes into the library's SONAME.
function(lx_library_version target version)
  string(REGEX MATCH "^[0-9]+" major ${version})
  set_target_properties(${target} PROPERTIES VERSION ${version} SOVERSION ${major})
endfunction()

set(LX_PRODUCT_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})

# Libraries with a version of their own.
if(TARGET torve)
  get_directory_property(LX_TORVE_VERSION DIRECTORY ${PROJECT_SOURCE_DIR}/torve DEFINITION TORVE_VERSION)
  string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" LX_TORVE_VERSION ${LX_TORVE_VERSION})
  lx_library_version(torve ${LX_TORVE_VERSION})
endif()
if(TARGET pobra)
  lx_packed_version(LX_POBRA_VERSION ${PROJECT_SOURCE_DIR}/pobra/src/Snapshots.cpp PobraVersion)
  lx_library_version(pobra ${LX_POBRA_VERSION})
endif()
if(TARGET ZadErizOzi)
  lx_packed_version(LX_ICCPROF_VERSION ${PROJECT_SOURCE_DIR}/iccprof/src/Handles.cpp ZadErizOziVersion)
  lx_library_version(ZadErizOzi ${LX_ICCPROF_VERSION})
endif()
# The rest carry the product's version.
foreach(target lx_orvane lxcommon zup lxplatform lxsim colour lanx)
  if(TARGET ${target})
    lx_library_version(${target} ${LX_PRODUCT_VERSION})
  endif()
endforeach()

# Deliverables and the headers of their interfaces. The simulator's control header
# (sim/include/lxsim/) is for tests and demos and stays out.
set(LX_INSTALL_LIBRARIES "")
set(LX_INSTALL_HEADERS "")
foreach(entry
    "lx_orvane|agent/include"
    "ZadErizOzi|iccprof/include"
    "lxcommon|lxcommon/include"
    "pobra|pobra/include"
    "zup|zup/include"
    "torve|torve/include"
    "lxplatform|platform/include"
    "lxsim|sim/include"
    "colour|"
    "lanx|")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 target)
  list(GET entry 1 headers)
  if(TARGET ${target})
    list(APPEND LX_INSTALL_LIBRARIES ${target})
    if(headers)
      list(APPEND LX_INSTALL_HEADERS ${headers})
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES LX_INSTALL_HEADERS)

# Each library finds its neighbours in its own folder; the program finds them from bin/.
file(RELATIVE_PATH LX_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(${LX_INSTALL_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${LX_INSTALL_LIBRARIES}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)

if(TARGET LXOrvane)
  set_target_properties(LXOrvane PROPERTIES INSTALL_RPATH "$ORIGIN/${LX_BIN_TO_LIB}")
  install(TARGETS LXOrvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()

foreach(folder IN LISTS LX_INSTALL_HEADERS)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT development
    FILES_MATCHING PATTERN "*.h"
    PATTERN "lxsim" EXCLUDE)
endforeach()
# The colour record type the ICC library's header names comes from the colour library's header.
if(TARGET ZadErizOzi)
  install(FILES ${PROJECT_SOURCE_DIR}/sim/include/colour_record.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT development)
endif()
