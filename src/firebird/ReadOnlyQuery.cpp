#include "firebird/ReadOnlyQuery.h"

#include <array>
#include <chrono>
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

// What each call writes stays with the call (shared, or captured), since a call given up on a
// silent server may return at any later time.
class Transaction {
 public:
  // Read-only unless `writes`; a transaction that writes is still rolled back at the end.
  explicit Transaction(DatabaseAttachment& attachment, bool writes = false)
      : attachment_(attachment), handle_(std::make_shared<isc_tr_handle>()) {
    static const char kReadOnlyTransaction[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                                isc_tpb_rec_version, isc_tpb_nowait};
    static const char kWritingTransaction[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                               isc_tpb_rec_version, isc_tpb_nowait};
    const char* parameters = writes ? kWritingTransaction : kReadOnlyTransaction;
    ISC_STATUS_ARRAY status{};
    attachment_.Call(
        [start = attachment.Api().startMultiple, handle = handle_, parameters](ISC_STATUS* callStatus,
                                                                               AttachmentHandle& database) {
          TransactionBlock block{&database.value, sizeof kReadOnlyTransaction, parameters};
          return start(callStatus, handle.get(), 1, &block);
        },
        status);
    Check(attachment_.Api(), status);
  }
  ~Transaction() {
    if (*handle_ == 0) return;
    attachment_.CallQuietly(
        [rollback = attachment_.Api().rollbackTransaction, handle = handle_](
            ISC_STATUS* status, AttachmentHandle&) { return rollback(status, handle.get()); });
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  const std::shared_ptr<isc_tr_handle>& Handle() const { return handle_; }
  // Raises when the server does not roll it back: a prepared transaction would stay in limbo.
  void Rollback() { Check(attachment_.Api(), End(attachment_.Api().rollbackTransaction).data()); }

  // Commits; the transaction is over either way (a failed commit is rolled back). The server's
  // refusal, empty when it committed.
  [[nodiscard]] std::string Commit() {
    const Status status = End(attachment_.Api().commitTransaction);
    if (!Failed(status.data())) return {};
    std::string refusal = StatusText(attachment_.Api(), status.data());
    End(attachment_.Api().rollbackTransaction);
    *handle_ = 0;
    return refusal;
  }

 private:
  using Status = std::array<ISC_STATUS, ISC_STATUS_LENGTH>;
  Status End(decltype(&isc_rollback_transaction) end) {
    Status status{};
    attachment_.Call([end, handle = handle_](ISC_STATUS* callStatus,
                                             AttachmentHandle&) { return end(callStatus, handle.get()); },
                     status.data());
    return status;
  }

  DatabaseAttachment& attachment_;
  std::shared_ptr<isc_tr_handle> handle_;
};

class Statement {
 public:
  explicit Statement(DatabaseAttachment& attachment)
      : attachment_(attachment), handle_(std::make_shared<isc_stmt_handle>()) {
    ISC_STATUS_ARRAY status{};
    attachment_.Call(
        [allocate = attachment.Api().dsqlAllocateStatement, handle = handle_](ISC_STATUS* callStatus,
                                                                              AttachmentHandle& database) {
          return allocate(callStatus, &database.value, handle.get());
        },
        status);
    Check(attachment_.Api(), status);
  }
  ~Statement() {
    if (*handle_ == 0) return;
    attachment_.CallQuietly(
        [free = attachment_.Api().dsqlFreeStatement, handle = handle_](
            ISC_STATUS* status, AttachmentHandle&) { return free(status, handle.get(), DSQL_drop); });
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  const std::shared_ptr<isc_stmt_handle>& Handle() const { return handle_; }

 private:
  DatabaseAttachment& attachment_;
  std::shared_ptr<isc_stmt_handle> handle_;
};

// The output descriptor with room for `columns` columns, and room for each column's value and
// null flag once bound.
struct Columns {
  explicit Columns(short columns)
      : bytes(XSQLDA_LENGTH(columns < 1 ? 1 : columns)), sqlda(reinterpret_cast<XSQLDA*>(bytes.data())) {
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = columns < 1 ? 1 : columns;
  }
  std::vector<char> bytes;
  XSQLDA* sqlda;
  std::vector<std::vector<char>> values;
  std::vector<short> nulls;
};

// Prepares `sql` with room for its columns; the server's status in `status`.
std::shared_ptr<Columns> PrepareStatement(DatabaseAttachment& attachment, const Transaction& transaction,
                                          const Statement& statement, const std::string& sql,
                                          ISC_STATUS* status) {
  auto columns = std::make_shared<Columns>(16);
  attachment.Call(
      [prepare = attachment.Api().dsqlPrepare, transaction = transaction.Handle(),
       statement = statement.Handle(), sql, columns](ISC_STATUS* callStatus, AttachmentHandle&) {
        return prepare(callStatus, transaction.get(), statement.get(),
                       static_cast<unsigned short>(sql.size()), sql.c_str(), SQL_DIALECT_V6, columns->sqlda);
      },
      status);
  if (Failed(status) || columns->sqlda->sqld <= columns->sqlda->sqln) return columns;
  columns = std::make_shared<Columns>(columns->sqlda->sqld);
  attachment.Call(
      [describe = attachment.Api().dsqlDescribe, statement = statement.Handle(), columns](
          ISC_STATUS* callStatus, AttachmentHandle&) {
        return describe(callStatus, statement.get(), SQLDA_VERSION1, columns->sqlda);
      },
      status);
  return columns;
}

// `sql` prepared with room for its columns, in a read-only transaction of its own; the server's
// answer in `status`, which the calls on the statement go on to use.
struct PreparedQuery {
  PreparedQuery(DatabaseAttachment& attachment, const std::string& sql)
      : transaction(attachment),
        statement(attachment),
        columns(PrepareStatement(attachment, transaction, statement, sql, status)) {}
  Transaction transaction;
  Statement statement;
  ISC_STATUS_ARRAY status{};
  std::shared_ptr<Columns> columns;
};

// The server's refusal in `status`; empty when the call went through.
std::string ServerRefusal(const ClientApi& api, const ISC_STATUS* status) {
  return Failed(status) ? StatusText(api, status) : std::string();
}

// Runs the prepared statement (its output, if any, waits to be fetched).
void Execute(DatabaseAttachment& attachment, const Transaction& transaction, const Statement& statement,
             ISC_STATUS* status) {
  attachment.Call(
      [execute = attachment.Api().dsqlExecute, transaction = transaction.Handle(),
       statement = statement.Handle()](ISC_STATUS* callStatus, AttachmentHandle&) {
        return execute(callStatus, transaction.get(), statement.get(), SQLDA_VERSION1, nullptr);
      },
      status);
}

// The next row into the bound columns; 100 when there is none.
ISC_STATUS Fetch(DatabaseAttachment& attachment, const Statement& statement,
                 const std::shared_ptr<Columns>& columns, ISC_STATUS* status) {
  return attachment.Call(
      [fetch = attachment.Api().dsqlFetch, statement = statement.Handle(), columns](ISC_STATUS* callStatus,
                                                                                    AttachmentHandle&) {
        return fetch(callStatus, statement.get(), SQLDA_VERSION1, columns->sqlda);
      },
      status);
}

// Rows fetched in one call on the attachment's thread, each column's bytes and null flag as the
// client wrote them: handing each row's fetch to that thread would cost tens of microseconds,
// where the client's own fetch from the rows it holds costs about one.
struct FetchedRows {
  struct Fetched {
    std::vector<std::vector<char>> values;
    std::vector<short> nulls;
  };
  std::vector<Fetched> rows;
};

// Rows into `fetched`, for about 50 ms or 1 MiB at most, so that a silence is still watched
// call by call and a time budget of the caller's still holds; the last fetch's result: 100 once
// the rows have ended.
ISC_STATUS FetchSome(DatabaseAttachment& attachment, const Statement& statement,
                     const std::shared_ptr<Columns>& columns, const std::shared_ptr<FetchedRows>& fetched,
                     ISC_STATUS* status) {
  return attachment.Call(
      [fetch = attachment.Api().dsqlFetch, statement = statement.Handle(), columns, fetched](
          ISC_STATUS* callStatus, AttachmentHandle&) {
        constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        fetched->rows.clear();
        std::size_t bytes = 0;
        for (;;) {
          const ISC_STATUS result = fetch(callStatus, statement.get(), SQLDA_VERSION1, columns->sqlda);
          if (result != 0) return result;
          fetched->rows.push_back({columns->values, columns->nulls});
          for (const auto& value : columns->values) bytes += value.size();
          if (bytes >= kBatchBytes || std::chrono::steady_clock::now() >= until) return result;
        }
      },
      status);
}

short BaseType(const XSQLVAR& column) { return static_cast<short>(column.sqltype & ~1); }

bool IsTextBlob(const XSQLVAR& column) { return BaseType(column) == SQL_BLOB && column.sqlsubtype == 1; }

class Blob {
 public:
  Blob(DatabaseAttachment& attachment, const Transaction& transaction, ISC_QUAD id)
      : attachment_(attachment), state_(std::make_shared<State>()) {
    ISC_STATUS_ARRAY status{};
    attachment_.Call(
        [open = attachment.Api().openBlob2, transaction = transaction.Handle(), state = state_, id](
            ISC_STATUS* callStatus, AttachmentHandle& database) mutable {
          return open(callStatus, &database.value, transaction.get(), &state->handle, &id, 0, nullptr);
        },
        status);
    Check(attachment_.Api(), status);
  }
  ~Blob() {
    if (state_->handle == 0) return;
    attachment_.CallQuietly(
        [close = attachment_.Api().closeBlob, state = state_](ISC_STATUS* status, AttachmentHandle&) {
          return close(status, &state->handle);
        });
  }
  Blob(const Blob&) = delete;
  Blob& operator=(const Blob&) = delete;

