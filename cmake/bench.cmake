# `make bench`: the link on real time against the virtual pager.
file(GLOB K55_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
if(K55_BENCH_SOURCES)
  add_executable(k55bench EXCLUDE_FROM_ALL ${K55_BENCH_SOURCES})
  target_link_libraries(k55bench PRIVATE k55_tool)
endif()
