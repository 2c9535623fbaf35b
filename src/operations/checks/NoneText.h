#pragma once
// Text kept in character set NONE is bytes the server cannot tell apart: "JOÃO" written by a
// Latin-1 program and by a UTF-8 one look alike, and 3.0 connections that name a character set
// read them wrongly. Found before BACKUP from a sample, so a large database does not wait.

#include <chrono>
#include <string>
#include <vector>

#include "firebird/DatabaseAttachment.h"

namespace zelvano::operations {

struct NoneTextSample {
  std::vector<std::string> columns;  // "CLIENTES.NOME (exemplo: ID = 2)"
  int sampled = 0;                   // columns read whole, or found, before the time ran out
  int total = 0;                     // CHAR, VARCHAR and text BLOB columns of tables in NONE
};

// Every value of each such column (the first 1000 bytes of each), one pass over each table for all
// its columns, each table with an equal share of what is left of `limit`; each column with a byte
// above 127 is listed with the key of one row that has it (its primary key, or RDB$DB_KEY in
// hexadecimal). A table whose share runs out leaves its columns without one unread.
NoneTextSample NoneTextColumns(firebird::DatabaseAttachment& attachment,
                               std::chrono::milliseconds limit = std::chrono::seconds(3));

}  // namespace zelvano::operations
