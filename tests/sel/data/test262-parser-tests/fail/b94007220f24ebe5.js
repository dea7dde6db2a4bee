const x = 0, y = 1,;
