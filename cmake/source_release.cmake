# The source release: the tracked files of HEAD as NAME.tar.gz, and its
# SHA256SUMS beside it. git archive gives every file the commit's time, and
# gzip -9n, not git's own compressor, which changed between git versions,
# packs it: the tarball is the same wherever and whenever it is made.
# Usage: cmake -DGIT=git -DGZIP=gzip -DSOURCE=dir -DOUTPUT=dir -DNAME=name -P source_release.cmake
execute_process(COMMAND ${GIT} -C ${SOURCE} status --porcelain --untracked-files=no
                OUTPUT_VARIABLE changes RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git status failed in ${SOURCE}")
endif()
if(NOT changes STREQUAL "")
  message(WARNING "Changes not committed are not in the source release, which is HEAD:\n${changes}")
endif()
set(tarball ${NAME}.tar.gz)
execute_process(COMMAND ${GIT} -C ${SOURCE} archive --format=tar --prefix=${NAME}/ HEAD
                COMMAND ${GZIP} -9n
                OUTPUT_FILE ${OUTPUT}/${tarball}
                RESULTS_VARIABLE statuses)
if(NOT statuses STREQUAL "0;0")
  message(FATAL_ERROR "git archive | gzip failed: ${statuses}")
endif()
file(SHA256 ${OUTPUT}/${tarball} sum)
file(WRITE ${OUTPUT}/SHA256SUMS "${sum}  ${tarball}\n")
message(STATUS "${OUTPUT}/${tarball}, sha256 ${sum}")
