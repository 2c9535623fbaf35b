// A client library that answers the service calls from a script, for the service output a real
// server cannot be made to produce (a failed action that ends without an error status).
// Attach, start, query and detach all succeed; during a backup or restore each query answers
// the next line of the file named by ZELVANO_FAKE_FBCLIENT_SCRIPT (read at start) as
// isc_info_svc_line, then an empty line; other actions answer no line. Databases attach, and
// every query on them answers no row (a BLOB opened anyway reads empty). The backup action
// writes a few bytes into each backup file it names; the properties action keeps the shutdown
// mode it sets, which the header report (the statistics action) gives back.
// The server's version is "LI-V3.0.0.0 Firebird 3.0 (fake)", or ZELVANO_FAKE_FBCLIENT_VERSION.
// When ZELVANO_FAKE_FBCLIENT_ERROR names a file, attaching fails with its bytes as the error text,
// as a client library writes it (in the system's code page on Windows). When
// ZELVANO_FAKE_FBCLIENT_NO_XNET is set, attaching to an "xnet://" name fails as with no local server.
// Built a second time without isc_service_query (FAKE_FBCLIENT_WITHOUT_QUERY), to see the loader
// name a function the client lacks.

#include <ibase.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// A handle that is not zero: a number, or on 32-bit builds a pointer (ibase.h's FB_API_HANDLE).
template <typename Handle>
Handle OpenHandle() {
  if constexpr (std::is_pointer_v<Handle>) {
    return reinterpret_cast<Handle>(std::uintptr_t{1});
  } else {
    return Handle{1};
  }
}

constexpr const char* kScriptVariable = "ZELVANO_FAKE_FBCLIENT_SCRIPT";
constexpr const char* kErrorVariable = "ZELVANO_FAKE_FBCLIENT_ERROR";
constexpr const char* kVersionVariable = "ZELVANO_FAKE_FBCLIENT_VERSION";
constexpr const char* kNoXnetVariable = "ZELVANO_FAKE_FBCLIENT_NO_XNET";
constexpr ISC_STATUS kScriptedError = 2;

std::string errorText;

std::vector<std::string> scriptLines;
std::size_t nextLine = 0;
bool scriptedAction = false;
// The header report of the statistics action, line by line.
std::vector<std::string> headerLines;
std::size_t nextHeaderLine = 0;
// Per database: ", single-user maintenance", ", full shutdown" or empty.
std::map<std::string, std::string> shutdownAttributes;

// The clumplets of a service request after its action byte: what the fake acts on.
// Returns the database named.
std::string ActOn(const ISC_SCHAR* request, unsigned short length) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(request[at]); };
  std::string database;
  for (std::size_t at = 1; at < length;) {
    const unsigned char tag = byte(at++);
    if (tag == isc_spb_dbname || tag == isc_spb_bkp_file) {
      const std::size_t size = byte(at) | (byte(at + 1) << 8);
      if (tag == isc_spb_dbname) database.assign(request + at + 2, size);
      if (tag == isc_spb_bkp_file && byte(0) == isc_action_svc_backup)
        std::ofstream(std::string(request + at + 2, size), std::ios::binary) << "backup do fake";
      at += 2 + size;
    } else if (tag == isc_spb_prp_shutdown_mode || tag == isc_spb_prp_online_mode) {
      const unsigned char mode = byte(at++);
      shutdownAttributes[database] = mode == isc_spb_prp_sm_full     ? ", full shutdown"
                                     : mode == isc_spb_prp_sm_single ? ", single-user maintenance"
                                                                     : "";
    } else if (tag == isc_spb_verbose) {
      continue;
    } else {
      break;  // numbers follow: nothing more the fake needs
    }
  }
  return database;
}

ISC_STATUS Succeed(ISC_STATUS* status) {
  status[0] = isc_arg_gds;
  status[1] = 0;
  status[2] = isc_arg_end;
  return 0;
}

