// A counting loop with integer arithmetic: the sum of i % 7 for 10^6 values.
var sum = 0;
for (var i = 0; i < 1000000; i++) {
  sum += i % 7;
}
return sum;
