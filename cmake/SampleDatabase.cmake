# The sample Reference.dat beside Tarnwick.exe: data/Reference.ini.in with
# the test pest's digest filled in, enciphered by tarnsig built for the
# machine that builds (the cross-built one cannot run here).
include(ExternalProject)
string(REPLACE ";" "|" host_public_keys "${TARNWICK_PUBLIC_KEYS}")
ExternalProject_Add(host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/host
  CMAKE_ARGS -DTARNWICK_HOST_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release
             -DTARNWICK_KEY_MULTIPLIER=${TARNWICK_KEY_MULTIPLIER}
             -DTARNWICK_KEY_ADDEND=${TARNWICK_KEY_ADDEND}
             -DTARNWICK_KEY_START=${TARNWICK_KEY_START}
             -DTARNWICK_PUBLIC_KEYS=${host_public_keys}
  LIST_SEPARATOR |
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/host/bin/tarnsig)
set(TARNSIG_HOST ${CMAKE_BINARY_DIR}/host/bin/tarnsig)

# Rewritten only when the key in the cache changes; the database depends on
# it, so a new key re-enciphers the sample.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/database-key.txt
  CONTENT "${TARNWICK_KEY_MULTIPLIER}:${TARNWICK_KEY_ADDEND}:${TARNWICK_KEY_START}\n")

set(plain ${CMAKE_BINARY_DIR}/Reference.ini)
set(dat ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Reference.dat)
add_custom_command(OUTPUT ${dat}
  COMMAND ${CMAKE_COMMAND} -DPEST=$<TARGET_FILE:TestPest>
          -DTEMPLATE=${CMAKE_SOURCE_DIR}/data/Reference.ini.in -DPLAIN=${plain}
          -P ${CMAKE_SOURCE_DIR}/cmake/MakeSampleSource.cmake
  COMMAND ${TARNSIG_HOST} encipher ${plain} ${dat}
  DEPENDS TestPest host_tools ${CMAKE_SOURCE_DIR}/data/Reference.ini.in ${CMAKE_BINARY_DIR}/database-key.txt
          ${CMAKE_SOURCE_DIR}/cmake/MakeSampleSource.cmake
  COMMENT "Enciphering the sample Reference.dat")

# Signed with both algorithms, as a release is: SHA-256 for the systems
# that have it, SHA-1 for Windows 98 and NT 4.0.
if(TARNWICK_SIGNING_KEY)
  set(sig ${dat}.sig)
  add_custom_command(OUTPUT ${sig}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${sig}
    COMMAND ${TARNSIG_HOST} sign --hash sha256 ${TARNWICK_SIGNING_KEY} ${dat}
    COMMAND ${TARNSIG_HOST} sign --hash sha1 ${TARNWICK_SIGNING_KEY} ${dat}
    DEPENDS ${dat} host_tools ${TARNWICK_SIGNING_KEY}
    COMMENT "Signing the sample Reference.dat")
endif()
add_custom_target(sample_database ALL DEPENDS ${dat} ${sig})
