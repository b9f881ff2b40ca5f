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
vex_embedded_lua(composer_scene  composer_scene.lua  PRELOAD composer_scene)
vex_embedded_lua(composer        composer.lua        PRELOAD composer)
# The widget library (widgets/): the core, one module per widget kind, the
# themes and their sheet descriptions (drawn by tools/widget-themes.py).
vex_embedded_lua(widget widgets/widget.lua PRELOAD widget)
vex_embedded_lua(widget_momentumScrolling widgets/widget_momentumScrolling.lua PRELOAD widget_momentumScrolling)
vex_embedded_lua(widget_button widgets/widget_button.lua PRELOAD widget_button)
vex_embedded_lua(widget_scrollview widgets/widget_scrollview.lua PRELOAD widget_scrollview)
vex_embedded_lua(widget_switch widgets/widget_switch.lua PRELOAD widget_switch)
vex_embedded_lua(widget_slider widgets/widget_slider.lua PRELOAD widget_slider)
vex_embedded_lua(widget_progressView widgets/widget_progressView.lua PRELOAD widget_progressView)
vex_embedded_lua(widget_spinner widgets/widget_spinner.lua PRELOAD widget_spinner)
vex_embedded_lua(widget_stepper widgets/widget_stepper.lua PRELOAD widget_stepper)
vex_embedded_lua(widget_segmentedControl widgets/widget_segmentedControl.lua PRELOAD widget_segmentedControl)
vex_embedded_lua(widget_searchField widgets/widget_searchField.lua PRELOAD widget_searchField)
vex_embedded_lua(widget_tabbar widgets/widget_tabbar.lua PRELOAD widget_tabbar)
vex_embedded_lua(widget_pickerWheel widgets/widget_pickerWheel.lua PRELOAD widget_pickerWheel)
vex_embedded_lua(widget_tableview widgets/widget_tableview.lua PRELOAD widget_tableview)
vex_embedded_lua(widget_theme_frames widgets/widget_theme_frames.lua PRELOAD widget_theme_frames)
vex_embedded_lua(widget_theme_ios widgets/widget_theme_ios.lua PRELOAD widget_theme_ios)
vex_embedded_lua(widget_theme_ios_sheet widgets/widget_theme_ios_sheet.lua PRELOAD widget_theme_ios_sheet)
vex_embedded_lua(widget_theme_ios7 widgets/widget_theme_ios7.lua PRELOAD widget_theme_ios7)
vex_embedded_lua(widget_theme_ios7_sheet widgets/widget_theme_ios7_sheet.lua PRELOAD widget_theme_ios7_sheet)
vex_embedded_lua(widget_theme_android widgets/widget_theme_android.lua PRELOAD widget_theme_android)
vex_embedded_lua(widget_theme_android_sheet widgets/widget_theme_android_sheet.lua PRELOAD widget_theme_android_sheet)
vex_embedded_lua(widget_theme_android_holo_light widgets/widget_theme_android_holo_light.lua PRELOAD widget_theme_android_holo_light)
vex_embedded_lua(widget_theme_android_holo_light_sheet widgets/widget_theme_android_holo_light_sheet.lua PRELOAD widget_theme_android_holo_light_sheet)
vex_embedded_lua(widget_theme_android_holo_dark widgets/widget_theme_android_holo_dark.lua PRELOAD widget_theme_android_holo_dark)
vex_embedded_lua(widget_theme_android_holo_dark_sheet widgets/widget_theme_android_holo_dark_sheet.lua PRELOAD widget_theme_android_holo_dark_sheet)
# Effects (loaded by the shader factory): the shell, the default kernel and one
# kernel per built-in effect; kernels that share GLSL include it from effects/glsl/.
vex_embedded_lua(shell_default_gl effects/shell_default_gl.lua)
vex_embedded_lua(kernel_default_gl effects/kernel_default_gl.lua)
vex_embedded_lua(kernel_composite_add_gl effects/kernel_composite_add_gl.lua)
vex_embedded_lua(kernel_composite_average_gl effects/kernel_composite_average_gl.lua)
vex_embedded_lua(kernel_composite_colorBurn_gl effects/kernel_composite_colorBurn_gl.lua)
vex_embedded_lua(kernel_composite_colorDodge_gl effects/kernel_composite_colorDodge_gl.lua)
vex_embedded_lua(kernel_composite_color_gl effects/kernel_composite_color_gl.lua INCLUDE "NONSEPARABLE=${VEX_SCRIPTS_DIR}/effects/glsl/nonseparable.glsl")
vex_embedded_lua(kernel_composite_darken_gl effects/kernel_composite_darken_gl.lua)
vex_embedded_lua(kernel_composite_difference_gl effects/kernel_composite_difference_gl.lua)
vex_embedded_lua(kernel_composite_exclusion_gl effects/kernel_composite_exclusion_gl.lua)
vex_embedded_lua(kernel_composite_glow_gl effects/kernel_composite_glow_gl.lua)
vex_embedded_lua(kernel_composite_hardLight_gl effects/kernel_composite_hardLight_gl.lua)
vex_embedded_lua(kernel_composite_hardMix_gl effects/kernel_composite_hardMix_gl.lua)
vex_embedded_lua(kernel_composite_hue_gl effects/kernel_composite_hue_gl.lua INCLUDE "NONSEPARABLE=${VEX_SCRIPTS_DIR}/effects/glsl/nonseparable.glsl")
vex_embedded_lua(kernel_composite_lighten_gl effects/kernel_composite_lighten_gl.lua)
vex_embedded_lua(kernel_composite_linearLight_gl effects/kernel_composite_linearLight_gl.lua)
vex_embedded_lua(kernel_composite_luminosity_gl effects/kernel_composite_luminosity_gl.lua INCLUDE "NONSEPARABLE=${VEX_SCRIPTS_DIR}/effects/glsl/nonseparable.glsl")
vex_embedded_lua(kernel_composite_multiply_gl effects/kernel_composite_multiply_gl.lua)
vex_embedded_lua(kernel_composite_negation_gl effects/kernel_composite_negation_gl.lua)
vex_embedded_lua(kernel_composite_normalMapWith1DirLight_gl effects/kernel_composite_normalMapWith1DirLight_gl.lua)
vex_embedded_lua(kernel_composite_normalMapWith1PointLight_gl effects/kernel_composite_normalMapWith1PointLight_gl.lua)
vex_embedded_lua(kernel_composite_overlay_gl effects/kernel_composite_overlay_gl.lua)
vex_embedded_lua(kernel_composite_phoenix_gl effects/kernel_composite_phoenix_gl.lua)
vex_embedded_lua(kernel_composite_pinLight_gl effects/kernel_composite_pinLight_gl.lua)
vex_embedded_lua(kernel_composite_reflect_gl effects/kernel_composite_reflect_gl.lua)
vex_embedded_lua(kernel_composite_saturation_gl effects/kernel_composite_saturation_gl.lua INCLUDE "NONSEPARABLE=${VEX_SCRIPTS_DIR}/effects/glsl/nonseparable.glsl")
vex_embedded_lua(kernel_composite_screen_gl effects/kernel_composite_screen_gl.lua)
vex_embedded_lua(kernel_composite_softLight_gl effects/kernel_composite_softLight_gl.lua)
vex_embedded_lua(kernel_composite_subtract_gl effects/kernel_composite_subtract_gl.lua)
vex_embedded_lua(kernel_composite_vividLight_gl effects/kernel_composite_vividLight_gl.lua)
vex_embedded_lua(kernel_composite_yuv420f_gl effects/kernel_composite_yuv420f_gl.lua)
vex_embedded_lua(kernel_filter_bloom_gl effects/kernel_filter_bloom_gl.lua)
vex_embedded_lua(kernel_filter_blurGaussianLinear_gl effects/kernel_filter_blurGaussianLinear_gl.lua)
vex_embedded_lua(kernel_filter_blurGaussian_gl effects/kernel_filter_blurGaussian_gl.lua)
vex_embedded_lua(kernel_filter_blurHorizontal_gl effects/kernel_filter_blurHorizontal_gl.lua INCLUDE "GAUSSIAN=${VEX_SCRIPTS_DIR}/effects/glsl/gaussian.glsl")
vex_embedded_lua(kernel_filter_blurLinearHorizontal_gl effects/kernel_filter_blurLinearHorizontal_gl.lua)
vex_embedded_lua(kernel_filter_blurLinearVertical_gl effects/kernel_filter_blurLinearVertical_gl.lua)
vex_embedded_lua(kernel_filter_blurVertical_gl effects/kernel_filter_blurVertical_gl.lua INCLUDE "GAUSSIAN=${VEX_SCRIPTS_DIR}/effects/glsl/gaussian.glsl")
vex_embedded_lua(kernel_filter_blur_gl effects/kernel_filter_blur_gl.lua)
vex_embedded_lua(kernel_filter_brightness_gl effects/kernel_filter_brightness_gl.lua)
vex_embedded_lua(kernel_filter_bulge_gl effects/kernel_filter_bulge_gl.lua)
vex_embedded_lua(kernel_filter_chromaKey_gl effects/kernel_filter_chromaKey_gl.lua)
vex_embedded_lua(kernel_filter_colorChannelOffset_gl effects/kernel_filter_colorChannelOffset_gl.lua)
vex_embedded_lua(kernel_filter_colorMatrix_gl effects/kernel_filter_colorMatrix_gl.lua)
vex_embedded_lua(kernel_filter_colorPolynomial_gl effects/kernel_filter_colorPolynomial_gl.lua)
vex_embedded_lua(kernel_filter_color_gl effects/kernel_filter_color_gl.lua)
vex_embedded_lua(kernel_filter_contrast_gl effects/kernel_filter_contrast_gl.lua)
vex_embedded_lua(kernel_filter_crosshatch_gl effects/kernel_filter_crosshatch_gl.lua)
vex_embedded_lua(kernel_filter_crystallize_gl effects/kernel_filter_crystallize_gl.lua)
vex_embedded_lua(kernel_filter_desaturate_gl effects/kernel_filter_desaturate_gl.lua)
vex_embedded_lua(kernel_filter_dissolve_gl effects/kernel_filter_dissolve_gl.lua)
vex_embedded_lua(kernel_filter_duotone_gl effects/kernel_filter_duotone_gl.lua)
vex_embedded_lua(kernel_filter_emboss_gl effects/kernel_filter_emboss_gl.lua)
vex_embedded_lua(kernel_filter_exposure_gl effects/kernel_filter_exposure_gl.lua)
vex_embedded_lua(kernel_filter_frostedGlass_gl effects/kernel_filter_frostedGlass_gl.lua)
vex_embedded_lua(kernel_filter_grayscale_gl effects/kernel_filter_grayscale_gl.lua)
vex_embedded_lua(kernel_filter_hue_gl effects/kernel_filter_hue_gl.lua)
vex_embedded_lua(kernel_filter_invert_gl effects/kernel_filter_invert_gl.lua)
vex_embedded_lua(kernel_filter_iris_gl effects/kernel_filter_iris_gl.lua)
vex_embedded_lua(kernel_filter_levels_gl effects/kernel_filter_levels_gl.lua)
vex_embedded_lua(kernel_filter_linearWipe_gl effects/kernel_filter_linearWipe_gl.lua)
vex_embedded_lua(kernel_filter_median_gl effects/kernel_filter_median_gl.lua)
vex_embedded_lua(kernel_filter_monotone_gl effects/kernel_filter_monotone_gl.lua)
vex_embedded_lua(kernel_filter_opTile_gl effects/kernel_filter_opTile_gl.lua)
vex_embedded_lua(kernel_filter_pixelate_gl effects/kernel_filter_pixelate_gl.lua)
vex_embedded_lua(kernel_filter_polkaDots_gl effects/kernel_filter_polkaDots_gl.lua)
vex_embedded_lua(kernel_filter_posterize_gl effects/kernel_filter_posterize_gl.lua)
vex_embedded_lua(kernel_filter_radialWipe_gl effects/kernel_filter_radialWipe_gl.lua)
vex_embedded_lua(kernel_filter_saturate_gl effects/kernel_filter_saturate_gl.lua)
vex_embedded_lua(kernel_filter_scatter_gl effects/kernel_filter_scatter_gl.lua)
vex_embedded_lua(kernel_filter_sepia_gl effects/kernel_filter_sepia_gl.lua)
vex_embedded_lua(kernel_filter_sharpenLuminance_gl effects/kernel_filter_sharpenLuminance_gl.lua)
vex_embedded_lua(kernel_filter_sobel_gl effects/kernel_filter_sobel_gl.lua)
vex_embedded_lua(kernel_filter_step_gl effects/kernel_filter_step_gl.lua)
vex_embedded_lua(kernel_filter_straighten_gl effects/kernel_filter_straighten_gl.lua)
vex_embedded_lua(kernel_filter_swirl_gl effects/kernel_filter_swirl_gl.lua)
vex_embedded_lua(kernel_filter_vignetteMask_gl effects/kernel_filter_vignetteMask_gl.lua)
vex_embedded_lua(kernel_filter_vignette_gl effects/kernel_filter_vignette_gl.lua)
vex_embedded_lua(kernel_filter_water_gl effects/kernel_filter_water_gl.lua)
vex_embedded_lua(kernel_filter_wobble_gl effects/kernel_filter_wobble_gl.lua)
vex_embedded_lua(kernel_filter_woodCut_gl effects/kernel_filter_woodCut_gl.lua)
vex_embedded_lua(kernel_filter_zoomBlur_gl effects/kernel_filter_zoomBlur_gl.lua)
vex_embedded_lua(kernel_generator_checkerboard_gl effects/kernel_generator_checkerboard_gl.lua)
vex_embedded_lua(kernel_generator_lenticularHalo_gl effects/kernel_generator_lenticularHalo_gl.lua)
vex_embedded_lua(kernel_generator_linearGradient_gl effects/kernel_generator_linearGradient_gl.lua)
vex_embedded_lua(kernel_generator_marchingAnts_gl effects/kernel_generator_marchingAnts_gl.lua)
vex_embedded_lua(kernel_generator_perlinNoise_gl effects/kernel_generator_perlinNoise_gl.lua)
vex_embedded_lua(kernel_generator_radialGradient_gl effects/kernel_generator_radialGradient_gl.lua)
vex_embedded_lua(kernel_generator_random_gl effects/kernel_generator_random_gl.lua)
vex_embedded_lua(kernel_generator_stripes_gl effects/kernel_generator_stripes_gl.lua)
vex_embedded_lua(kernel_generator_sunbeams_gl effects/kernel_generator_sunbeams_gl.lua)
vex_embedded_lua(network "${CMAKE_CURRENT_LIST_DIR}/../network/lua/network.lua")
vex_embedded_lua(re "${LPEG_SRC_DIR}/re.lua" PRELOAD re)
# LuaSocket's Lua modules, preloaded by Vex_PreloadNetworkModules.
foreach(m socket socket.ftp socket.headers socket.http socket.mbox socket.smtp socket.tp socket.url mime ltn12)
  string(REGEX REPLACE "^socket\\." "" file "${m}")
  vex_embedded_lua(${m} "${LUASOCKET_SRC_DIR}/src/${file}.lua")
