# build/ppdev-standin, build/gpio-standin and build/ftdi-standin: the
# kernel's parallel-port driver, its GPIO character device and an FT232H
# board on its USB stood in for, with the virtual pager
# behind the cable, so that the real links run whole in the tests. Test
# equipment: built with the tests, on umockdev.
if(NOT K55_TESTS)
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(UMOCKDEV IMPORTED_TARGET umockdev-1.0)
if(NOT UMOCKDEV_FOUND)
  message(FATAL_ERROR "umockdev is needed for the stand-ins (Debian package libumockdev-dev)")
endif()

add_library(k55standin STATIC ${CMAKE_SOURCE_DIR}/tests/standin/cable_side.cpp
                              ${CMAKE_SOURCE_DIR}/tests/standin/runner.cpp
                              ${CMAKE_SOURCE_DIR}/tests/standin/ppdev_model.cpp
                              ${CMAKE_SOURCE_DIR}/tests/standin/gpio_model.cpp
                              ${CMAKE_SOURCE_DIR}/tests/standin/mpsse_model.cpp
                              ${CMAKE_SOURCE_DIR}/tests/standin/ft232h_model.cpp
                              ${CMAKE_SOURCE_DIR}/tests/standin/usbdevfs_model.cpp)
target_include_directories(k55standin PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(k55standin PUBLIC k55_app PkgConfig::UMOCKDEV)

# Loaded into the programme beside umockdev's library, which they must not
# outrun: no sanitizer runtime of their own. Each stand-in's stops a programme
# that umockdev's library did not load into; the parallel port's also lets a
# virtual machine's requests to KVM reach the kernel.
add_library(k55ppdev-shim SHARED ${CMAKE_SOURCE_DIR}/tests/standin/ppdev_shim.cpp
                                 ${CMAKE_SOURCE_DIR}/tests/standin/preload_check.cpp)
target_compile_options(k55ppdev-shim PRIVATE -fno-sanitize=all)
target_link_options(k55ppdev-shim PRIVATE -fno-sanitize=all)
target_link_libraries(k55ppdev-shim PRIVATE ${CMAKE_DL_LIBS})

add_executable(ppdev-standin ${CMAKE_SOURCE_DIR}/tests/standin/ppdev_standin.cpp)
target_link_libraries(ppdev-standin PRIVATE k55standin)
target_compile_definitions(ppdev-standin PRIVATE K55_PPDEV_SHIM="$<TARGET_FILE:k55ppdev-shim>")
add_dependencies(ppdev-standin k55ppdev-shim)

add_library(k55gpio-shim SHARED ${CMAKE_SOURCE_DIR}/tests/standin/gpio_shim.cpp
                                ${CMAKE_SOURCE_DIR}/tests/standin/preload_check.cpp)
target_include_directories(k55gpio-shim PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_compile_options(k55gpio-shim PRIVATE -fno-sanitize=all)
target_link_options(k55gpio-shim PRIVATE -fno-sanitize=all)
target_link_libraries(k55gpio-shim PRIVATE ${CMAKE_DL_LIBS})

add_executable(gpio-standin ${CMAKE_SOURCE_DIR}/tests/standin/gpio_standin.cpp)
target_link_libraries(gpio-standin PRIVATE k55standin)
target_compile_definitions(gpio-standin PRIVATE K55_GPIO_SHIM="$<TARGET_FILE:k55gpio-shim>")
add_dependencies(gpio-standin k55gpio-shim)

# The FT232H's check library holds only the check that umockdev's loaded:
# libusb's own calls reach umockdev unchanged.
add_library(k55ftdi-shim SHARED ${CMAKE_SOURCE_DIR}/tests/standin/preload_check.cpp)
target_compile_options(k55ftdi-shim PRIVATE -fno-sanitize=all)
target_link_options(k55ftdi-shim PRIVATE -fno-sanitize=all)
target_link_libraries(k55ftdi-shim PRIVATE ${CMAKE_DL_LIBS})

add_executable(ftdi-standin ${CMAKE_SOURCE_DIR}/tests/standin/ftdi_standin.cpp)
target_link_libraries(ftdi-standin PRIVATE k55standin)
target_compile_definitions(ftdi-standin PRIVATE K55_FTDI_SHIM="$<TARGET_FILE:k55ftdi-shim>")
add_dependencies(ftdi-standin k55ftdi-shim)

file(GLOB K55_STANDIN_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/standin/*_test.cpp)
add_executable(test_standin ${K55_STANDIN_TESTS})
target_link_libraries(test_standin PRIVATE k55standin k55support GTest::gtest_main)
gtest_discover_tests(test_standin DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT ${K55_TEST_TIMEOUT})

# The programmes through the stand-in against the same on the virtual pager.
foreach(scenario standin standin_tool)
  add_test(NAME e2e.${scenario}
           COMMAND ${K55_PYTHON3} ${K55_E2E_DIR}/k55e2e.py --binary $<TARGET_FILE:k55eedi>
                   --tool $<TARGET_FILE:k55tool> --golden ${K55_E2E_DIR}/golden
                   --standin $<TARGET_FILE:ppdev-standin> ${scenario})
  set_tests_properties(e2e.${scenario} PROPERTIES LABELS nosan TIMEOUT 600)
  add_test(NAME e2e_gpio.${scenario}
           COMMAND ${K55_PYTHON3} ${K55_E2E_DIR}/k55e2e.py --binary $<TARGET_FILE:k55eedi>
                   --tool $<TARGET_FILE:k55tool> --golden ${K55_E2E_DIR}/golden
                   --standin $<TARGET_FILE:gpio-standin> ${scenario})
  set_tests_properties(e2e_gpio.${scenario} PROPERTIES LABELS nosan TIMEOUT 600)
  add_test(NAME e2e_ftdi.${scenario}
           COMMAND ${K55_PYTHON3} ${K55_E2E_DIR}/k55e2e.py --binary $<TARGET_FILE:k55eedi>
                   --tool $<TARGET_FILE:k55tool> --golden ${K55_E2E_DIR}/golden
                   --standin $<TARGET_FILE:ftdi-standin> ${scenario})
  set_tests_properties(e2e_ftdi.${scenario} PROPERTIES LABELS nosan TIMEOUT 600)
endforeach()

# The end-to-end scenarios once more with every programme through the
# stand-in; those that check the link's own name or set-up errors are left
# out, since the stand-in chooses the link.
foreach(scenario screens session files p5001 lone_esc resize signals faults)
  add_test(NAME e2e_standin.${scenario}
           COMMAND ${K55_PYTHON3} ${K55_E2E_DIR}/k55e2e.py --binary $<TARGET_FILE:k55eedi>
                   --tool $<TARGET_FILE:k55tool> --golden ${K55_E2E_DIR}/golden
                   --standin $<TARGET_FILE:ppdev-standin> --through-standin ${scenario})
  set_tests_properties(e2e_standin.${scenario} PROPERTIES LABELS nosan TIMEOUT 600)
endforeach()

# A few of them through the GPIO and the FT232H stand-ins too: the faults,
# the signals and the PCF5001 programmer, whose line work differs most
# between the cables.
foreach(scenario faults signals p5001)
  add_test(NAME e2e_gpio_standin.${scenario}
           COMMAND ${K55_PYTHON3} ${K55_E2E_DIR}/k55e2e.py --binary $<TARGET_FILE:k55eedi>
                   --tool $<TARGET_FILE:k55tool> --golden ${K55_E2E_DIR}/golden
                   --standin $<TARGET_FILE:gpio-standin> --through-standin ${scenario})
  set_tests_properties(e2e_gpio_standin.${scenario} PROPERTIES LABELS nosan TIMEOUT 600)
  add_test(NAME e2e_ftdi_standin.${scenario}
           COMMAND ${K55_PYTHON3} ${K55_E2E_DIR}/k55e2e.py --binary $<TARGET_FILE:k55eedi>
                   --tool $<TARGET_FILE:k55tool> --golden ${K55_E2E_DIR}/golden
                   --standin $<TARGET_FILE:ftdi-standin> --through-standin ${scenario})
  set_tests_properties(e2e_ftdi_standin.${scenario} PROPERTIES LABELS nosan TIMEOUT 600)
endforeach()

# The driver's rules tried one by one, on the kernel's drivers in a virtual
# machine and through the stand-in alike.
add_executable(ppdev-rules ${CMAKE_SOURCE_DIR}/tests/guest/ppdev_rules.cpp)
# The GPIO character device's, on gpiolib's gpio-sim in a virtual machine and
# through the GPIO stand-in alike.
add_executable(gpio-rules ${CMAKE_SOURCE_DIR}/tests/guest/gpio_rules.cpp)

# The parallel-port scenarios on the kernel's own drivers, in a virtual
# machine behind the stand-in, without and with the printer driver lp, and
# the GPIO link on gpio-sim: the plain build only, each one boot of a few
# minutes on TCG.
if(NOT K55_SANITIZE)
  set(K55_GUEST ${CMAKE_SOURCE_DIR}/tests/guest/guest.py)
  add_test(NAME guest.prepare COMMAND ${K55_PYTHON3} ${K55_GUEST} prepare ${CMAKE_BINARY_DIR}
                                      $<TARGET_FILE:k55tool> $<TARGET_FILE:ppdev-rules>
                                      $<TARGET_FILE:gpio-rules>)
  set_tests_properties(guest.prepare PROPERTIES LABELS nosan TIMEOUT 600 FIXTURES_SETUP guest)
  foreach(kind plain lp)
    add_test(NAME guest.${kind} COMMAND ${K55_PYTHON3} ${K55_GUEST} run ${CMAKE_BINARY_DIR}
                                        $<TARGET_FILE:k55tool> $<TARGET_FILE:ppdev-standin> --${kind})
    set_tests_properties(guest.${kind} PROPERTIES LABELS nosan TIMEOUT 600 FIXTURES_REQUIRED guest)
  endforeach()
  # The FT232H on the kernel's USB stack: QEMU under the FT232H's stand-in
  # passes the board through to the guest's USB bus.
  add_test(NAME guest.usb COMMAND ${K55_PYTHON3} ${K55_GUEST} run ${CMAKE_BINARY_DIR}
                                  $<TARGET_FILE:k55tool> $<TARGET_FILE:ftdi-standin> --usb)
  set_tests_properties(guest.usb PROPERTIES LABELS nosan TIMEOUT 900 FIXTURES_REQUIRED guest)
  # The GPIO link on the kernel's gpiolib: a gpio-sim chip, built for the
  # guest's kernel by guest.prepare.
  add_test(NAME guest.gpio COMMAND ${K55_PYTHON3} ${K55_GUEST} run ${CMAKE_BINARY_DIR}
                                   $<TARGET_FILE:k55tool> $<TARGET_FILE:gpio-standin> --gpio)
  set_tests_properties(guest.gpio PROPERTIES LABELS nosan TIMEOUT 600 FIXTURES_REQUIRED guest)
endif()
