# The check that the layers hold: for every module, a throwaway source that includes one header of a
# module it does not link (or, outside the window shell and the program, Dear ImGui) must fail to build,
# that header not found. The test "couches" runs those builds (cmake/verifier_couches.cmake); the
# program's own build shows that the headers of the modules linked are found.

set(KVT_DOSSIER_COUCHES ${CMAKE_BINARY_DIR}/couches)
file(MAKE_DIRECTORY ${KVT_DOSSIER_COUCHES})

# A header of the module, the same one every time (the first in name order).
function(kvt_entete_module nom sortie)
  file(GLOB entetes RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/${nom}/*.h)
  list(SORT entetes)
  list(GET entetes 0 premier)
  set(${sortie} ${premier} PARENT_SCOPE)
endfunction()

# Writes the throwaway source only when its text changes (no rebuild at each configuration).
function(kvt_source_couche chemin texte)
  if(EXISTS ${chemin})
    file(READ ${chemin} ancien)
    if(ancien STREQUAL texte)
      return()
    endif()
  endif()
  file(WRITE ${chemin} "${texte}")
endfunction()

get_property(kvt_modules GLOBAL PROPERTY KVT_MODULES)
set(kvt_cibles_refusees "")
set(kvt_entetes_refuses "")
set(kvt_sources_refusees "")
foreach(m IN LISTS kvt_modules)
  kvt_dependances_module(${m} permis)
  # Refused: each module it does not link, and the window toolkit outside ui and main.
  set(refuses "")
  foreach(h IN LISTS kvt_modules)
    if(NOT h IN_LIST permis)
      kvt_entete_module(${h} entete)
      list(APPEND refuses ${entete})
    endif()
  endforeach()
  if(NOT "ui" IN_LIST permis)
    list(APPEND refuses imgui.h)
  endif()
  foreach(entete IN LISTS refuses)
    string(MAKE_C_IDENTIFIER ${entete} id)
    set(cible kvt_couche_${m}_inclut_${id})
    kvt_source_couche(${KVT_DOSSIER_COUCHES}/${m}_inclut_${id}.cpp
                      "// Generated: ${m} must not see this header.\n#include \"${entete}\"\n")
    add_library(${cible} OBJECT EXCLUDE_FROM_ALL ${KVT_DOSSIER_COUCHES}/${m}_inclut_${id}.cpp)
    set_target_properties(${cible} PROPERTIES UNITY_BUILD OFF)
    # What the module's own sources see: its include path whole, its private links included.
    target_include_directories(${cible} PRIVATE $<TARGET_PROPERTY:kvt_${m},INCLUDE_DIRECTORIES>)
    target_link_libraries(${cible} PRIVATE kvt_${m})
    list(APPEND kvt_cibles_refusees ${cible})
    list(APPEND kvt_entetes_refuses ${entete})
    list(APPEND kvt_sources_refusees ${m}_inclut_${id}.cpp)
  endforeach()
endforeach()

add_test(NAME couches
  COMMAND ${CMAKE_COMMAND} -DCONSTRUCTION=${CMAKE_BINARY_DIR} "-DCIBLES=${kvt_cibles_refusees}"
          "-DSOURCES=${kvt_sources_refusees}" "-DENTETES=${kvt_entetes_refuses}" -P ${CMAKE_SOURCE_DIR}/cmake/verifier_couches.cmake)
set_tests_properties(couches PROPERTIES LABELS couches TIMEOUT 600)
