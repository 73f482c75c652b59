# End-to-end tests: the built programme in a real terminal (tmux, 80 x 25, or
# 80 x 26 for the status line), and k55tool as a shell runs it, one ctest
# entry per scenario so that they run in parallel; and both manual pages
# rendered without a warning. They need the plain build only, hence the nosan
# label.
if(K55_TESTS)
  find_program(K55_PYTHON3 python3)
  if(NOT K55_PYTHON3)
    message(FATAL_ERROR "python3 is needed to run the end-to-end tests (Debian package python3)")
  endif()
  set(K55_E2E_DIR ${CMAKE_SOURCE_DIR}/tests/e2e)
  foreach(scenario screens session files p5001 lone_esc way_out resize signals faults setup_errors status
                   tool batch batch_signals)
    add_test(NAME e2e.${scenario}
             COMMAND ${K55_PYTHON3} ${K55_E2E_DIR}/k55e2e.py --binary $<TARGET_FILE:k55eedi>
                     --tool $<TARGET_FILE:k55tool> --golden ${K55_E2E_DIR}/golden ${scenario})
    set_tests_properties(e2e.${scenario} PROPERTIES LABELS nosan TIMEOUT 120)
  endforeach()
  add_test(NAME doc.manpage COMMAND sh ${K55_E2E_DIR}/manpage.sh ${CMAKE_SOURCE_DIR}/doc/k55eedi.1
                                     ${CMAKE_SOURCE_DIR}/doc/k55tool.1)
  set_tests_properties(doc.manpage PROPERTIES LABELS nosan TIMEOUT ${K55_TEST_TIMEOUT})
endif()
