#include "firebird/ReadOnlyQuery.h"

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

#include "firebird/ClientApi.h"
#include "firebird/Status.h"

namespace zelvano::firebird {

namespace {

// The layout isc_start_multiple reads: one database and its transaction parameters.
struct TransactionBlock {
  isc_db_handle* database;
  int tpbLength;
  const char* parameters;
};

class Transaction {
 public:
  // Read-only unless `writes`; a transaction that writes is still rolled back at the end.
  explicit Transaction(DatabaseAttachment& attachment, bool writes = false) : api_(attachment.Api()) {
    static const char kReadOnlyTransaction[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                                isc_tpb_rec_version, isc_tpb_nowait};
    static const char kWritingTransaction[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                               isc_tpb_rec_version, isc_tpb_nowait};
    TransactionBlock block{&attachment.Handle().value, sizeof kReadOnlyTransaction,
                           writes ? kWritingTransaction : kReadOnlyTransaction};
    ISC_STATUS_ARRAY status{};
    api_.startMultiple(status, &handle_, 1, &block);
    Check(api_, status);
  }
  ~Transaction() {
    if (handle_ == 0) return;
    ISC_STATUS_ARRAY status{};
    api_.rollbackTransaction(status, &handle_);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  isc_tr_handle* Handle() { return &handle_; }
  // Raises when the server does not roll it back: a prepared transaction would stay in limbo.
  void Rollback() {
    ISC_STATUS_ARRAY status{};
    api_.rollbackTransaction(status, &handle_);
    Check(api_, status);
  }

  // Commits; the transaction is over either way (a failed commit is rolled back).
  std::string Commit() {
    ISC_STATUS_ARRAY status{};
    api_.commitTransaction(status, &handle_);
    if (!Failed(status)) return {};
    std::string refusal = StatusText(api_, status);
    api_.rollbackTransaction(status, &handle_);
    handle_ = 0;
    return refusal;
  }

 private:
  const ClientApi& api_;
  isc_tr_handle handle_ = 0;
};

class Statement {
 public:
  explicit Statement(DatabaseAttachment& attachment) : api_(attachment.Api()) {
    ISC_STATUS_ARRAY status{};
    api_.dsqlAllocateStatement(status, &attachment.Handle().value, &handle_);
    Check(api_, status);
  }
  ~Statement() {
    if (handle_ == 0) return;
    ISC_STATUS_ARRAY status{};
    api_.dsqlFreeStatement(status, &handle_, DSQL_drop);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  isc_stmt_handle* Handle() { return &handle_; }

 private:
  const ClientApi& api_;
  isc_stmt_handle handle_ = 0;
};

// The output descriptor with room for `columns` columns.
struct Columns {
  explicit Columns(short columns)
      : bytes(XSQLDA_LENGTH(columns < 1 ? 1 : columns)), sqlda(reinterpret_cast<XSQLDA*>(bytes.data())) {
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = columns < 1 ? 1 : columns;
  }
  std::vector<char> bytes;
  XSQLDA* sqlda;
};

short BaseType(const XSQLVAR& column) { return static_cast<short>(column.sqltype & ~1); }

bool IsTextBlob(const XSQLVAR& column) { return BaseType(column) == SQL_BLOB && column.sqlsubtype == 1; }

class Blob {
 public:
  Blob(DatabaseAttachment& attachment, isc_tr_handle* transaction, ISC_QUAD id) : api_(attachment.Api()) {
    ISC_STATUS_ARRAY status{};
    api_.openBlob2(status, &attachment.Handle().value, transaction, &handle_, &id, 0, nullptr);
    Check(api_, status);
  }
  ~Blob() {
    if (handle_ == 0) return;
    ISC_STATUS_ARRAY status{};
    api_.closeBlob(status, &handle_);
  }
  Blob(const Blob&) = delete;
  Blob& operator=(const Blob&) = delete;

