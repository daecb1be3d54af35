// Outside the engine's storage and functions it stands in SQLite's place.
#pragma once
#error "SQLite's C interface is for embedded/storage/ and embedded/functions/ only"
