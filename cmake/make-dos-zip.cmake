# Run by the zip target (DosPackage.cmake) with cmake -P: stages the
# package's files, the texts with DOS line ends, and zips them. The files
# carry the package's date, the one its description gives, not the
# build's.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/APPINFO ${STAGE}/BIN ${STAGE}/DOC/TONEGEN)

# The texts are kept in the tree with the line ends of its other files.
function(write_dos_text text to)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${to} "${text}")
endfunction()

file(READ ${SOURCE}/TONEGEN.LSM.in lsm)
string(CONFIGURE "${lsm}" lsm @ONLY)
write_dos_text("${lsm}" ${STAGE}/APPINFO/TONEGEN.LSM)
file(READ ${SOURCE}/TONEGEN.TXT manual)
write_dos_text("${manual}" ${STAGE}/DOC/TONEGEN/TONEGEN.TXT)
file(COPY_FILE ${PROGRAM} ${STAGE}/BIN/TONEGEN.COM)

file(REMOVE ${ZIP})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip "--mtime=2026-12-24 00:00:00"
    APPINFO/TONEGEN.LSM BIN/TONEGEN.COM DOC/TONEGEN/TONEGEN.TXT
  WORKING_DIRECTORY ${STAGE}
  COMMAND_ERROR_IS_FATAL ANY)
