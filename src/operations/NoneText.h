#pragma once
// Text kept in character set NONE is bytes the server cannot tell apart: "JOÃO" written by a
// Latin-1 program and by a UTF-8 one look alike, and 3.0 connections that name a character set
// read them wrongly. Found before BACKUP from a sample, so a large database does not wait.

#include <chrono>
#include <string>
#include <vector>

#include "firebird/DatabaseAttachment.h"

namespace zelvano {

struct NoneTextSample {
  std::vector<std::string> columns;  // "CLIENTES.NOME (exemplo: ID = 2)"
  int sampled = 0;                   // columns read before the time ran out
  int total = 0;                     // CHAR, VARCHAR and text BLOB columns of tables in NONE
};

// The first `rows` values of each such column (the first 1000 bytes of each), one column after
// another until `limit` has passed; each column with a byte above 127 is listed with the key of
// one row that has it (its primary key, or RDB$DB_KEY in hexadecimal).
NoneTextSample NoneTextColumns(firebird::DatabaseAttachment& attachment, int rows = 1000,
                               std::chrono::milliseconds limit = std::chrono::seconds(3));

}  // namespace zelvano