// Any non-zero code: fb_interpret below reads it out as the missing script.
ISC_STATUS FailWithoutScript(ISC_STATUS* status) {
  status[0] = isc_arg_gds;
  status[1] = 1;
  status[2] = isc_arg_end;
  return status[1];
}

bool ReadScript() {
  const char* path = std::getenv(kScriptVariable);
  if (!path) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  scriptLines.clear();
  nextLine = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    scriptLines.push_back(line);
  }
  return true;
}

}  // namespace

extern "C" {

ISC_STATUS ISC_EXPORT isc_service_attach(ISC_STATUS* status, unsigned short length, const ISC_SCHAR* name,
                                         isc_svc_handle* handle, unsigned short, const ISC_SCHAR*) {
  const std::string service(name, length != 0 ? length : std::strlen(name));
  const bool noXnet = std::getenv(kNoXnetVariable) && service.rfind("xnet://", 0) == 0;
  if (const char* path = std::getenv(kErrorVariable); noXnet || (path && *path)) {
    if (noXnet) {
      errorText = "Unable to complete network request to host \"xnet://Global\\FIREBIRD\".";
    } else {
      std::ifstream in(path, std::ios::binary);
      errorText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    status[0] = isc_arg_gds;
    status[1] = kScriptedError;
    status[2] = isc_arg_end;
    return status[1];
  }
  *handle = OpenHandle<FB_API_HANDLE>();
  return Succeed(status);
}

ISC_STATUS ISC_EXPORT isc_service_start(ISC_STATUS* status, isc_svc_handle*, isc_resv_handle*,
                                        unsigned short length, const ISC_SCHAR* request) {
  const std::string database = ActOn(request, length);
  headerLines.clear();
  nextHeaderLine = 0;
  if (length > 0 && request[0] == isc_action_svc_db_stats)
    headerLines = {"Database header page information:",
                   "\tAttributes\t\tforce write" + shutdownAttributes[database]};
  scriptedAction =
      length > 0 && (request[0] == isc_action_svc_backup || request[0] == isc_action_svc_restore);
  if (!scriptedAction) return Succeed(status);
  return ReadScript() ? Succeed(status) : FailWithoutScript(status);
}

#ifndef FAKE_FBCLIENT_WITHOUT_QUERY
ISC_STATUS ISC_EXPORT isc_service_query(ISC_STATUS* status, isc_svc_handle*, isc_resv_handle*, unsigned short,
                                        const ISC_SCHAR*, unsigned short, const ISC_SCHAR* items,
                                        unsigned short answerLength, ISC_SCHAR* answer) {
  std::string line;
  if (items[0] == isc_info_svc_server_version) {
    const char* version = std::getenv(kVersionVariable);
    line = version ? version : "LI-V3.0.0.0 Firebird 3.0 (fake)";
  } else if (scriptedAction && nextLine < scriptLines.size()) {
    line = scriptLines[nextLine++];
  } else if (nextHeaderLine < headerLines.size()) {
    line = headerLines[nextHeaderLine++];
  }
  // Item, two length bytes (low first), the text, the end mark.
  const std::size_t length = std::min<std::size_t>(line.size(), answerLength > 4 ? answerLength - 4u : 0u);
  answer[0] = items[0];
  answer[1] = static_cast<ISC_SCHAR>(length & 0xFF);
  answer[2] = static_cast<ISC_SCHAR>(length >> 8);
  std::memcpy(answer + 3, line.data(), length);
  answer[3 + length] = isc_info_end;
  return Succeed(status);
}
#endif

ISC_STATUS ISC_EXPORT isc_service_detach(ISC_STATUS* status, isc_svc_handle* handle) {
  *handle = 0;
  return Succeed(status);
}

ISC_LONG ISC_EXPORT fb_interpret(ISC_SCHAR* text, unsigned int size, const ISC_STATUS** vector) {
  if ((*vector)[0] != isc_arg_gds || (*vector)[1] == 0) return 0;
  const bool scripted = (*vector)[1] == kScriptedError;
  *vector += 2;
  if (scripted) return std::snprintf(text, size, "%s", errorText.c_str());
  return std::snprintf(text, size, "Fake client library: no script in %s.", kScriptVariable);
}

void ISC_EXPORT isc_get_client_version(ISC_SCHAR* text) {
  std::strcpy(text, "LI-V6.3.0.0 Firebird 3.0 (fake)");
}

ISC_STATUS ISC_EXPORT isc_attach_database(ISC_STATUS* status, short, const ISC_SCHAR*, isc_db_handle* handle,
                                          short, const ISC_SCHAR*) {
  *handle = OpenHandle<FB_API_HANDLE>();
  return Succeed(status);
}

ISC_STATUS ISC_EXPORT isc_detach_database(ISC_STATUS* status, isc_db_handle* handle) {
  *handle = 0;
  return Succeed(status);
}

ISC_STATUS ISC_EXPORT isc_drop_database(ISC_STATUS* status, isc_db_handle* handle) {
  *handle = 0;
  return Succeed(status);
}

ISC_STATUS ISC_EXPORT isc_start_multiple(ISC_STATUS* status, isc_tr_handle* handle, short, void*) {
  *handle = OpenHandle<FB_API_HANDLE>();
  return Succeed(status);
}

ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS* status, isc_tr_handle* handle) {
  *handle = 0;
  return Succeed(status);
}

ISC_STATUS ISC_EXPORT isc_prepare_transaction(ISC_STATUS* status, isc_tr_handle*) { return Succeed(status); }

ISC_STATUS ISC_EXPORT isc_rollback_transaction(ISC_STATUS* status, isc_tr_handle* handle) {
  *handle = 0;
  return Succeed(status);
}

ISC_STATUS ISC_EXPORT isc_dsql_allocate_statement(ISC_STATUS* status, isc_db_handle*,
                                                  isc_stmt_handle* handle) {
  *handle = OpenHandle<FB_API_HANDLE>();
  return Succeed(status);
}

ISC_STATUS ISC_EXPORT isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle*, isc_stmt_handle*, unsigned short,
                                       const ISC_SCHAR*, unsigned short, XSQLDA* columns) {
  columns->sqld = 0;
  return Succeed(status);
}

