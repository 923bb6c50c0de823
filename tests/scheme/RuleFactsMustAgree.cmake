# The rule facts are checked while the component compiles: this script makes
# one deliberate inconsistency at a time in a copy of one source file and
# compiles the file that holds the check against the copy, which must fail
# with that check's message. The untouched files must compile.
#
#   cmake -DCXX=<compiler> -DSRC=<src folder> -DWORK=<scratch folder> -P RuleFactsMustAgree.cmake
#
# An engine's table of checks is checked the same way: -DCASES=<file> names
# a script that sets `units` and `cases` (in the form below, paths relative
# to SRC) in place of the component's, and -DINCLUDES=<dir>|<dir> the
# further folders its sources include from.

foreach(var CXX SRC WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

# Compiles src/<unit> with <overlay> searched before src/; sets <out_ok> and
# <out_text>.
function(compile_unit overlay unit out_ok out_text)
  set(file "${SRC}/${unit}")
  if(EXISTS "${overlay}/${unit}")
    set(file "${overlay}/${unit}")
  endif()
  execute_process(
    COMMAND "${CXX}" -std=c++20 -fsyntax-only "-I${overlay}" "-I${SRC}" ${include_flags} "${file}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  if(rc EQUAL 0)
    set(${out_ok} TRUE PARENT_SCOPE)
  else()
    set(${out_ok} FALSE PARENT_SCOPE)
  endif()
  set(${out_text} "${out}" PARENT_SCOPE)
endfunction()

set(include_flags "")
if(DEFINED INCLUDES)
  string(REPLACE "|" ";" include_dirs "${INCLUDES}")
  foreach(dir IN LISTS include_dirs)
    list(APPEND include_flags "-I${dir}")
  endforeach()
endif()

if(DEFINED CASES)
  include("${CASES}")
else()
  set(units model/Catalogue.cpp scheme/SchemeRules.cpp scheme/SchemeTables.cpp rules/RulePageTraits.cpp)
  # Each case: why | file changed | text replaced | replacement | unit compiled | message expected
  set(cases
    "a silkscreen rule governed by a soldermask analysis|model/Catalogue.h|\"SILKSCREEN_TO_PTH\",        22|\"SILKSCREEN_TO_PTH\",        17|model/Catalogue.cpp|names an analysis of another page"
    "a parameter whose triple has another analysis|model/Catalogue.h|kRuleAngle,     \"SLIVERS_PAD_ENTRY\",            6}|kRuleAngle,     \"SLIVERS_PAD_ENTRY\",            7}|model/Catalogue.cpp|run of columns under one analysis"
    "a page option on a page its analysis does not govern|model/Catalogue.h|\"MINIMUM_HOLE_SIZE\",  nullptr,             {\"SEVERE\", \"MODERATE\", \"WARNING\"}, true,  15|\"MINIMUM_HOLE_SIZE\",  nullptr,             {\"SEVERE\", \"MODERATE\", \"WARNING\"}, true,  5|model/Catalogue.cpp|names an analysis of another page"
    "a misspelt rule keyword in the catalogue|model/Catalogue.h|\"SILKSCREEN_TO_PTH\",        22|\"SILKSCREEN_TO_PHT\",        22|scheme/SchemeRules.cpp|names a keyword that neither"
    "a misspelt analysis keyword in the catalogue|model/Catalogue.h|\"SILKSCREEN_SIZES\",              false|\"SILKSCREEN_SIZE\",               false|scheme/SchemeRules.cpp|an analysis keyword of the catalogue is no scheme keyword"
    "a rule block written twice and another left out|scheme/SchemeRules.cpp|{\"PTH_TO_CONDUCTIVE\"},|{\"HOLE_TO_HOLE\"},|scheme/SchemeRules.cpp|every catalogue rule exactly once"
    "a page option value keyword that is no scheme keyword|model/Catalogue.h|{\"2_SPOKE\", \"4_SPOKE\", nullptr}|{\"2_SPOKES\", \"4_SPOKE\", nullptr}|scheme/SchemeRules.cpp|names a keyword that neither"
    "scheme keywords out of order|scheme/SchemeKeywords.inc|QM_SCHEME_KEYWORD(ANGLE,|QM_SCHEME_KEYWORD(AANGLE,|scheme/SchemeTables.cpp|upper-case names in byte order"
    "a scheme keyword in lower case|scheme/SchemeKeywords.inc|QM_SCHEME_KEYWORD(WARNING,|QM_SCHEME_KEYWORD(warning,|scheme/SchemeTables.cpp|upper-case names in byte order"
  )
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/none")
foreach(unit IN LISTS units)
  compile_unit("${WORK}/none" ${unit} ok text)
  if(NOT ok)
    message(FATAL_ERROR "${unit} does not compile as it stands:\n${text}")
  endif()
endforeach()

set(failures "")
set(n 0)
foreach(case IN LISTS cases)
  math(EXPR n "${n} + 1")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 why)
  list(GET fields 1 changed)
  list(GET fields 2 from)
  list(GET fields 3 to)
  list(GET fields 4 unit)
  list(GET fields 5 expected)

  file(READ "${SRC}/${changed}" original)
  string(FIND "${original}" "${from}" at)
  if(at EQUAL -1)
    string(APPEND failures "\n${why}: '${from}' is no longer in ${changed}; update the case")
    continue()
  endif()
  string(FIND "${original}" "${from}" last REVERSE)
  if(NOT last EQUAL at)
    string(APPEND failures "\n${why}: '${from}' is in ${changed} more than once; make it unique")
    continue()
  endif()
  string(REPLACE "${from}" "${to}" broken "${original}")
  set(overlay "${WORK}/case${n}")
  file(WRITE "${overlay}/${changed}" "${broken}")

  compile_unit("${overlay}" ${unit} ok text)
  if(ok)
    string(APPEND failures "\n${why}: ${unit} still compiles")
  else()
    string(FIND "${text}" "${expected}" found)
    if(found EQUAL -1)
      string(APPEND failures "\n${why}: ${unit} fails, but not with \"${expected}\":\n${text}")
    endif()
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "inconsistent rule facts that did not fail as expected:${failures}")
endif()
message(STATUS "${n} deliberate inconsistencies each failed the build with their check's message")
