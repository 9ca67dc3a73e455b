# Run by CPack on the staged files before they are packed (CPACK_PRE_BUILD_SCRIPTS): every
# ELF file is stripped as Debian's dh_strip does it, which also drops the compiler's
# version notes (.comment) that a plain strip leaves. Whatever the install rules install is
# covered, without a list of programs here.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND strip --remove-section=.comment --remove-section=.note
                            --strip-unneeded "${file}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
