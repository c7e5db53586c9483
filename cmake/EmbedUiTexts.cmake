# Turns the user-interface text files into byte arrays linked into the program, so that the
# texts need no file at run time. Run with cmake -P:
#   -DLANG_DIR=<folder of <lang>.tsv> -DLANGS=en,de,... -DOUTPUT=<generated .cpp>
string(REPLACE "," ";" langs "${LANGS}")
set(body "// Generated from resources/lang/*.tsv by cmake/EmbedUiTexts.cmake; do not edit.\n")
string(APPEND body "#include <cstddef>\n\n")
foreach(lang IN LISTS langs)
  file(READ "${LANG_DIR}/${lang}.tsv" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A trailing zero keeps the array non-empty for an empty file; it is not counted in the size.
  string(APPEND body "extern const unsigned char kUiTexts_${lang}[] = {${bytes}0x00};\n")
  string(APPEND body "extern const std::size_t kUiTexts_${lang}_size = ${size};\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
