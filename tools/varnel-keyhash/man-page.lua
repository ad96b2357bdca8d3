-- SPDX-License-Identifier: Apache-2.0
-- Makes docs/tool.md the man page varnel-keyhash(1) (pandoc -t man): the
-- page's title heading goes (the .TH line names the page), its level-2
-- headings become the sections (.SH, in capitals, as man pages have them),
-- its level-3 headings the subsections.
function Pandoc(doc)
  local blocks = {}
  for _, block in ipairs(doc.blocks) do
    if block.t == "Header" then
      if block.level > 1 then
        block.level = block.level - 1
        if block.level == 1 then
          block.content = { pandoc.Str(pandoc.utils.stringify(block.content):upper()) }
        end
        table.insert(blocks, block)
      end
    else
      table.insert(blocks, block)
    end
  end
  return pandoc.Pandoc(blocks, doc.meta)
end
