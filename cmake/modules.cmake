# One static library per folder of src/ (kvt_<module>), linking only the modules it may use.
#
# A module's headers are seen through a folder of the build tree that holds one link, <module> -> src/<module>:
# a library puts only its own folder on the include path and gets the folders of the modules it links, so
# an include of a module it does not link ("capture/capture.h" from src/commun) is not found and the build
# fails. New sources of a module folder (src/ui/ecrans included) are picked up without editing this file;
# in src/plateforme, a source named <name>_linux.cpp is built for Linux only, <name>_windows.cpp for Windows
# only.

set(KVT_DOSSIER_VUES ${CMAKE_BINARY_DIR}/modules)

# kvt_module(<nom> [PUBLICS <modules>...] [PRIVES <modules>...] [EXTERNES_PUBLICS <cibles>...]
#            [EXTERNES_PRIVES <cibles>...] [SOURCES <fichiers>...] [SAUF <fichiers>...])
# PUBLICS: modules whose headers this module's headers include; PRIVES: modules only its sources use.
function(kvt_module nom)
  cmake_parse_arguments(M "" "" "PUBLICS;PRIVES;EXTERNES_PUBLICS;EXTERNES_PRIVES;SOURCES;SAUF" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${nom}/*.cpp)
  # The platform layer's services have one side per system: <service>_linux.cpp or <service>_windows.cpp,
  # the other one left out. (Elsewhere such names are Windows or Linux logic, built on both systems.)
  if(nom STREQUAL "plateforme")
    if(WIN32)
      list(FILTER sources EXCLUDE REGEX "_linux\\.cpp$")
    else()
      list(FILTER sources EXCLUDE REGEX "_windows\\.cpp$")
    endif()
  endif()
  foreach(sauf IN LISTS M_SAUF)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${nom}/${sauf})
  endforeach()
  add_library(kvt_${nom} STATIC ${sources} ${M_SOURCES})
  kvt_precompiler(kvt_${nom})

  set(vue ${KVT_DOSSIER_VUES}/${nom})
  file(MAKE_DIRECTORY ${vue})
  if(NOT EXISTS ${vue}/${nom})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${nom} ${vue}/${nom} SYMBOLIC)
  endif()
  target_include_directories(kvt_${nom} PUBLIC ${vue})

  foreach(m IN LISTS M_PUBLICS)
    target_link_libraries(kvt_${nom} PUBLIC kvt_${m})
  endforeach()
  foreach(m IN LISTS M_PRIVES)
    target_link_libraries(kvt_${nom} PRIVATE kvt_${m})
  endforeach()
  target_link_libraries(kvt_${nom} PUBLIC ${M_EXTERNES_PUBLICS} PRIVATE ${M_EXTERNES_PRIVES})

  set_property(GLOBAL APPEND PROPERTY KVT_MODULES ${nom})
  set_property(GLOBAL PROPERTY KVT_DEPENDANCES_${nom} ${M_PUBLICS} ${M_PRIVES})
endfunction()

# The modules that `nom` may include from: itself and every module it links, directly or not.
function(kvt_dependances_module nom sortie)
  set(vus ${nom})
  set(a_voir ${nom})
  while(a_voir)
    list(POP_FRONT a_voir m)
    get_property(deps GLOBAL PROPERTY KVT_DEPENDANCES_${m})
    foreach(d IN LISTS deps)
      if(NOT d IN_LIST vus)
        list(APPEND vus ${d})
        list(APPEND a_voir ${d})
      endif()
    endforeach()
  endwhile()
  set(${sortie} ${vus} PARENT_SCOPE)
endfunction()
