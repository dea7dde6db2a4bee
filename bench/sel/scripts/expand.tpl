# Agent configuration, filled per host
setting_00 = <?host?> ; entry 00 of this agent
setting_01 = <?port?> ; entry 01 of this agent
setting_02 = <?user?> ; entry 02 of this agent
setting_03 = <?role?> ; entry 03 of this agent
setting_04 = <?site?> ; entry 04 of this agent
setting_05 = <?host + "." + site?> ; entry 05 of this agent
setting_06 = <?user + "@" + host?> ; entry 06 of this agent
setting_07 = <?port?> ; entry 07 of this agent
setting_08 = <?role == "db"?> ; entry 08 of this agent
setting_09 = <?site?> ; entry 09 of this agent
setting_10 = <?host.length?> ; entry 10 of this agent
setting_11 = <?user?> ; entry 11 of this agent
setting_12 = <?port + "/tcp"?> ; entry 12 of this agent
setting_13 = <?role?> ; entry 13 of this agent
setting_14 = <?host?> ; entry 14 of this agent
setting_15 = <?site + "-" + role?> ; entry 15 of this agent
setting_16 = <?user?> ; entry 16 of this agent
setting_17 = <?host?> ; entry 17 of this agent
setting_18 = <?port?> ; entry 18 of this agent
setting_19 = <?"done"?> ; entry 19 of this agent
