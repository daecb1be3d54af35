INSERT INTO t VALUES (1, 'один', 2.5);
