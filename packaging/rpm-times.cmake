# Run by cpack on the staged files before it packs them: for the RPM, every file and folder
# takes the time SOURCE_DATE_EPOCH gives (rpmbuild only lowers later times to it), so that one
# commit gives the same bytes in any folder, as the Debian package does.
if(CPACK_GENERATOR STREQUAL "RPM" AND DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND find ${CPACK_TEMPORARY_INSTALL_DIRECTORY} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
    COMMAND_ERROR_IS_FATAL ANY)
endif()
