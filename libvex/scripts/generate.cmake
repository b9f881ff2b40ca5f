# Build-time steps of the embedded Lua modules (see EmbeddedModules.cmake).
#   -DMODE=assemble -DIN=<lua> -DOUT=<lua> -DINCLUDES=KEY=file|KEY=file...
#       writes IN with every line "--@KEY@" replaced by the text of the file.
#   -DMODE=chunk -DIN=<chunk> -DOUT=<cpp> -DNAME=<chunk name> -DIDENT=<identifier>
#       [-DPRELOAD=<package.preload name>]
#       writes the C++ source of the chunk's bytes, getter, loader and opener.
cmake_minimum_required(VERSION 3.20)

function(write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}.tmp" "${content}")
  file(RENAME "${path}.tmp" "${path}")
endfunction()

if(MODE STREQUAL "assemble")
  file(READ "${IN}" text)
  string(REPLACE "|" ";" includes "${INCLUDES}")
  foreach(inc IN LISTS includes)
    string(REGEX MATCH "^[^=]*" key "${inc}")
    string(REGEX REPLACE "^[^=]*=" "" path "${inc}")
    set(marker "--@${key}@")
    string(FIND "${text}" "${marker}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${IN}: no line ${marker}")
    endif()
    file(READ "${path}" body)
    string(REPLACE "${marker}" "${body}" text "${text}")
  endforeach()
  write_if_changed("${OUT}" "${text}")

elseif(MODE STREQUAL "chunk")
  file(READ "${IN}" hex HEX)
  string(LENGTH "${hex}" n)
  math(EXPR size "${n} / 2")
  if(size LESS 12)
    message(FATAL_ERROR "${IN}: not a compiled chunk")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # 16 bytes a line (CMake regexes have no {n} repetition).
  string(REPEAT "0x..," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  set(opener "")
  if(PRELOAD)
    set(opener "
// package.preload[\"${PRELOAD}\"]
int luapreload_${IDENT}(lua_State* L) {
    return OpenEmbeddedModule(L, luaload_${IDENT});
}
")
  endif()
  write_if_changed("${OUT}" "// Generated from the Lua module \"${NAME}\": do not edit.
#include \"Vex_EmbeddedModules.h\"

#include \"lauxlib.h\"

namespace Vex {

namespace {
const unsigned char kChunk[${size}] = {
    ${bytes}
};
}  // namespace

const unsigned char* luaget_${IDENT}(size_t* size) {
    if (size) *size = sizeof(kChunk);
    return kChunk;
}

int luaload_${IDENT}(lua_State* L) {
    return luaL_loadbuffer(L, reinterpret_cast<const char*>(kChunk), sizeof(kChunk), \"${NAME}\");
}
${opener}
}  // namespace Vex
")
else()
  message(FATAL_ERROR "generate.cmake: unknown MODE '${MODE}'")
endif()
