# A manual page whose OPTIONS section is made from the command's option table, so that it
# says what --help says:
#
#   trevolo_manual_page(SOURCE PAGE GENERATOR)
# configures SOURCE (the version and date filled in) and, at build time, writes PAGE with
# the comment line '.\" OPTIONS FROM THE OPTION TABLE' of SOURCE replaced by what the program GENERATOR (a
# target built here, never installed) prints: the roff of OptionTable::ManualOptions.
set(TREVOLO_FILL_MANUAL_OPTIONS ${CMAKE_CURRENT_LIST_DIR}/FillManualOptions.cmake)

function(trevolo_manual_page source page generator)
  configure_file(${source} ${page}.configured @ONLY)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:${generator}>
            -DSOURCE=${page}.configured -DPAGE=${page} -P ${TREVOLO_FILL_MANUAL_OPTIONS}
    DEPENDS ${generator} ${page}.configured ${TREVOLO_FILL_MANUAL_OPTIONS}
    COMMENT "Writing the options of ${page}"
    VERBATIM)
  get_filename_component(name ${page} NAME)
  string(MAKE_C_IDENTIFIER "page_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${page})
endfunction()
