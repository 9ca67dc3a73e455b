# cmake -DGENERATOR=PROGRAM -DSOURCE=PAGE.configured -DPAGE=PAGE -P FillManualOptions.cmake
# (from trevolo_manual_page, ManualPage.cmake): PAGE is SOURCE with its marker line replaced
# by what PROGRAM prints.
execute_process(COMMAND ${GENERATOR} OUTPUT_VARIABLE options RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR options STREQUAL "")
  message(FATAL_ERROR "${GENERATOR} wrote no options (status ${status})")
endif()
file(READ ${SOURCE} text)
set(marker ".\\\" OPTIONS FROM THE OPTION TABLE\n")
string(FIND "${text}" "${marker}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${SOURCE} has no line ${marker}")
endif()
string(REPLACE "${marker}" "${options}" text "${text}")
file(WRITE ${PAGE}.tmp "${text}")
file(RENAME ${PAGE}.tmp ${PAGE})
