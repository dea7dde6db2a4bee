// Building a string of 10^4 pieces by appending.
var s = '';
for (var i = 0; i < 10000; i++) {
  s += 'piece ' + i + ';';
}
return s.length;
