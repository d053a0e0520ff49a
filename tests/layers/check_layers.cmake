# Checks that every source file of a layer includes only from its own layer and the layers below
# it. ROOT: the source tree; LAYERS: the layers bottom first, those of one rank joined by "+"
# ("text;console+book;viewer"): layers of one rank know nothing of each other. The binder (bind/)
# may use the text and book layers; tests, benchmarks and fuzz targets may use anything.
#   cmake -DROOT=... -DLAYERS="text;console+book;..." -P check_layers.cmake
cmake_policy(SET CMP0007 NEW)
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
set(failures "")
set(below "")

# Files of `layer` that include from a layer not in `allowed`.
function(check layer allowed)
  file(GLOB files ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cc)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used "${line}")
      list(FIND allowed ${used} at)
      if(at EQUAL -1)
        file(RELATIVE_PATH where ${ROOT} ${file})
        list(APPEND failures "${where}: ${line} (the ${layer} layer may use only: ${allowed})")
      endif()
    endforeach()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

foreach(rank ${LAYERS})
  string(REPLACE "+" ";" layers "${rank}")
  foreach(layer ${layers})
    set(allowed ${below})
    list(APPEND allowed ${layer})
    check(${layer} "${allowed}")
  endforeach()
  list(APPEND below ${layers})
endforeach()
check(bind "text;book;bind")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "Includes from a layer above:\n${text}")
endif()