  // Segment after segment, until the end or `limit` bytes.
  std::string Read(std::size_t limit) {
    std::string text;
    while (text.size() < limit) {
      ISC_STATUS_ARRAY status{};
      attachment_.Call(
          [get = attachment_.Api().getSegment, state = state_](ISC_STATUS* callStatus, AttachmentHandle&) {
            return get(callStatus, &state->handle, &state->length, sizeof state->segment, state->segment);
          },
          status);
      if (status[1] == isc_segstr_eof) break;
      // isc_segment: the buffer held part of a longer segment, the rest comes next.
      if (status[1] != isc_segment) Check(attachment_.Api(), status);
      text.append(state_->segment, state_->length);
    }
    return text;
  }

 private:
  struct State {
    isc_blob_handle handle = 0;
    unsigned short length = 0;
    char segment[32768];
  };
  DatabaseAttachment& attachment_;
  std::shared_ptr<State> state_;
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
void BindColumns(Columns& columns) {
  XSQLDA& sqlda = *columns.sqlda;
  columns.values.assign(static_cast<std::size_t>(sqlda.sqld), {});
  columns.nulls.assign(static_cast<std::size_t>(sqlda.sqld), 0);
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
    columns.values[i].resize(static_cast<std::size_t>(column.sqllen) + (type == SQL_VARYING ? 2 : 0) + 8);
    column.sqldata = columns.values[i].data();
    column.sqlind = &columns.nulls[i];
  }
}

// The value of `column` in `data`, as the client wrote it.
Cell ReadCell(const XSQLVAR& column, const char* data, short null,
              const std::function<std::string(ISC_QUAD)>& readBlob) {
  if ((column.sqltype & 1) && null < 0) return std::monostate{};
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
  PreparedQuery query(attachment, sql);
  Check(api, query.status);
  const auto& columns = query.columns;
  BindColumns(*columns);
  Execute(attachment, query.transaction, query.statement, query.status);
  Check(api, query.status);
  const auto readBlob = [&](ISC_QUAD id) {
    return CutAtCharacter(Blob(attachment, query.transaction, id).Read(textBlobLimit), textBlobLimit);
  };
  const auto fetched = std::make_shared<FetchedRows>();
  for (;;) {
    const ISC_STATUS last = FetchSome(attachment, query.statement, columns, fetched, query.status);
    for (const auto& values : fetched->rows) {
      Row row;
      for (short i = 0; i < columns->sqlda->sqld; ++i)
        row.push_back(
            ReadCell(columns->sqlda->sqlvar[i], values.values[i].data(), values.nulls[i], readBlob));
      if (!onRow(std::move(row))) return;
    }
    if (last == 100) return;
    Check(api, query.status);
  }
}

std::string CompileRefusal(DatabaseAttachment& attachment, const std::string& sql) {
  const PreparedQuery query(attachment, sql);
  return ServerRefusal(attachment.Api(), query.status);
}

std::string FirstRowRefusal(DatabaseAttachment& attachment, const std::string& sql) {
  const ClientApi& api = attachment.Api();
  PreparedQuery query(attachment, sql);
  if (Failed(query.status)) return StatusText(api, query.status);
  const auto& columns = query.columns;
  // Each value lands as the server sends it; nothing is read from it.
  columns->values.resize(static_cast<std::size_t>(columns->sqlda->sqld));
  columns->nulls.resize(columns->values.size());
  for (short i = 0; i < columns->sqlda->sqld; ++i) {
    XSQLVAR& column = columns->sqlda->sqlvar[i];
    columns->values[i].resize(static_cast<std::size_t>(column.sqllen) + 2 + 8);
    column.sqldata = columns->values[i].data();
    column.sqlind = &columns->nulls[i];
  }
  Execute(attachment, query.transaction, query.statement, query.status);
  if (Failed(query.status)) return StatusText(api, query.status);
  if (Fetch(attachment, query.statement, columns, query.status) == 100) return {};
  return ServerRefusal(api, query.status);
}

namespace {

// Prepares and runs `sql`, which returns no rows, in `transaction`; the server's status in
// `status`. A refused statement's work is undone by the server, the transaction goes on.
void PrepareAndExecute(DatabaseAttachment& attachment, const Transaction& transaction, const std::string& sql,
                       int dialect, ISC_STATUS* status) {
  Statement statement(attachment);
  // A length of 0 reads up to the terminating zero: a source longer than the length field holds.
  const auto length = static_cast<unsigned short>(sql.size() > 0xFFFF ? 0 : sql.size());
  attachment.Call(
      [prepare = attachment.Api().dsqlPrepare, transaction = transaction.Handle(),
       statement = statement.Handle(), sql, length, dialect](ISC_STATUS* callStatus, AttachmentHandle&) {
        return prepare(callStatus, transaction.get(), statement.get(), length, sql.c_str(),
                       static_cast<unsigned short>(dialect), nullptr);
      },
      status);
  if (!Failed(status)) Execute(attachment, transaction, statement, status);
}

}  // namespace

std::string CommittedRefusal(DatabaseAttachment& attachment, const std::string& sql) {
  Transaction transaction(attachment, true);
  ISC_STATUS_ARRAY status{};
  PrepareAndExecute(attachment, transaction, sql, SQL_DIALECT_V6, status);
  if (Failed(status)) return StatusText(attachment.Api(), status);
  return transaction.Commit();
}

TrialRun::TrialRun(DatabaseAttachment& attachment, int dialect)
    : attachment_(attachment), dialect_(dialect) {}

namespace {

// Empty when the server runs `sql` in `transaction`, else its refusal.
std::string Run(DatabaseAttachment& attachment, const Transaction& transaction, const std::string& sql,
                int dialect) {
  ISC_STATUS_ARRAY status{};
  PrepareAndExecute(attachment, transaction, sql, dialect, status);
  return ServerRefusal(attachment.Api(), status);
}

// Empty when the server prepares `transaction` for its commit, else its refusal.
std::string PrepareCommit(DatabaseAttachment& attachment, const Transaction& transaction) {
  ISC_STATUS_ARRAY status{};
  attachment.Call(
      [prepare = attachment.Api().prepareTransaction, handle = transaction.Handle()](
          ISC_STATUS* callStatus, AttachmentHandle&) { return prepare(callStatus, handle.get()); },
      status);
  return ServerRefusal(attachment.Api(), status);
}

}  // namespace

std::string TrialRun::Refusal(const std::string& sql) {
  Transaction transaction(attachment_, true);
  std::string refusal = Run(attachment_, transaction, sql, dialect_);
  if (refusal.empty()) refusal = PrepareCommit(attachment_, transaction);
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
    prepared = PrepareCommit(attachment_, transaction).empty();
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
