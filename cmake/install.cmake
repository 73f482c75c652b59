# The manual pages and the guide go with the programmes.
install(FILES ${CMAKE_SOURCE_DIR}/doc/k55eedi.1 ${CMAKE_SOURCE_DIR}/doc/k55tool.1
        DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/k55eedi)
# k55tool's completion, where bash-completion looks for it under the prefix.
install(FILES ${CMAKE_SOURCE_DIR}/completion/k55tool DESTINATION share/bash-completion/completions)
# The udev rules, where udev reads them: the package's under /usr/lib, a
# local install's in /etc (udev reads no rules under /usr/local). One gives
# the GPIO chips to group gpio, one the FT232H board to the seated user.
install(CODE "
  set(k55_rules /etc/udev/rules.d)
  if(CMAKE_INSTALL_PREFIX STREQUAL /usr)
    set(k55_rules /usr/lib/udev/rules.d)
  endif()
  file(INSTALL ${CMAKE_SOURCE_DIR}/udev/60-k55eedi-gpio.rules
               ${CMAKE_SOURCE_DIR}/udev/60-k55eedi-ftdi.rules DESTINATION \${k55_rules})
")

# make install and make uninstall into a staging folder, and make deb; the
# plain build only.
if(K55_TESTS)
  add_test(NAME install.staged COMMAND sh ${CMAKE_SOURCE_DIR}/tests/install/install.sh
                                        ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  add_test(NAME install.deb COMMAND sh ${CMAKE_SOURCE_DIR}/tests/install/deb.sh
                                     ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  # Both build the programmes in this tree through make, so one at a time.
  set_tests_properties(install.staged install.deb PROPERTIES LABELS nosan TIMEOUT 120
                                                             RESOURCE_LOCK build-tree)
endif()
