# Embeds files into the executable: one generated source with a table name -> bytes,
# read through ressource_embarquee() (src/commun/ressources.h).
function(kvt_embarquer sortie)
  set(genere ${CMAKE_BINARY_DIR}/genere/ressources_embarquees.cpp)
  add_custom_command(
    OUTPUT ${genere}
    COMMAND ${CMAKE_COMMAND} -DSORTIE=${genere} -DRACINE=${CMAKE_SOURCE_DIR} "-DFICHIERS=${ARGN}"
            -P ${CMAKE_SOURCE_DIR}/cmake/generer_embarque.cmake
    DEPENDS ${ARGN} ${CMAKE_SOURCE_DIR}/cmake/generer_embarque.cmake
    COMMENT "Données embarquées"
    VERBATIM)
  set(${sortie} ${genere} PARENT_SCOPE)
endfunction()
