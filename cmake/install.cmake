# The manual pages and the guide go with the programmes.
install(FILES ${CMAKE_SOURCE_DIR}/doc/k55eedi.1 ${CMAKE_SOURCE_DIR}/doc/k55tool.1
        DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/k55eedi)

# make install and make uninstall, into a staging folder; the plain build only.
if(K55_TESTS)
  add_test(NAME install.staged COMMAND sh ${CMAKE_SOURCE_DIR}/tests/install/install.sh
                                        ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(install.staged PROPERTIES LABELS nosan TIMEOUT 120)
endif()