ISC_STATUS ISC_EXPORT isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle*, unsigned short,
                                        XSQLDA* columns) {
  columns->sqld = 0;
  return Succeed(status);
}

ISC_STATUS ISC_EXPORT isc_dsql_execute(ISC_STATUS* status, isc_tr_handle*, isc_stmt_handle*, unsigned short,
                                       const XSQLDA*) {
  return Succeed(status);
}

ISC_STATUS ISC_EXPORT isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle*, unsigned short, const XSQLDA*) {
  Succeed(status);
  return 100;
}

ISC_STATUS ISC_EXPORT isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle* handle, unsigned short) {
  *handle = 0;
  return Succeed(status);
}

// No query answers a row, so no BLOB is ever opened; these are here because the loader requires them.
ISC_STATUS ISC_EXPORT isc_open_blob2(ISC_STATUS* status, isc_db_handle*, isc_tr_handle*,
                                     isc_blob_handle* handle, ISC_QUAD*, ISC_USHORT, const ISC_UCHAR*) {
  *handle = OpenHandle<FB_API_HANDLE>();
  return Succeed(status);
}

ISC_STATUS ISC_EXPORT isc_get_segment(ISC_STATUS* status, isc_blob_handle*, unsigned short* length,
                                      unsigned short, ISC_SCHAR*) {
  *length = 0;
  status[0] = isc_arg_gds;
  status[1] = isc_segstr_eof;
  status[2] = isc_arg_end;
  return status[1];
}

ISC_STATUS ISC_EXPORT isc_close_blob(ISC_STATUS* status, isc_blob_handle* handle) {
  *handle = 0;
  return Succeed(status);
}
}
