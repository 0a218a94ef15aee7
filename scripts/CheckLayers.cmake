# Fails when a source or header of a layer includes a project header of a
# layer that is not itself or below it. Run by the build (see the root
# CMakeLists.txt) with
#   QUIRE_ROOT   the source tree
#   QUIRE_RULES  "layer=below1,below2|layer=..." with each layer's direct uses
# The uses are followed down to their own uses, so a layer may include any
# folder under it. Unit tests (*_test.cpp) may include tests/support too.
# A layer is a folder, or a folder of a folder ("tools/quire-make"): an
# include belongs to the layer whose folder begins its path, else to the
# folder of its first part.
cmake_policy(VERSION 3.22)
string(REPLACE "|" ";" rules "${QUIRE_RULES}")
set(layers)
foreach(rule ${rules})
  string(REGEX MATCH "^[^=]+" layer "${rule}")
  string(REGEX REPLACE "^[^=]+=" "" uses "${rule}")
  string(REPLACE "," ";" uses "${uses}")
  list(APPEND layers ${layer})
  set(uses_${layer} ${uses})
endforeach()

# Everything a layer may include: itself and all that lies under it.
foreach(layer ${layers})
  set(allowed ${layer})
  set(todo ${uses_${layer}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST allowed)
      list(APPEND allowed ${next})
      list(APPEND todo ${uses_${next}})
    endif()
  endwhile()
  set(allowed_${layer} ${allowed})
endforeach()

set(failures "")
foreach(layer ${layers})
  file(GLOB files ${QUIRE_ROOT}/${layer}/*.cpp ${QUIRE_ROOT}/${layer}/*.h)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]*)\".*" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]+" folder "${header}")
      if(folder STREQUAL header)
        continue()  # a header beside the file, or a generated one
      endif()
      foreach(candidate ${layers})
        string(FIND "${header}" "${candidate}/" at)
        if(at EQUAL 0)
          set(folder ${candidate})
        endif()
      endforeach()
      if(folder STREQUAL "tests" AND file MATCHES "_test\\.cpp$")
        continue()
      endif()
      if(NOT folder IN_LIST allowed_${layer})
        file(RELATIVE_PATH rel ${QUIRE_ROOT} ${file})
        string(APPEND failures "  ${rel} includes ${header}: ${folder}/ is not below ${layer}/\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Includes that point up the layers:\n${failures}")
endif()
