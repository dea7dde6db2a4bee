-- Building a string of 10^4 pieces: Lua's idiom collects them and joins once.
local pieces = {}
for i = 0, 9999 do
  pieces[#pieces + 1] = 'piece ' .. i .. ';'
end
print(#table.concat(pieces))
