# The manual pages and the guide go with the programmes.
install(FILES ${CMAKE_SOURCE_DIR}/doc/k55eedi.1 ${CMAKE_SOURCE_DIR}/doc/k55tool.1
        DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/k55eedi)
# k55tool's completion, where bash-completion looks for it under the prefix.
install(FILES ${CMAKE_SOURCE_DIR}/completion/k55tool DESTINATION share/bash-completion/completions)

# The udev rule that gives the seated user the FT232H board: where the
# distribution keeps its rules for a package (prefix /usr), else where the
# machine's own rules go, the only other folder udev reads.
set(K55_UDEV_RULE ${CMAKE_SOURCE_DIR}/pkg/60-k55eedi-ftdi.rules)
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(k55_udev_dir /usr/lib/udev/rules.d)
  else()
    set(k55_udev_dir /etc/udev/rules.d)
  endif()
  file(INSTALL ${K55_UDEV_RULE} DESTINATION \${k55_udev_dir})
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
