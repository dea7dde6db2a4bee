-- Decoding and encoding a 1 MB JSON document, five rounds, with lua-cjson.
-- The runner defines `text` before this script (bench/sel/run_engines.py).
local cjson = require('cjson')
local out
for round = 1, 5 do
  out = cjson.encode(cjson.decode(text))
end
print(#out)
