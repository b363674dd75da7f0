# SPDX-License-Identifier: MIT
# A zip package in the build folder, its entries in the order given:
#
#   tonegen_zip_package(TARGET
#     OUTPUT file                    the zip, in the build folder
#     ENTRIES {TEXT|BINARY} name file...
#     [DEPENDS target...])           what makes the files
#
# A TEXT entry is stored with CR LF line ends. The zip is packed by
# make-zip.py with Python's zipfile, every entry with the source's date
# (SourceDate.cmake) and nothing of the files on disk, so that two builds
# of one source make the same bytes. CMake's own zip (cmake -E tar) cannot
# do that: it stores each file's owner, mode, and access and change times,
# whatever time it is asked to give the entries. The TARGET is built with
# every build; without Python 3 there is no package, and the configure
# step says so.

find_package(Python3 COMPONENTS Interpreter)

function(tonegen_zip_package target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT" "ENTRIES;DEPENDS")
  if(NOT Python3_Interpreter_FOUND)
    message(WARNING "Python 3 not found: ${arg_OUTPUT} is not made")
    return()
  endif()
  set(entries)
  set(files)
  while(arg_ENTRIES)
    list(POP_FRONT arg_ENTRIES kind name file)
    if(NOT kind MATCHES "^(TEXT|BINARY)$" OR NOT file)
      message(FATAL_ERROR "tonegen_zip_package(${target}): entries are TEXT or BINARY, a name and a file")
    endif()
    string(TOLOWER ${kind} kind)
    list(APPEND entries --${kind} ${name}=${file})
    list(APPEND files ${file})
  endwhile()
  get_filename_component(zip_name ${arg_OUTPUT} NAME)
  add_custom_command(OUTPUT ${arg_OUTPUT}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/make-zip.py
      --output ${arg_OUTPUT} --time ${TONEGEN_SOURCE_DATE_EPOCH} ${entries}
    DEPENDS ${files} ${arg_DEPENDS} ${PROJECT_SOURCE_DIR}/cmake/make-zip.py
    COMMENT "Packing ${zip_name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${arg_OUTPUT})
endfunction()
