-- A world file as written before the clock, the corner codes, the building
-- layers and the username-keyed player table existed.
CREATE TABLE world (id INTEGER PRIMARY KEY CHECK (id = 1), seed INTEGER NOT NULL,
                    created_at REAL NOT NULL, last_save REAL NOT NULL);
CREATE TABLE chunks (layer_id INTEGER NOT NULL DEFAULT 0, chunk_x INTEGER NOT NULL, chunk_y INTEGER NOT NULL,
                     tiles_json TEXT NOT NULL, PRIMARY KEY (layer_id, chunk_x, chunk_y));
CREATE TABLE entities (entity_id INTEGER PRIMARY KEY, layer_id INTEGER NOT NULL DEFAULT 0,
                       entity_type TEXT NOT NULL, x REAL NOT NULL, y REAL NOT NULL, data_json TEXT NOT NULL);
CREATE TABLE players (player_id INTEGER PRIMARY KEY, username TEXT NOT NULL UNIQUE,
                      layer_id INTEGER NOT NULL DEFAULT 0, x REAL NOT NULL, y REAL NOT NULL,
                      data_json TEXT NOT NULL);
INSERT INTO world VALUES (1, 987654, 1600000000.5, 1600000100.25);
INSERT INTO chunks VALUES (0, 1, -2, '[[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],[2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2]]');
INSERT INTO entities VALUES (12, 0, 'resource', 48.0, 80.0, '{"resource_type": "tree", "health": 100}');
INSERT INTO players VALUES (5, 'alice', 0, 100.0, -40.0, '{"health": 77, "deaths": 2}');
INSERT INTO players VALUES (6, 'bob', 1, 3.0, 4.0, '{"health": 50}');
