# What the window takes from this machine at build time: the icons' coverage masks drawn by librsvg
# (outils/masques-icones.sh) and, for the Windows program, the DejaVu faces it falls back to.

# kvt_masques_icones(<sources out>): the generated index and the assembler source that embeds the masks.
function(kvt_masques_icones sortie)
  set(dossier ${CMAKE_BINARY_DIR}/genere/masques_icones)
  if(WIN32)
    set(format pe)
  else()
    set(format elf)
  endif()
  add_custom_command(
    OUTPUT ${dossier}/masques_icones.cpp ${dossier}/masques_icones.S ${dossier}/masques_icones.bin
    COMMAND bash ${CMAKE_SOURCE_DIR}/outils/masques-icones.sh ${dossier} ${format}
    DEPENDS ${CMAKE_SOURCE_DIR}/outils/masques-icones.sh ${CMAKE_SOURCE_DIR}/outils/masques_icones.cpp
            ${CMAKE_SOURCE_DIR}/src/ui/jeu_icones.cpp ${CMAKE_SOURCE_DIR}/src/ui/jeu_icones.h
    COMMENT "Masques des icônes (librsvg)"
    VERBATIM)
  set_source_files_properties(${dossier}/masques_icones.S PROPERTIES OBJECT_DEPENDS ${dossier}/masques_icones.bin
    SKIP_UNITY_BUILD_INCLUSION ON)
  set(${sortie} ${dossier}/masques_icones.cpp ${dossier}/masques_icones.S PARENT_SCOPE)
endfunction()

# kvt_polices_integrees(<sources out>): the Windows program's built-in DejaVu Sans, Sans Bold and Sans Mono.
function(kvt_polices_integrees sortie)
  set(dejavu /usr/share/fonts/truetype/dejavu)
  set(fichiers ${dejavu}/DejaVuSans.ttf ${dejavu}/DejaVuSans-Bold.ttf ${dejavu}/DejaVuSansMono.ttf)
  foreach(f IN LISTS fichiers)
    if(NOT EXISTS ${f})
      message(FATAL_ERROR "Police introuvable : ${f} (paquet fonts-dejavu-core)")
    endif()
  endforeach()
  set(asm "// Generated at build time.\n\t.section .rdata,\"dr\"\n")
  set(noms texte gras mono)
  foreach(nom f IN ZIP_LISTS noms fichiers)
    string(APPEND asm "\t.globl kvt_police_${nom}\nkvt_police_${nom}:\n\t.incbin \"${f}\"\n"
      "\t.globl kvt_police_${nom}_fin\nkvt_police_${nom}_fin:\n")
  endforeach()
  set(genere ${CMAKE_BINARY_DIR}/genere/polices_integrees.S)
  file(CONFIGURE OUTPUT ${genere} CONTENT "${asm}")
  set_source_files_properties(${genere} PROPERTIES OBJECT_DEPENDS "${fichiers}" SKIP_UNITY_BUILD_INCLUSION ON)
  set(${sortie} ${genere} PARENT_SCOPE)
endfunction()
