# The manual pages and the guide go with the programmes.
install(FILES ${CMAKE_SOURCE_DIR}/doc/k55eedi.1 ${CMAKE_SOURCE_DIR}/doc/k55tool.1
        DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/k55eedi)
