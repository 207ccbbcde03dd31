# Script mode (cmake -DMANIFEST=<file> -DOUTPUT=<file> -P embed-resources.cmake): writes the
# resource table of a Linux module. The manifest (written by nevik_add_resources) lists the
# resources as `types`, `names` and `files`; every file becomes a byte array.

include(${MANIFEST})
list(LENGTH types count)

set(code "// Generated from ${list_file} by cmake/embed-resources.cmake. Do not edit.\n\n")
string(APPEND code "#include \"vfs/resource_table.h\"\n\nnamespace nevik {\n\nnamespace {\n\n")
set(entries "")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET types ${i} type)
    list(GET names ${i} name)
    list(GET files ${i} file)
    file(SIZE "${file}" size)
    file(READ "${file}" hex HEX)
    # 16 bytes a line; an empty file still needs one element for a valid array.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
    if(size EQUAL 0)
      set(bytes "0x00,")
    endif()
    string(APPEND code "// ${type} ${name}: ${file}\nalignas(16) const unsigned char kResource${i}[] = {\n    ${bytes}\n};\n\n")
    string(APPEND entries "    {\"${type}\", \"${name}\", kResource${i}, ${size}u},\n")
  endforeach()
  string(APPEND code "const ResourceTableEntry kEntries[] = {\n${entries}};\n\n")
  string(APPEND code "const ResourceTable kTable{kEntries, ${count}u};\n\n")
else()
  string(APPEND code "const ResourceTable kTable{nullptr, 0u};\n\n")
endif()
string(APPEND code "}  // namespace\n\nconst ResourceTable& ModuleResourceTable() { return kTable; }\n\n}  // namespace nevik\n")
file(WRITE "${OUTPUT}" "${code}")
