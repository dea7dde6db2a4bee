// Recursive calls: fib(25). A function declaration assigns to a declared name.
var fib;
function fib(n) {
  if (n < 2) { return n; }
  return fib(n - 1) + fib(n - 2);
};
return fib(25);
