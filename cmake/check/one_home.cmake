# Fails when a rule that has one home is written again elsewhere in src/:
# each pattern below may occur in its home file alone. Run as a test with
# `cmake -DSOURCE_DIR=... -P`.
cmake_policy(SET CMP0007 NEW)
set(rules
    "40 \\+ 2 \\* |model/images.h"
    "41 \\+ 2 \\* |model/images.h"
    "128 \\+ 3 \\* 38|"
    "kImageBytes \\+ 3 \\* kArrayBytes|model/layout.h"
    "Adr\\. input err!|codec/pagernum.h"
    "Same address error!  Please|codec/pagernum.h"
    "Frames of Adr 1 & 2|codec/pagernum.h"
    "\\{6, 1\\}|codec/array3.h"
    "cmp38\\(img\\.rarray|"
    "verifybuf\\(img\\.databufin|link/verified.cpp"
    "delayusingrtc\\(link, 0x|"
    "kMaxTotal = 100|"
    "takes 08 to 63|"
    "\"08\", 2|"
    "kStatusSdaIn|"
    "ed\\.mode [=<>!]+ [0-9]|"
    "Pub\\. folder data is input incorrectly|codec/validate.h"
    "^ +deflt5001warray3\\(|codec/encode.cpp"
    "[rw][rd]_page\\(link, img\\.|transfer/transfer.cpp"
    "\\+\\+n\\) [rw][rd]_array\\(link|transfer/transfer.cpp"
    "nothing answered on the|link/verified.h"
    "strftime|files/time_stamp.cpp")
file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(wrong)
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 pattern)
  list(LENGTH parts n)
  set(home "")
  if(n GREATER 1)
    list(GET parts 1 home)
  endif()
  foreach(file ${files})
    file(RELATIVE_PATH rel ${SOURCE_DIR}/src ${file})
    if(rel STREQUAL home)
      continue()
    endif()
    file(STRINGS ${file} hits REGEX "${pattern}")
    if(hits)
      list(APPEND wrong "${rel}: ${pattern} (its home: ${home})")
    endif()
  endforeach()
endforeach()
if(wrong)
  list(JOIN wrong "\n  " text)
  message(FATAL_ERROR "Rules written outside their one home:\n  ${text}")
endif()
