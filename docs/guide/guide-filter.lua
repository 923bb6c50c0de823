-- Pandoc filter of the user guide: the Markdown source refers to pictures
-- and screenshots by their place in the source tree, so it reads well where
-- it is kept; the HTML refers to the copies installed beside it. A picture
-- that does not exist (a screenshot not made yet) becomes a note, not a
-- broken image.
local guide_dir = PANDOC_SCRIPT_FILE:match("^(.*)[/\\]") or "."

local function exists(path)
  local f = io.open(path, "rb")
  if f then
    f:close()
    return true
  end
  return false
end

local rewrites = {
  { "src/res/pictures/([^/]+)$", "pictures/" },
  { "docs/screenshots/([^/]+)$", "screenshots/" },
  { "^%.%./screenshots/([^/]+)$", "screenshots/" },
}

function Image(img)
  local source = img.src
  if not source:match("^%a+:") then
    if not exists(guide_dir .. "/" .. source) then
      local what = pandoc.utils.stringify(img.caption)
      if what == "" then what = source:match("([^/]+)$") end
      return pandoc.Emph({ pandoc.Str("[Picture not available: " .. what .. "]") })
    end
    for _, r in ipairs(rewrites) do
      local name = source:match(r[1])
      if name then
        img.src = r[2] .. name
        break
      end
    end
  end
  return img
end
