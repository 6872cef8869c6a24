# Shared build rules: one library per folder, one test executable per module.

find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(GTest REQUIRED)

function(sorvane_apply_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(SORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# sorvane_harden(<target>): what the shipped programs are built with outside debug builds: fortified libc
# calls, a stack protector, full RELRO and position-independent code. The sanitizers check more than these
# and clash with fortification, so a sanitizer build leaves them out; fortification also needs optimisation.
include(CheckPIESupported)
check_pie_supported()
function(sorvane_harden target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(SORVANE_SANITIZE)
    return()
  endif()
  set(optimised "$<NOT:$<CONFIG:Debug>>")
  target_compile_options(${target} PRIVATE "$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                                           "$<${optimised}:-fstack-protector-strong>")
  target_link_options(${target} PRIVATE "$<${optimised}:LINKER:-z,relro,-z,now>")
endfunction()

# Line tables are all a backtrace needs; full debug information costs a third more compile time.
add_compile_options("$<$<CONFIG:RelWithDebInfo>:-g1>")

# The headers nearly every source of a target parses, compiled once per target.
set(SORVANE_STD_HEADERS <algorithm> <chrono> <cstdint> <filesystem> <functional> <memory> <optional> <string>
    <string_view> <utility> <vector>)
set(SORVANE_QT_HEADERS <QObject> <QString> <QStringList> <QVariantList> <QVariantMap> <QPointer> <QFuture>
    <QPromise> <QThreadPool> <QLoggingCategory> <QtQml/qqmlregistration.h>)

# With the standard headers precompiled, GCC 12 reports string concatenations in test bodies as copies out
# of bounds, which they are not; the tests also run under the address sanitizer, which sees real ones.
function(sorvane_allow_precompiled_strings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
  endif()
endfunction()

if(SORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(sorvane_add_module module)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${module}/CMakeLists.txt)
    add_subdirectory(${PROJECT_SOURCE_DIR}/${module} ${PROJECT_BINARY_DIR}/${module})
  endif()
  if(EXISTS ${PROJECT_SOURCE_DIR}/tests/${module}/CMakeLists.txt)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/${module} ${PROJECT_BINARY_DIR}/tests/${module})
  endif()
endfunction()

# sorvane_library(<target> [DIR <subfolder>] [EXCLUDE <regex>] [DEPS <targets>...]): a static library of
# every .cpp below the calling folder (or its DIR), leaving out paths that match EXCLUDE.
function(sorvane_library target)
  cmake_parse_arguments(ARG "" "DIR;EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  sorvane_apply_warnings(${target})
  sorvane_harden(${target})
endfunction()

# sorvane_tests(<target> [DIR <subfolder>] [EXCLUDE <regex>] [DEPS <targets>...]): one GoogleTest
# executable of every .cpp below the calling folder (or its DIR).
function(sorvane_tests target)
  cmake_parse_arguments(ARG "" "DIR;EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} sorvane_testsupport GTest::gmock GTest::gtest_main)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${SORVANE_STD_HEADERS})
  sorvane_apply_warnings(${target})
  sorvane_allow_precompiled_strings(${target})
  include(GoogleTest)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "SORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# sorvane_copy_resources(<target>): copies resources/ into a "resources" folder beside the target's
# executable, where the program and its tests look for their bundles when run from the build tree.
function(sorvane_copy_resources target)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.resources.stamp)
  # Rewritten only when the list changes, so removing a file also starts the copy afresh.
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${target}.resources.list)
  file(CONFIGURE OUTPUT ${list} CONTENT "${files}")
  add_custom_command(
    OUTPUT ${stamp}
    # Starting afresh keeps a removed rule file from lingering in the copy and loading with the others.
    COMMAND ${CMAKE_COMMAND} -E rm -rf $<TARGET_FILE_DIR:${target}>/resources
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources $<TARGET_FILE_DIR:${target}>/resources
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${list}
    COMMENT "Copying resources beside ${target}"
    VERBATIM)
  add_custom_target(${target}_resources DEPENDS ${stamp})
  add_dependencies(${target} ${target}_resources)
endfunction()

# Where scripts/bootstrap unpacks the font and symbol packages.
set(SORVANE_ASSET_CACHE "${PROJECT_SOURCE_DIR}/.cache/npm" CACHE PATH "Unpacked npm packages of fonts and symbols")
set(SORVANE_FONT_PACKAGE "${SORVANE_ASSET_CACHE}/plus-jakarta-sans")
set(SORVANE_SYMBOL_PACKAGE "${SORVANE_ASSET_CACHE}/phosphor-icons-core/assets")
if(EXISTS "${SORVANE_FONT_PACKAGE}/package.json" AND EXISTS "${SORVANE_SYMBOL_PACKAGE}")
  set(SORVANE_HAVE_KIT_ASSETS ON)
else()
  set(SORVANE_HAVE_KIT_ASSETS OFF)
  message(WARNING "Font and symbol packages missing from ${SORVANE_ASSET_CACHE} (scripts/bootstrap fetches them); "
                  "the program falls back to the default font and placeholder symbols.")
endif()

# sorvane_copy_kit_assets(<target>): copies the upright "Plus Jakarta Sans" files into resources/fonts
# beside the target's executable, and the icons that app/kit/symbols.tsv names, in their regular, bold and
# fill weights, into resources/symbols. Nothing is copied when the packages are missing.
function(sorvane_copy_kit_assets target)
  if(NOT SORVANE_HAVE_KIT_ASSETS)
    return()
  endif()
  file(GLOB fonts "${SORVANE_FONT_PACKAGE}/*/PlusJakartaSans_*.ttf")
  list(FILTER fonts EXCLUDE REGEX "Italic")
  set(destination $<TARGET_FILE_DIR:${target}>/resources)
  set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${destination}/fonts ${destination}/symbols/regular
               ${destination}/symbols/bold ${destination}/symbols/fill
               COMMAND ${CMAKE_COMMAND} -E copy_if_different ${fonts} ${destination}/fonts)
  set(table ${PROJECT_SOURCE_DIR}/app/kit/symbols.tsv)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} lines REGEX "^[^#].*\t")
  set(icons)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\t]*\t+" "" icon "${line}")
    string(STRIP "${icon}" icon)
    list(APPEND icons ${icon})
  endforeach()
  list(REMOVE_DUPLICATES icons)
  set(sources ${fonts})
  foreach(weight regular bold fill)
    set(files)
    foreach(icon IN LISTS icons)
      if(weight STREQUAL "regular")
        set(file "${SORVANE_SYMBOL_PACKAGE}/regular/${icon}.svg")
      else()
        set(file "${SORVANE_SYMBOL_PACKAGE}/${weight}/${icon}-${weight}.svg")
      endif()
      if(EXISTS ${file})
        list(APPEND files ${file})
      endif()
    endforeach()
    if(files)
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} ${destination}/symbols/${weight})
      list(APPEND sources ${files})
    endif()
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.kitassets.stamp)
  # A fresh copy of resources/ (sorvane_copy_resources, called first) removes these files, so they follow it.
  set(after)
  if(TARGET ${target}_resources)
    set(after ${CMAKE_CURRENT_BINARY_DIR}/${target}.resources.stamp)
  endif()
  add_custom_command(OUTPUT ${stamp} ${commands} COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
                     DEPENDS ${sources} ${table} ${after} COMMENT "Copying fonts and symbols beside ${target}"
                     VERBATIM)
  add_custom_target(${target}_kitassets DEPENDS ${stamp})
  if(TARGET ${target}_resources)
    add_dependencies(${target}_kitassets ${target}_resources)
  endif()
  add_dependencies(${target} ${target}_kitassets)
endfunction()
