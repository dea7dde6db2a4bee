<?JS var host = "web1.example.net"; var load = 3; var users = 17; var disk = 82; var services = 12; var owner = "Operations"; ?><!DOCTYPE html>
<html>
<head><title>Status of <? host ?></title></head>
<body>
<h1>Host <? host.toUpperCase() ?> (<? owner ?>)</h1>
<p>This page reports the state of the host as its agent last saw it. Values
are collected every minute; a value older than five minutes is shown grey.</p>
<table class="status">
<tr><th>Load</th><td><? load ?></td><td><? load > 2 ? "busy" : "idle" ?></td></tr>
<tr><th>Users</th><td><? users ?></td><td><? users * 2 ?> sessions</td></tr>
<tr><th>Disk</th><td><? disk ?> %</td><td><? disk > 80 ? "warning" : "ok" ?></td></tr>
<tr><th>Free</th><td><? 100 - disk ?> %</td><td><? 4 * (100 - disk) ?> GB</td></tr>
<tr><th>Services</th><td><? services ?></td><td><? services - 1 ?> running</td></tr>
</table>
<p>Owner: <? owner ?>; contact <? owner.toLowerCase() + "@example.net" ?>.</p>
<p>Summary: <? host + " has " + users + " users and " + services + " services" ?>.</p>
<p>Checks passed: <? services * 10 + users ?> of <? services * 10 + 20 ?>.</p>
<footer>Generated for <? host ?> by the status agent; see the operations handbook
for what each value means and whom to call when a warning stays.</footer>
</body>
</html>
