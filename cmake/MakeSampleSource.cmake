# cmake -DPEST=... -DTEMPLATE=... -DPLAIN=... -P MakeSampleSource.cmake
file(MD5 ${PEST} TESTPEST_MD5)
configure_file(${TEMPLATE} ${PLAIN} @ONLY NEWLINE_STYLE CRLF)