endforeach()
# LuaSec's Lua modules under the engine's names, opened by plugin.openssl's preloads.
vex_embedded_lua(plugin_luasec_ssl "${LUASEC_SRC_DIR}/ssl.lua")
vex_embedded_lua(plugin_luasec_https "${LUASEC_SRC_DIR}/https.lua")
vex_embedded_lua(ads "${CMAKE_CURRENT_LIST_DIR}/../plugins/lua/ads.lua")
vex_embedded_lua(analytics "${CMAKE_CURRENT_LIST_DIR}/../plugins/lua/analytics.lua")
vex_embedded_lua(gameNetwork "${CMAKE_CURRENT_LIST_DIR}/../plugins/lua/gameNetwork.lua")
vex_embedded_lua(TavrinProvider.ads "${CMAKE_CURRENT_LIST_DIR}/../plugins/lua/TavrinProvider_ads.lua"
  INCLUDE "STUB=${CMAKE_CURRENT_LIST_DIR}/../plugins/lua/provider_stub.lua")
vex_embedded_lua(TavrinProvider.analytics "${CMAKE_CURRENT_LIST_DIR}/../plugins/lua/TavrinProvider_analytics.lua"
  INCLUDE "STUB=${CMAKE_CURRENT_LIST_DIR}/../plugins/lua/provider_stub.lua")
vex_embedded_lua(TavrinProvider.gameNetwork "${CMAKE_CURRENT_LIST_DIR}/../plugins/lua/TavrinProvider_gameNetwork.lua"
  INCLUDE "STUB=${CMAKE_CURRENT_LIST_DIR}/../plugins/lua/provider_stub.lua")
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
