#include "firebird/DatabaseAttachment.h"

#include <chrono>
#include <stdexcept>

#include "firebird/ClientApi.h"
#include "firebird/ParameterBlock.h"
#include "firebird/Status.h"

namespace zelvano::firebird {

DatabaseAttachment::DatabaseAttachment(const ClientLibrary& library, const std::string& databaseName,
                                       const std::string& userName, const std::string& password,
                                       const std::string& clientConfig, const std::string& server,
                                       std::uint32_t connectSeconds)
    : api_(library.Api()), handle_(std::make_unique<AttachmentHandle>()) {
  ParameterBlock block(1);
  block.Tag(isc_dpb_version1);
  block.Text(isc_dpb_user_name, userName).Text(isc_dpb_password, password).Text(isc_dpb_lc_ctype, "UTF8");
  if (!clientConfig.empty()) block.Text(isc_dpb_config, clientConfig);
  block.CountedInt32(isc_dpb_connect_timeout, connectSeconds);
  ISC_STATUS_ARRAY status{};
  const auto started = std::chrono::steady_clock::now();
  api_.attachDatabase(status, static_cast<short>(databaseName.size()), databaseName.c_str(), &handle_->value,
                      static_cast<short>(block.Length()), block.Bytes().data());
  if (Failed(status) && std::chrono::steady_clock::now() - started >= std::chrono::seconds(connectSeconds)) {
    throw std::runtime_error("O servidor de " + databaseName + " não respondeu à conexão em " +
                             std::to_string(connectSeconds) + " s.\n" + StatusText(api_, status));
  }
  CheckAttach(api_, status, server.empty() ? databaseName : server);
}

DatabaseAttachment::~DatabaseAttachment() {
  if (handle_->value == 0) return;
  ISC_STATUS_ARRAY status{};
  api_.detachDatabase(status, &handle_->value);
}

void DatabaseAttachment::Drop() {
  ISC_STATUS_ARRAY status{};
  api_.dropDatabase(status, &handle_->value);
  Check(api_, status);
  handle_->value = 0;
}

}  // namespace zelvano::firebird
