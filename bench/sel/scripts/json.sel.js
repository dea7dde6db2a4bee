// JSON.parse and JSON.stringify of a 1 MB document, five rounds. The runner
// defines `text` before this script (bench/sel/run_engines.py).
var out;
for (var round = 0; round < 5; round++) {
  out = JSON.stringify(JSON.parse(text));
}
return out.length;
