# Fails when a window file holds a statement. Statements belong to the stores
# in the logic/ folders (and to db/); windows show what a store reads and hand
# it what to write, the list grid included. A window file is any .cpp or .h
# under client/ or setup/ outside a logic/ folder.
#
#   cmake -DKORU_SOURCE_DIR=<checkout> -P WindowsHoldNoSql.cmake

if(NOT KORU_SOURCE_DIR)
  message(FATAL_ERROR "KORU_SOURCE_DIR is not set")
endif()

file(GLOB_RECURSE files RELATIVE "${KORU_SOURCE_DIR}"
  "${KORU_SOURCE_DIR}/client/*.cpp" "${KORU_SOURCE_DIR}/client/*.h"
  "${KORU_SOURCE_DIR}/setup/*.cpp" "${KORU_SOURCE_DIR}/setup/*.h")

# A query class named, a query opened or run, or SQL inside a string literal
# (a quote earlier on the line).
set(pattern [=[TKoruQuery|QSqlQuery|[.>](Open|ExecSQL)\(\)|".*(SELECT |INSERT INTO|UPDATE \\"|DELETE FROM)]=])

set(found 0)
set(checked 0)
foreach(f ${files})
  if(f MATCHES "(^|/)logic/")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS "${KORU_SOURCE_DIR}/${f}" hits REGEX "${pattern}")
  foreach(line IN LISTS hits)
    string(STRIP "${line}" line)
    message("${f}: ${line}")
    math(EXPR found "${found} + 1")
  endforeach()
endforeach()

if(found GREATER 0)
  message(FATAL_ERROR "${found} line(s) of window files hold queries; move the statements into a store in a logic/ folder")
endif()
message(STATUS "No window file holds a query (${checked} window files checked)")
