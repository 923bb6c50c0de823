# The KiCad engine's table of checks against the catalogue: each case breaks
# one row of it, and the engine must no longer build (see
# tests/scheme/RuleFactsMustAgree.cmake for the form).
set(units kicad/KicadRules.cpp)
set(cases
  "a rule reading the via-hole column|kicad/KicadRules.cpp|{22, \"SILKSCREEN_TO_VIA_PAD\", kPageSilkscreen, 29,|{22, \"SILKSCREEN_TO_VIA_PAD\", kPageSilkscreen, 26,|kicad/KicadRules.cpp|names a column, analysis or kind its keyword does not have"
  "a misspelt rule keyword|kicad/KicadRules.cpp|{22, \"SILKSCREEN_TO_VIA_PAD\", kPageSilkscreen, 29,|{22, \"SILKSCREEN_TO_VIA_PAF\", kPageSilkscreen, 29,|kicad/KicadRules.cpp|names a column, analysis or kind its keyword does not have"
  "a rule under another analysis|kicad/KicadRules.cpp|{22, \"SILKSCREEN_TO_VIA_PAD\", kPageSilkscreen, 29,|{23, \"SILKSCREEN_TO_VIA_PAD\", kPageSilkscreen, 29,|kicad/KicadRules.cpp|names a column, analysis or kind its keyword does not have"
)
