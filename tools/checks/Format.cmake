# Fails when a source file is not as clang-format writes it in the house
# style (.clang-format at the top of the checkout). The version is pinned:
# another clang-format breaks some lines differently, and the check would
# flap with the machine it runs on.
#
#   cmake -DKORU_SOURCE_DIR=<checkout> -DCLANG_FORMAT=<clang-format-14> -P Format.cmake
#
# Reformat with: clang-format-14 -i $(git ls-files '*.cpp' '*.h')

if(NOT KORU_SOURCE_DIR OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "KORU_SOURCE_DIR and CLANG_FORMAT must be set")
endif()

set(globs)
foreach(folder bench client db platform setup tests tools)
  list(APPEND globs "${KORU_SOURCE_DIR}/${folder}/*.cpp" "${KORU_SOURCE_DIR}/${folder}/*.h")
endforeach()
file(GLOB_RECURSE files ${globs})
list(LENGTH files count)

execute_process(COMMAND "${CLANG_FORMAT}" --style=file --dry-run -Werror ${files}
                WORKING_DIRECTORY "${KORU_SOURCE_DIR}"
                RESULT_VARIABLE result ERROR_VARIABLE complaints)
if(NOT result EQUAL 0)
  message("${complaints}")
  message(FATAL_ERROR "Files above are not formatted; run: clang-format-14 -i $(git ls-files '*.cpp' '*.h')")
endif()
message(STATUS "${count} files formatted as ${CLANG_FORMAT} writes them")
