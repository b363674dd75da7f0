# SPDX-License-Identifier: MIT
# The page that makes the tone in a browser (the web preset, with
# emscripten): tonegen built to WebAssembly as a module of its own, with no
# runtime of emscripten's around it, and the folder site/ in the build
# folder with the page and all that it loads, which opens from file:// and
# from any static server. tonegen-<version>-web.zip holds that folder.
#
# The module makes no system call: its one import is the page's exit, and
# standard output is a buffer in its memory (platform/web.cpp). Its
# memory is fixed when the page instantiates it, 18 MiB: the whole file,
# the walk's tables and a 64 KiB stack, so that a browser short of memory
# fails there, before the run, and never part way.
set_target_properties(tonegen PROPERTIES SUFFIX .wasm)
# The include folders on the compile commands themselves, not in response
# files, so that the static analysis reads them from compile_commands.json.
set(CMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES OFF)
# Bulk memory makes the output's copies and the fills one instruction
# each, and the module smaller.
foreach(target tonegen_core tonegen_platform tonegen)
  target_compile_options(${target} PRIVATE -fno-exceptions -mbulk-memory)
endforeach()
target_link_options(tonegen PRIVATE -sSTANDALONE_WASM=1 -sTOTAL_STACK=65536
  -sINITIAL_MEMORY=18874368 -sALLOW_MEMORY_GROWTH=0 -mbulk-memory)
# The browsers run a function's optimised code only from a later call of
# it, never in the call that is running. The link's optimiser inlines every
# function that has one caller, which made the whole run one call and left
# it in the browsers' quick first code. Kept from that, the steps that the
# run calls for every block stay functions of their own, which the browsers
# optimise after their first calls. No function is named: whatever the
# steps are, none is inlined only for having one caller.
target_link_options(tonegen PRIVATE
  -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=0)
# The module is a reactor, not a command: the page calls _initialize and
# then main itself. A command's _start ends in the C runtime's exit, an
# import of its own, which the link keeps once main is not inlined there.
target_link_options(tonegen PRIVATE --no-entry -sEXPORTED_FUNCTIONS=_main)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(tonegen_site ${CMAKE_BINARY_DIR}/site)
# The one list of the site: each file and what it is made from, in the
# order the zip lists them. The page's module is the program's build;
# every other source is a file of the tree. make-site.py lays out the
# folder from it, the rebuild depends on its sources, and the zip holds
# its files.
set(tonegen_site_sources
  index.html web/index.html
  style.css web/style.css
  moment.js web/moment.js
  waveform.js web/waveform.js
  page.js web/page.js
  tonegen-wasm.js $<TARGET_FILE:tonegen>
  sonogram.png docs/sonogram.png
  waveform.png docs/waveform.png
  README.txt web/README.txt
  LICENSE.txt LICENSE)
set(site_outputs)
set(site_pairs)
set(site_depends tonegen ${PROJECT_SOURCE_DIR}/web/make-site.py)
set(zip_entries)
set(TONEGEN_WEB_PACKAGE tonegen-${PROJECT_VERSION}-web)
set(pairs ${tonegen_site_sources})
while(pairs)
  list(POP_FRONT pairs name source)
  if(NOT source MATCHES "^\\$<")
    set(source ${PROJECT_SOURCE_DIR}/${source})
    list(APPEND site_depends ${source})
  endif()
  list(APPEND site_outputs ${tonegen_site}/${name})
  list(APPEND site_pairs ${name}=${source})
  list(APPEND zip_entries BINARY ${TONEGEN_WEB_PACKAGE}/${name} ${tonegen_site}/${name})
endwhile()
add_custom_command(OUTPUT ${site_outputs}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/web/make-site.py
    --output ${tonegen_site} --version ${PROJECT_VERSION} ${site_pairs}
  DEPENDS ${site_depends}
  COMMENT "Laying out the page in site/"
  VERBATIM)
add_custom_target(site ALL DEPENDS ${site_outputs})

include(${CMAKE_CURRENT_LIST_DIR}/ZipPackage.cmake)
tonegen_zip_package(web_zip
  OUTPUT ${CMAKE_BINARY_DIR}/${TONEGEN_WEB_PACKAGE}.zip
  ENTRIES ${zip_entries}
  DEPENDS site)
