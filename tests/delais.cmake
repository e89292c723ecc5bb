# Read by ctest after the discovered tests: the tests that drive real windows or chain program runs get a
# limit that matches their length on a loaded machine (2 cores, sanitizers), with margin. Each name is
# looked for in the list its program discovered, so a tree that does not build it (threads only) is left as is.
set(kvt_delais_longs
    "ui|CapturesRestauration.AttenteDansUnEspaceReseauIsole|600"
    "ui|Theme/CapturesEtats.EcransTouches/clair|600"
    "ui|Theme/CapturesEtats.EcransTouches/sombre|600")
foreach(entree IN LISTS kvt_delais_longs)
  string(REPLACE "|" ";" morceaux "${entree}")
  list(GET morceaux 0 module)
  list(GET morceaux 1 nom)
  list(GET morceaux 2 secondes)
  list(FIND tests_${module}_TESTS "${nom}" position)
  if(NOT position EQUAL -1)
    set_tests_properties("${nom}" PROPERTIES TIMEOUT ${secondes})
  endif()
endforeach()
