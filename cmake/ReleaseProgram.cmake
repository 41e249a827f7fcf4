# add_release_program: a program that ships to end users (Setup.exe, Uninst.exe, setupcheck.exe,
# setuppack.exe, setupstub.exe), with the release properties made in one place:
#
#   add_release_program(NAME [WIN32]
#     SOURCES source...            the program's sources
#     MANIFEST template            its manifest (filled in with the version and the machine)
#     RC template                  its resources; @RELEASE_MANIFEST@ names the manifest
#     [LEVEL level]                the execution level the manifest asks for
#     [DPI_AWARE]                  the manifest declares DPI awareness
#     [IMPORTS dll...]             the DLLs imported at start (default kernel32 msvcrt)
#     [DELAYLOAD dll...]           system DLLs loaded on first call, after the program has
#                                  restricted the DLL search to the system folder
#     [DELAY_USED dll...]          those of them that the program calls (default: all); an
#                                  unused one leaves nothing in the file
#     [SIZE_LIMIT bytes]           the largest the file may grow
#     [LINKS library...] [INCLUDES folder...] [DEFINITIONS def...]
#     [COMPILE_OPTIONS option...] [LINK_OPTIONS option...])
#
# Every release program restricts the DLL search before anything else loads (the platform
# layer's RestrictDllSearch, the stub's own copy of it) and imports at start only known DLLs,
# which the system always takes from its own folder. The delay-import libraries come after
# LINKS, before the import libraries the layers name, so they are the ones that satisfy the
# layers' references. The program is linked stripped.
#
# What the function was given is recorded (the global property SETUP_RELEASE_PROGRAMS and
# SETUP_RELEASE_<NAME>_CHECKS), so that the tests check each built file against it with
# scripts/check-pe.sh.

# The version in the forms the manifest and the version information take, from the
# project(... VERSION ...) line; the manifest's machine.
set(SETUP_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
string(REPLACE "." "," SETUP_VERSION_COMMAS "${SETUP_VERSION_QUAD}")
if(SETUP_ARCH STREQUAL "x86_64")
  set(SETUP_MANIFEST_ARCH amd64)
else()
  set(SETUP_MANIFEST_ARCH x86)
endif()

# release_delay_library(DLL OUTVAR): the delay-import library of a system DLL, made once by
# scripts/delay-import-lib.sh; OUTVAR receives its path. The target delayimp_DLL makes it.
# The library's members are named after its path, and the linker orders the import data by
# them: the path stays where it has always been, so that the programs stay byte for byte.
function(release_delay_library dll outvar)
  set(lib ${CMAKE_BINARY_DIR}/src/delay/lib${dll}_delay.a)
  if(NOT TARGET delayimp_${dll})
    add_custom_command(OUTPUT ${lib}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/src/delay
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/delay-import-lib.sh ${SETUP_ARCH}-w64-mingw32 ${dll} ${lib}
      DEPENDS ${CMAKE_SOURCE_DIR}/scripts/delay-import-lib.sh
      VERBATIM)
    add_custom_target(delayimp_${dll} DEPENDS ${lib})
  endif()
  set(${outvar} ${lib} PARENT_SCOPE)
endfunction()

function(add_release_program name)
  cmake_parse_arguments(R "WIN32;DPI_AWARE" "MANIFEST;RC;LEVEL;SIZE_LIMIT"
    "SOURCES;IMPORTS;DELAYLOAD;DELAY_USED;LINKS;INCLUDES;DEFINITIONS;COMPILE_OPTIONS;LINK_OPTIONS" ${ARGN})
  if(NOT R_MANIFEST OR NOT R_RC OR NOT R_SOURCES)
    message(FATAL_ERROR "add_release_program(${name}): SOURCES, MANIFEST and RC are needed")
  endif()
  if(NOT R_IMPORTS)
    set(R_IMPORTS kernel32 msvcrt)
  endif()
  if(NOT R_DELAY_USED)
    set(R_DELAY_USED ${R_DELAYLOAD})
  endif()

  # The manifest, then the resource script that takes it in (compiled again when the
  # manifest changes).
  set(RELEASE_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${name}.manifest)
  configure_file(${R_MANIFEST} ${RELEASE_MANIFEST} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  configure_file(${R_RC} ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${RELEASE_MANIFEST})

  set(delay_libs)
  foreach(dll IN LISTS R_DELAYLOAD)
    release_delay_library(${dll} lib)
    list(APPEND delay_libs ${lib})
  endforeach()

  if(R_WIN32)
    add_executable(${name} WIN32 ${R_SOURCES} ${rc})
  else()
    add_executable(${name} ${R_SOURCES} ${rc})
  endif()
  target_include_directories(${name} PRIVATE ${R_INCLUDES})
  target_compile_definitions(${name} PRIVATE ${R_DEFINITIONS})
  target_compile_options(${name} PRIVATE ${R_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${R_LINKS} ${delay_libs})
  foreach(dll IN LISTS R_DELAYLOAD)
    add_dependencies(${name} delayimp_${dll})
  endforeach()
  target_link_options(${name} PRIVATE ${R_LINK_OPTIONS} -s)

  # What the built file must satisfy, for scripts/check-pe.sh.
  string(TOLOWER "${R_IMPORTS}" imports)
  string(REPLACE ";" " " imports "${imports}")
  string(REPLACE ";" " " delayed "${R_DELAY_USED}")
  if(R_WIN32)
    set(checks --subsystem gui)
  else()
    set(checks --subsystem console)
  endif()
  # A program built with UNICODE calls the wide SetDllDirectoryW.
  if("UNICODE" IN_LIST R_DEFINITIONS)
    set(width W)
  else()
    set(width A)
  endif()
  list(APPEND checks --arch ${SETUP_ARCH} --imports "${imports}" --restricted ${width}
       --name ${name}.exe)
  if(delayed)
    list(APPEND checks --delay "${delayed}")
  endif()
  if(R_LEVEL)
    list(APPEND checks --level ${R_LEVEL})
  endif()
  if(R_DPI_AWARE)
    list(APPEND checks --dpi-aware)
  endif()
  set_property(GLOBAL APPEND PROPERTY SETUP_RELEASE_PROGRAMS ${name})
  set_property(GLOBAL PROPERTY SETUP_RELEASE_${name}_CHECKS "${checks}")
  set_property(GLOBAL PROPERTY SETUP_RELEASE_${name}_SIZE_LIMIT "${R_SIZE_LIMIT}")
endfunction()
