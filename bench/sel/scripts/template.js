// Expanding template.tpl 10^4 times: what its 20 blocks compute, written as
// string concatenation, the output printed each time.
for (var i = 0; i < 10000; i++) {
  var host = 'web1.example.net', load = 3, users = 17, disk = 82, services = 12,
      owner = 'Operations';
  print('<!DOCTYPE html>\n<html>\n<head><title>Status of ' + host + '</title></head>\n' +
    '<body>\n<h1>Host ' + host.toUpperCase() + ' (' + owner + ')</h1>\n' +
    '<p>This page reports the state of the host as its agent last saw it. Values\n' +
    'are collected every minute; a value older than five minutes is shown grey.</p>\n' +
    '<table class="status">\n' +
    '<tr><th>Load</th><td>' + load + '</td><td>' + (load > 2 ? 'busy' : 'idle') + '</td></tr>\n' +
    '<tr><th>Users</th><td>' + users + '</td><td>' + users * 2 + ' sessions</td></tr>\n' +
    '<tr><th>Disk</th><td>' + disk + ' %</td><td>' + (disk > 80 ? 'warning' : 'ok') + '</td></tr>\n' +
    '<tr><th>Free</th><td>' + (100 - disk) + ' %</td><td>' + 4 * (100 - disk) + ' GB</td></tr>\n' +
    '<tr><th>Services</th><td>' + services + '</td><td>' + (services - 1) + ' running</td></tr>\n' +
    '</table>\n<p>Owner: ' + owner + '; contact ' + (owner.toLowerCase() + '@example.net') + '.</p>\n' +
    '<p>Summary: ' + (host + ' has ' + users + ' users and ' + services + ' services') + '.</p>\n' +
    '<p>Checks passed: ' + (services * 10 + users) + ' of ' + (services * 10 + 20) + '.</p>\n' +
    '<footer>Generated for ' + host + ' by the status agent; see the operations handbook\n' +
    'for what each value means and whom to call when a warning stays.</footer>\n' +
    '</body>\n</html>');
}
