#pragma once
// The client library's C API as this layer calls it. Only the layer's own sources include this
// header, so that ibase.h and the client's handles reach no other layer.

#include <ibase.h>

namespace zelvano::firebird {

struct ClientApi {
  decltype(&isc_service_attach) serviceAttach = nullptr;
  decltype(&isc_service_start) serviceStart = nullptr;
  decltype(&isc_service_query) serviceQuery = nullptr;
  decltype(&isc_service_detach) serviceDetach = nullptr;
  decltype(&fb_interpret) interpret = nullptr;
  decltype(&isc_get_client_version) clientVersion = nullptr;
  decltype(&isc_attach_database) attachDatabase = nullptr;
  decltype(&isc_detach_database) detachDatabase = nullptr;
  decltype(&isc_drop_database) dropDatabase = nullptr;
  decltype(&isc_start_multiple) startMultiple = nullptr;
  decltype(&isc_commit_transaction) commitTransaction = nullptr;
  decltype(&isc_prepare_transaction) prepareTransaction = nullptr;
  decltype(&isc_rollback_transaction) rollbackTransaction = nullptr;
  decltype(&isc_dsql_allocate_statement) dsqlAllocateStatement = nullptr;
  decltype(&isc_dsql_prepare) dsqlPrepare = nullptr;
  decltype(&isc_dsql_describe) dsqlDescribe = nullptr;
  decltype(&isc_dsql_execute) dsqlExecute = nullptr;
  decltype(&isc_dsql_fetch) dsqlFetch = nullptr;
  decltype(&isc_dsql_free_statement) dsqlFreeStatement = nullptr;
  decltype(&isc_open_blob2) openBlob2 = nullptr;
  decltype(&isc_get_segment) getSegment = nullptr;
  decltype(&isc_close_blob) closeBlob = nullptr;
  // Not in clients before 2.5: nullptr there.
  decltype(&fb_cancel_operation) cancelOperation = nullptr;
};

// The client's handle of one database attachment.
struct AttachmentHandle {
  isc_db_handle value = 0;
};

}  // namespace zelvano::firebird
