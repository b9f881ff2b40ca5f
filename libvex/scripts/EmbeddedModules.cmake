# The engine's embedded Lua modules. Each module source is compiled with vexc
# into a stripped chunk in the engine's format, and the chunk becomes a
# generated C++ source with its bytes, getter, loader and (for modules that
# games `require`) its package.preload opener. Included from libvex/CMakeLists.txt.
#
# Adding a module is one line in the list at the end of this file:
#   vex_embedded_lua(<chunk name> <source> [PRELOAD <package.preload name>]
#                    [INCLUDE <KEY>=<file>...])
# INCLUDE replaces each line "--@KEY@" of the source with the file's text.

set(VEX_SCRIPTS_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(VEX_EMBED_DIR "${CMAKE_CURRENT_BINARY_DIR}/embedded")
set(VEX_EMBED_GENERATOR "${VEX_SCRIPTS_DIR}/generate.cmake")
option(PLAYSHELL_EMBED_DEBUG_INFO "Keep debug information in the embedded Lua chunks" OFF)
file(MAKE_DIRECTORY "${VEX_EMBED_DIR}")

set(VEX_EMBEDDED_NAMES "")
set(VEX_EMBEDDED_IDENTS "")
set(VEX_EMBEDDED_PRELOADS "")
set(VEX_EMBEDDED_SOURCES "")

function(vex_embedded_lua name source)
  cmake_parse_arguments(ARG "" "PRELOAD" "INCLUDE" ${ARGN})
  if(NOT IS_ABSOLUTE "${source}")
    set(source "${VEX_SCRIPTS_DIR}/${source}")
  endif()
  string(MAKE_C_IDENTIFIER "${name}" ident)
  if(ident IN_LIST VEX_EMBEDDED_IDENTS)
    message(FATAL_ERROR "Embedded Lua module ${name} is listed twice")
  endif()

  set(lua "${source}")
  if(ARG_INCLUDE)
    set(lua "${VEX_EMBED_DIR}/${ident}.lua")
    set(deps "")
    foreach(inc IN LISTS ARG_INCLUDE)
      string(REGEX REPLACE "^[^=]*=" "" f "${inc}")
      list(APPEND deps "${f}")
    endforeach()
    string(REPLACE ";" "|" includes "${ARG_INCLUDE}")
    add_custom_command(OUTPUT "${lua}"
      COMMAND "${CMAKE_COMMAND}" -DMODE=assemble "-DIN=${source}" "-DOUT=${lua}"
              "-DINCLUDES=${includes}" -P "${VEX_EMBED_GENERATOR}"
      DEPENDS "${source}" ${deps} "${VEX_EMBED_GENERATOR}"
      COMMENT "Assembling Lua module ${name}" VERBATIM)
  endif()

  # Stripped chunks carry no name; with debug information, messages read "name:line:".
  set(debug "")
  if(PLAYSHELL_EMBED_DEBUG_INFO)
    set(debug "-g")
  endif()
  set(chunk "${VEX_EMBED_DIR}/${ident}.lu")
  set(cpp "${VEX_EMBED_DIR}/Vex_Embedded_${ident}.cpp")
  add_custom_command(OUTPUT "${chunk}"
    COMMAND vexc ${debug} -n "=${name}" -o "${chunk}" "${lua}"
    DEPENDS "${lua}" vexc
    COMMENT "Compiling Lua module ${name}" VERBATIM)
  add_custom_command(OUTPUT "${cpp}"
    COMMAND "${CMAKE_COMMAND}" -DMODE=chunk "-DIN=${chunk}" "-DOUT=${cpp}"
            "-DNAME=${name}" "-DIDENT=${ident}" "-DPRELOAD=${ARG_PRELOAD}"
            -P "${VEX_EMBED_GENERATOR}"
    DEPENDS "${chunk}" "${VEX_EMBED_GENERATOR}"
    COMMENT "Embedding Lua module ${name}" VERBATIM)

  set(preload "${ARG_PRELOAD}")
  if(preload STREQUAL "")
    set(preload "-")
  endif()
  set(VEX_EMBEDDED_NAMES "${VEX_EMBEDDED_NAMES};${name}" PARENT_SCOPE)
  set(VEX_EMBEDDED_IDENTS "${VEX_EMBEDDED_IDENTS};${ident}" PARENT_SCOPE)
  set(VEX_EMBEDDED_PRELOADS "${VEX_EMBEDDED_PRELOADS};${preload}" PARENT_SCOPE)
  set(VEX_EMBEDDED_SOURCES "${VEX_EMBEDDED_SOURCES};${cpp}" PARENT_SCOPE)
endfunction()

# dkjson 2.6: from the fetched source package when there is one, else from
# Debian's lua-dkjson package (the same Lua file).
find_file(VEX_DKJSON_LUA dkjson.lua
  PATHS "${PLAYSHELL_DEPS}/src/lua-dkjson-2.6" /usr/share/lua/5.1
  NO_DEFAULT_PATH)
if(NOT VEX_DKJSON_LUA)
  message(FATAL_ERROR "dkjson.lua is missing: run tools/setup.sh")
endif()
file(STRINGS "${VEX_DKJSON_LUA}" dkjson_version REGEX "version = \"dkjson 2\\.6\"")
if(NOT dkjson_version)
  message(FATAL_ERROR "${VEX_DKJSON_LUA} is not dkjson 2.6")
endif()

# --- Module list ---------------------------------------------------------------
vex_embedded_lua(init      init.lua)
vex_embedded_lua(shell     shell.lua)
vex_embedded_lua(runtime   runtime.lua)
vex_embedded_lua(launchpad launchpad.lua      PRELOAD launchpad)
vex_embedded_lua(dkjson    "${VEX_DKJSON_LUA}" PRELOAD dkjson)
vex_embedded_lua(json      json.lua           PRELOAD json INCLUDE "DKJSON=${VEX_DKJSON_LUA}")
vex_embedded_lua(TavrinPrototype TavrinPrototype.lua PRELOAD TavrinPrototype)
vex_embedded_lua(TavrinLibrary   TavrinLibrary.lua   PRELOAD TavrinLibrary)
vex_embedded_lua(TavrinProvider  TavrinProvider.lua  PRELOAD TavrinProvider)
vex_embedded_lua(easing          easing.lua          PRELOAD easing)
vex_embedded_lua(timer           timer.lua           PRELOAD timer)
vex_embedded_lua(transition      transition.lua      PRELOAD transition)
vex_embedded_lua(transition_v1   transition_v1.lua   PRELOAD transition-v1)
# ------------------------------------------------------------------------------

# Declarations and the module table.
if(PLAYSHELL_EMBED_DEBUG_INFO)
  set(keep_debug true)
else()
  set(keep_debug false)
endif()
set(decls "")
set(entries "")
set(i 0)
list(FILTER VEX_EMBEDDED_NAMES EXCLUDE REGEX "^$")
list(FILTER VEX_EMBEDDED_IDENTS EXCLUDE REGEX "^$")
list(FILTER VEX_EMBEDDED_PRELOADS EXCLUDE REGEX "^$")
list(FILTER VEX_EMBEDDED_SOURCES EXCLUDE REGEX "^$")
foreach(name IN LISTS VEX_EMBEDDED_NAMES)
  list(GET VEX_EMBEDDED_IDENTS ${i} ident)
  list(GET VEX_EMBEDDED_PRELOADS ${i} preload)
  string(APPEND decls "VEX_DECLARE_EMBEDDED_MODULE(${ident})\n")
  if(preload STREQUAL "-")
    string(APPEND entries "    {\"${name}\", nullptr, luaget_${ident}, luaload_${ident}, nullptr},\n")
  else()
    string(APPEND decls "namespace Vex { int luapreload_${ident}(lua_State* L); }\n")
    string(APPEND entries "    {\"${name}\", \"${preload}\", luaget_${ident}, luaload_${ident}, luapreload_${ident}},\n")
  endif()
  math(EXPR i "${i} + 1")
endforeach()
file(CONFIGURE OUTPUT "${VEX_EMBED_DIR}/Vex_EmbeddedModuleList.h" CONTENT
"// Generated from libvex/scripts/EmbeddedModules.cmake: do not edit.
#ifndef Vex_EmbeddedModuleList_H
#define Vex_EmbeddedModuleList_H
#include \"Vex_EmbeddedModules.h\"
${decls}#endif
" @ONLY)
file(CONFIGURE OUTPUT "${VEX_EMBED_DIR}/Vex_EmbeddedModuleTable.cpp" CONTENT
"// Generated from libvex/scripts/EmbeddedModules.cmake: do not edit.
#include \"Vex_EmbeddedModuleList.h\"

namespace Vex {

extern const EmbeddedModule kEmbeddedModules[] = {
${entries}};
extern const size_t kEmbeddedModuleCount = sizeof(kEmbeddedModules) / sizeof(kEmbeddedModules[0]);
extern const bool kEmbeddedModulesKeepDebugInfo = ${keep_debug};

}  // namespace Vex
" @ONLY)

target_sources(vex PRIVATE ${VEX_EMBEDDED_SOURCES} "${VEX_EMBED_DIR}/Vex_EmbeddedModuleTable.cpp")
target_include_directories(vex PUBLIC "${VEX_SCRIPTS_DIR}" "${VEX_EMBED_DIR}")
