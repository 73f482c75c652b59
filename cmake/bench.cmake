# `make bench`: the link on real time against the virtual pager.
file(GLOB K55_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
if(K55_BENCH_SOURCES)
  # Built with the tests, so that a change that breaks the bench is seen at
  # once; the programmes' own build leaves it out.
  if(K55_TESTS)
    add_executable(k55bench ${K55_BENCH_SOURCES})
  else()
    add_executable(k55bench EXCLUDE_FROM_ALL ${K55_BENCH_SOURCES})
  endif()
  target_link_libraries(k55bench PRIVATE k55_tool)
endif()