  // Segment after segment, until the end or `limit` bytes.
  std::string Read(std::size_t limit) {
    std::string text;
    char segment[32768];
    while (text.size() < limit) {
      ISC_STATUS_ARRAY status{};
      unsigned short length = 0;
      api_.getSegment(status, &handle_, &length, sizeof segment, segment);
      if (status[1] == isc_segstr_eof) break;
      // isc_segment: the buffer held part of a longer segment, the rest comes next.
      if (status[1] != isc_segment) Check(api_, status);
      text.append(segment, length);
    }
    return text;
  }

 private:
  const ClientApi& api_;
  isc_blob_handle handle_ = 0;
};

// `text` cut to `limit` bytes, less the bytes of a UTF-8 character the cut would split.
std::string CutAtCharacter(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  std::size_t lead = end;
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead > 0) {
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (end - (lead - 1) < length) end = lead - 1;
  }
  text.resize(end);
  return text;
}

// Room for each column's value and null flag, as the client will write them.
void BindColumns(XSQLDA& sqlda, std::vector<std::vector<char>>& values, std::vector<short>& nulls) {
  values.assign(static_cast<std::size_t>(sqlda.sqld), {});
  nulls.assign(static_cast<std::size_t>(sqlda.sqld), 0);
  for (short i = 0; i < sqlda.sqld; ++i) {
    XSQLVAR& column = sqlda.sqlvar[i];
    const short type = BaseType(column);
    const bool wholeNumber =
        (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) && column.sqlscale == 0;
    if (type != SQL_TEXT && type != SQL_VARYING && !wholeNumber && !IsTextBlob(column)) {
      throw std::runtime_error(
          "Coluna " + std::string(column.aliasname, static_cast<std::size_t>(column.aliasname_length)) +
          " de um tipo que a consulta não lê (" + std::to_string(type) + ").");
    }
    values[i].resize(static_cast<std::size_t>(column.sqllen) + (type == SQL_VARYING ? 2 : 0) + 8);
    column.sqldata = values[i].data();
    column.sqlind = &nulls[i];
  }
}

Cell ReadCell(const XSQLVAR& column, short null, const std::function<std::string(ISC_QUAD)>& readBlob) {
  if ((column.sqltype & 1) && null < 0) return std::monostate{};
  const char* data = column.sqldata;
  switch (BaseType(column)) {
    case SQL_BLOB: {
      ISC_QUAD id{};
      std::memcpy(&id, data, sizeof id);
      return readBlob(id);
    }
    case SQL_TEXT: {
      std::string text(data, static_cast<std::size_t>(column.sqllen));
      text.erase(text.find_last_not_of(' ') + 1);
      return text;
    }
    case SQL_VARYING: {
      unsigned short length = 0;
      std::memcpy(&length, data, sizeof length);
      return std::string(data + 2, length);
    }
    case SQL_SHORT: {
      std::int16_t value = 0;
      std::memcpy(&value, data, sizeof value);
      return std::int64_t{value};
    }
    case SQL_LONG: {
      std::int32_t value = 0;
      std::memcpy(&value, data, sizeof value);
      return std::int64_t{value};
    }
    default: {
      std::int64_t value = 0;
      std::memcpy(&value, data, sizeof value);
      return value;
    }
  }
}

}  // namespace

std::vector<Row> ReadOnlyQuery(DatabaseAttachment& attachment, const std::string& sql,
                               std::size_t textBlobLimit) {
  std::vector<Row> rows;
  ReadRows(
      attachment, sql,
      [&rows](Row row) {
        rows.push_back(std::move(row));
        return true;
      },
      textBlobLimit);
  return rows;
}

void ReadRows(DatabaseAttachment& attachment, const std::string& sql, const std::function<bool(Row)>& onRow,
              std::size_t textBlobLimit) {
  const ClientApi& api = attachment.Api();
  Transaction transaction(attachment);
  Statement statement(attachment);
  ISC_STATUS_ARRAY status{};
  Columns columns(16);
  api.dsqlPrepare(status, transaction.Handle(), statement.Handle(), static_cast<unsigned short>(sql.size()),
                  sql.c_str(), SQL_DIALECT_V6, columns.sqlda);
  Check(api, status);
  if (columns.sqlda->sqld > columns.sqlda->sqln) {
    columns = Columns(columns.sqlda->sqld);
    api.dsqlDescribe(status, statement.Handle(), SQLDA_VERSION1, columns.sqlda);
    Check(api, status);
  }
  std::vector<std::vector<char>> values;
  std::vector<short> nulls;
  BindColumns(*columns.sqlda, values, nulls);
  api.dsqlExecute(status, transaction.Handle(), statement.Handle(), SQLDA_VERSION1, nullptr);
  Check(api, status);
  const auto readBlob = [&](ISC_QUAD id) {
    return CutAtCharacter(Blob(attachment, transaction.Handle(), id).Read(textBlobLimit), textBlobLimit);
  };
  for (;;) {
    const ISC_STATUS fetched = api.dsqlFetch(status, statement.Handle(), SQLDA_VERSION1, columns.sqlda);
    if (fetched == 100) return;
    Check(api, status);
    Row row;
    for (short i = 0; i < columns.sqlda->sqld; ++i)
      row.push_back(ReadCell(columns.sqlda->sqlvar[i], nulls[i], readBlob));
    if (!onRow(std::move(row))) return;
  }
}

std::string CompileRefusal(DatabaseAttachment& attachment, const std::string& sql) {
  const ClientApi& api = attachment.Api();
  Transaction transaction(attachment);
  Statement statement(attachment);
  ISC_STATUS_ARRAY status{};
  Columns columns(16);
  api.dsqlPrepare(status, transaction.Handle(), statement.Handle(), static_cast<unsigned short>(sql.size()),
                  sql.c_str(), SQL_DIALECT_V6, columns.sqlda);
  return Failed(status) ? StatusText(api, status) : std::string();
}

std::string FirstRowRefusal(DatabaseAttachment& attachment, const std::string& sql) {
  const ClientApi& api = attachment.Api();
  Transaction transaction(attachment);
  Statement statement(attachment);
  ISC_STATUS_ARRAY status{};
  Columns columns(16);
  api.dsqlPrepare(status, transaction.Handle(), statement.Handle(), static_cast<unsigned short>(sql.size()),
                  sql.c_str(), SQL_DIALECT_V6, columns.sqlda);
  if (!Failed(status) && columns.sqlda->sqld > columns.sqlda->sqln) {
    columns = Columns(columns.sqlda->sqld);
    api.dsqlDescribe(status, statement.Handle(), SQLDA_VERSION1, columns.sqlda);
  }
  if (Failed(status)) return StatusText(api, status);
  // Each value lands as the server sends it; nothing is read from it.
  std::vector<std::vector<char>> values(static_cast<std::size_t>(columns.sqlda->sqld));
  std::vector<short> nulls(values.size());
  for (short i = 0; i < columns.sqlda->sqld; ++i) {
    XSQLVAR& column = columns.sqlda->sqlvar[i];
    values[i].resize(static_cast<std::size_t>(column.sqllen) + 2 + 8);
    column.sqldata = values[i].data();
    column.sqlind = &nulls[i];
  }
  api.dsqlExecute(status, transaction.Handle(), statement.Handle(), SQLDA_VERSION1, nullptr);
  if (Failed(status)) return StatusText(api, status);
  if (api.dsqlFetch(status, statement.Handle(), SQLDA_VERSION1, columns.sqlda) == 100) return {};
  return Failed(status) ? StatusText(api, status) : std::string();
}

std::string CommittedRefusal(DatabaseAttachment& attachment, const std::string& sql) {
  const ClientApi& api = attachment.Api();
  Transaction transaction(attachment, true);
  ISC_STATUS_ARRAY status{};
  {
    Statement statement(attachment);
    api.dsqlPrepare(status, transaction.Handle(), statement.Handle(), static_cast<unsigned short>(sql.size()),
                    sql.c_str(), SQL_DIALECT_V6, nullptr);
    if (!Failed(status))
      api.dsqlExecute(status, transaction.Handle(), statement.Handle(), SQLDA_VERSION1, nullptr);
  }
  if (Failed(status)) return StatusText(api, status);
  return transaction.Commit();
}

TrialRun::TrialRun(DatabaseAttachment& attachment, int dialect)
    : attachment_(attachment), dialect_(dialect) {}

namespace {

// Empty when the server runs `sql` in `transaction`, else its refusal; a refused statement's work
// is undone by the server, the transaction goes on.
std::string Run(DatabaseAttachment& attachment, Transaction& transaction, const std::string& sql,
                int dialect) {
  const ClientApi& api = attachment.Api();
  Statement statement(attachment);
  ISC_STATUS_ARRAY status{};
  // A length of 0 reads up to the terminating zero: a source longer than the length field holds.
  const auto length = static_cast<unsigned short>(sql.size() > 0xFFFF ? 0 : sql.size());
  api.dsqlPrepare(status, transaction.Handle(), statement.Handle(), length, sql.c_str(),
                  static_cast<unsigned short>(dialect), nullptr);
  if (!Failed(status))
    api.dsqlExecute(status, transaction.Handle(), statement.Handle(), SQLDA_VERSION1, nullptr);
  return Failed(status) ? StatusText(api, status) : std::string();
}

// Empty when the server prepares `transaction` for its commit, else its refusal.
std::string Prepare(DatabaseAttachment& attachment, Transaction& transaction) {
  ISC_STATUS_ARRAY status{};
  attachment.Api().prepareTransaction(status, transaction.Handle());
  return Failed(status) ? StatusText(attachment.Api(), status) : std::string();
}

}  // namespace

std::string TrialRun::Refusal(const std::string& sql) {
  Transaction transaction(attachment_, true);
  std::string refusal = Run(attachment_, transaction, sql, dialect_);
  if (refusal.empty()) refusal = Prepare(attachment_, transaction);
  transaction.Rollback();
  return refusal;
}

std::vector<std::string> TrialRun::Refusals(const std::vector<std::string>& statements) {
  std::vector<std::string> refusals(statements.size());
  bool prepared = false;
  {
    Transaction transaction(attachment_, true);
    for (std::size_t i = 0; i < statements.size(); ++i)
      refusals[i] = Run(attachment_, transaction, statements[i], dialect_);
    prepared = Prepare(attachment_, transaction).empty();
    transaction.Rollback();
  }
  // The prepare names only the first refusal it meets, and a statement may have met another's
  // work: what is refused is tried again alone, and everything when the prepare was refused.
  for (std::size_t i = 0; i < statements.size(); ++i)
    if (!prepared || !refusals[i].empty()) refusals[i] = Refusal(statements[i]);
  return refusals;
}

std::string CellText(const Cell& cell) {
  if (const auto* text = std::get_if<std::string>(&cell)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&cell)) return std::to_string(*number);
  return {};
}

std::int64_t CellInteger(const Cell& cell) {
  if (const auto* number = std::get_if<std::int64_t>(&cell)) return *number;
  const std::string text = CellText(cell);
  if (text.empty()) return 0;
  std::size_t used = 0;
  std::int64_t value = 0;
  try {
    value = std::stoll(text, &used);
  } catch (const std::logic_error&) {
    used = 0;  // stoll's own text ("stoll") says nothing to the operator
  }
  if (used != text.size()) throw std::runtime_error("'" + text + "' não é um número.");
  return value;
}

}  // namespace zelvano::firebird
