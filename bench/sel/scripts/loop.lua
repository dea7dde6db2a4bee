-- A counting loop with integer arithmetic: the sum of i % 7 for 10^6 values.
local sum = 0
for i = 0, 999999 do
  sum = sum + i % 7
end
print(sum)
