# Renders a manual page as plain ASCII text with CR LF line ends, for the
# Windows package: its Windows form (-rWI=1), with examples for cmd.exe. Usage: cmake -DGROFF=... -DPAGE=x.1 -DTEXT=x.txt -P render_page.cmake
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rWI=1 ${PAGE}
                OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff failed on ${PAGE}: ${errors}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
