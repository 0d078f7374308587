# cmake -DPEST=... -DTEMPLATE=... -DPLAIN=... -P MakeSampleSource.cmake
#
# The sample is released the day it is made (SOURCE_DATE_EPOCH's day where
# that is set), numbered as release tools number theirs, date and serial:
# serial 00 is the build's own, so a release of the same day is newer.
file(MD5 ${PEST} TESTPEST_MD5)
string(TIMESTAMP SAMPLE_RELEASED "%Y-%m-%d" UTC)
string(TIMESTAMP SAMPLE_NUMBER "%Y%m%d00" UTC)
configure_file(${TEMPLATE} ${PLAIN} @ONLY NEWLINE_STYLE CRLF)
