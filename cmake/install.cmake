# The manual page goes with the programme.
install(FILES ${CMAKE_SOURCE_DIR}/doc/k55eedi.1 DESTINATION share/man/man1)
