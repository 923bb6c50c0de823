# Writes a fabrication capability class's system scheme: a new scheme in
# millimetres (SCHEME, made by quillmark-cli new) with the class's minimum
# track width as the trace width minimum (no maximum), and its minimum space
# as the Severe limit of the signal proximity rules, with Moderate and
# Warning a step and two steps above it. Every other threshold keeps its
# default.
#   cmake -DSCHEME=file.dfm -DTRACK=0.15 -DSPACE=0.1 -DMODERATE=0.125 -DWARNING=0.15 -P FabClassScheme.cmake
# The values are in the scheme's own units.
# file(READ) gives the lines without their CR; they are put back on writing.
file(READ "${SCHEME}" text)

# The block of rule KEYWORD: its line and the lines of its layers and roles.
function(qm_patch_block keyword)
  cmake_parse_arguments(P "" "" "SET" ${ARGN})
  string(REGEX MATCH "\n\\.${keyword} [A-Z]+\n(\\.\\.[^\n]*\n)+" block "${text}")
  if(NOT block)
    message(FATAL_ERROR "${SCHEME}: no rule ${keyword}")
  endif()
  set(patched "${block}")
  while(P_SET)
    list(POP_FRONT P_SET role value)
    string(REGEX REPLACE "\n\\.\\.\\.${role} [^\n]*" "\n...${role} ${value}" patched "${patched}")
  endwhile()
  string(REPLACE "${block}" "${patched}" text "${text}")
  set(text "${text}" PARENT_SCOPE)
endfunction()

# Without SPACE the proximity rules keep their defaults (the trace width
# alone is set).
if(DEFINED SPACE)
  foreach(rule TRACE_TO_TRACE TRACE_TO_PAD PAD_TO_PAD)
    qm_patch_block(${rule} SET SEVERE ${SPACE} MODERATE ${MODERATE} WARNING ${WARNING})
  endforeach()
endif()
qm_patch_block(TRACE_WIDTHS SET MINIMUM ${TRACK} MAXIMUM -1)
string(REPLACE "\r" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${SCHEME}" "${text}")
